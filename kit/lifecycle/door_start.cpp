#include "kit/lifecycle/door_start.h"

#include <cstring>
#include <vector>

#include "kit/display/clear.h"
#include "kit/display/com.h"
#include "kit/display/delay.h"
#include "kit/display/dos_version.h"
#include "kit/dropfiles/door32_sys.h"
#include "kit/dropfiles/drop_formats.h"
#include "kit/interaction/get_input.h"
#include "kit/interaction/time_limits.h"
#include "kit/kit.h"
#include "kit/lifecycle/charset_choice.h"
#include "kit/lifecycle/door_error.h"
#include "kit/lifecycle/door_exit.h"
#include "kit/lifecycle/error_screen.h"
#include "kit/platform/files.h"

namespace vantrel {
namespace {

// Replaces the first occurrence of `token` (in any case) by `value`.
void ExpandFirst(std::string& s, const std::string& token, const std::string& value) {
  size_t at = Upper(s).find(token);
  if (at != std::string::npos) s.replace(at, token.size(), value);
}

// True when `word` stands on the command line by itself, between blanks or
// its ends: LOCAL as BBSes and sysops write it, not the letters inside a
// path such as /usr/local/bbs/door.cfg.
bool HasWord(const std::string& tail, const std::string& word) {
  for (size_t at = tail.find(word); at != std::string::npos; at = tail.find(word, at + 1)) {
    bool startsWord = at == 0 || tail[at - 1] == ' ';
    size_t end = at + word.size();
    if (startsWord && (end == tail.size() || tail[end] == ' ')) return true;
  }
  return false;
}

void SetLocalDefaults(Kit& kit) {
  CallState& c = kit.call;
  WallTime now = kit.io.clock.Now();
  c.userName = c.firstName = "SysOp";
  c.minutesLeftAtStart = 999;
  c.timesOn = 1;
  c.bbsName = "Local";
  c.comPort = 1;
  c.nodeNumber = 1;
  c.localMode = true;
  c.screenDisplay = true;
  SetLogonNow(c, now);
  std::string date = DateText(now);  // mm-dd-yyyy
  c.lastCallDate = date.substr(0, 2) + date.substr(3, 2) + date.substr(8, 2);
  c.connectBaud = c.lockedBaud = "LOCAL";
  c.ansiDetected = true;
  c.colorGraphics = true;
}

CallLoad Failed(const Failure& f, bool reader = false) {
  CallLoad load;
  load.outcome = CallLoad::kFailed;
  load.failure = f;
  load.readerFailed = reader;
  return load;
}

}  // namespace

CallLoad LoadCall(Kit& kit, const std::string& commandTail) {
  CallState& c = kit.call;
  ClockReading reading = kit.io.clock.Read();
  const WallTime& now = reading.wall;
  c.sysopTimeAdjust = 0;
  StartDoorClock(kit, reading);
  c.charset = CharsetSettingName(ParseCharsetSetting(kit.io.system.Env("VANTREL_CHARSET")).setting);

  std::string tail = Upper(commandTail);
  kit.life.commandTail = tail;
  size_t slash = tail.find('/');
  if (slash != std::string::npos) {
    Num irq = 0;
    if (tail.find("%IRQ%") != std::string::npos)
      ParseNumber(kit.io.system.Env("IRQ"), &irq);
    else if (slash + 1 < tail.size())
      ParseNumber(tail.substr(slash + 1, 1), &irq);
    c.irqNumber = irq;
  }
  std::string configPath = tail;
  size_t blank = tail.find(' ');
  if (blank != std::string::npos) configPath = tail.substr(0, blank + 1);

  if (HasWord(tail, "LOCAL")) {
    kit.life.localSwitch = true;
    SetLocalDefaults(kit);
  } else {
    configPath = Trim(configPath);
    if (configPath.empty()) {
      CallLoad load;
      load.outcome = CallLoad::kNoConfigFile;
      return load;
    }
    // Looked up as the sysop wrote it (the upper-cased copy names it in
    // messages): on a case-sensitive disk that is most often found at once.
    std::string written =
        Trim(commandTail.substr(0, blank == std::string::npos ? blank : blank + 1));
    std::string configFile = ResolvePath(written);
    std::string configText;
    if (int err = ReadFile(configFile, kSmallFileLimit, &configText))
      return Failed(FailureFromErrno(err, configFile, 0));
    std::vector<std::string> config = SplitLines(configText);
    size_t lineCount = config.size();
    config.resize(6);
    for (std::string& line : config) line = Trim(line);
    if (lineCount < 4)
      return Failed(
          Failure{kErrInputPastEnd, 0, Notice::kNone, configFile + ": fewer than four lines"});

    // Line 1 is recognised in upper case, as DOS saw it; the call keeps the
    // path as found on disk (as written when nothing is there), which is
    // what messages and --dump-call name and the readers open.
    std::string dropPath = config[0];
    ExpandFirst(dropPath, "%PCBDRIVE%", kit.io.system.Env("PCBDRIVE"));
    ExpandFirst(dropPath, "%PCBDIR%", kit.io.system.Env("PCBDIR"));
    c.dropFilePath = ResolvePath(dropPath);
    c.bbsName = config[1];
    c.sysopFirstName = config[2];
    c.sysopLastName = config[3];
    c.sysopName = c.sysopFirstName + " " + c.sysopLastName;

    const DropFormat* format = RecogniseDropFile(Upper(c.dropFilePath));
    if (!format) {
      CallLoad load;
      load.outcome = CallLoad::kUnknownDropFile;
      return load;
    }
    if (format->needsPortAndNode) {
      for (int i : {4, 5}) {
        if (static_cast<int>(lineCount) <= i) continue;
        Num v = 0;
        if (MaybeFailure failed = Number(config[i], &v)) return Failed(*failed);
        if (v < 1) v = 1;
        (i == 4 ? c.comPort : c.nodeNumber) = v;
      }
    }
    DropContext ctx;
    ctx.now = now;
    ctx.system = &kit.io.system;
    c.dropFileType = format->type;
    MaybeFailure failed = format->read(c, ctx);
    if (failed) return Failed(*failed, true);
  }

  if (c.firstName.empty()) {
    size_t space = c.userName.find(' ');
    if (space != std::string::npos) c.firstName = c.userName.substr(0, space);
  }
  c.localMode = c.connectBaud == "LOCAL";
  return CallLoad{};
}

void DoorStart(Kit& kit) {
  LocalScreen& s = kit.io.screen;
  s.SetWindow(1, 23);
  if (DosVersion(kit).first < 3) {
    s.Bell();
    s.Clear();
    s.NewLine();
    s.PutText("This program requires the use of DOS 3.x and above!!");
    s.Bell();
    Delay(kit, 3);
    DoorExit(kit, FarewellMode::kSkip);
  }

  CallLoad load = LoadCall(kit, kit.io.system.CommandTail());
  switch (load.outcome) {
    case CallLoad::kOk: break;
    case CallLoad::kNoConfigFile:
      ErrorScreen(kit, "No Configuration file has been specified!");
      Delay(kit, 3);
      EndBeforeCall(kit);
    case CallLoad::kUnknownDropFile:
      s.Bell();
      s.NewLine();
      for (const char* line :
           {"Configuration error!  You must specify the path to one of the following:",
            "USERS.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT,",
            "DORINFOx.DEF, SFDOORS.DAT, CHAIN.TXT, GTUSER.BBS, or TRIBBS.SYS."}) {
        s.PutText(line);
        s.NewLine();
      }
      Delay(kit, 3);
      EndBeforeCall(kit);
    case CallLoad::kFailed:
      switch (load.failure.notice) {
        case Notice::kSilentEnd: EndBeforeCall(kit);
        case Notice::kPcboardSysShort:
          s.Bell();
          s.NewLine();
          s.PutText("Error reading PCBOARD.SYS");
          s.NewLine();
          WaitForKey(kit, 4);
          EndBeforeCall(kit);
        case Notice::kSystemFileMissing:
          s.Bell();
          s.SetColor(kLightGray, kBlack);
          s.Clear();
          s.SetColor(kLightRed, kBlack);
          s.SetCursor(19, 20);
          s.PutText("Error reading System File!!");
          WaitForKey(kit, 3);
          Trap(kit, Module::kGetSys, load.failure);
        case Notice::kNone:
          Trap(kit, load.readerFailed ? Module::kGetSys : Module::kKit, load.failure);
      }
  }

  // A local call is played and ended at the sysop's keyboard. A door with no
  // sysop terminal would hold the node, showing nobody anything, until the
  // allowance ran out.
  if (kit.call.localMode && !kit.io.keyboard.Present()) {
    LogError(kit, kErrDeviceUnavailable, 0,
             "a local call (LOCAL on the command line, or a drop file that names no "
             "serial line) needs the sysop's terminal, and there is none (no terminal, a TERM "
             "the screen cannot be drawn with, or VANTREL_HEADLESS set): ending at once");
    EndBeforeCall(kit);
  }

  // What a write-back killed in an earlier call left beside the drop file
  // goes now, so that the write-back at the end, after a hang-up too, need
  // not list the folder.
  if (const DropFormat* format = FormatOfType(kit.call.dropFileType); format && format->write)
    RemoveLeftovers(kit.call.dropFilePath);

  ClearScreen(kit, 0);
  if (kit.call.dropFileType == DropFileType::kDoor32Sys && kit.call.door32CommType != 0)
    kit.io.line.UseInheritedDescriptor(static_cast<int>(Clamp32(kit.call.door32Handle)),
                                       Door32SpeaksTelnet(kit.call));
  if (!kit.call.localMode) {
    std::string error;
    if (!kit.io.line.Open(static_cast<int>(Clamp16(kit.call.comPort)),
                          static_cast<int>(Clamp16(kit.call.irqNumber)), &error)) {
      ErrorScreen(kit, error);
      // Under a BBS the door often has no terminal to show that on: the log
      // keeps the trace every other error that ends the door leaves.
      LogError(kit, kErrDeviceUnavailable, 0, error);
      Delay(kit, 3);
      EndBeforeCall(kit);
    }
    kit.life.carrierEventArmed = true;
    UseCharsetSetting(kit);
  }
  ComputeTimeLeft(kit);
}

void DetectAnsi(Kit& kit) {
  if (kit.call.localMode) {
    kit.call.ansiDetected = true;
    return;
  }
  Line& line = kit.io.line;
  line.Flush();
  ComSendString(kit, std::string(" ") + "\x1b[6n");
  // The answer is ESC [ row ; col R. Wait up to 2 seconds for its "[", then
  // for the rest of it, so none of it is later taken as typed input.
  int64_t deadline = kit.io.clock.MonotonicMs() + DelayMs(2);
  bool bracket = false;
  while (kit.io.clock.MonotonicMs() < deadline) {
    while (line.Waiting()) {
      uint8_t b = line.Read();
      if (b == '[') bracket = true;
      if (bracket && b >= 0x40 && b <= 0x7E && b != '[') {
        kit.call.ansiDetected = true;
        line.Flush();
        if (ParseCharsetSetting(kit.call.charset).setting == CharsetSetting::kAuto)
          ProbeCharset(kit, deadline);
        return;
      }
    }
    CheckCarrierEvent(kit);
    kit.io.renderer.Present(kit.io.screen);
    kit.io.clock.WaitUntil(deadline, kWakeOnLine);
  }
  if (bracket) {
    kit.call.ansiDetected = true;
    line.Flush();
  }
}

}  // namespace vantrel
