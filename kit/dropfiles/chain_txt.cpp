#include "kit/dropfiles/chain_txt.h"

#include <cstdio>

#include "kit/dropfiles/drop_fields.h"

namespace vantrel {
namespace {

constexpr int kChainTxtLocation = 130;
constexpr int kChainTxtLines = 29;
constexpr int kSecondsPerDay = 86400;

constexpr DropField kChainTxtFields[] = {
    TextField(3, &CallState::userName),         TextField(8, &CallState::lastCallDate),
    NumberField(11, &CallState::securityLevel), NumberField(21, &CallState::comPort),
    NumberField(27, &CallState::uploadCount),   NumberField(29, &CallState::downloadCount),
};

// The logon time from line 24, seconds after midnight, as "hh:mm".
void SetLogonFromSeconds(CallState& call, Num seconds) {
  Num s = seconds % kSecondsPerDay;
  if (s < 0) s += kSecondsPerDay;
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(s / 3600),
                static_cast<int>(s / 60 % 60));
  call.logonTime = text;
  call.logonMinute = MinuteFromHhMm(call.logonTime);
}

// The lines that decide the line and the caller: name, seconds left, speed, port.
constexpr int kChainTxtDeciding[] = {3, 16, 20, 21};

}  // namespace

MaybeFailure ReadChainTxt(CallState& call, const DropContext& ctx) {
  std::vector<std::string> lines;
  if (MaybeFailure failed = ReadDropFile(call.dropFilePath, kChainTxtLocation, kChainTxtLines, true,
                                         kChainTxtFields, kChainTxtDeciding, call, &lines))
    return failed;

  call.colorGraphics = LineAt(lines, 14).find('1') != std::string::npos;
  Num secondsLeft = 0;
  if (MaybeFailure failed = Number(LineAt(lines, 16), &secondsLeft, kChainTxtLocation))
    return failed;
  call.minutesLeftAtStart = secondsLeft / 60;
  const std::string& speed = LineAt(lines, 20);
  call.connectBaud = speed.find("KB") != std::string::npos ? "LOCAL" : speed;

  // The file gives the logon time only as seconds after midnight; without
  // it the minutes used would count from midnight. A file that lacks the
  // line gets the current time, as formats without a logon time do.
  const std::string& logon = LineAt(lines, 24);
  if (MaybeFailure failed = Number(logon, &call.logonSeconds, kChainTxtLocation)) return failed;
  if (logon.empty())
    SetLogonNow(call, ctx.now);
  else
    SetLogonFromSeconds(call, call.logonSeconds);

  call.screenDisplay = true;
  call.nodeNumber = 1;
  return std::nullopt;
}

}  // namespace vantrel
