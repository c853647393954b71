#include "kit/lifecycle/door_start.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "tests/support/fakes.h"
#include "tests/support/kit_test_support.h"

namespace vantrel {
namespace {

using testing::ErrorBannerShown;
using testing::ExpectDoorEnd;
using testing::FakeKit;
using testing::InTempDir;

std::string DoorSys(const std::string& port = "COM1:") {
  return testing::DoorSysFixture(port);
}
std::string Config(const std::string& dropPath, const std::string& more = "") {
  return testing::ConfigFixture(dropPath, more);
}

class DoorStartTest : public ::testing::Test {
 protected:
  CallLoad Load(const std::string& tail) { return LoadCall(kit, tail); }

  InTempDir dir;
  FakeKit f;
  Kit& kit = f.kit;
};

TEST_F(DoorStartTest, LocalAsAWordOfTheTailGivesTheLocalDefaults) {
  for (const char* tail : {"door.cfg local", "DOOR.CFG LOCAL", "LOCAL", "local /3"}) {
    SCOPED_TRACE(tail);
    FakeKit g;
    ASSERT_EQ(LoadCall(g.kit, tail).outcome, CallLoad::kOk);  // no configuration file read
    const CallState& c = g.kit.call;
    EXPECT_TRUE(g.kit.life.localSwitch);
    EXPECT_EQ(c.userName, "SysOp");
    EXPECT_EQ(c.firstName, "SysOp");
    EXPECT_EQ(c.minutesLeftAtStart, 999);
    EXPECT_EQ(c.timesOn, 1);
    EXPECT_EQ(c.bbsName, "Local");
    EXPECT_EQ(c.comPort, 1);
    EXPECT_EQ(c.nodeNumber, 1);
    EXPECT_TRUE(c.localMode);
    EXPECT_TRUE(c.screenDisplay);
    EXPECT_EQ(c.logonTime, "14:05");
    EXPECT_EQ(c.logonMinute, 14 * 60 + 5);
    EXPECT_EQ(c.lastCallDate, "122026");
    EXPECT_EQ(c.connectBaud, "LOCAL");
    EXPECT_EQ(c.lockedBaud, "LOCAL");
    EXPECT_TRUE(c.ansiDetected);
    EXPECT_TRUE(c.colorGraphics);
    EXPECT_EQ(c.dropFileType, DropFileType::kLocal);
    EXPECT_EQ(c.doorStartMinute, 14 * 60 + 5);
    EXPECT_EQ(g.kit.input.lastActivityMs, g.clock.MonotonicMs());
  }
}

TEST_F(DoorStartTest, LocalInsideAPathIsARemoteCall) {
  dir.Write("DOOR.SYS", DoorSys());
  ASSERT_EQ(::mkdir(dir.Path("local").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(dir.Path("local/bbs").c_str(), 0755), 0);
  dir.Write("local/bbs/door.cfg", Config(dir.Path("DOOR.SYS")));
  dir.Write("LOCALBBS.CFG", Config("DOOR.SYS"));
  dir.Write("LOCAL.CFG", Config("DOOR.SYS"));
  std::string usrLocal = dir.Path("local/bbs/door.cfg");  // as /usr/local/bbs/door.cfg
  for (const std::string& tail : {usrLocal, std::string("localbbs.cfg"), std::string("LOCAL.CFG"),
                                  std::string("local.cfg /LOCAL")}) {
    SCOPED_TRACE(tail);
    FakeKit g;
    CallLoad load = LoadCall(g.kit, tail);
    ASSERT_EQ(load.outcome, CallLoad::kOk) << load.failure.detail;
    EXPECT_FALSE(g.kit.life.localSwitch);
    EXPECT_EQ(g.kit.call.userName, "Jane Doe");
    EXPECT_FALSE(g.kit.call.localMode);
  }
}

TEST_F(DoorStartTest, TheIrqSwitch) {
  f.system.env["IRQ"] = "10";
  struct Case {
    const char* tail;
    Num irq;
  } cases[] = {
      {"DOOR.CFG /3 LOCAL", 3},  {"DOOR.CFG /%IRQ% LOCAL", 10},
      {"DOOR.CFG /12 LOCAL", 1}, {"DOOR.CFG LOCAL %IRQ%", 0},  // only looked for with a slash
      {"DOOR.CFG LOCAL", 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.tail);
    FakeKit g;
    g.system.env["IRQ"] = "10";
    LoadCall(g.kit, k.tail);
    EXPECT_EQ(g.kit.call.irqNumber, k.irq);
  }
  // Without a blank the slash belongs to the configuration path.
  CallLoad load = Load("DOOR.CFG/3");
  EXPECT_EQ(load.outcome, CallLoad::kFailed);
  EXPECT_EQ(load.failure.code, 53);
}

TEST_F(DoorStartTest, ARemoteDoorSysCall) {
  dir.Write("DOOR.SYS", DoorSys());
  dir.Write("DOOR.CFG", Config("door.sys"));  // written in lower case
  CallLoad load = Load("door.cfg");
  ASSERT_EQ(load.outcome, CallLoad::kOk) << load.failure.detail;
  const CallState& c = kit.call;
  EXPECT_EQ(c.dropFilePath, "DOOR.SYS");
  EXPECT_EQ(c.dropFileType, DropFileType::kDoorSys);
  EXPECT_EQ(c.bbsName, "Test BBS");
  EXPECT_EQ(c.sysopFirstName, "Sam");
  EXPECT_EQ(c.sysopName, "Sam Sysop");
  EXPECT_EQ(c.userName, "Jane Doe");
  EXPECT_EQ(c.firstName, "Jane");
  EXPECT_FALSE(c.localMode);
  EXPECT_EQ(c.comPort, 1);
  EXPECT_FALSE(kit.life.localSwitch);
}

TEST_F(DoorStartTest, TheConfigurationIsLookedUpAsTheSysopWroteIt) {
  // On a case-sensitive disk both spellings may exist: the one written wins.
  ASSERT_EQ(::mkdir(dir.Path("Node1").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(dir.Path("NODE1").c_str(), 0755), 0);
  dir.Write("DOOR.SYS", DoorSys());
  dir.Write("Node1/Door.cfg", Config("DOOR.SYS"));
  dir.Write("NODE1/DOOR.CFG", Config("NOSUCH.SYS"));
  CallLoad load = Load("Node1/Door.cfg");
  ASSERT_EQ(load.outcome, CallLoad::kOk) << load.failure.detail;
  EXPECT_EQ(kit.call.dropFilePath, "DOOR.SYS");
}

TEST_F(DoorStartTest, TheDropFileIsNamedAsFoundOnDisk) {
  ASSERT_EQ(::mkdir(dir.Path("temp").c_str(), 0755), 0);
  dir.Write("temp/door.sys", DoorSys().substr(0, 40));  // damaged: ends early
  dir.Write("DOOR.CFG", Config(dir.Path("TEMP/DOOR.SYS")));
  CallLoad load = Load("DOOR.CFG");
  EXPECT_EQ(load.outcome, CallLoad::kFailed);
  EXPECT_EQ(load.failure.code, 62);
  EXPECT_EQ(kit.call.dropFilePath, dir.Path("temp/door.sys"));
  EXPECT_EQ(load.failure.detail.rfind(dir.Path("temp/door.sys") + ": damaged", 0), 0u)
      << load.failure.detail;
}

TEST_F(DoorStartTest, ADropFileThatIsNoFileGetsTheAnswerOfEveryRead) {
  // Each kind of file as the DOOR.SYS of a folder of its own.
  for (const char* kind : {"folder", "fifo", "socket", "null", "zero", "missing"})
    ASSERT_EQ(::mkdir(dir.Path(kind).c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(dir.Path("folder/DOOR.SYS").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo(dir.Path("fifo/DOOR.SYS").c_str(), 0644), 0);
  int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string sockPath = dir.Path("socket/DOOR.SYS");
  ASSERT_LT(sockPath.size(), sizeof addr.sun_path);
  std::strcpy(addr.sun_path, sockPath.c_str());
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::mknod(dir.Path("null/DOOR.SYS").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    ASSERT_EQ(::mknod(dir.Path("zero/DOOR.SYS").c_str(), S_IFCHR | 0666, makedev(1, 5)), 0);
  }
  struct Case {
    const char* kind;
    int code;
    bool needsRoot;
  } cases[] = {
      {"folder", 75, false},
      {"fifo", 68, false},
      {"socket", 68, false},
      {"zero", 68, true},
      {"null", 62, true},  // an empty file: it ends before the lines that
                           // decide the call
      {"missing", 53, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.kind);
    if (k.needsRoot && !root) continue;
    dir.Write("DOOR.CFG", Config(dir.Path(std::string(k.kind) + "/DOOR.SYS")));
    FakeKit g;
    CallLoad load = LoadCall(g.kit, "DOOR.CFG");
    ASSERT_EQ(load.outcome, CallLoad::kFailed);
    EXPECT_EQ(load.failure.code, k.code) << load.failure.detail;
    EXPECT_EQ(load.failure.notice == Notice::kSystemFileMissing, k.code == 53);
  }
  ::close(sock);
}

TEST_F(DoorStartTest, ADropFileThatReportsALocalCallGivesLocalMode) {
  dir.Write("DOOR.SYS", DoorSys("COM0:"));
  dir.Write("DOOR.CFG", Config("DOOR.SYS"));
  ASSERT_EQ(Load("DOOR.CFG").outcome, CallLoad::kOk);
  EXPECT_TRUE(kit.call.localMode);
  EXPECT_FALSE(kit.life.localSwitch);
}

TEST_F(DoorStartTest, EnvironmentTokensInTheDropPathExpandOnce) {
  f.system.env["PCBDRIVE"] = "C:";
  f.system.env["PCBDIR"] = "\\PCB\\";
  struct Case {
    const char* line1;
    const char* path;
  } cases[] = {
      {"%PCBDRIVE%%PCBDIR%PCBOARD.SYS", "C:/PCB/PCBOARD.SYS"},
      {"%pcbdir%X%PCBDIR%DOOR.SYS", "/PCB/X%PCBDIR%DOOR.SYS"},
      {"%PCBDRIVE%\\%NOSUCH%\\door.sys", "C:/%NOSUCH%/door.sys"},  // as written: not there
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.line1);
    dir.Write("DOOR.CFG", Config(k.line1));
    Load("DOOR.CFG");  // the drop file itself is missing
    EXPECT_EQ(kit.call.dropFilePath, k.path);
  }
}

TEST_F(DoorStartTest, ConfigurationFailures) {
  dir.Write("SHORT.CFG", "DOOR.SYS\r\nTest BBS\r\nSam\r\n");
  dir.Write("FOUR.CFG", "DOOR.SYS\r\nTest BBS\r\nSam\r\nSysop");  // no line end after the fourth
  dir.Write("EXIT.CFG", Config("C:\\BBS\\EXITINFO.BBS"));
  dir.Write("NODROP.CFG", Config("C:\\NOSUCH\\DOOR.SYS"));
  struct Case {
    const char* tail;
    CallLoad::Outcome outcome;
    int code, location;
  } cases[] = {
      {"", CallLoad::kNoConfigFile, 0, 0},
      {" /3", CallLoad::kNoConfigFile, 0, 0},
      {"NOSUCH.CFG", CallLoad::kFailed, 53, 0},
      {"SHORT.CFG", CallLoad::kFailed, 62, 0},
      {"EXIT.CFG", CallLoad::kUnknownDropFile, 0, 0},
      {"NODROP.CFG", CallLoad::kFailed, 53, 30},  // the DOOR.SYS reader's location
      {"FOUR.CFG", CallLoad::kFailed, 53, 30},    // four lines are enough
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.tail);
    FakeKit g;
    CallLoad load = LoadCall(g.kit, k.tail);
    EXPECT_EQ(load.outcome, k.outcome);
    EXPECT_EQ(load.failure.code, k.code);
    EXPECT_EQ(load.failure.location, k.location);
  }
}

TEST_F(DoorStartTest, GtuserTakesPortAndNodeFromTheConfigurationFile) {
  dir.Write("GT.CFG", Config("GTUSER.BBS", "0\r\n7\r\n"));
  Load("GT.CFG");
  EXPECT_EQ(kit.call.comPort, 1);  // below 1 becomes 1
  EXPECT_EQ(kit.call.nodeNumber, 7);
}

TEST_F(DoorStartTest, DoorStartOpensTheLineAndArmsTheCarrierEvent) {
  dir.Write("DOOR.SYS", DoorSys());
  dir.Write("DOOR.CFG", Config("DOOR.SYS"));
  f.line.Close();
  f.system.tail = "DOOR.CFG";
  DoorStart(kit);
  EXPECT_TRUE(f.line.IsOpen());
  EXPECT_TRUE(kit.life.carrierEventArmed);
  EXPECT_EQ(kit.call.minutesLeft, 60);  // the time figures are there before the first input
  EXPECT_EQ(kit.display.curRow, 1);
}

TEST_F(DoorStartTest, ALineThatCannotBeOpenedIsShownAndLogged) {
  dir.Write("DOOR.SYS", DoorSys());
  dir.Write("DOOR.CFG", Config("DOOR.SYS"));
  f.line.Close();
  f.line.FailOpen("no line for COM1");
  f.system.tail = "DOOR.CFG";
  ExpectDoorEnd(kit, [&] { DoorStart(kit); });
  EXPECT_EQ(f.screen.RowText(20).substr(19, 16), "no line for COM1");
  EXPECT_TRUE(testing::ErrorBannerShown(f.screen));
  EXPECT_EQ(dir.Read("VANTREL.ERR").substr(0, 32), "Vantrel: ERROR #  68  in Line 0 ");
}

TEST_F(DoorStartTest, DoorStartLeavesTheLineAloneOnALocalCall) {
  dir.Write("DOOR.SYS", DoorSys("COM0:"));
  dir.Write("DOOR.CFG", Config("DOOR.SYS"));
  f.line.Close();
  for (const char* tail : {"DOOR.CFG", "DOOR.CFG LOCAL"}) {
    SCOPED_TRACE(tail);
    f.system.tail = tail;
    DoorStart(kit);
    EXPECT_FALSE(f.line.IsOpen());
    EXPECT_FALSE(kit.life.carrierEventArmed);
  }
}

TEST_F(DoorStartTest, ALocalCallWithoutASysopTerminalEndsAtOnceAndSaysWhy) {
  dir.Write("DOOR.SYS", DoorSys("COM0:"));
  dir.Write("DOOR.CFG", Config("DOOR.SYS"));
  f.line.Close();
  f.keyboard.present = false;
  int64_t started = f.clock.MonotonicMs();
  for (const char* tail : {"DOOR.CFG", "DOOR.CFG LOCAL"}) {
    SCOPED_TRACE(tail);
    f.system.tail = tail;
    f.system.reports.clear();
    ExpectDoorEnd(kit, [&] { DoorStart(kit); });
    EXPECT_FALSE(f.line.IsOpen());
    ASSERT_EQ(f.system.reports.size(), 1u);
    EXPECT_NE(f.system.reports[0].find("there is none"), std::string::npos);
  }
  EXPECT_EQ(f.clock.MonotonicMs(), started);  // no wait at all
  std::string log = dir.Read("VANTREL.ERR");
  EXPECT_EQ(log.substr(0, 32), "Vantrel: ERROR #  68  in Line 0 ");
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2);
  EXPECT_EQ(dir.Read("DOOR.SYS"), DoorSys("COM0:"));  // not written back

  // A remote call needs no sysop terminal.
  dir.Write("DOOR.SYS", DoorSys());
  f.system.tail = "DOOR.CFG";
  DoorStart(kit);
  EXPECT_TRUE(f.line.IsOpen());
}

TEST_F(DoorStartTest, AnOperatingSystemOlderThanThreeEndsTheCallWithoutFarewell) {
  dir.Write("DOOR.SYS", DoorSys());
  dir.Write("DOOR.CFG", Config("DOOR.SYS"));
  f.system.tail = "DOOR.CFG";
  f.system.version = {2, 11};
  f.line.Close();
  ExpectDoorEnd(kit, [&] { DoorStart(kit); });
  // Nothing was read, so the shutdown that follows has no drop file to write.
  EXPECT_EQ(kit.call.dropFileType, DropFileType::kLocal);
  EXPECT_NE(f.screen.RowText(20).find("Error writing System File!!"), std::string::npos);
  EXPECT_FALSE(f.line.IsOpen());
  EXPECT_EQ(f.line.Sent(), "");
}

TEST_F(DoorStartTest, DoorStartFailureScreens) {
  struct Case {
    const char* tail;
    int row, col;
    const char* text;
    bool banner;
    const char* log;  // the start of the error log's line; nullptr: no log
    int64_t waited;   // at least, in milliseconds
  } cases[] = {
      {"", 20, 20, "No Configuration file has been specified!", true, nullptr, 2967},
      {"EXIT.CFG", 2, 1, "Configuration error!  You must specify the path to one of the following:",
       false, nullptr, 2967},
      // "Error reading System File!!" for 3 seconds, then the error trap.
      {"NODROP.CFG", 20, 20, "File not found  Aborting.......", true,
       "Vantrel: ERROR #  53  in Line 30  ON", 2967 + 1978},
      {"NOSUCH.CFG", 20, 20, "File not found  Aborting.......", true,
       "Vantrel: ERROR #  53  in Line 0  ON", 1978},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.tail);
    InTempDir folder;  // a fresh error log for each
    folder.Write("EXIT.CFG", Config("EXITINFO.BBS"));
    folder.Write("NODROP.CFG", Config("DOOR.SYS"));
    FakeKit g;
    g.system.tail = k.tail;
    int64_t before = g.clock.MonotonicMs();
    ExpectDoorEnd(g.kit, [&] { DoorStart(g.kit); });
    std::string text = k.text;
    EXPECT_EQ(g.screen.RowText(k.row).substr(k.col - 1, text.size()), text);
    EXPECT_EQ(ErrorBannerShown(g.screen), k.banner);
    if (k.log) {
      EXPECT_EQ(folder.Read("VANTREL.ERR").substr(0, std::string(k.log).size()), k.log);
    } else {
      EXPECT_FALSE(folder.Has("VANTREL.ERR"));
    }
    EXPECT_GE(g.clock.MonotonicMs() - before, k.waited);
    EXPECT_EQ(g.line.Sent(), "");
  }
}

TEST_F(DoorStartTest, TheUnknownDropFileNoticeIsAnEmptyLineAndThreeLines) {
  dir.Write("EXIT.CFG", Config("EXITINFO.BBS"));
  f.system.tail = "EXIT.CFG";
  f.screen.SetCursor(1, 1);
  ExpectDoorEnd(kit, [&] { DoorStart(kit); });
  EXPECT_EQ(f.screen.RowText(1), std::string(80, ' '));
  EXPECT_EQ(f.screen.RowText(2).substr(0, 21), "Configuration error! ");
  EXPECT_EQ(f.screen.RowText(3).substr(0, 24), "USERS.SYS, PCBOARD.SYS, ");
  EXPECT_EQ(f.screen.RowText(4).substr(0, 24), "DORINFOx.DEF, SFDOORS.DA");
}

class DetectAnsiTest : public ::testing::Test {
 protected:
  int64_t Detect() {
    int64_t before = f.clock.MonotonicMs();
    DetectAnsi(f.kit);
    return f.clock.MonotonicMs() - before;
  }
  FakeKit f;
};

TEST_F(DetectAnsiTest, LocalCallsHaveAnsiWithoutAProbe) {
  f.kit.call.ansiDetected = false;
  f.kit.call.localMode = true;
  Detect();
  EXPECT_TRUE(f.kit.call.ansiDetected);
  EXPECT_EQ(f.line.Sent(), "");
}

TEST_F(DetectAnsiTest, AnAnswerWithABracketWithinTwoSecondsCounts) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, double>> answer;
    bool ansi;
    bool waitsFullTime;
  } cases[] = {
      {"cursor report", {{"\x1b[12;40R", 0.2}}, true, false},
      {"report in two pieces", {{"\x1b[", 0.5}, {"1;1R", 1.5}}, true, false},
      {"a bracket without the final letter", {{"\x1b[12;4", 1.0}}, true, true},
      {"no answer", {}, false, true},
      {"text without a bracket", {{"hello", 0.2}}, false, true},
      {"an answer after 2 seconds", {{"\x1b[12;40R", 2.5}}, false, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    FakeKit g;
    g.kit.call.ansiDetected = false;
    g.line.Type("stale");  // flushed before the probe
    for (const auto& [bytes, at] : k.answer) g.line.Type(bytes, at);
    int64_t before = g.clock.MonotonicMs();
    DetectAnsi(g.kit);
    int64_t took = g.clock.MonotonicMs() - before;
    EXPECT_EQ(g.kit.call.ansiDetected, k.ansi);
    EXPECT_EQ(g.line.Sent(), " \x1b[6n");
    if (k.waitsFullTime) {
      EXPECT_EQ(took, 1978);
    } else {
      EXPECT_LT(took, 1978);
      EXPECT_FALSE(g.line.Waiting());  // none of the answer is left as typed input
    }
    if (g.line.Waiting()) {
      EXPECT_NE(g.line.Read(), 's');
    }
  }
}

TEST_F(DetectAnsiTest, TheProbeNeverClearsTheFlag) {
  f.kit.call.ansiDetected = true;
  EXPECT_EQ(Detect(), 1978);
  EXPECT_TRUE(f.kit.call.ansiDetected);
}

}  // namespace
}  // namespace vantrel
