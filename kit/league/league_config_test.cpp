#include "kit/league/league_config.h"

#include <gtest/gtest.h>

#include "kit/league/league_crypto.h"

namespace vantrel {
namespace {

std::string PublicKey() {
  std::string secret, pub;
  LeagueKeyPair(&secret, &pub);
  return Base64Encode(pub);
}

const std::string kHubKey = PublicKey();

std::string Member(const std::string& extra = "") {
  return "# a member board\nleague = Trivia Masters\nboard = a1\naddress = 21:1/101.2\n"
         "hub = 21:1/100\noutbound = /ftn/out\ninbound = in   # the secure one\nhub_key = " +
         kHubKey + "\n" + extra;
}

TEST(LeagueConfigTest, AMember) {
  LeagueConfig c;
  std::string error;
  ASSERT_TRUE(ParseLeagueConfig(Member(), "league.cfg", "/bbs/node", &c, &error)) << error;
  EXPECT_FALSE(c.IsHub());
  EXPECT_EQ(c.board, "A1");
  EXPECT_EQ(c.address, (FtnAddress{21, 1, 101, 2}));
  EXPECT_EQ(c.outbound, "/ftn/out");
  EXPECT_EQ(c.inbound, "/bbs/node/in");
  EXPECT_EQ(c.keyPath, "/bbs/node/league.key");
  EXPECT_EQ(c.hubKey.size(), kLeaguePublicKeyBytes);
}

TEST(LeagueConfigTest, TheHubAndItsMembers) {
  std::string text =
      "league = Trivia Masters\nboard = H\nboard_name = Hub BBS\naddress = 21:1/100\n"
      "hub = 21:1/100\noutbound = out\ninbound = in\nkey = /etc/q/hub.key\nmembers = members\n";
  LeagueConfig c;
  std::string error;
  ASSERT_TRUE(ParseLeagueConfig(text, "league.cfg", "/bbs", &c, &error)) << error;
  EXPECT_TRUE(c.IsHub());
  EXPECT_EQ(c.keyPath, "/etc/q/hub.key");
  EXPECT_EQ(c.membersPath, "/bbs/members");
  std::string list = "# ID address key name\nA 21:1/101 " + kHubKey + " Alpha  BBS\n\n" +
                     "b 21:1/102.1 " + kHubKey + " Beta\n";
  ASSERT_TRUE(ParseLeagueMembers(list, "members", c, &c.members, &error)) << error;
  ASSERT_EQ(c.members.size(), 2u);
  EXPECT_EQ(c.members[0].name, "Alpha  BBS");
  ASSERT_NE(c.Member("B"), nullptr);
  EXPECT_EQ(c.Member("B")->address, (FtnAddress{21, 1, 102, 1}));

  struct Case {
    const char* name;
    std::string list;
    const char* error;
  };
  const Case cases[] = {
      {"no name", "A 21:1/101 " + kHubKey + "\n", "members:1: \"ID ADDRESS"},
      {"bad key", "A 21:1/101 abc Alpha\n", "members:1: not a public key"},
      {"the hub itself", "\nH 21:1/109 " + kHubKey + " Hub\n", "members:2: that is the hub"},
      {"twice", "A 21:1/101 " + kHubKey + " A\nA 21:1/102 " + kHubKey + " B\n",
       "members:2: board A or its address is listed twice"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::vector<LeagueMember> members;
    EXPECT_FALSE(ParseLeagueMembers(k.list, "members", c, &members, &error));
    EXPECT_EQ(error.rfind(k.error, 0), 0u) << error;
  }
}

TEST(LeagueConfigTest, ErrorsNameTheLine) {
  struct Case {
    const char* name;
    std::string text;
    const char* error;
  };
  const Case cases[] = {
      {"unknown key", Member("colour = blue\n"), "league.cfg:9: unknown key \"colour\""},
      {"no equals sign", Member("members\n"), "league.cfg:9: \"key = value\" expected"},
      {"twice", Member("board = B\n"), "league.cfg:9: \"board\" given twice"},
      {"empty value", Member("board_name =\n"), "league.cfg:9: \"board_name\" has no value"},
      {"bad board", Member().replace(Member().find("a1"), 2, "toolongid"),
       "league.cfg:3: a board's ID"},
      {"bad address", Member("key = k\n").replace(Member().find("21:1/101.2"), 10, "21:1"),
       "league.cfg:4: not an FTN address"},
      {"member without hub_key", Member().substr(0, Member().find("hub_key")),
       "league.cfg:7: a member needs \"hub_key\""},
      {"member with members", Member("members = m\n"), "league.cfg:9: only the hub"},
      {"bad hub_key", Member().replace(Member().find(kHubKey), 4, "!!!!"),
       "league.cfg:8: not a public key"},
      {"missing league", Member().substr(Member().find("board =")), "league.cfg:6: \"league\" is"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LeagueConfig config;
    std::string error;
    EXPECT_FALSE(ParseLeagueConfig(c.text, "league.cfg", "/bbs", &config, &error));
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
}

}  // namespace
}  // namespace vantrel
