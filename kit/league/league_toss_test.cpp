// send and toss between a hub and two members in scratch folders, with the
// mailer played by moving the files a flow file lists.

#include "kit/league/league_toss.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "kit/league/bso_outbound.h"
#include "kit/league/league_crypto.h"
#include "kit/league/league_journal.h"
#include "kit/league/league_key.h"
#include "kit/league/league_send.h"
#include "kit/league/league_table.h"
#include "tests/support/fakes.h"
#include "tests/support/file_fault_testing.h"

namespace vantrel::testing {
namespace {

namespace fs = std::filesystem;

const FtnAddress kHub{21, 1, 100, 0}, kA{21, 1, 101, 0}, kB{21, 1, 102, 1};

class LeagueTossTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* b : {"H", "A", "B"}) {
      fs::create_directories(Folder(b) + "/in");
      ASSERT_EQ(MakeLeagueKeyFile(Folder(b) + "/league.key", &keys_[b]), "");
    }
    std::string common = "league = Trivia Masters\noutbound = out\ninbound = in\nhub = 21:1/100\n";
    dir_.Write("H/league.cfg", common + "board = H\nboard_name = Hub BBS\naddress = 21:1/100\n" +
                                   "members = members\n");
    dir_.Write("H/members", "A 21:1/101 " + keys_["A"] + " Alpha BBS\nB 21:1/102.1 " + keys_["B"] +
                                " Beta BBS\n");
    dir_.Write("A/league.cfg", common + "board = A\naddress = 21:1/101\nhub_key = " + keys_["H"]);
    dir_.Write("B/league.cfg", common + "board = B\naddress = 21:1/102.1\nhub_key = " + keys_["H"]);
    ParseLeagueTime("2027-01-10T12:00:00Z", &now_);
  }

  std::string Folder(const std::string& board) const { return dir_.Path(board); }

  LeagueConfig Config(const std::string& board) {
    LeagueConfig c;
    std::string error;
    EXPECT_EQ(LoadLeagueConfig(Folder(board), "", &c, &error), LeagueLoad::kLoaded) << error;
    return c;
  }

  int Run(const std::string& board, int (*command)(const LeagueRun&)) {
    LeagueConfig c = Config(board);
    LeagueRun run;
    run.config = &c;
    run.clock = &clock_;
    run.now = now_;
    run.local = {2027, 1, 10, 12, 0, 0, 0};
    run.doorTitle = "QUILLORY";
    std::ostringstream out;
    run.out = &out;
    run.report = [this](const std::string& line) { reports_.push_back(line); };
    run.busyWaitMs = 100;
    return command(run);
  }

  void Play(const std::string& board, int32_t points, const std::string& name) {
    ASSERT_EQ(AddToLeagueJournal(Folder(board), {now_ - 3600, points, name}, {}), "");
  }

  // The mailer: every file the sender's flow file for `to` lists goes to
  // the receiver's inbound and is deleted, and the flow file goes.
  void Deliver(const std::string& from, const FtnAddress& to, const std::string& receiver) {
    BsoNode node = BsoNodeOf(Folder(from) + "/out", 21, to);
    std::string flow = dir_.Read(from + "/" + node.FlowFile().substr(Folder(from).size() + 1));
    std::istringstream lines(flow);
    for (std::string line; std::getline(lines, line);) {
      ASSERT_EQ(line[0], '^');
      fs::path file = line.substr(1);
      fs::copy_file(file, Folder(receiver) + "/in/" + file.filename().string());
      fs::remove(file);
    }
    fs::remove(node.FlowFile());
  }

  std::vector<std::string> Bad(const std::string& board) const {
    std::vector<std::string> names;
    if (fs::exists(Folder(board) + "/bad"))
      for (const auto& e : fs::directory_iterator(Folder(board) + "/bad"))
        names.push_back(e.path().filename().string());
    return names;
  }

  // Scores, then standings, around the league once.
  void Round() {
    ASSERT_EQ(Run("A", LeagueSend), 0);
    ASSERT_EQ(Run("B", LeagueSend), 0);
    Deliver("A", kHub, "H");
    Deliver("B", kHub, "H");
    ASSERT_EQ(Run("H", LeagueToss), 0);
    Deliver("H", kA, "A");
    Deliver("H", kB, "B");
    ASSERT_EQ(Run("A", LeagueToss), 0);
    ASSERT_EQ(Run("B", LeagueToss), 0);
  }

  std::string Line(const std::string& board, int n) {
    std::istringstream in(dir_.Read(board + "/LEAGUE.BLT"));
    std::string line;
    for (int i = 0; i < n; ++i) std::getline(in, line);
    return line;
  }

  ScratchFolder dir_;
  FakeClock clock_;
  std::map<std::string, std::string> keys_;
  std::vector<std::string> reports_;
  int64_t now_ = 0;
};

TEST_F(LeagueTossTest, ScoresGoRoundAndEveryBoardShowsTheSameStandings) {
  Play("A", 150, "Jane Doe");
  Play("A", 90, "Bob");
  Play("B", 200, "Bea");
  Play("H", 120, "Hal");
  Round();
  EXPECT_TRUE(reports_.empty()) << reports_[0];
  std::string hub = dir_.Read("H/LEAGUE.BLT");
  EXPECT_EQ(dir_.Read("A/LEAGUE.BLT"), hub);
  EXPECT_EQ(dir_.Read("B/LEAGUE.BLT"), hub);
  EXPECT_NE(Line("H", 4).find("1. Bea"), std::string::npos);
  EXPECT_NE(Line("H", 4).find("Beta BBS"), std::string::npos);
  EXPECT_NE(Line("H", 5).find("2. Jane Doe"), std::string::npos);
  EXPECT_NE(Line("H", 6).find("3. Hal"), std::string::npos);
  EXPECT_NE(Line("H", 15).find("1. Alpha BBS (A)"), std::string::npos);
  EXPECT_NE(Line("H", 15).find("240"), std::string::npos);
  // The journals are emptied once their scores are on their way.
  for (const char* b : {"H", "A", "B"}) {
    LeagueJournal j;
    ASSERT_EQ(ReadLeagueJournal(Folder(b), &j, {}), "");
    EXPECT_TRUE(j.entries.empty()) << b;
  }
  // Nothing new: send writes nothing.
  ASSERT_EQ(Run("A", LeagueSend), 0);
  EXPECT_FALSE(FileExists(BsoNodeOf(Folder("A") + "/out", 21, kHub).FlowFile()));
}

TEST_F(LeagueTossTest, BadPacketsGoToBadAndTheTableStaysAsItWas) {
  Play("A", 150, "Jane Doe");
  ASSERT_EQ(Run("A", LeagueSend), 0);
  Deliver("A", kHub, "H");
  std::string first = dir_.Read("H/in/league-a-1.qlp");
  ASSERT_EQ(Run("H", LeagueToss), 0);
  Play("A", 160, "Jane Doe");
  ASSERT_EQ(Run("A", LeagueSend), 0);
  Deliver("A", kHub, "H");
  ASSERT_EQ(Run("H", LeagueToss), 0);
  const std::string table = dir_.Read("H/LEAGUE.TAB");

  std::string stranger, strangerPublic;
  LeagueKeyPair(&stranger, &strangerPublic);
  LeaguePacketRead read;
  ASSERT_TRUE(ReadLeaguePacket(first, &read));
  LeaguePacket unknown = read.packet;
  unknown.from = "Z";
  unknown.number = 99;
  std::string tampered = first;
  tampered.replace(tampered.find(" 150 "), 5, " 990 ");
  LeaguePacket ahead = read.packet;
  ahead.number = 50;
  ahead.scores[0].when = now_ + 2 * 86400;
  std::string secretA;
  ASSERT_EQ(ReadLeagueKeyFile(Folder("A") + "/league.key", &secretA), "");
  struct Case {
    const char* name;
    std::string content;
    const char* reason;
  };
  const Case cases[] = {
      {"tampered", tampered, "signature does not match"},
      {"replayed", first, "replayed: number 1, board A is at 2"},
      {"unknown board", SignedLeaguePacket(unknown, stranger), "not on the member list"},
      {"garbage",
       "\x7f"
       "ELF garbage\n",
       "malformed: line 1"},
      {"unsigned", first.substr(0, first.find("signature")), "ends before its signature"},
      {"over the size cap", first + std::string(kLeaguePacketMaxBytes, '#'), "larger than"},
      {"dated ahead", SignedLeaguePacket(ahead, secretA), "more than a day ahead"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reports_.clear();
    dir_.Write("H/in/case.qlp", c.content);
    EXPECT_EQ(Run("H", LeagueToss), 0);
    EXPECT_FALSE(FileExists(Folder("H") + "/in/case.qlp"));
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_EQ(reports_[0].find("league: bad packet " + Folder("H") + "/in/case.qlp: "), 0u)
        << reports_[0];
    EXPECT_NE(reports_[0].find(c.reason), std::string::npos) << reports_[0];
    EXPECT_NE(reports_[0].find("(moved to " + Folder("H") + "/bad/case.qlp"), std::string::npos);
    EXPECT_EQ(dir_.Read("H/LEAGUE.TAB"), table);
  }
  EXPECT_EQ(Bad("H").size(), std::size(cases));
  // Other mail in the inbound is the mailer's, not the league's.
  dir_.Write("H/in/0001abcd.pkt", "mail");
  reports_.clear();
  EXPECT_EQ(Run("H", LeagueToss), 0);
  EXPECT_TRUE(reports_.empty());
  EXPECT_TRUE(FileExists(Folder("H") + "/in/0001abcd.pkt"));
}

TEST_F(LeagueTossTest, APacketThatComesAgainCountsOnce) {
  Play("A", 150, "Jane Doe");
  ASSERT_EQ(Run("A", LeagueSend), 0);
  Deliver("A", kHub, "H");
  std::string packet = dir_.Read("H/in/league-a-1.qlp");
  dir_.Write("H/in/league-a-1.qlp.copy.qlp", packet);  // delivered twice
  ASSERT_EQ(Run("H", LeagueToss), 0);
  const std::string table = dir_.Read("H/LEAGUE.TAB");
  // A toss killed after writing the table, before removing the packet.
  dir_.Write("H/in/league-a-1.qlp", packet);
  ASSERT_EQ(Run("H", LeagueToss), 0);
  EXPECT_TRUE(reports_.empty()) << reports_[0];
  EXPECT_TRUE(Bad("H").empty());
  EXPECT_FALSE(FileExists(Folder("H") + "/in/league-a-1.qlp"));
  LeagueTable t;
  std::string error;
  ASSERT_TRUE(ParseLeagueTable(dir_.Read("H/LEAGUE.TAB"), &t, &error));
  ASSERT_EQ(t.best["2027-01"].size(), 1u);
  EXPECT_EQ(t.best["2027-01"].begin()->second.points, 150);
}

TEST_F(LeagueTossTest, ATossWaitsForAnotherAndThenFindsItsPacketsGone) {
  Play("A", 150, "Jane Doe");
  ASSERT_EQ(Run("A", LeagueSend), 0);
  Deliver("A", kHub, "H");
  {
    // Another toss holds the hub's lock: this one waits for it, then gives up.
    FileLock other(Folder("H") + "/LEAGUE.LCK");
    ASSERT_EQ(other.TryLock(), 0);
    int64_t before = clock_.MonotonicMs();
    EXPECT_EQ(Run("H", LeagueToss), 1);
    EXPECT_GE(clock_.MonotonicMs() - before, 60000);
    EXPECT_NE(reports_.at(0).find("another toss of this board is still running"),
              std::string::npos);
    EXPECT_TRUE(FileExists(Folder("H") + "/in/league-a-1.qlp"));
  }
  reports_.clear();
  ASSERT_EQ(Run("H", LeagueToss), 0);
  ASSERT_EQ(Run("H", LeagueToss), 0);
  EXPECT_TRUE(reports_.empty());
  LeagueTable t;
  std::string error;
  ASSERT_TRUE(ParseLeagueTable(dir_.Read("H/LEAGUE.TAB"), &t, &error));
  EXPECT_EQ(t.LastNumber("A"), 1);
}

TEST_F(LeagueTossTest, ASendCutShortIsFinishedWithTheSamePacket) {
  Play("A", 150, "Jane Doe");
  // The mailer is in a session with the hub: the send waits, then gives up
  // with the packet made but not yet in the outbound.
  BsoNode hub = BsoNodeOf(Folder("A") + "/out", 21, kHub);
  ASSERT_EQ(BsoMakeFolders(hub), 0);
  dir_.Write("A/out/00010064.bsy", "binkd");
  EXPECT_EQ(Run("A", LeagueSend), 1);
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_NE(reports_[0].find("the mailer is busy with the hub"), std::string::npos);
  EXPECT_FALSE(FileExists(hub.FlowFile()));
  Play("A", 70, "Bob");  // a call in between
  fs::remove(hub.BusyFlag());
  ASSERT_EQ(Run("A", LeagueSend), 0);
  // Packet 1 as it was made, then packet 2 with the new call's score.
  std::string one = dir_.Read("A/out/league-a-1.qlp"), two = dir_.Read("A/out/league-a-2.qlp");
  EXPECT_NE(one.find("150 Jane Doe"), std::string::npos);
  EXPECT_EQ(one.find("Bob"), std::string::npos);
  EXPECT_NE(two.find("70 Bob"), std::string::npos);
  EXPECT_EQ(dir_.Read("A/out/00010064.flo"),
            "^" + Folder("A") + "/out/league-a-1.qlp\n^" + Folder("A") + "/out/league-a-2.qlp\n");
  // A send killed after writing a packet and its line, before the journal
  // was trimmed: the next one writes the same file and no second line.
  LeagueSendState state;
  ASSERT_EQ(ReadLeagueSendState(Folder("A"), &state), "");
  state.pending = true;
  dir_.Write("A/LEAGUE.SND", LeagueSendStateText(state));
  dir_.Write("A/LEAGUE.JNL", "QUILLORY-LEAGUE-JOURNAL 1\nnext 3\nscore 2 " +
                                 LeagueTimeText(now_ - 3600) + " 70 Bob\n");
  ASSERT_EQ(Run("A", LeagueSend), 0);
  EXPECT_EQ(dir_.Read("A/out/league-a-2.qlp"), two);
  EXPECT_EQ(dir_.Read("A/out/00010064.flo"),
            "^" + Folder("A") + "/out/league-a-1.qlp\n^" + Folder("A") + "/out/league-a-2.qlp\n");
}

TEST_F(LeagueTossTest, StandingsThatCouldNotGoOutGoAtTheNextToss) {
  Play("H", 120, "Hal");
  BsoNode a = BsoNodeOf(Folder("H") + "/out", 21, kA);
  ASSERT_EQ(BsoMakeFolders(a), 0);
  dir_.Write("H/out/00010065.bsy", "binkd");
  EXPECT_EQ(Run("H", LeagueToss), 1);
  EXPECT_NE(reports_.at(0).find("standings for board A not sent"), std::string::npos);
  fs::remove(a.BusyFlag());
  ASSERT_EQ(Run("H", LeagueToss), 0);
  EXPECT_TRUE(FileExists(Folder("H") + "/out/league-h-2-a.qlp"));
  EXPECT_TRUE(FileExists(Folder("H") + "/out/00010066.pnt/league-h-2-b.qlp"));
  ASSERT_EQ(Run("H", LeagueToss), 0);  // nothing new: nothing sent
  EXPECT_FALSE(FileExists(Folder("H") + "/out/league-h-3-a.qlp"));
  // A new month: a new season, on the bulletin and in the standings at once.
  ParseLeagueTime("2027-02-01T00:05:00Z", &now_);
  ASSERT_EQ(Run("H", LeagueToss), 0);
  EXPECT_TRUE(FileExists(Folder("H") + "/out/league-h-3-a.qlp"));
  EXPECT_NE(Line("H", 2).find("Season February 2027"), std::string::npos);
  EXPECT_NE(Line("H", 21).find("Last season, January 2027: Hal of Hub BBS with 120"),
            std::string::npos)
      << Line("H", 21);
}

}  // namespace
}  // namespace vantrel::testing
