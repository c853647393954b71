#include "kit/bulletin/top_ten.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <utility>

#include "kit/bulletin/bulletin_layout.h"
#include "kit/bulletin/score_file.h"
#include "kit/dropfiles/drop_rules.h"
#include "kit/platform/files.h"
#include "kit/platform/linux_clock.h"
#include "tests/support/fakes.h"

namespace vantrel {
namespace {

using Places = std::vector<std::pair<int32_t, std::string>>;

TopTenPlaces MakePlaces(const Places& given) {
  TopTenPlaces places;
  for (size_t i = 0; i < places.size(); ++i)
    places[i] =
        i < given.size() ? TopTenPlace{given[i].first, given[i].second} : TopTenPlace{0, "NO NAME"};
  return places;
}

// clang-format off
TEST(TopTenEnterTest, RanksTheNewScore) {
  const Places list = {{500, "Ann Able"}, {400, "Bob Baker"}, {300, "JOE BLOGGS"}, {300, "Cy Cole"},
                       {200, "Di Dunn"}, {100, "Ed Eads"}, {50, "Fay Fox"}, {40, "Gus Gray"},
                       {30, "Hal Hill"}, {20, "Ivy Ives"}};
  const Places diDunnUp = {{500, "Ann Able"}, {450, "Di Dunn"}, {400, "Bob Baker"},
                           {300, "JOE BLOGGS"}, {300, "Cy Cole"}, {100, "Ed Eads"}, {50, "Fay Fox"},
                           {40, "Gus Gray"}, {30, "Hal Hill"}, {20, "Ivy Ives"}};
  struct Case {
    const char* what;
    int32_t score;
    const char* name;
    Places before, after;
  } cases[] = {
      {"listed higher: nothing changes", 350, "Bob Baker", list, list},
      {"listed as high: nothing changes", 400, "Bob Baker", list, list},
      {"listed lower: moves up, nobody drops off", 450, "Di Dunn", list, diDunnUp},
      {"control characters are dropped before the compare", 450, "Di\r\n Dunn\x1b", list, diDunnUp},
      {"names compare in upper case; the new name is proper-cased", 600, "ivy ives", list,
       {{600, "Ivy Ives"}, {500, "Ann Able"}, {400, "Bob Baker"}, {300, "JOE BLOGGS"},
        {300, "Cy Cole"}, {200, "Di Dunn"}, {100, "Ed Eads"}, {50, "Fay Fox"}, {40, "Gus Gray"},
        {30, "Hal Hill"}}},
      {"a tie goes below the equal scores", 300, "New Comer", list,
       {{500, "Ann Able"}, {400, "Bob Baker"}, {300, "JOE BLOGGS"}, {300, "Cy Cole"},
        {300, "New Comer"}, {200, "Di Dunn"}, {100, "Ed Eads"}, {50, "Fay Fox"}, {40, "Gus Gray"},
        {30, "Hal Hill"}}},
      {"equal to the tenth is not entered", 20, "New Comer", list, list},
      {"one above the tenth takes the tenth place", 21, "new comer", list,
       {{500, "Ann Able"}, {400, "Bob Baker"}, {300, "JOE BLOGGS"}, {300, "Cy Cole"},
        {200, "Di Dunn"}, {100, "Ed Eads"}, {50, "Fay Fox"}, {40, "Gus Gray"}, {30, "Hal Hill"},
        {21, "New Comer"}}},
      {"a negative score enters above a lower one", -5, "Low Lee",
       {{10, "A"}, {5, "B"}, {0, "C"}, {0, "D"}, {0, "E"}, {0, "F"}, {-1, "G"}, {-2, "H"},
        {-6, "I"}, {-10, "J"}},
       {{10, "A"}, {5, "B"}, {0, "C"}, {0, "D"}, {0, "E"}, {0, "F"}, {-1, "G"}, {-2, "H"},
        {-5, "Low Lee"}, {-6, "I"}}},
      {"a negative score does not enter a list of zeros", -5, "Low Lee", {}, {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TopTenPlaces places = MakePlaces(c.before);
    TopTenEnter(places, c.score, c.name);
    TopTenPlaces expected = MakePlaces(c.after);
    for (size_t i = 0; i < places.size(); ++i) {
      SCOPED_TRACE(i + 1);
      EXPECT_EQ(places[i].score, expected[i].score);
      EXPECT_EQ(places[i].name, expected[i].name);
    }
  }
}

TEST(TopTenEnterTest, ALongNameIsCutToTheWidthOfABulletinRow) {
  const std::string name60 = "Bartholomew Maximilian Featherstonehaugh Cholmondeley Smythe";
  const std::string cut42 = name60.substr(0, 42);  // "... Cholmondeley" less its last "y"
  ASSERT_EQ(kPlaceNameWidth, 42u);
  struct Case {
    const char* what;
    std::string name;
    Places before;
    std::string entered;  // the name at place 1 afterwards
  } cases[] = {
      {"42 characters stay whole", std::string(42, 'a'), {}, "A" + std::string(41, 'a')},
      {"43 characters are cut to 42", std::string(43, 'a'), {}, "A" + std::string(41, 'a')},
      {"a blank where the name is cut goes too",
       std::string(41, 'b') + " cc",
       {},
       "B" + std::string(40, 'b')},
      {"a long name", name60, {}, cut42},
      {"the same long name again finds its cut entry", name60, {{100, cut42}}, cut42},
      {"an older file's uncut entry is found by its cut", name60, {{100, name60}}, cut42},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TopTenPlaces places = MakePlaces(c.before);
    TopTenEnter(places, 500, c.name);
    EXPECT_EQ(places[0].score, 500);
    EXPECT_EQ(places[0].name, c.entered);
    EXPECT_EQ(places[1].name, "NO NAME");  // no second entry for the caller
  }
}

// A fresh folder for each test, removed afterwards.
class TopTenFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "topten.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    ctx_ = {"QUILLOR", "QUILLORY", {2026, 12, 20, 14, 5, 9, 0}, dir_, 10000};
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  std::string Read(const std::string& name) const {
    std::string text;
    EXPECT_EQ(ReadFile(Path(name), kSmallFileLimit, &text), 0) << name;
    return text;
  }
  void Write(const std::string& name, const std::string& text) const {
    ASSERT_EQ(ReplaceFile(Path(name), text), 0);
  }
  TopTenList Expect(const Places& places, const std::string& bulletin = "QUILLOR.BLT") const {
    return {Path("QUILLOR.BUL"), bulletin, MakePlaces(places)};
  }
  // The three files hold exactly this list.
  void ExpectFiles(const TopTenList& list, const std::string& plain = "QUILLOR.BLT",
                   const std::string& ansi = "QUILLORG.BLT") const {
    EXPECT_EQ(Read("QUILLOR.BUL"), ScoreFileText(list));
    EXPECT_EQ(Read(plain), PlainBulletinText(ctx_.doorTitle, ctx_.now, list.places));
    EXPECT_EQ(Read(ansi), AnsiBulletinText(ctx_.doorTitle, ctx_.now, list.places));
  }

  std::string dir_;
  TopTenContext ctx_;
};

TEST_F(TopTenFilesTest, FirstRunCreatesAllThreeFilesAndEntersNothing) {
  ASSERT_FALSE(TopTenAdd(ctx_, 0, "Jane Doe"));
  std::vector<std::string> score = SplitLines(Read("QUILLOR.BUL"));
  ASSERT_EQ(score.size(), 11u);
  EXPECT_EQ(score[0], "QUILLOR.BLT");
  EXPECT_EQ(score[1], " 0 ,NO NAME");
  EXPECT_EQ(score[10], " 0 ,NO NAME");
  ExpectFiles(Expect({}));

  std::vector<std::string> lines;
  ASSERT_FALSE(TopTenBulletinLines("QUILLOR.BLT", &lines, dir_));
  ASSERT_EQ(lines.size(), 14u);
  EXPECT_EQ(lines[12], std::string(9, ' ') + " 10. NO NAME" + std::string(35, ' ') + "         0");
}

TEST_F(TopTenFilesTest, EnteredScoresStayAndTheUpdateLineMoves) {
  ASSERT_FALSE(TopTenAdd(ctx_, 300, "JANE DOE"));
  ASSERT_FALSE(TopTenAdd(ctx_, 200, "joe bloggs"));
  ctx_.now.day = 21;
  ASSERT_FALSE(TopTenAdd(ctx_, 100, "jane doe"));  // listed higher: only the date changes
  ExpectFiles(Expect({{300, "Jane Doe"}, {200, "Joe Bloggs"}}));
  EXPECT_NE(Read("QUILLOR.BLT").find("Last updated on 12-21-2026 at 14:05"), std::string::npos);

  TopTenList read;
  ASSERT_FALSE(TopTenRead(ctx_, &read));
  EXPECT_EQ(read.scoreFilePath, Path("QUILLOR.BUL"));
  EXPECT_EQ(read.bulletinPath, "QUILLOR.BLT");
  EXPECT_EQ(read.places[1].name, "Joe Bloggs");
}

TEST_F(TopTenFilesTest, RemoveTakesOnePlaceOutAndTheOthersMoveUp) {
  for (auto [score, name] : Places{{300, "Ann Able"}, {200, "Bob Baker"}, {100, "Cy Cole"}})
    ASSERT_FALSE(TopTenAdd(ctx_, score, name));
  const struct {
    const char* name;
    bool removed;
    Places after;
  } kCases[] = {
      {"  bob BAKER ", true, {{300, "Ann Able"}, {100, "Cy Cole"}}},
      {"Nobody Else", false, {{300, "Ann Able"}, {100, "Cy Cole"}}},
      {"Ann Able", true, {{100, "Cy Cole"}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ctx_.now.day += 1;
    std::string before = Read("QUILLOR.BLT");
    bool removed = !c.removed;
    ASSERT_FALSE(TopTenRemove(ctx_, c.name, &removed));
    EXPECT_EQ(removed, c.removed);
    if (c.removed) {
      ExpectFiles(Expect(c.after));
    } else {
      EXPECT_EQ(Read("QUILLOR.BLT"), before);  // nothing written
    }
  }
}

TEST_F(TopTenFilesTest, ResetKeepsTheOldFileAsADatedCopyAndTheBulletinPath) {
  std::string places = " 300 ,Ann Able\r\n";
  for (int i = 0; i < 9; ++i) places += " 0 ,NO NAME\r\n";
  Write("QUILLOR.BUL", "SCORES.TXT\r\n" + places);
  std::string old = Read("QUILLOR.BUL");
  std::string kept;
  ASSERT_FALSE(TopTenReset(ctx_, &kept));
  EXPECT_EQ(kept, Path("QUILLOR.BUL.2026-12-20"));
  EXPECT_EQ(Read("QUILLOR.BUL.2026-12-20"), old);
  ExpectFiles(Expect({}, "SCORES.TXT"), "SCORES.TXT", "SCORESG.TXT");

  ASSERT_FALSE(TopTenReset(ctx_, &kept));  // the same day again: a copy of its own
  EXPECT_EQ(kept, Path("QUILLOR.BUL.2026-12-20-2"));
  EXPECT_EQ(Read("QUILLOR.BUL.2026-12-20"), old);

  // A damaged score file is started afresh too; a missing one leaves no copy.
  Write("QUILLOR.BUL", "DAMAGED.BLT\r\nonly two lines\r\n");
  ASSERT_FALSE(TopTenReset(ctx_, &kept));
  EXPECT_EQ(kept, Path("QUILLOR.BUL.2026-12-20-3"));
  ExpectFiles(Expect({}, "DAMAGED.BLT"), "DAMAGED.BLT", "DAMAGEDG.BLT");
  ASSERT_EQ(::unlink(Path("QUILLOR.BUL").c_str()), 0);
  ASSERT_FALSE(TopTenReset(ctx_, &kept));
  EXPECT_EQ(kept, "");
  ExpectFiles(Expect({}));
}

TEST_F(TopTenFilesTest, ShortScoreFileIsRecreatedFromTenBytesOnItIsRead) {
  Write("QUILLOR.BUL", "123456789");  // 9 bytes: damaged
  TopTenList list;
  ASSERT_FALSE(TopTenRead(ctx_, &list));
  EXPECT_EQ(Read("QUILLOR.BUL"), NewScoreFileText("QUILLOR"));
  EXPECT_EQ(list.places[9].name, "NO NAME");

  Write("QUILLOR.BUL", "X.BLT\r\n1,A\r\n");  // 10 bytes but only two lines
  MaybeFailure failed = TopTenAdd(ctx_, 50, "Jane Doe");
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->code, kErrInputPastEnd);
  EXPECT_EQ(Read("QUILLOR.BUL"), "X.BLT\r\n1,A\r\n");
  EXPECT_FALSE(FileExists(Path("X.BLT")));
}

TEST_F(TopTenFilesTest, FilesAreFoundWhateverTheirCase) {
  std::filesystem::create_directory(Path("BULLS"));
  Write("quillor.bul", "Bulls\\Top.blt\r\n" + NewScoreFileText("QUILLOR").substr(13));
  ASSERT_FALSE(TopTenAdd(ctx_, 70, "Jane Doe"));
  EXPECT_FALSE(FileExists(Path("QUILLOR.BUL")));
  EXPECT_EQ(Read("quillor.bul").substr(0, 36), "Bulls\\Top.blt\r\n 70 ,Jane Doe\r\n 0 ,NO");
  EXPECT_EQ(SplitLines(Read("BULLS/Top.blt")).size(), 14u);
  EXPECT_EQ(SplitLines(Read("BULLS/TopG.blt")).size(), 14u);

  std::vector<std::string> lines;
  ASSERT_FALSE(TopTenBulletinLines("bulls\\TOP.BLT", &lines, dir_));
  EXPECT_NE(lines[3].find("1. Jane Doe"), std::string::npos);
}

TEST_F(TopTenFilesTest, UnwritableBulletinLeavesEveryFileAsItWas) {
  ASSERT_FALSE(TopTenAdd(ctx_, 300, "Jane Doe"));
  const TopTenList before = Expect({{300, "Jane Doe"}});
  Write("file", "not a folder");
  struct Case {
    const char* line1;
    int code;
  } cases[] = {
      {"NOSUCH\\QUILLOR.BLT", kErrPathNotFound},  // missing folder
      {"file\\QUILLOR.BLT", kErrPathNotFound},    // a file where the folder should be
      {"QUILLOR.BUL", kErrBadFileName},           // would overwrite the scores
      {"quillor.bul", kErrBadFileName},          {"", kErrBadFileName},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line1);
    TopTenList list = before;
    list.bulletinPath = c.line1;
    Write("QUILLOR.BUL", ScoreFileText(list));
    MaybeFailure failed = TopTenAdd(ctx_, 900, "Joe Bloggs");
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->code, c.code);
    EXPECT_EQ(Read("QUILLOR.BUL"), ScoreFileText(list));
  }
  Write("QUILLOR.BUL", ScoreFileText(before));
  ExpectFiles(before);

  // The ANSI bulletin fails after the plain one was written: the plain one
  // is put back.
  std::filesystem::remove(Path("QUILLORG.BLT"));
  std::filesystem::create_directory(Path("QUILLORG.BLT"));
  MaybeFailure failed = TopTenAdd(ctx_, 900, "Joe Bloggs");
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->code, kErrPathFileAccess);
  EXPECT_EQ(Read("QUILLOR.BUL"), ScoreFileText(before));
  EXPECT_EQ(Read("QUILLOR.BLT"), PlainBulletinText(ctx_.doorTitle, ctx_.now, before.places));
  // A bulletin that did not exist before is removed again.
  std::filesystem::remove(Path("QUILLOR.BLT"));
  ASSERT_TRUE(TopTenAdd(ctx_, 900, "Joe Bloggs"));
  EXPECT_FALSE(std::filesystem::exists(Path("QUILLOR.BLT")));
}

TEST_F(TopTenFilesTest, ABusyScoreFileFailsInsteadOfWaitingForEver) {
  ASSERT_FALSE(TopTenAdd(ctx_, 300, "Jane Doe"));
  const std::string score = Read("QUILLOR.BUL");
  FileLock otherNode(Path("QUILLOR.LCK"));
  ASSERT_EQ(otherNode.TryLock(), 0);
  ctx_.lockTimeoutMs = 0;
  MaybeFailure failed = TopTenAdd(ctx_, 900, "Joe Bloggs");
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->code, kErrPermissionDenied);
  EXPECT_EQ(Read("QUILLOR.BUL"), score);
  TopTenList list;
  EXPECT_TRUE(TopTenRead(ctx_, &list));
}

// The wait for another node runs on the kit's clock: a fake one here, so ten
// seconds pass at once, and what runs after each sleep (the kit's carrier
// check) can end it.
TEST_F(TopTenFilesTest, TheWaitForABusyLockRunsOnTheClock) {
  ASSERT_FALSE(TopTenAdd(ctx_, 300, "Jane Doe"));
  const std::string score = Read("QUILLOR.BUL");
  auto otherNode = std::make_unique<FileLock>(Path("QUILLOR.LCK"));
  ASSERT_EQ(otherNode->TryLock(), 0);
  testing::FakeClock clock;
  int waits = 0;
  ctx_.clock = &clock;
  ctx_.wake = kWakeOnHangup;
  ctx_.afterWait = [&] { ++waits; };
  MaybeFailure failed = TopTenAdd(ctx_, 900, "Joe Bloggs");
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->code, kErrPermissionDenied);
  EXPECT_EQ(clock.MonotonicMs(), 10000) << "the whole time-out, and no longer";
  EXPECT_GT(waits, 1) << "tried again and again";
  EXPECT_EQ(Read("QUILLOR.BUL"), score);

  struct HungUp {};
  ctx_.afterWait = [] { throw HungUp{}; };
  EXPECT_THROW(TopTenAdd(ctx_, 900, "Joe Bloggs"), HungUp);
  EXPECT_EQ(clock.MonotonicMs(), 10010) << "one sleep, then the hang-up ends the wait";

  otherNode.reset();
  ctx_.afterWait = [&] { ++waits; };
  EXPECT_FALSE(TopTenAdd(ctx_, 900, "Joe Bloggs"));
  EXPECT_EQ(clock.MonotonicMs(), 10010) << "a free lock is not waited for";
}

// A lock file the door can neither create nor read is a clear error that
// says what to change.
TEST_F(TopTenFilesTest, ALockThatCannotBeTakenSaysWhatToChange) {
  ASSERT_EQ(::chmod(dir_.c_str(), 0555), 0);  // no lock file, and none can be made
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
    MaybeFailure failed = TopTenAdd(ctx_, 900, "Joe Bloggs");
    bool clear = failed && failed->code == kErrPermissionDenied &&
                 failed->detail.find(Path("QUILLOR.LCK") + ": Permission denied") == 0 &&
                 failed->detail.find("right to create files in its folder") != std::string::npos;
    ::_exit(clear ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ::chmod(dir_.c_str(), 0755);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "cannot run as an ordinary user here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// "/dev/null" on line 1 is a sysop's "no bulletin" (a node of its own here).
TEST_F(TopTenFilesTest, ANullDeviceAsBulletinStaysOneAndGetsNoAnsiBulletinBeside) {
  if (::mknod(Path("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
    GTEST_SKIP() << "cannot make a device node here (not root?)";
  ASSERT_FALSE(TopTenAdd(ctx_, 10, "Jane Doe"));
  TopTenList list = Expect({{300, "Jane Doe"}}, "null");
  Write("QUILLOR.BUL", ScoreFileText(list));
  ASSERT_FALSE(TopTenAdd(ctx_, 400, "Joe Bloggs"));
  EXPECT_TRUE(IsNullDevice(Path("null")));
  EXPECT_FALSE(std::filesystem::exists(Path("nullG")));
  EXPECT_EQ(Read("QUILLOR.BUL"),
            ScoreFileText(Expect({{400, "Joe Bloggs"}, {300, "Jane Doe"}}, "null")));
}

TEST_F(TopTenFilesTest, ControlCharactersNeverReachTheFiles) {
  ASSERT_FALSE(TopTenAdd(ctx_, 100, "EVIL\r\n999,HACKER\x1b[2J\x07"));
  std::vector<std::string> score = SplitLines(Read("QUILLOR.BUL"));
  ASSERT_EQ(score.size(), 11u);
  EXPECT_EQ(score[1], " 100 ,Evil999,Hacker[2J");

  // A name edited into the score file by hand keeps its bytes there, but the
  // bulletins others read get only its printable part.
  std::string text = Read("QUILLOR.BUL");
  text.replace(text.find("Evil"), 4, "\x1b[5mEv\til");
  Write("QUILLOR.BUL", text);
  ASSERT_FALSE(TopTenAdd(ctx_, 50, "Jane Doe"));
  EXPECT_EQ(SplitLines(Read("QUILLOR.BUL"))[1], " 100 ,\x1b[5mEv\til999,Hacker[2J");
  for (const char* bulletin : {"QUILLOR.BLT", "QUILLORG.BLT"}) {
    SCOPED_TRACE(bulletin);
    std::string b = Read(bulletin);
    EXPECT_NE(b.find(" 1. [5mEvil999,Hacker[2J"), std::string::npos);
    EXPECT_EQ(b.find('\t'), std::string::npos);
    EXPECT_EQ(b.find("\x1b[5m"), std::string::npos);
    EXPECT_EQ(b.find('\x07'), std::string::npos);
  }
}

TEST_F(TopTenFilesTest, BulletinLinesNeedAllFourteen) {
  std::vector<std::string> lines;
  MaybeFailure failed = TopTenBulletinLines("QUILLOR.BLT", &lines, dir_);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->code, kErrFileNotFound);

  ASSERT_FALSE(TopTenAdd(ctx_, 10, "Jane Doe"));
  std::string plain = Read("QUILLOR.BLT");
  Write("QUILLOR.BLT", plain.substr(0, plain.rfind("\r\n", plain.size() - 3) + 2));  // 13 lines
  failed = TopTenBulletinLines("QUILLOR.BLT", &lines, dir_);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->code, kErrInputPastEnd);
}

// Nodes finishing calls at the same moment: every one of them enters its
// score, and the files end up holding the ten best, whole.
TEST_F(TopTenFilesTest, ManyNodesAtOnceLoseNoScore) {
  constexpr int kNodes = 24;
  LinuxClock clock;  // each node waits its turn on the real clock
  ctx_.clock = &clock;
  int start[2];
  ASSERT_EQ(::pipe(start), 0);
  std::vector<pid_t> nodes;
  for (int n = 0; n < kNodes; ++n) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(start[1]);
      char c;
      while (::read(start[0], &c, 1) > 0) {
      }
      bool ok = !TopTenAdd(ctx_, 1000 + 37 * ((n * 7) % kNodes), "Caller " + std::to_string(n));
      ::_exit(ok ? 0 : 1);
    }
    nodes.push_back(pid);
  }
  ::close(start[0]);
  ::close(start[1]);  // all nodes start together

  // Meanwhile a reader only ever finds whole bulletins.
  int running = kNodes;
  while (running > 0) {
    std::vector<std::string> lines;
    if (FileExists(Path("QUILLOR.BLT"))) {
      EXPECT_FALSE(TopTenBulletinLines("QUILLOR.BLT", &lines, dir_));
    }
    for (pid_t& pid : nodes) {
      int status = 0;
      if (pid > 0 && ::waitpid(pid, &status, WNOHANG) == pid) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        pid = 0;
        --running;
      }
    }
  }

  Places best;
  for (int n = 0; n < kNodes; ++n)
    best.push_back({1000 + 37 * ((n * 7) % kNodes), "Caller " + std::to_string(n)});
  std::sort(best.begin(), best.end(), [](auto& a, auto& b) { return a.first > b.first; });
  best.resize(10);
  ExpectFiles(Expect(best));
}

}  // namespace
}  // namespace vantrel
