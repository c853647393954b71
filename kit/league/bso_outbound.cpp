#include "kit/league/bso_outbound.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "kit/dropfiles/drop_rules.h"
#include "kit/platform/files.h"

namespace vantrel {
namespace {

constexpr int64_t kBusyRetryMs = 200;

std::string Hex(int value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*x", digits, static_cast<unsigned>(value));
  return text;
}

int MakeFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST) return 0;
  return errno;
}

}  // namespace

BsoNode BsoNodeOf(const std::string& outbound, int defaultZone, const FtnAddress& a) {
  std::string root = outbound;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  BsoNode node;
  node.folder = a.zone == defaultZone ? root : root + "." + Hex(a.zone, 3);
  node.base = Hex(a.net, 4) + Hex(a.node, 4);
  if (a.point) {
    node.folder += "/" + node.base + ".pnt";
    node.base = Hex(a.point, 8);
  }
  return node;
}

BsoBusy::~BsoBusy() {
  if (held_) ::unlink(flag_.c_str());
}

namespace {

// A busy flag whose writer has died: it names (as its first line) the id of
// a process that no longer exists. A flag with anything else in it, or a
// process that still runs (or runs elsewhere, unseen), is never stale.
bool StaleFlag(const std::string& flag, std::string* content) {
  if (ReadFile(flag, 64, content) != 0) return false;
  std::string first = Trim(content->substr(0, content->find_first_of("\r\n")));
  if (first.empty() || first.size() > 10 ||
      first.find_first_not_of("0123456789") != std::string::npos)
    return false;
  long pid = std::atol(first.c_str());
  return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Takes a stale flag away: renamed aside first, so that of two processes
// clearing it at once only one removes it, and a flag made anew meanwhile
// by a live process is put back.
void ClearStaleFlag(const std::string& flag) {
  std::string stale;
  if (!StaleFlag(flag, &stale)) return;
  std::string aside = flag + "." + std::to_string(::getpid()) + ".stale";
  if (::rename(flag.c_str(), aside.c_str()) != 0) return;
  std::string moved;
  if (ReadFile(aside, 64, &moved) == 0 && moved != stale) (void)::link(aside.c_str(), flag.c_str());
  ::unlink(aside.c_str());
}

}  // namespace

int BsoBusy::Take(Clock& clock, int waitMs) {
  int64_t deadline = clock.MonotonicMs() + waitMs;
  for (;;) {
    int fd = ::open(flag_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      std::string pid = std::to_string(::getpid()) + "\n";
      (void)!::write(fd, pid.data(), pid.size());
      ::close(fd);
      held_ = true;
      return 0;
    }
    if (errno != EEXIST) return errno;
    ClearStaleFlag(flag_);
    if (!FileExists(flag_)) continue;
    int64_t now = clock.MonotonicMs();
    if (now >= deadline) return EBUSY;
    clock.WaitUntil(std::min(deadline, now + kBusyRetryMs), kWakeNone);
  }
}

int BsoMakeFolders(const BsoNode& node) {
  // A point's folder sits inside the zone's, which may be missing too.
  if (node.folder.size() > 4 && node.folder.compare(node.folder.size() - 4, 4, ".pnt") == 0)
    if (int err = MakeFolder(node.folder.substr(0, node.folder.rfind('/')))) return err;
  return MakeFolder(node.folder);
}

int BsoAttach(const BsoNode& node, const std::string& path) {
  std::string flow;
  int err = ReadFile(node.FlowFile(), kSmallFileLimit, &flow);
  if (err != 0 && err != ENOENT) return err;
  for (const std::string& line : SplitLines(flow)) {
    std::string entry = Trim(line);
    if (!entry.empty() && (entry[0] == '^' || entry[0] == '#' || entry[0] == '~' ||
                           entry[0] == '-' || entry[0] == '!' || entry[0] == '@'))
      entry.erase(0, 1);
    if (entry == path) return 0;
  }
  std::string add = (flow.empty() || flow.back() == '\n') ? "" : "\n";
  add += "^" + path + "\n";
  return AppendLine(node.FlowFile(), add);
}

}  // namespace vantrel
