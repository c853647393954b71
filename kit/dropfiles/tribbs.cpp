#include "kit/dropfiles/tribbs.h"

#include "kit/dropfiles/drop_fields.h"

namespace vantrel {
namespace {

constexpr int kTriBbsLocation = 73;
constexpr int kTriBbsLines = 18;

// Lines that are a field as they stand or a flag; lines 2, 5, 7, 13, 14 and
// 18 are converted in the reader and the writer. Line 15 is the BBS's own,
// which the writer puts back as read.
constexpr DropField kTriBbsFields[] = {
    NumberField(1, &CallState::userRecord),
    TextField(2, &CallState::userName),
    TextField(3, &CallState::password),
    NumberField(4, &CallState::securityLevel),
    FlagField(6, &CallState::ansiDetected, kYesNoStripped),
    TextField(8, &CallState::homePhone),
    TextField(9, &CallState::callerCity),
    TextField(10, &CallState::birthDate),
    NumberField(11, &CallState::nodeNumber),
    NumberField(12, &CallState::comPort),
    TextField(13, &CallState::connectBaud),
    TextField(14, &CallState::lockedBaud),
    FlagField(16, &CallState::errorCorrected, kYesNoStripped),
    TextField(17, &CallState::systemName),
};

// A speed written back: "0" stands for a call at the sysop's keyboard.
std::string SpeedLine(const std::string& speed) {
  return speed == "LOCAL" ? "0" : speed;
}

// The lines that decide the line and the caller: name, minutes left, port, speed.
constexpr int kTriBbsDeciding[] = {2, 7, 12, 13};

}  // namespace

MaybeFailure ReadTriBbs(CallState& call, const DropContext& ctx) {
  const std::vector<std::string>& lines = call.dropLines;
  if (MaybeFailure failed = ReadDropFile(call.dropFilePath, kTriBbsLocation, kTriBbsLines, false,
                                         kTriBbsFields, kTriBbsDeciding, call, &call.dropLines))
    return failed;

  size_t blank = call.userName.find(' ');
  if (blank != std::string::npos) call.firstName = call.userName.substr(0, blank);
  call.expertMode = Trim(LineAt(lines, 5));
  if (MaybeFailure failed = Number(LineAt(lines, 7), &call.minutesLeftAtStart, kTriBbsLocation))
    return failed;
  if (call.connectBaud == "0") call.connectBaud = "LOCAL";
  if (call.lockedBaud == "0") call.lockedBaud = call.connectBaud;
  call.sysopName = Trim(LineAt(lines, 18));

  call.screenDisplay = true;
  SetLogonNow(call, ctx.now);
  call.timesOn = 1;
  call.lastCallDate = "01-01-80";
  return std::nullopt;
}

MaybeFailure WriteTriBbs(const CallState& call, const DropContext&) {
  std::vector<std::string> out = LinesToWrite(call, kTriBbsFields, kTriBbsLines);
  out[5 - 1] = call.expertMode;
  out[7 - 1] = NumText(call.minutesLeft);
  out[13 - 1] = SpeedLine(call.connectBaud);
  out[14 - 1] = SpeedLine(call.lockedBaud);
  out[18 - 1] = call.sysopName;
  return WriteDropLines(call.dropFilePath, out);
}

}  // namespace vantrel
