#include "kit/dropfiles/door_sys.h"

#include "kit/dropfiles/com_port_text.h"
#include "kit/dropfiles/drop_fields.h"

namespace vantrel {
namespace {

constexpr int kDoorSysLocation = 30;
constexpr int kUserInfoLocation = 75;
constexpr int kDoorSysLines = 52;
constexpr int kUserInfoLines = 19;

// DOOR.SYS lines that are a field as they stand or a switch, on when the
// line is exactly "Y"; lines 3, 17 and 19 are converted in the reader and the
// writer, and line 18 in the writer.
constexpr DropField kDoorSysFields[] = {
    TextField(1, &CallState::comPortText),
    TextField(2, &CallState::baudText),
    NumberField(4, &CallState::nodeNumber),
    TextField(5, &CallState::lockedBaud),
    FlagField(6, &CallState::screenDisplay, kYesNo),
    FlagField(7, &CallState::printerOn, kYesNo),
    FlagField(8, &CallState::pageBell, kYesNo),
    FlagField(9, &CallState::callerAlarm, kYesNo),
    TextField(10, &CallState::userName),
    TextField(11, &CallState::callerCity),
    TextField(12, &CallState::homePhone),
    TextField(13, &CallState::dataPhone),
    TextField(14, &CallState::password),
    NumberField(15, &CallState::securityLevel),
    NumberField(16, &CallState::timesOn),
    TextField(18, &CallState::secondsLeftText),
    TextField(20, &CallState::graphicsText),
    NumberField(21, &CallState::pageLength),
    TextField(22, &CallState::expertMode),
    TextField(23, &CallState::conferencesJoined),
    TextField(24, &CallState::conferenceNumber),
    TextField(25, &CallState::expirationDate),
    NumberField(26, &CallState::userRecord),
    TextField(27, &CallState::defaultProtocol),
    NumberField(28, &CallState::uploadCount),
    NumberField(29, &CallState::downloadCount),
    NumberField(30, &CallState::dailyDownloadK),
    NumberField(31, &CallState::dailyDownloadLimitK),
    TextField(32, &CallState::birthDate),
    TextField(33, &CallState::mainDirectory),
    TextField(34, &CallState::genDirectory),
    TextField(35, &CallState::doorSysopName),
    TextField(36, &CallState::callerAlias),
    TextField(37, &CallState::eventTime),
    FlagField(38, &CallState::errorCorrected, kYesNo),
    TextField(39, &CallState::ngAnsiText),
    TextField(40, &CallState::recordLockingText),
    NumberField(41, &CallState::defaultColor),
    NumberField(42, &CallState::timeCredits),
    TextField(43, &CallState::lastScanDate),
    TextField(44, &CallState::logonTime),
    TextField(45, &CallState::lastCallTime),
    NumberField(46, &CallState::maxDailyFiles),
    NumberField(47, &CallState::filesDownloadedToday),
    NumberField(48, &CallState::uploadK),
    NumberField(49, &CallState::downloadK),
    TextField(50, &CallState::userComment),
    NumberField(51, &CallState::doorsOpened),
    NumberField(52, &CallState::messagesLeft),
};

// The lines that are written only while each one and those before it hold
// text (the optional tail of the short DOOR.SYS some BBSes write).
constexpr int kLastAlwaysWritten = 32;
constexpr int kLastOptional = 37;

// The lines that decide the line and the caller: port, speed, name and
// minutes left. The short DOOR.SYS some BBSes write (31 lines) holds them.
constexpr int kDoorSysDeciding[] = {1, 2, 10, 19};
// USERINFO.DAT: name, speed and minutes left.
constexpr int kUserInfoDeciding[] = {1, 2, 8};

constexpr DropField kUserInfoFields[] = {
    TextField(1, &CallState::userName),
    TextField(2, &CallState::connectBaud),
    TextField(4, &CallState::ngAnsiText),
    FlagField(5, &CallState::errorCorrected, kYesNo),
    NumberField(8, &CallState::minutesLeftAtStart),
    TextField(15, &CallState::callerAlias),
    TextField(19, &CallState::lastScanDate),
};

// "03/14/88" as "03-14-88": characters 1-2, 4-5 and the last two, whatever
// separators the BBS used.
std::string DashedDate(const std::string& s) {
  auto mid = [&s](size_t from, size_t n) {
    return from < s.size() ? s.substr(from, n) : std::string();
  };
  return mid(0, 2) + "-" + mid(3, 2) + "-" + (s.size() > 2 ? s.substr(s.size() - 2) : s);
}

// Line 18, the seconds left: where the BBS wrote a number there, the minutes
// left now in seconds, so that a BBS that reads the seconds agrees with line
// 19 and gives back no time the call used; any other text as it was read.
std::string SecondsLeftLine(const CallState& call) {
  const std::string& text = call.secondsLeftText;
  size_t digits = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  if (digits == text.size()) return text;
  for (size_t i = digits; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return text;
  Num seconds = 0;
  if (__builtin_mul_overflow(call.minutesLeft, Num{60}, &seconds)) return text;
  return NumText(seconds);
}

MaybeFailure ReadDoorSysAt(CallState& call, const DropContext& ctx, const std::string& path) {
  const std::vector<std::string>& lines = call.dropLines;
  if (MaybeFailure failed = ReadDropFile(path, kDoorSysLocation, kDoorSysLines, true,
                                         kDoorSysFields, kDoorSysDeciding, call, &call.dropLines))
    return failed;

  call.connectBaud = call.baudText;
  call.parityText = LineAt(lines, 3);
  if (MaybeFailure failed = Number(call.parityText, &call.dataBits, kDoorSysLocation))
    return failed;
  call.lastCallDate = DashedDate(LineAt(lines, 17));
  if (MaybeFailure failed = Number(LineAt(lines, 19), &call.minutesLeftAtStart, kDoorSysLocation))
    return failed;
  call.colorGraphics = call.graphicsText == "GR";
  call.logonMinute = MinuteFromHhMm(call.logonTime);

  // "COM1:" to "COM4:" name a serial line, and so do "COM1" to "COM4"
  // without the colon, as WWIV writes them; anything else (COM0:, LOCAL) is
  // a call at the sysop's keyboard.
  call.comPort = NamedSerialPort(call.comPortText);
  if (call.comPort == 0) {
    call.localMode = true;
    call.connectBaud = "LOCAL";
  }
  if (call.logonTime.empty()) SetLogonNow(call, ctx.now);
  return std::nullopt;
}

MaybeFailure WriteDoorSysAt(const CallState& call, const std::string& path) {
  std::vector<std::string> out = LinesToWrite(call, kDoorSysFields, kDoorSysLines);
  out[3 - 1] = NumText(call.dataBits);
  out[17 - 1] = call.lastCallDate;
  out[18 - 1] = SecondsLeftLine(call);
  out[19 - 1] = NumText(call.minutesLeft);
  out[24 - 1] = TrimLeft(call.conferenceNumber);

  size_t count = kLastAlwaysWritten;
  while (count < kLastOptional && !out[count].empty()) ++count;
  out.resize(count == kLastOptional ? kDoorSysLines : count);
  return WriteDropLines(path, out);
}

}  // namespace

std::string DoorSysBeside(const std::string& userInfoPath) {
  size_t keep = userInfoPath.size() > 12 ? userInfoPath.size() - 12 : 0;
  return userInfoPath.substr(0, keep) + "DOOR.SYS";
}

MaybeFailure ReadDoorSys(CallState& call, const DropContext& ctx) {
  return ReadDoorSysAt(call, ctx, call.dropFilePath);
}

MaybeFailure WriteDoorSys(const CallState& call, const DropContext&) {
  return WriteDoorSysAt(call, call.dropFilePath);
}

MaybeFailure ReadUserInfo(CallState& call, const DropContext&) {
  std::vector<std::string> lines;
  if (MaybeFailure failed = ReadDropFile(call.dropFilePath, kUserInfoLocation, kUserInfoLines, true,
                                         kUserInfoFields, kUserInfoDeciding, call, &lines))
    return failed;
  call.logonTime = Trim(LineAt(lines, 6).substr(0, 5));
  call.logonMinute = MinuteFromHhMm(call.logonTime);
  return std::nullopt;
}

MaybeFailure ReadUserInfoCall(CallState& call, const DropContext& ctx) {
  if (MaybeFailure failed = ReadDoorSysAt(call, ctx, DoorSysBeside(call.dropFilePath)))
    return failed;
  return ReadUserInfo(call, ctx);
}

MaybeFailure WriteUserInfoCall(const CallState& call, const DropContext&) {
  return WriteDoorSysAt(call, DoorSysBeside(call.dropFilePath));
}

}  // namespace vantrel
