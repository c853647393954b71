#include "game/quillory.h"

#include <gtest/gtest.h>

#include "kit/kit.h"
#include "tests/support/fakes.h"
#include "tests/support/kit_test_support.h"

namespace quillory {
namespace {

using vantrel::testing::CallerScreen;
using vantrel::testing::Count;
using vantrel::testing::ExpectDoorEnd;
using vantrel::testing::FakeKit;
using vantrel::testing::InTempDir;
using vantrel::testing::StartedNow;
const std::string E = "\x1b";

// One eight-line question record.
std::string Record(const std::string& question, const std::string& key, const std::string& right,
                   const std::string& wrong) {
  return question + "\r\nA) one\r\nB) two\r\nC) three\r\nD) four\r\n" + key + "\r\n" + right +
         "\r\n" + wrong + "\r\n";
}

// True when the caller's screen is empty with the cursor in the top left.
bool BlankAtHome(const vantrel::LocalScreen& screen) {
  for (int row = 1; row <= vantrel::LocalScreen::kRows; ++row)
    if (screen.RowText(row).find_first_not_of(' ') != std::string::npos) return false;
  return screen.CursorRow() == 1 && screen.CursorCol() == 1;
}

class GameTest : public ::testing::Test {
 protected:
  GameTest() {
    StartedNow(f);
    for (const char* name :
         {"open.dat", "MENU.DAT", "1.DAT", "2.DAT", "3.DAT", "H.DAT", "HELP.DAT", "Q.DAT"})
      dir.Write(name, std::string("<") + name + ">\r\n");
  }
  // The main menu with the caller's keys typed ahead, until the call ends.
  void Menu(const std::string& keys) {
    f.line.Type(keys);
    ExpectDoorEnd(kit, [&] { MainMenu(game); });
  }
  const std::string& Sent() const { return f.line.Sent(); }

  InTempDir dir;
  FakeKit f;
  vantrel::Kit& kit = f.kit;
  Game game{kit};
};

TEST_F(GameTest, AQuizRoundScoresRightAnswersInEitherCase) {
  dir.Write("quest1.dat",
            Record("What is the capital of France?", "B", "Right!", "Wrong, it was B.") +
                Record("Which is three?", "C", "Right again!", "Wrong, it was C."));
  f.line.Type("b\r", 0.5);  // each answer once its question is up
  f.line.Type("a\r", 3);
  PlayCategory(game, "quest1.dat");
  EXPECT_EQ(game.score, 10);
  EXPECT_NE(Sent().find(E + "[9;25f" + E + "[1;37;40mWhat is the capital of France?"),
            std::string::npos);
  for (int n = 1; n <= 4; ++n)
    EXPECT_NE(Sent().find(E + "[1" + std::to_string(n) + ";33f"), std::string::npos) << n;
  EXPECT_NE(Sent().find(E + "[16;25f"), std::string::npos);  // the prompt
  EXPECT_NE(Sent().find(E + "[16;37f" + E + "[1;37;40mRight!"), std::string::npos);
  EXPECT_NE(Sent().find(E + "[16;32f" + E + "[1;37;40mWrong, it was C."), std::string::npos);
  EXPECT_EQ(Sent().find("Right again!"), std::string::npos);
}

TEST_F(GameTest, QLeavesTheCategoryKeepingThePoints) {
  dir.Write("quest2.dat", Record("First?", "A", "Yes", "No") + Record("Second?", "A", "Yes", "No") +
                              Record("Third?", "A", "Yes", "No"));
  f.line.Type("a\r", 0.5);
  f.line.Type("q\r", 3);
  PlayCategory(game, "quest2.dat");
  EXPECT_EQ(game.score, 10);
  EXPECT_EQ(Sent().find("Third?"), std::string::npos);
  EXPECT_TRUE(BlankAtHome(CallerScreen(Sent())));  // the category's last screen is cleared away
}

TEST_F(GameTest, KeysTypedBeforeAQuestionComesUpDoNotAnswerIt) {
  // The first answer is B, the second C; each verdict shows for 2 seconds.
  struct Case {
    const char* name;
    std::string early;  // the caller's keys at 0.5 s, after the first question is up
    std::string sysop;  // the sysop's keys at 1 s, during the first verdict
    std::string late;   // the caller's keys at 5 s, at the second question
    int score;
  } cases[] = {
      {"a double Enter during the verdict is dropped", "b\r\r", "", "c\r", 20},
      {"so is a whole answer typed during the verdict", "b\ra\r", "", "c\r", 20},
      {"the sysop's keys are kept", "b\r", "c", "\r", 20},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    FakeKit g;
    StartedNow(g);
    Game other{g.kit};
    dir.Write("quest1.dat", Record("Is it B?", "B", "Right!", "Wrong, it was B.") +
                                Record("Is it C?", "C", "Right again!", "Wrong, it was C."));
    g.line.Type(k.early, 0.5);
    if (!k.sysop.empty()) g.keyboard.TypeText(k.sysop, 1);
    g.line.Type(k.late, 5);
    PlayCategory(other, "quest1.dat");
    EXPECT_EQ(other.score, k.score);
    EXPECT_EQ(Count(g.line.Sent(), "Wrong"), 0);
  }
}

TEST_F(GameTest, ATimeOutOrAKeyThatDoesNotMatchCountsAsWrong) {
  dir.Write("quest3.dat", Record("Timed?", "A", "Yes", "No, A.") +
                              Record("Blank key?", "B ", "Yes", "No, B.") +
                              Record("Lower key?", "c", "Yes", "No, c."));
  f.line.Type("b\r", 170);  // the first question times out after 160 seconds
  f.line.Type("c\r", 175);
  int64_t before = f.clock.MonotonicMs();
  PlayCategory(game, "quest3.dat");
  EXPECT_EQ(game.score, 0);
  EXPECT_EQ(Count(Sent(), "No, "), 3);
  EXPECT_GE(f.clock.MonotonicMs() - before, 161000);
}

TEST_F(GameTest, AnEmptyFileEndsTheCategoryAtOnce) {
  dir.Write("quest1.dat", "");
  PlayCategory(game, "quest1.dat");
  EXPECT_TRUE(BlankAtHome(CallerScreen(Sent())));
}

TEST_F(GameTest, BrokenQuestionFilesEndTheProgramThroughTheTrap) {
  struct Case {
    const char* name;
    std::string content;  // nullptr-like "": the file is missing
    std::string typed;
    std::string log;
  } cases[] = {
      {"missing file", "", "", "Vantrel: ERROR #  53 "},
      {"ends inside a record", "Q?\r\nA\r\nB\r\nC\r\nD\r\nA\r\n", "a\r", "Vantrel: ERROR #  62 "},
      {"stray empty line after the last record", Record("Q?", "A", "Yes", "No") + "\r\n", "a\r",
       "Vantrel: ERROR #  62 "},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    InTempDir folder;
    if (!k.content.empty()) folder.Write("quest1.dat", k.content);
    FakeKit g;
    StartedNow(g);
    Game other{g.kit};
    g.line.Type(k.typed, 0.5);
    ExpectDoorEnd(g.kit, [&] { PlayCategory(other, "quest1.dat"); });
    EXPECT_EQ(folder.Read("VANTREL.ERR").substr(0, k.log.size()), k.log);
    std::string name = k.log.find("53") != std::string::npos ? "File not found" : "Input Past End";
    EXPECT_EQ(g.screen.RowText(20).substr(19, name.size()), name);
  }
}

TEST_F(GameTest, TheMenuTakesChoicesInEitherCaseAndShowsItselfAgainOtherwise) {
  dir.Write("quest1.dat", Record("One?", "A", "Yes", "No"));
  dir.Write("quest2.dat", Record("Two?", "B", "Yes", "No"));
  // Other key, Enter alone, a blank, help (and its pause), category 1 right,
  // category 2 right, quit, and no to the top-ten list. The menu takes keys
  // typed ahead; a question only those typed once it is up.
  f.line.Type("x\r\r \rh\r\r1\r");
  f.line.Type("a\r2\r", 10);
  f.line.Type("b\rq\rn", 20);
  ExpectDoorEnd(kit, [&] { MainMenu(game); });
  EXPECT_EQ(game.score, 20);  // categories add up
  EXPECT_EQ(Count(Sent(), "<MENU.DAT>"), 7);
  EXPECT_EQ(Count(Sent(), "<H.DAT>"), 1);
  EXPECT_EQ(Count(Sent(), "<HELP.DAT>"), 1);
  EXPECT_EQ(Count(Sent(), "<1.DAT>"), 1);
  EXPECT_EQ(Count(Sent(), "<Q.DAT>"), 1);
  EXPECT_NE(Sent().find(E + "[19;4f" + E + "[1;37;40mSelect "), std::string::npos);
  EXPECT_EQ(Sent().find("Thank you for using"), std::string::npos);  // Q ends without farewell
  EXPECT_TRUE(dir.Has("QUILLOR.BUL"));
  EXPECT_FALSE(f.line.Waiting());
}

TEST_F(GameTest, QuitRightAwayEntersAScoreOfZeroAndRestoresTheColorSetting) {
  game.savedColor = false;  // the caller had colour off and the game turned it on
  Menu("Q\rn");
  EXPECT_FALSE(kit.call.colorGraphics);
  EXPECT_TRUE(dir.Has("QUILLOR.BUL"));
}

// Whole calls from the command line: a remote DOOR.SYS caller whose terminal
// answers the ANSI probe or not.
class CallTest : public GameTest {
 protected:
  void Call(const std::string& graphics, bool answersProbe, const std::string& keys,
            double keysAt = 5) {
    dir.Write("DOOR.SYS", vantrel::testing::DoorSysFixture("COM1:", graphics));
    dir.Write("DOOR.CFG", vantrel::testing::ConfigFixture("DOOR.SYS"));
    f.system.tail = "DOOR.CFG";
    kit.call = vantrel::CallState{};  // as at program start
    if (answersProbe) f.line.Type("\x1b[1;1R", 0.1);
    f.line.Type(keys, keysAt);
    ExpectDoorEnd(kit, [&] { RunGame(kit); });
  }
};

TEST_F(CallTest, ACallerWithoutAnsiIsSentBackWithTheFarewell) {
  Call("GR", false, "");
  EXPECT_NE(Sent().find("<open.dat>"), std::string::npos);
  EXPECT_NE(Sent().find("This Door requires ANSI.SYS compatibility!\r\n"), std::string::npos);
  EXPECT_NE(Sent().find("Thank you for using QUILLORY"), std::string::npos);
  EXPECT_EQ(Sent().find("<MENU.DAT>"), std::string::npos);
  EXPECT_FALSE(f.line.IsOpen());  // released after the write-back
}

TEST_F(CallTest, ACallerWithColorGoesStraightToTheMenu) {
  Call("GR", true, "q\rn");
  EXPECT_EQ(Sent().find("Color Mode"), std::string::npos);
  EXPECT_EQ(Count(Sent(), "<MENU.DAT>"), 1);
  EXPECT_TRUE(kit.call.colorGraphics);
}

TEST_F(CallTest, TheColorQuestion) {
  struct Case {
    const char* name;
    std::string keys;
    double at;
    bool menu;
  } cases[] = {
      {"lower-case n returns to the BBS", "n\r", 5, false},
      {"upper-case N too", "N\r", 5, false},
      {"Y turns colour on", "Y\rq\rn", 5, true},
      {"Enter alone turns colour on", "\rq\rn", 5, true},
      {"another key turns colour on", "x\rq\rn", 5, true},
      {"the time-out turns colour on", "q\rn", 175, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    InTempDir folder;
    for (const char* name : {"open.dat", "MENU.DAT", "Q.DAT"})
      folder.Write(name, std::string("<") + name + ">\r\n");
    FakeKit g;
    folder.Write("DOOR.SYS", vantrel::testing::DoorSysFixture("COM1:", "NG"));
    folder.Write("DOOR.CFG", vantrel::testing::ConfigFixture("DOOR.SYS"));
    g.system.tail = "DOOR.CFG";
    g.kit.call = vantrel::CallState{};
    g.line.Type("\x1b[1;1R", 0.1);
    g.line.Type(k.keys, k.at);
    ExpectDoorEnd(g.kit, [&] { RunGame(g.kit); });
    const std::string& sent = g.line.Sent();
    EXPECT_NE(
        sent.find(E + "[10;14fYou will need to be in Color Mode to play this game." + E + "[0m\a"),
        std::string::npos);
    EXPECT_NE(sent.find(E + "[12;12fType Y to switch to Color or N to return to BBS [Y/n] > "),
              std::string::npos);
    EXPECT_EQ(sent.find("<MENU.DAT>") != std::string::npos, k.menu);
    EXPECT_EQ(sent.find("Thank you for using") != std::string::npos, !k.menu);
    EXPECT_FALSE(g.kit.call.colorGraphics);  // the caller's own setting goes back to the BBS
  }
}

}  // namespace
}  // namespace quillory
