#include "kit/dropfiles/dorinfo.h"

#include "kit/dropfiles/com_port_text.h"
#include "kit/dropfiles/drop_fields.h"

namespace vantrel {
namespace {

constexpr int kDorInfoLocation = 40;
constexpr int kDorInfoLines = 13;

// Lines that are a field as they stand; lines 4, 10, 11 and 12 are
// converted in the reader and the writer. Line 13 is the BBS's own, which
// the writer puts back as read, and only when it holds text.
constexpr DropField kDorInfoFields[] = {
    TextField(1, &CallState::systemName),       TextField(2, &CallState::dorinfoSysopFirst),
    TextField(3, &CallState::dorinfoSysopLast), TextField(4, &CallState::comPortText),
    TextField(5, &CallState::baudLineText),     TextField(6, &CallState::recordLockingText),
    TextField(7, &CallState::firstName),        TextField(8, &CallState::lastName),
    TextField(9, &CallState::callerCity),       TextField(10, &CallState::graphicsText),
    NumberField(11, &CallState::securityLevel), NumberField(12, &CallState::minutesLeftAtStart),
};

// The lines that decide the line and the caller: port, speed, first and last name, minutes left.
constexpr int kDorInfoDeciding[] = {4, 5, 7, 8, 12};

}  // namespace

MaybeFailure DorInfoNode(const std::string& path, Num* node) {
  size_t slash = path.find_last_of("/\\");
  std::string name = Upper(slash == std::string::npos ? path : path.substr(slash + 1));
  std::string digits;
  size_t at = name.find("DORINFO");
  if (at != std::string::npos) {
    for (size_t i = at + 7; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i)
      digits += name[i];
  }
  // DORINFOx.DEF: x is the 8th of the last 12 characters.
  if (digits.empty() && path.size() >= 8)
    digits = path.substr(path.size() > 12 ? path.size() - 12 + 7 : 7, 1);
  if (MaybeFailure failed = Number(digits, node, kDorInfoLocation)) return failed;
  if (*node < 1) *node = 1;
  return std::nullopt;
}

MaybeFailure ReadDorInfo(CallState& call, const DropContext& ctx) {
  if (MaybeFailure failed = ReadDropFile(call.dropFilePath, kDorInfoLocation, kDorInfoLines, true,
                                         kDorInfoFields, kDorInfoDeciding, call, &call.dropLines))
    return failed;

  // "2400 BAUD,N,8,1": the speed is the text before the first blank; a bare
  // speed without a blank is not taken.
  size_t blank = call.baudLineText.find(' ');
  if (blank != std::string::npos) call.connectBaud = call.baudLineText.substr(0, blank);

  int port = ComPortDigit(call.comPortText, "");
  if (port == 0) {
    call.localMode = true;
    call.comPort = 1;
    call.connectBaud = "LOCAL";
  } else if (port >= 1 && port <= 4) {
    call.comPort = port;
    call.localMode = false;
  } else {
    call.comPort = 1;
  }

  // BBSes in alias mode leave the last name empty: no trailing blank, so
  // the caller is the same name in the top ten as under other drop files.
  call.userName = Trim(call.firstName + " " + call.lastName);
  call.colorGraphics = call.graphicsText != "0";
  if (MaybeFailure failed = DorInfoNode(call.dropFilePath, &call.nodeNumber)) return failed;

  call.screenDisplay = true;
  call.lockedBaud = call.connectBaud;
  SetLogonNow(call, ctx.now);
  call.timesOn = 1;
  call.lastCallDate = "01-01-80";
  return std::nullopt;
}

MaybeFailure WriteDorInfo(const CallState& call, const DropContext&) {
  std::vector<std::string> out = LinesToWrite(call, kDorInfoFields, kDorInfoLines);
  out[1 - 1] = Trim(call.systemName);
  if (call.localMode) out[4 - 1] = "COM0";
  out[11 - 1] = NumTextBlank(call.securityLevel);
  out[12 - 1] = NumTextBlank(call.minutesLeft);
  if (out.back().empty()) out.pop_back();
  return WriteDropLines(call.dropFilePath, out);
}

}  // namespace vantrel
