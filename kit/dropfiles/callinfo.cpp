#include "kit/dropfiles/callinfo.h"

#include "kit/dropfiles/com_port_text.h"
#include "kit/dropfiles/drop_fields.h"

namespace vantrel {
namespace {

constexpr int kCallInfoLocation = 20;
constexpr int kCallInfoLines = 36;

// Line 2: the speed codes, read and written with the same table.
struct SpeedCode {
  const char* code;
  const char* speed;
};
constexpr SpeedCode kSpeedCodes[] = {
    {"0", "2400"}, {"1", "300"}, {"2", "1200"}, {"3", "9600"}, {"4", "19200"}, {"5", "LOCAL"},
};

const SpeedCode* CodeOfLine(const std::string& line) {
  for (const SpeedCode& s : kSpeedCodes)
    if (line == s.code) return &s;
  return nullptr;
}

const SpeedCode* CodeOfSpeed(const std::string& speed) {
  for (const SpeedCode& s : kSpeedCodes)
    if (speed == s.speed) return &s;
  return nullptr;
}

// Lines that are a field as they stand. Lines 2, 5, 31 and 35 are converted,
// or taken only when they hold text, in the reader and the writer; lines 10,
// 11, 18, 24, 27, 28 and 32 to 34 and 36 are the BBS's own, which the writer
// puts back as read (11, 18, 28 and 33 also tell the reader the logon time,
// the last call, a local call and error correction).
constexpr DropField kCallInfoFields[] = {
    TextField(1, &CallState::userName),
    TextField(3, &CallState::callerCity),
    NumberField(4, &CallState::securityLevel),
    TextField(6, &CallState::graphicsText),
    TextField(7, &CallState::password),
    NumberField(8, &CallState::userRecord),
    NumberField(9, &CallState::minutesUsed),
    TextField(12, &CallState::conferencesJoined),
    NumberField(13, &CallState::filesDownloadedToday),
    NumberField(14, &CallState::dailyDownloadLimitK),
    NumberField(15, &CallState::dailyDownloadK),
    CarriedNumber(16),
    TextField(17, &CallState::homePhone),
    TextField(19, &CallState::expertMode),
    TextField(20, &CallState::defaultProtocol),
    TextField(21, &CallState::lastScanDate),
    NumberField(22, &CallState::timesOn),
    NumberField(23, &CallState::pageLength),
    NumberField(25, &CallState::uploadCount),
    NumberField(26, &CallState::downloadCount),
    TextField(29, &CallState::comPortText),
    TextField(30, &CallState::birthDate),
};

// Line 31, the locked speed: an empty line leaves the field as it was.
constexpr int kLockedBaudLine = 31;

// The lines that decide the line and the caller: name, speed code, minutes left, the LOCAL line and
// the port.
constexpr int kCallInfoDeciding[] = {1, 2, 5, 28, 29};

}  // namespace

MaybeFailure ReadCallInfo(CallState& call, const DropContext&) {
  const std::vector<std::string>& lines = call.dropLines;
  if (MaybeFailure failed = ReadDropFile(call.dropFilePath, kCallInfoLocation, kCallInfoLines, true,
                                         kCallInfoFields, kCallInfoDeciding, call, &call.dropLines))
    return failed;

  // Line 2 as read is kept in baudText; a text that is not one of the codes
  // (some BBSes write the speed itself) stays in connectBaud as read.
  call.baudText = LineAt(lines, 2);
  call.connectBaud = call.baudText;
  if (const SpeedCode* s = CodeOfLine(call.baudText)) call.connectBaud = s->speed;
  if (MaybeFailure failed = Number(LineAt(lines, 5), &call.minutesLeftAtStart, kCallInfoLocation))
    return failed;
  call.colorGraphics = call.graphicsText == "COLOR";
  call.logonTime = Trim(LineAt(lines, 11).substr(0, 5));
  call.logonMinute = MinuteFromHhMm(call.logonTime);
  call.lastCallDate = LineAt(lines, 18).substr(0, 8);
  for (char& c : call.lastCallDate)
    if (c == '/') c = '-';
  if (Upper(LineAt(lines, 28)) == "LOCAL") call.connectBaud = "LOCAL";

  if (!LineAt(lines, kLockedBaudLine).empty()) call.lockedBaud = LineAt(lines, kLockedBaudLine);
  if (LineAt(lines, 33).find("MNP") != std::string::npos) call.errorCorrected = true;
  call.nodeNumber = 1;
  if (!LineAt(lines, 35).empty()) {
    if (MaybeFailure failed = Number(LineAt(lines, 35), &call.nodeNumber, kCallInfoLocation))
      return failed;
    if (call.nodeNumber < 1) call.nodeNumber = 1;
  }

  // "COM1" or "COM1:" to "COM4:" name the serial line; anything else, an
  // empty line included, is a call at the sysop's keyboard.
  call.comPort = NamedSerialPort(call.comPortText);
  if (call.comPort == 0) call.connectBaud = "LOCAL";

  call.screenDisplay = true;
  return std::nullopt;
}

MaybeFailure WriteCallInfo(const CallState& call, const DropContext&) {
  std::vector<std::string> out = LinesToWrite(call, kCallInfoFields, kCallInfoLines);
  // The speed goes back as its code when the BBS wrote a code; a line that
  // held no code goes back as it was read, so the BBS finds what it wrote.
  out[2 - 1] = call.baudText;
  if (CodeOfLine(call.baudText))
    if (const SpeedCode* s = CodeOfSpeed(call.connectBaud)) out[2 - 1] = s->code;
  out[5 - 1] = NumText(call.minutesLeft);
  out[kLockedBaudLine - 1] = call.lockedBaud;
  out[35 - 1] = NumText(call.nodeNumber);
  return WriteDropLines(call.dropFilePath, out);
}

}  // namespace vantrel
