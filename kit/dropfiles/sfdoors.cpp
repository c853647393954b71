#include "kit/dropfiles/sfdoors.h"

#include "kit/dropfiles/drop_fields.h"

namespace vantrel {
namespace {

constexpr int kSfDoorsLocation = 120;
constexpr int kSfDoorsLines = 33;

// Lines that are a field as they stand or a flag; lines 5, 7 and 10 are
// converted in the reader and the writer. Lines 9, 17 to 20, 22, 23 and 33
// are the BBS's own, which the writer puts back as read (line 33 only when
// it holds text).
constexpr DropField kSfDoorsFields[] = {
    NumberField(1, &CallState::userRecord),
    TextField(2, &CallState::userName),
    TextField(3, &CallState::password),
    TextField(4, &CallState::firstName),
    NumberField(6, &CallState::comPort),
    CarriedNumber(8),
    TextField(10, &CallState::ansiFlagText),
    NumberField(11, &CallState::securityLevel),
    NumberField(12, &CallState::uploadCount),
    NumberField(13, &CallState::downloadCount),
    NumberField(14, &CallState::timeLimitMinutes),
    NumberField(15, &CallState::logonSeconds),
    CarriedNumber(16),
    FlagField(21, &CallState::errorCorrected, kTrueFalse),
    NumberField(24, &CallState::nodeNumber),
    CarriedNumber(25),
    NumberField(26, &CallState::filesDownloadedToday),
    NumberField(27, &CallState::dailyDownloadLimitK),
    NumberField(28, &CallState::dailyDownloadK),
    NumberField(29, &CallState::uploadK),
    NumberField(30, &CallState::downloadK),
    TextField(31, &CallState::homePhone),
    TextField(32, &CallState::callerCity),
};

// Division rounded down and its remainder, also for negative numbers (b > 0).
Num FloorDiv(Num a, Num b) {
  return a / b - (a % b < 0 ? 1 : 0);
}
Num FloorMod(Num a, Num b) {
  return a % b < 0 ? a % b + b : a % b;
}

// The lines that decide the line and the caller: name, speed, port, minutes left.
constexpr int kSfDoorsDeciding[] = {2, 5, 6, 7};

}  // namespace

std::string SfDoorsLogonText(Num seconds) {
  Num hours = FloorDiv(seconds, 3600);
  Num minutes = FloorMod(seconds, 3600) / 60;
  return NumText(hours) + ":" + NumText(minutes);
}

MaybeFailure ReadSfDoors(CallState& call, const DropContext& ctx) {
  call.screenDisplay = true;
  std::string today = DateText(ctx.now);  // "mm-dd-yyyy"
  call.lastCallDate = today.substr(0, 6) + today.substr(today.size() - 2);
  SetLogonNow(call, ctx.now);
  call.timesOn = 1;
  const std::vector<std::string>& lines = call.dropLines;
  if (MaybeFailure failed = ReadDropFile(call.dropFilePath, kSfDoorsLocation, kSfDoorsLines, true,
                                         kSfDoorsFields, kSfDoorsDeciding, call, &call.dropLines))
    return failed;

  // Line 5: the speed, 0 (or no number) for a call at the sysop's keyboard.
  Num speed = 0;
  if (MaybeFailure failed = Number(LineAt(lines, 5), &speed, kSfDoorsLocation)) return failed;
  call.connectBaud = speed != 0 ? LineAt(lines, 5) : "LOCAL";
  if (MaybeFailure failed = Number(LineAt(lines, 7), &call.minutesLeftAtStart, kSfDoorsLocation))
    return failed;
  if (FlagFromText(call.ansiFlagText, kTrueFalse)) {
    call.ansiDetected = true;
    call.colorGraphics = true;
  }
  // The logon time is shown as the file gives it; logonMinute stays the
  // time the door started, as set above.
  call.logonTime = SfDoorsLogonText(call.logonSeconds);
  return std::nullopt;
}

MaybeFailure WriteSfDoors(const CallState& call, const DropContext&) {
  std::vector<std::string> out = LinesToWrite(call, kSfDoorsFields, kSfDoorsLines);
  out[5 - 1] = call.connectBaud == "LOCAL" ? "0" : call.connectBaud;
  out[7 - 1] = NumText(call.minutesLeft);
  if (out.back().empty()) out.pop_back();
  return WriteDropLines(call.dropFilePath, out);
}

}  // namespace vantrel
