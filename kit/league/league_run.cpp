#include "kit/league/league_run.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace vantrel {

int TakeLeagueLock(FileLock& lock, Clock& clock, int waitMs) {
  int64_t deadline = clock.MonotonicMs() + waitMs;
  int err;
  while ((err = lock.TryLock()) == EWOULDBLOCK) {
    int64_t now = clock.MonotonicMs();
    if (now >= deadline) break;
    clock.WaitUntil(std::min(deadline, now + 50), kWakeNone);
  }
  return err;
}

int64_t LeagueEpochOf(const WallTime& local) {
  struct tm tm {};
  tm.tm_year = local.year - 1900;
  tm.tm_mon = local.month - 1;
  tm.tm_mday = local.day;
  tm.tm_hour = local.hour;
  tm.tm_min = local.minute;
  tm.tm_sec = local.second;
  tm.tm_isdst = -1;
  return static_cast<int64_t>(::mktime(&tm));
}

std::string LeaguePacketFileName(const std::string& from, int64_t number, const std::string& to) {
  std::string name = "league-" + from + "-" + std::to_string(number);
  if (!to.empty()) name += "-" + to;
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return name + ".qlp";
}

}  // namespace vantrel
