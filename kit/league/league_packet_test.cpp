#include "kit/league/league_packet.h"

#include <gtest/gtest.h>

#include "kit/league/league_crypto.h"

namespace vantrel {
namespace {

class LeaguePacketTest : public ::testing::Test {
 protected:
  void SetUp() override { LeagueKeyPair(&secret_, &public_); }

  static int64_t At(const char* text) {
    int64_t when = 0;
    EXPECT_TRUE(ParseLeagueTime(text, &when)) << text;
    return when;
  }

  LeaguePacket Scores() const {
    LeaguePacket p;
    p.league = "Trivia Masters";
    p.from = "A";
    p.to = {21, 1, 100, 0};
    p.number = 7;
    p.made = At("2027-01-02T10:35:00Z");
    p.scores = {{At("2027-01-02T10:20:13Z"), 150, "Jane Doe"},
                {At("2027-01-02T10:25:00Z"), 0, "O'Brien-Smith, Jr."}};
    return p;
  }

  std::string secret_, public_;
};

TEST_F(LeaguePacketTest, ScoresRoundTripAndVerify) {
  std::string text = SignedLeaguePacket(Scores(), secret_);
  LeaguePacketRead read;
  ASSERT_TRUE(ReadLeaguePacket(text, &read)) << read.error;
  EXPECT_EQ(read.packet.from, "A");
  EXPECT_EQ(read.packet.to, (FtnAddress{21, 1, 100, 0}));
  EXPECT_EQ(read.packet.number, 7);
  ASSERT_EQ(read.packet.scores.size(), 2u);
  EXPECT_EQ(read.packet.scores[0].points, 150);
  EXPECT_EQ(read.packet.scores[1].name, "O'Brien-Smith, Jr.");
  EXPECT_TRUE(LeagueVerify(read.signedPart, read.signature, public_));
  EXPECT_EQ(read.signedPart, LeaguePacketBody(Scores()));
}

TEST_F(LeaguePacketTest, StandingsRoundTrip) {
  LeaguePacket p = Scores();
  p.kind = LeaguePacketKind::kStandings;
  p.scores.clear();
  p.seasons = {{"2027-01",
                {{"A", 1500, 12, "Alpha BBS"}, {"H", 0, 0, "Hub"}},
                {{"A", At("2027-01-02T10:20:13Z"), 150, "Jane Doe"}}},
               {"2026-12", {}, {}}};
  LeaguePacketRead read;
  ASSERT_TRUE(ReadLeaguePacket(SignedLeaguePacket(p, secret_), &read)) << read.error;
  EXPECT_EQ(read.packet.seasons, p.seasons);
}

TEST_F(LeaguePacketTest, ATamperedByteBreaksTheSignature) {
  std::string text = SignedLeaguePacket(Scores(), secret_);
  text[text.find("150")] = '9';
  LeaguePacketRead read;
  ASSERT_TRUE(ReadLeaguePacket(text, &read)) << read.error;
  EXPECT_FALSE(LeagueVerify(read.signedPart, read.signature, public_));
  std::string other, otherPublic;
  LeagueKeyPair(&other, &otherPublic);
  ASSERT_TRUE(ReadLeaguePacket(SignedLeaguePacket(Scores(), secret_), &read));
  EXPECT_FALSE(LeagueVerify(read.signedPart, read.signature, otherPublic));
}

TEST_F(LeaguePacketTest, EveryTruncationFailsCleanly) {
  std::string text = SignedLeaguePacket(Scores(), secret_);
  for (size_t n = 0; n < text.size(); ++n) {
    LeaguePacketRead read;
    EXPECT_FALSE(ReadLeaguePacket(std::string_view(text).substr(0, n), &read)) << n;
    EXPECT_FALSE(read.error.empty());
  }
}

TEST_F(LeaguePacketTest, MalformedPacketsAreRefusedWithTheLine) {
  const std::string good = SignedLeaguePacket(Scores(), secret_);
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string t = good;
    t.replace(t.find(from), from.size(), to);
    return t;
  };
  struct Case {
    const char* name;
    std::string text;
    const char* error;
  };
  const Case cases[] = {
      {"other version", replaced("LEAGUE 1", "LEAGUE 2"), "line 1: not a league packet"},
      {"unknown kind", replaced("kind scores", "kind votes"), "line 2: unknown kind"},
      {"score not a multiple of 10", replaced(" 150 ", " 155 "), "line 8: score: not a score"},
      {"score above one game", replaced(" 150 ", " 432010 "), "line 8: score: not a score"},
      {"negative score", replaced(" 150 ", " -10 "), "line 8: score: not a score"},
      {"name not proper-cased", replaced("Jane Doe", "JANE DOE"), "line 8: score: not a player"},
      {"name with an escape", replaced("Jane Doe", "Jane\x1b[2J"), "line 8: score: not a player"},
      {"impossible date", replaced("2027-01-02T10:20", "2027-02-30T10:20"), "line 8: score: bad"},
      {"board ID too long", replaced("from A", "from ABCDEFGHI"), "line 4: not a board ID"},
      {"bad address", replaced("to 21:1/100", "to 21:1"), "line 5: bad address"},
      {"number zero", replaced("number 7", "number 0"), "line 6: bad number"},
      {"unknown line", replaced("score 2027-01-02T10:25", "vote 2027-01-02T10:25"), "line 9"},
      {"text after the signature", good + "x\n", "text after the signature"},
      {"short signature", replaced("signature ", "signature AA"), "signature: not a signature"},
      {"CR LF", replaced("kind scores\n", "kind scores\r\n"), "line 2: unknown kind"},
      {"over the size cap", good + std::string(kLeaguePacketMaxBytes, 'x'), "larger than"},
      {"a line too long", replaced("Jane Doe", std::string(600, 'J')), "line 8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LeaguePacketRead read;
    EXPECT_FALSE(ReadLeaguePacket(c.text, &read));
    EXPECT_NE(read.error.find(c.error), std::string::npos) << read.error;
  }
}

TEST_F(LeaguePacketTest, StandingsLimits) {
  LeaguePacket p = Scores();
  p.kind = LeaguePacketKind::kStandings;
  p.scores.clear();
  p.seasons = {{"2027-01", {}, {}}, {"2026-11", {}, {}}};
  LeaguePacketRead read;
  EXPECT_FALSE(ReadLeaguePacket(SignedLeaguePacket(p, secret_), &read));
  EXPECT_NE(read.error.find("not the one before"), std::string::npos) << read.error;
  p.seasons = {{"2027-01", {}, std::vector<LeaguePlayer>(11, {"A", p.made, 10, "Jo"})}};
  EXPECT_FALSE(ReadLeaguePacket(SignedLeaguePacket(p, secret_), &read));
  EXPECT_NE(read.error.find("too many players"), std::string::npos) << read.error;
  p.seasons = {};
  EXPECT_FALSE(ReadLeaguePacket(SignedLeaguePacket(p, secret_), &read));
  EXPECT_NE(read.error.find("no season"), std::string::npos) << read.error;
}

TEST(LeagueTimeTest, TextAndSeasons) {
  int64_t when = 0;
  ASSERT_TRUE(ParseLeagueTime("2027-01-31T23:59:59Z", &when));
  EXPECT_EQ(LeagueTimeText(when), "2027-01-31T23:59:59Z");
  EXPECT_EQ(LeagueSeasonOf(when), "2027-01");
  EXPECT_EQ(LeagueSeasonOf(when + 1), "2027-02");
  EXPECT_EQ(PreviousLeagueSeason("2027-01"), "2026-12");
  EXPECT_EQ(PreviousLeagueSeason("2027-03"), "2027-02");
  for (const char* bad : {"2027-01-31 23:59:59Z", "2027-13-01T00:00:00Z", "2027-1-31T23:59:59Z",
                          "2027-02-29T00:00:00Z", "1979-12-31T00:00:00Z", ""})
    EXPECT_FALSE(ParseLeagueTime(bad, &when)) << bad;
  EXPECT_TRUE(ParseLeagueTime("2028-02-29T00:00:00Z", &when));
}

TEST(LeagueCryptoTest, Base64TakesExactlyItsSize) {
  std::string bytes;
  EXPECT_TRUE(Base64Decode(Base64Encode("abcd"), 4, &bytes));
  EXPECT_EQ(bytes, "abcd");
  EXPECT_FALSE(Base64Decode(Base64Encode("abcd"), 5, &bytes));
  EXPECT_FALSE(Base64Decode("YWJj!A==", 4, &bytes));
  std::string secret, pub;
  LeagueKeyPair(&secret, &pub);
  EXPECT_EQ(LeaguePublicKeyOf(secret), pub);
}

}  // namespace
}  // namespace vantrel
