#include "kit/dropfiles/gtuser.h"

#include <algorithm>

#include "kit/dropfiles/drop_fields.h"

namespace vantrel {
namespace {

constexpr int kGtUserLocation = 45;
constexpr int kBlanks = 9;

// Privilege characters, each range counting down from its first level.
struct LevelRange {
  char first, last;
  int base;  // level = base - character code
};
constexpr LevelRange kLevels[] = {{'a', 'z', 123}, {'A', 'Z', 117}, {'0', '9', 110}};
constexpr Num kOtherLevel = 63;

// The positions of the line's nine field blanks. Each is searched from the
// character after the one before, but blank 7 from the second character
// after blank 6. False when the line has fewer.
bool FindBlanks(const std::string& line, size_t (&at)[kBlanks]) {
  size_t from = 0;
  for (int i = 0; i < kBlanks; ++i) {
    at[i] = line.find(' ', from);
    if (at[i] == std::string::npos) return false;
    from = at[i] + (i == 5 ? 2 : 1);
  }
  return true;
}

}  // namespace

Num GtUserLevel(char privilege) {
  for (const LevelRange& r : kLevels)
    if (privilege >= r.first && privilege <= r.last) return r.base - privilege;
  return kOtherLevel;
}

MaybeFailure ReadGtUser(CallState& call, const DropContext& ctx) {
  std::vector<std::string> lines;
  if (MaybeFailure failed =
          ReadDropFile(call.dropFilePath, kGtUserLocation, 1, true, {}, {}, call, &lines))
    return failed;
  const std::string& line = lines[0];
  size_t at[kBlanks];
  if (!FindBlanks(line, at))
    return Failure{kErrIllegalFunctionCall, kGtUserLocation, Notice::kNone,
                   call.dropFilePath + ": the first line does not hold its nine fields"};
  // Field n runs from blank n up to blank n + 1 (blank 1 is at[0]).
  auto field = [&](int n) { return Trim(line.substr(at[n - 1], at[n] - at[n - 1])); };

  call.securityLevel = GtUserLevel(line[0]);
  call.firstName = field(1);
  call.lastName = field(2);
  if (call.lastName == ";") call.lastName = " ";
  // A last name of ";" (none) leaves no trailing blanks in the full name.
  call.userName = Trim(call.firstName + " " + call.lastName);

  // "19200,2400": the locked speed, then the caller's.
  std::string speed = field(4);
  size_t comma = speed.find(',');
  if (comma != std::string::npos) {
    call.lockedBaud = TrimLeft(speed.substr(0, comma));
    call.connectBaud = TrimRight(speed.substr(comma + 1));
  } else {
    call.connectBaud = speed;
  }
  if (speed.find("LOCAL") != std::string::npos) call.connectBaud = "LOCAL";
  call.colorGraphics = field(5) == "ANSI";
  call.lastCallDate = field(6);

  Num firstLimit = 0, secondLimit = 0;
  if (MaybeFailure failed = Number(field(7), &firstLimit, kGtUserLocation)) return failed;
  if (MaybeFailure failed = Number(field(8), &secondLimit, kGtUserLocation)) return failed;
  call.logonTime = line.substr(line.size() - 5);
  call.logonMinute = MinuteFromHhMm(call.logonTime);
  Num elapsed = MinutesSinceLogon(MinuteOfDay(ctx.now), call.logonMinute);
  if (__builtin_sub_overflow(std::min(firstLimit, secondLimit), elapsed, &call.minutesLeftAtStart))
    return Failure{kErrOverflow, kGtUserLocation, Notice::kNone, "time limit out of range"};

  call.screenDisplay = true;
  return std::nullopt;
}

}  // namespace vantrel
