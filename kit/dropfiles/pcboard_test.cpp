#include "kit/dropfiles/pcboard.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>

namespace vantrel {
namespace {

// Fixtures are assembled byte by byte at the documented offsets, never from a
// structure, so that a layout mistake in the reader cannot hide in the test.
void At(std::string& rec, size_t offset, std::string_view bytes) {
  ASSERT_LE(offset + bytes.size(), rec.size());
  rec.replace(offset, bytes.size(), bytes);
}

void At16(std::string& rec, size_t offset, int value) {
  ASSERT_LE(offset + 2, rec.size());
  rec[offset] = static_cast<char>(value & 0xFF);
  rec[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
}

int Le16(const std::string& rec, size_t offset) {
  int v = static_cast<unsigned char>(rec[offset]) | static_cast<unsigned char>(rec[offset + 1])
                                                        << 8;
  return v >= 0x8000 ? v - 0x10000 : v;
}

// Bytes that are neither blank nor NUL and differ from their neighbours, so a
// byte written where it should not be shows up.
std::string Varied(size_t size, int seed) {
  std::string r(size, '\0');
  for (size_t i = 0; i < size; ++i) r[i] = static_cast<char>(0x21 + (i * 7 + seed * 13) % 200);
  return r;
}

std::string PcboardSys() {
  std::string r = Varied(128, 1);
  At(r, 0, "-1");
  At(r, 2, " 0");
  At(r, 4, "-1");
  At(r, 6, " 0");
  At(r, 8, "N");
  At(r, 9, "-1");
  At(r, 11, "Y");
  At(r, 12, "C");
  At(r, 18, " 9600");
  At16(r, 23, 2);
  At(r, 25, "MARTHA         ");
  At16(r, 52, 600);
  At16(r, 54, 12);
  At(r, 56, "10:00");
  At16(r, 63, 512);
  At(r, 80, " AB ");
  At(r, 84, "MARTHA QUILL             ");
  At16(r, 109, 45);
  r[111] = 7;
  r[125] = '2';
  return r;
}

// Record n of the user file: last call 93-07-(10+n), level 200+n.
std::string UserRecord(int n) {
  std::string r = Varied(400, 10 + n);
  At(r, 87, "9307" + std::to_string(10 + n));
  r[107] = static_cast<char>(200 + n);
  At16(r, 108, 1000 + n);
  At16(r, 111, 20 + n);
  At16(r, 113, 30 + n);
  return r;
}

std::string UserFile(int records) {
  std::string f;
  for (int n = 1; n <= records; ++n) f += UserRecord(n);
  return f;
}

std::string PcboardDat(int lines, const std::string& usersFile) {
  std::string t;
  for (int n = 1; n <= lines; ++n)
    t += (n == 29 ? usersFile : "line " + std::to_string(n)) + "\r\n";
  return t;
}

std::string UsersSys() {
  std::string r = Varied(258, 3);
  At(r, 40, std::string("MARTHA QUILL") + std::string(14, '\0'));
  At16(r, 145, 20);
  At16(r, 147, 88);
  At16(r, 150, 5);
  At16(r, 152, 6);
  At16(r, 220, 30);
  return r;
}

// The PCBOARD.SYS fields both types take from PcboardSys().
void ExpectBothTypesFields(const CallState& call) {
  EXPECT_TRUE(call.screenDisplay);
  EXPECT_FALSE(call.printerOn);
  EXPECT_TRUE(call.pageBell);
  EXPECT_FALSE(call.callerAlarm);
  EXPECT_EQ(call.sysopFlag, "N");
  EXPECT_TRUE(call.errorCorrected);
  EXPECT_EQ(call.graphicsText, "Y");
  EXPECT_TRUE(call.colorGraphics);
  EXPECT_EQ(call.nodeChatFlag, "C");
  EXPECT_EQ(call.connectBaud, "9600");
  EXPECT_EQ(call.userRecord, 2);
  EXPECT_EQ(call.firstName, "MARTHA");
  EXPECT_EQ(call.logonMinute, 600);
  EXPECT_EQ(call.logonTime, "10:00");
  EXPECT_EQ(call.downloadBytesAllowed, 512 * 1024);
  EXPECT_EQ(call.minutesLeftAtStart, 45);
  EXPECT_EQ(call.nodeNumber, 7);
  EXPECT_EQ(call.comPort, 2);
}

// The type 1 fields of user record n; n 0: the empty fields of no record.
void ExpectUserFields(const CallState& call, int n) {
  EXPECT_EQ(call.securityLevel, n ? 200 + n : 0);
  EXPECT_EQ(call.timesOn, n ? 1000 + n : 0);
  EXPECT_EQ(call.uploadCount, n ? 20 + n : 0);
  EXPECT_EQ(call.downloadCount, n ? 30 + n : 0);
}

struct Span {
  size_t offset, width;
};

// Every byte outside the named fields must come back as it was.
void ExpectUnchangedOutside(const std::string& before, const std::string& after,
                            std::initializer_list<Span> named) {
  ASSERT_EQ(before.size(), after.size());
  for (size_t i = 0; i < before.size(); ++i) {
    bool isNamed = false;
    for (const Span& s : named) isNamed |= i >= s.offset && i < s.offset + s.width;
    if (!isNamed) {
      EXPECT_EQ(before[i], after[i]) << "byte at offset " << i;
    }
  }
}

std::string gPcbdat;
std::string FakeEnv(const std::string& name) {
  return name == "PCBDAT" ? gPcbdat : std::string();
}

class PcboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/pcboard_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    gPcbdat.clear();
    ctx_.now = WallTime{1996, 1, 2, 10, 11, 12, 0};
    ctx_.env = FakeEnv;
    WriteFixtureFiles();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  void WriteFixtureFiles() {
    Write("PCBOARD.SYS", PcboardSys());
    Write("PCBOARD.DAT", PcboardDat(30, Path("USERS")));
    Write("USERS", UserFile(3));
    Write("USERS.SYS", UsersSys());
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void Write(const std::string& name, const std::string& content) {
    std::ofstream(Path(name), std::ios::binary) << content;
  }
  std::string Read(const std::string& name) {
    std::ifstream in(Path(name), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // The configuration file upper-cases the drop-file path; the files are
  // found as DOS would find them.
  MaybeFailure Type1() {
    call_.dropFilePath = Upper(Path("PCBOARD.SYS"));
    return ReadPcboardSys(call_, ctx_);
  }
  MaybeFailure Type2() {
    call_.dropFilePath = Upper(Path("USERS.SYS"));
    return ReadUsersSys(call_, ctx_);
  }

  std::string dir_;
  DropContext ctx_;
  CallState call_;
};

TEST_F(PcboardTest, Type1ReadsPcboardSysAndTheUserRecord) {
  ASSERT_FALSE(Type1());
  ExpectBothTypesFields(call_);
  EXPECT_EQ(call_.minutesUsed, 12);
  EXPECT_EQ(call_.pcboardExtra80, " AB ");
  EXPECT_EQ(call_.userName, "MARTHA QUILL");
  EXPECT_EQ(call_.pcboardDatPath, Upper(Path("PCBOARD.DAT")));
  EXPECT_EQ(call_.usersFilePath, Path("USERS"));
  EXPECT_EQ(call_.lastCallDate, "07-12-93");
  ExpectUserFields(call_, 2);
}

TEST_F(PcboardTest, Type1WriteChangesOnlyTheNamedBytes) {
  const std::string tail = "bytes after record 1";
  Write("PCBOARD.SYS", PcboardSys() + tail);
  ASSERT_FALSE(Type1());
  call_.screenDisplay = false;
  call_.printerOn = true;
  call_.sysopFlag = "X";
  call_.minutesLeft = 33;
  call_.minutesUsed = 19;
  call_.downloadBytesAllowed = 300 * 1024 + 1023;
  ASSERT_FALSE(WritePcboardSys(call_, ctx_));

  std::string out = Read("PCBOARD.SYS");
  ASSERT_EQ(out.size(), 128 + tail.size());
  EXPECT_EQ(out.substr(128), tail);
  std::string rec = out.substr(0, 128);
  EXPECT_EQ(rec.substr(0, 8), " 0-1-1 0");
  EXPECT_EQ(rec.substr(8, 1), "X");
  EXPECT_EQ(rec.substr(11, 1), "Y");
  EXPECT_EQ(rec.substr(12, 1), "C");
  EXPECT_EQ(Le16(rec, 54), 19);
  EXPECT_EQ(Le16(rec, 63), 300);
  EXPECT_EQ(rec.substr(80, 4), "AB  ");
  EXPECT_EQ(Le16(rec, 109), 33);
  ExpectUnchangedOutside(PcboardSys(), rec,
                         {{0, 8}, {8, 1}, {11, 1}, {12, 1}, {54, 2}, {63, 2}, {80, 4}, {109, 2}});
}

TEST_F(PcboardTest, FlagsAndGraphicsAreTakenExactly) {
  struct Case {
    const char* name;
    const char* flag;
    const char* graphics;
    bool yes;
    const char* graphicsBack;
  } cases[] = {
      {"minus one", "-1", "Y", true, "Y"},
      {"blank zero", " 0", "N", false, "N"},
      {"Y is not a PCBoard yes", "Y ", "7", false, "N"},
      {"one is not minus one", " 1", "y", false, "N"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string rec = PcboardSys();
    for (size_t off : {0, 2, 4, 6, 9}) At(rec, off, c.flag);
    At(rec, 11, c.graphics);
    Write("PCBOARD.SYS", rec);
    call_ = CallState();
    ASSERT_FALSE(Type1());
    EXPECT_EQ(call_.screenDisplay, c.yes);
    EXPECT_EQ(call_.printerOn, c.yes);
    EXPECT_EQ(call_.pageBell, c.yes);
    EXPECT_EQ(call_.callerAlarm, c.yes);
    EXPECT_EQ(call_.errorCorrected, c.yes);
    EXPECT_EQ(call_.colorGraphics, std::string(c.graphicsBack) == "Y");
    ASSERT_FALSE(WritePcboardSys(call_, ctx_));
    std::string out = Read("PCBOARD.SYS");
    std::string flagBack = c.yes ? "-1" : " 0";
    EXPECT_EQ(out.substr(0, 8), flagBack + flagBack + flagBack + flagBack);
    EXPECT_EQ(out.substr(9, 2), c.flag);  // errorCorrected is not written back
    EXPECT_EQ(out.substr(11, 1), c.graphicsBack);
  }
}

TEST_F(PcboardTest, LocalSpeedIsUpperCased) {
  std::string rec = PcboardSys();
  At(rec, 18, "Local");
  Write("PCBOARD.SYS", rec);
  ASSERT_FALSE(Type1());
  EXPECT_EQ(call_.connectBaud, "LOCAL");
}

TEST_F(PcboardTest, BlankSpeedEndsSilently) {
  for (std::string blank : {std::string(5, ' '), std::string(5, '\0')}) {
    SCOPED_TRACE(blank[0] == ' ' ? "blanks" : "NULs");
    std::string rec = PcboardSys();
    At(rec, 18, blank);
    Write("PCBOARD.SYS", rec);
    for (bool type2 : {false, true}) {
      call_ = CallState();
      MaybeFailure r = type2 ? Type2() : Type1();
      ASSERT_TRUE(r);
      EXPECT_EQ(r->notice, Notice::kSilentEnd);
    }
  }
}

TEST_F(PcboardTest, NulPaddedTextReadsAsBlankPadded) {
  std::string rec = PcboardSys();
  At(rec, 8, std::string(1, '\0'));
  At(rec, 18, std::string("2400") + '\0');
  At(rec, 25, std::string("MARTHA") + std::string(9, '\0'));
  At(rec, 84, std::string("MARTHA QUILL") + std::string(13, '\0'));
  Write("PCBOARD.SYS", rec);
  ASSERT_FALSE(Type1());
  EXPECT_EQ(call_.sysopFlag, "");
  EXPECT_EQ(call_.connectBaud, "2400");
  EXPECT_EQ(call_.firstName, "MARTHA");
  EXPECT_EQ(call_.userName, "MARTHA QUILL");
  ASSERT_FALSE(WritePcboardSys(call_, ctx_));
  EXPECT_EQ(Read("PCBOARD.SYS").substr(8, 1), " ");
}

TEST_F(PcboardTest, TruncatedPcboardSysFailsCleanlyAtEveryLength) {
  const std::string full = PcboardSys();
  for (size_t len = 0; len < 128; ++len) {
    SCOPED_TRACE(len);
    Write("PCBOARD.SYS", full.substr(0, len));
    call_ = CallState();
    MaybeFailure r1 = Type1();
    ASSERT_TRUE(r1);
    EXPECT_EQ(r1->code, kErrInputPastEnd);
    EXPECT_EQ(r1->location, kLocPcboardSys);
    EXPECT_EQ(r1->notice, Notice::kNone);
    call_ = CallState();
    MaybeFailure r2 = Type2();
    ASSERT_TRUE(r2);
    EXPECT_EQ(r2->notice, Notice::kPcboardSysShort);
  }
}

TEST_F(PcboardTest, MissingFilesGoToTheErrorTrap) {
  struct Case {
    const char* name;
    const char* remove;
    bool type2;
    int code, location;
    Notice notice;
  } cases[] = {
      {"type 1 PCBOARD.SYS", "PCBOARD.SYS", false, kErrFileNotFound, kLocPcboardSys,
       Notice::kSystemFileMissing},
      {"type 2 PCBOARD.SYS", "PCBOARD.SYS", true, kErrFileNotFound, kLocPcboardSys,
       Notice::kPcboardSysShort},
      {"PCBOARD.DAT", "PCBOARD.DAT", false, kErrFileNotFound, kLocPcboardDat, Notice::kNone},
      {"user file", "USERS", false, kErrFileNotFound, kLocUserFile, Notice::kNone},
      {"USERS.SYS", "USERS.SYS", true, kErrFileNotFound, kLocUsersSys, Notice::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFixtureFiles();
    call_ = CallState();
    std::filesystem::remove(Path(c.remove));
    MaybeFailure r = c.type2 ? Type2() : Type1();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->code, c.code);
    EXPECT_EQ(r->location, c.location);
    EXPECT_EQ(r->notice, c.notice);
  }
}

TEST_F(PcboardTest, ShortTextAndRecordFilesAreInputPastEnd) {
  Write("PCBOARD.DAT", PcboardDat(28, Path("USERS")));
  MaybeFailure r = Type1();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->code, kErrInputPastEnd);
  EXPECT_EQ(r->location, kLocPcboardDat);

  Write("PCBOARD.DAT", PcboardDat(29, Path("USERS")));
  Write("USERS.SYS", UsersSys().substr(0, 257));
  call_ = CallState();
  r = Type2();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->code, kErrInputPastEnd);
  EXPECT_EQ(r->location, kLocUsersSys);
}

TEST_F(PcboardTest, UserRecordIsChosenByNumber) {
  struct Case {
    const char* name;
    int record;
    std::string userFile;
    int found;  // which record's fields are expected; 0: none
  } cases[] = {
      {"first", 1, UserFile(3), 1},
      {"last", 3, UserFile(3), 3},
      {"zero", 0, UserFile(3), 0},
      {"negative", -1, UserFile(3), 0},
      {"beyond the end", 4, UserFile(3), 0},
      {"truncated last record", 3, UserFile(3).substr(0, 1199), 0},
      {"empty user file", 1, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string rec = PcboardSys();
    At16(rec, 23, c.record);
    Write("PCBOARD.SYS", rec);
    Write("USERS", c.userFile);
    call_ = CallState();
    ASSERT_FALSE(Type1());
    EXPECT_EQ(call_.userRecord, c.record);
    EXPECT_EQ(call_.lastCallDate, c.found ? "07-1" + std::to_string(c.found) + "-93" : "");
    ExpectUserFields(call_, c.found);
  }
}

TEST_F(PcboardTest, PcbdatEnvironmentVariableWins) {
  std::filesystem::create_directory(Path("other"));
  std::string otherUsers = UserFile(3);
  otherUsers[400 + 107] = static_cast<char>(77);  // record 2's level
  Write("other/USERS", otherUsers);
  Write("other/PCBOARD.DAT", PcboardDat(29, Path("other/USERS")));
  gPcbdat = Path("other/PCBOARD.DAT");
  ASSERT_FALSE(Type1());
  EXPECT_EQ(call_.pcboardDatPath, gPcbdat);
  EXPECT_EQ(call_.usersFilePath, Path("other/USERS"));
  EXPECT_EQ(call_.securityLevel, 77);
}

TEST_F(PcboardTest, UserFilePathIsTakenAsRead) {
  Write("USERS ", UserFile(3));
  std::filesystem::remove(Path("USERS"));
  Write("PCBOARD.DAT", PcboardDat(29, Path("USERS ")));
  ASSERT_FALSE(Type1());
  EXPECT_EQ(call_.usersFilePath, Path("USERS "));
  EXPECT_EQ(call_.securityLevel, 202);
}

TEST_F(PcboardTest, Type2ReadsPcboardSysTheUserFileAndUsersSys) {
  ASSERT_FALSE(Type2());
  ExpectBothTypesFields(call_);
  EXPECT_EQ(call_.pcboardDatPath, Upper(Path("PCBOARD.DAT")));
  // Type 1 only: not taken.
  EXPECT_EQ(call_.minutesUsed, 0);
  EXPECT_EQ(call_.pcboardExtra80, "");
  // From the user file, only the last call.
  EXPECT_EQ(call_.lastCallDate, "07-12-93");
  // From USERS.SYS; its name is NUL-padded.
  EXPECT_EQ(call_.userName, "MARTHA QUILL");
  EXPECT_EQ(call_.securityLevel, 20);
  EXPECT_EQ(call_.timesOn, 88);
  EXPECT_EQ(call_.uploadCount, 5);
  EXPECT_EQ(call_.downloadCount, 6);
  EXPECT_EQ(call_.usedTodayMinutes, 30);
}

TEST_F(PcboardTest, Type2WriteChangesOnlyTheNamedBytesOfBothRecords) {
  ASSERT_FALSE(Type2());
  call_.sysopTimeAdjust = -10;  // the sysop gave 10 minutes
  call_.securityLevel = 21;
  call_.sysopFlag = "X";
  call_.minutesLeft = 50;
  call_.minutesUsed = 7;
  call_.pcboardExtra80 = "ZZ";
  ASSERT_FALSE(WriteUsersSys(call_, ctx_));

  std::string users = Read("USERS.SYS");
  EXPECT_EQ(users[39], 1);
  EXPECT_EQ(users.substr(134, 6), "10:11 ");
  EXPECT_EQ(Le16(users, 145), 21);
  EXPECT_EQ(Le16(users, 220), 20);
  ExpectUnchangedOutside(UsersSys(), users, {{39, 1}, {134, 6}, {145, 2}, {220, 2}});

  std::string pcb = Read("PCBOARD.SYS");
  EXPECT_EQ(pcb.substr(8, 1), "X");
  EXPECT_EQ(Le16(pcb, 54), 7);
  EXPECT_EQ(Le16(pcb, 109), 50);
  EXPECT_EQ(pcb.substr(80, 4), " AB ");  // offset 80 belongs to type 1 only
  ExpectUnchangedOutside(PcboardSys(), pcb,
                         {{0, 8}, {8, 1}, {11, 1}, {12, 1}, {54, 2}, {63, 2}, {109, 2}});
}

TEST_F(PcboardTest, WideValuesAreClampedToTheirField) {
  ASSERT_FALSE(Type2());
  call_.minutesLeft = 40000;
  call_.downloadBytesAllowed = Num{40000} * 1024;
  call_.minutesUsed = -40000;
  call_.securityLevel = 70000;
  call_.usedTodayMinutes = 32767;
  call_.sysopTimeAdjust = 5;
  ASSERT_FALSE(WriteUsersSys(call_, ctx_));
  std::string pcb = Read("PCBOARD.SYS");
  EXPECT_EQ(Le16(pcb, 109), 32767);
  EXPECT_EQ(Le16(pcb, 63), 32767);
  EXPECT_EQ(Le16(pcb, 54), -32768);
  std::string users = Read("USERS.SYS");
  EXPECT_EQ(Le16(users, 145), 32767);
  EXPECT_EQ(Le16(users, 220), 32767);
}

TEST_F(PcboardTest, WriterWithoutAReadRecordWritesNothing) {
  std::filesystem::remove(Path("PCBOARD.SYS"));
  call_.dropFilePath = Path("PCBOARD.SYS");
  MaybeFailure r = WritePcboardSys(call_, ctx_);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->location, kLocWritePcboardSys);
  EXPECT_FALSE(std::filesystem::exists(Path("PCBOARD.SYS")));
}

}  // namespace
}  // namespace vantrel
