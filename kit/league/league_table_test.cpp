#include "kit/league/league_table.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

int64_t At(const char* text) {
  int64_t when = 0;
  EXPECT_TRUE(ParseLeagueTime(text, &when)) << text;
  return when;
}

const std::map<std::string, std::string> kBoards = {
    {"A", "Alpha BBS"}, {"B", "Beta BBS"}, {"H", "Hub BBS"}, {"Z", "Zed BBS"}};

TEST(LeagueTableTest, StandingsRankPlayersAndBoards) {
  LeagueTable t;
  const std::string season = "2027-01";
  struct Entry {
    const char* board;
    const char* when;
    int32_t points;
    const char* name;
  };
  const Entry entries[] = {
      {"A", "2027-01-02T10:00:00Z", 150, "Jane Doe"},
      {"A", "2027-01-03T10:00:00Z", 120, "Jane Doe"},  // lower: her best stays 150
      {"B", "2027-01-02T09:00:00Z", 150, "Jane Doe"},  // another board's Jane, earlier: first
      {"A", "2027-01-04T10:00:00Z", 90, "Bob"},
      {"H", "2027-01-05T10:00:00Z", 200, "Hal"},
      {"A", "2027-01-06T10:00:00Z", 90, "BOB"},  // same player in another case, later: kept as was
  };
  for (const Entry& e : entries)
    EXPECT_TRUE(LeagueEnterScore(t, season, e.board, {At(e.when), e.points, e.name}));
  std::vector<LeagueSeason> s = LeagueStandings(t, season, kBoards);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].id, "2027-01");
  EXPECT_EQ(s[1].id, "2026-12");
  const std::vector<LeaguePlayer> players = {
      {"H", At("2027-01-05T10:00:00Z"), 200, "Hal"},
      {"B", At("2027-01-02T09:00:00Z"), 150, "Jane Doe"},
      {"A", At("2027-01-02T10:00:00Z"), 150, "Jane Doe"},
      {"A", At("2027-01-04T10:00:00Z"), 90, "Bob"},
  };
  EXPECT_EQ(s[0].players, players);
  const std::vector<LeagueBoardTotal> boards = {{"A", 240, 2, "Alpha BBS"},
                                                {"H", 200, 1, "Hub BBS"},
                                                {"B", 150, 1, "Beta BBS"},
                                                {"Z", 0, 0, "Zed BBS"}};
  EXPECT_EQ(s[0].boards, boards);
  EXPECT_TRUE(s[1].players.empty());
}

TEST(LeagueTableTest, OnlyTheTenBestAreShown) {
  LeagueTable t;
  for (int i = 1; i <= 25; ++i)
    LeagueEnterScore(t, "2027-01", "A",
                     {At("2027-01-02T10:00:00Z"), i * 10,
                      "Player " + std::string(1, static_cast<char>('A' + i))});
  std::vector<LeagueSeason> s = LeagueStandings(t, "2027-01", kBoards);
  ASSERT_EQ(s[0].players.size(), 10u);
  EXPECT_EQ(s[0].players.front().points, 250);
  EXPECT_EQ(s[0].players.back().points, 160);
  EXPECT_EQ(s[0].boards.front().total, 3250);  // every player's best counts for the board
}

TEST(LeagueTableTest, SeasonsRollAndOldScoresCountForNothing) {
  LeagueTable t;
  EXPECT_TRUE(LeagueEnterScore(t, "2027-01", "A", {At("2027-01-31T23:50:00Z"), 100, "Jo"}));
  EXPECT_TRUE(LeagueEnterScore(t, "2027-01", "A", {At("2026-12-31T23:50:00Z"), 50, "Jo"}));
  EXPECT_FALSE(LeagueEnterScore(t, "2027-01", "A", {At("2026-11-30T23:50:00Z"), 70, "Jo"}));
  // February: January becomes the previous season, December goes.
  std::string current = LeagueCurrentSeason(t, At("2027-02-01T00:10:00Z"));
  EXPECT_EQ(current, "2027-02");
  LeagueKeepSeasons(t, current);
  ASSERT_EQ(t.best.size(), 1u);
  std::vector<LeagueSeason> s = LeagueStandings(t, current, kBoards);
  EXPECT_TRUE(s[0].players.empty());
  ASSERT_EQ(s[1].players.size(), 1u);
  EXPECT_EQ(s[1].players[0].points, 100);
  // A table that already holds a later season keeps it current.
  EXPECT_TRUE(LeagueEnterScore(t, current, "A", {At("2027-03-01T00:10:00Z"), 10, "Jo"}));
  EXPECT_EQ(LeagueCurrentSeason(t, At("2027-02-28T23:00:00Z")), "2027-03");
}

TEST(LeagueTableTest, TextRoundTrip) {
  LeagueTable t;
  t.standingsNumber = 12;
  t.standingsAt = At("2027-01-02T10:00:00Z");
  t.standingsPending = true;
  t.journalApplied = 40;
  t.season = "2027-01";
  t.SetApplied("A", {{"A", 6, 100, std::string(64, 'a')}, {"A", 7, 100, std::string(64, 'b')}});
  LeagueEnterScore(t, "2027-01", "A", {At("2027-01-02T10:00:00Z"), 150, "Jane Doe"});
  t.standings = LeagueStandings(t, "2027-01", kBoards);
  LeagueTable back;
  std::string error;
  ASSERT_TRUE(ParseLeagueTable(LeagueTableText(t), &back, &error)) << error;
  EXPECT_EQ(LeagueTableText(back), LeagueTableText(t));
  EXPECT_EQ(back.LastNumber("A"), 7);
  EXPECT_TRUE(back.WasApplied("A", std::string(64, 'a')));
  EXPECT_FALSE(back.WasApplied("B", std::string(64, 'a')));
  EXPECT_EQ(back.standings, t.standings);
  // A later toss's packets stand in for the earlier ones.
  back.SetApplied("A", {{"A", 9, 200, std::string(64, 'c')}});
  EXPECT_FALSE(back.WasApplied("A", std::string(64, 'a')));
  EXPECT_EQ(back.LastNumber("A"), 9);

  EXPECT_FALSE(ParseLeagueTable("QUILLORY-LEAGUE-TABLE 1\nbest 2027-01 A x 1 Jo\n", &back, &error));
  EXPECT_EQ(error, "line 2: bad line");
  EXPECT_FALSE(ParseLeagueTable("", &back, &error));
}

}  // namespace
}  // namespace vantrel
