#include "kit/platform/telnet_filter.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

std::string Decode(TelnetFilter& f, std::string_view in) {
  std::string out;
  f.Decode(in, &out);
  return out;
}

// The protocol's bytes by name, so that the cases read like the protocol.
const std::string IAC = "\xff", WILL = "\xfb", WONT = "\xfc", DO = "\xfd", DONT = "\xfe",
                  SB = "\xfa", SE = "\xf0", NOP = "\xf1", GA = "\xf9", AYT = "\xf6";
const std::string NUL(1, '\0');

TEST(TelnetFilterTest, RemovesCommandsAndFoldsLineEnds) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  } cases[] = {
      {"plain text", "hello", "hello"},
      {"escaped 255", "a" + IAC + IAC + "b", "a" + IAC + "b"},
      {"will echo", IAC + WILL + "\x01" + "x", "x"},
      {"do, dont, wont", IAC + DO + "\x03" + IAC + DONT + "\x18" + IAC + WONT + "\x1f" + "y", "y"},
      {"two-byte commands", IAC + NOP + "a" + IAC + GA + "b" + IAC + AYT, "ab"},
      {"sub-negotiation", IAC + SB + "\x18" + NUL + "ANSI" + IAC + SE + "z", "z"},
      {"255 inside a sub-negotiation",
       IAC + SB + "\x1f" + NUL + "\x50" + IAC + IAC + NUL + "\x19" + IAC + SE + "q", "q"},
      {"CR LF is one Enter", "a\r\nb", "a\rb"},
      {"CR NUL is one Enter", "a\r" + NUL + "b", "a\rb"},
      {"CR alone stays", "a\rb", "a\rb"},
      {"CR CR LF", "\r\r\n", "\r\r"},
      {"lone LF stays", "\n", "\n"},
      {"NUL not after CR stays", NUL, NUL},
      {"command after CR", "\r" + IAC + WILL + "\x01" + "\n", "\r\n"},
      {"option byte 255 is eaten", IAC + DO + IAC + "k", "k"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TelnetFilter whole;
    EXPECT_EQ(Decode(whole, c.in), c.out);
    // A socket delivers a sequence in pieces: one byte at a time, and cut in
    // two at every place.
    TelnetFilter bytewise;
    std::string out;
    for (char ch : c.in) out += Decode(bytewise, std::string_view(&ch, 1));
    EXPECT_EQ(out, c.out);
    for (size_t cut = 1; cut < c.in.size(); ++cut) {
      TelnetFilter split;
      std::string_view v(c.in);
      std::string joined = Decode(split, v.substr(0, cut));
      joined += Decode(split, v.substr(cut));
      EXPECT_EQ(joined, c.out) << "cut at " << cut;
    }
  }
}

// The door as the telnet server: its offer, then what each client request is
// answered with. RFC 1143: a request that would change nothing is not
// answered, an answer to the door's own offer is taken silently, and an
// option the door does not do is refused.
TEST(TelnetFilterTest, AnswersNegotiationAsTheServer) {
  const std::string BINARY(1, '\0'), ECHO = "\x01", SGA = "\x03", TTYPE = "\x18", NAWS = "\x1f";
  struct Case {
    const char* name;
    std::string in;
    std::string replies;
    bool doorEchoes;
  } cases[] = {
      {"the offer taken", IAC + DO + ECHO + IAC + DO + SGA, "", true},
      {"echo refused", IAC + DONT + ECHO + IAC + DO + SGA, "", false},
      {"echo refused, asked for later", IAC + DONT + ECHO + IAC + DO + ECHO, IAC + WILL + ECHO,
       true},
      {"echo taken, then taken back once", IAC + DO + ECHO + IAC + DONT + ECHO + IAC + DONT + ECHO,
       IAC + WONT + ECHO, false},
      {"asked twice for what is agreed", IAC + DO + ECHO + IAC + DO + ECHO, "", true},
      {"an option the door does not do, twice", IAC + DO + TTYPE + IAC + DO + TTYPE,
       IAC + WONT + TTYPE + IAC + WONT + TTYPE, true},
      {"the client offers what the door refuses",
       IAC + WILL + TTYPE + IAC + WILL + NAWS + IAC + WILL + ECHO,
       IAC + DONT + TTYPE + IAC + DONT + NAWS + IAC + DONT + ECHO, true},
      {"the client suppresses go-ahead, then stops, once",
       IAC + WILL + SGA + IAC + WILL + SGA + IAC + WONT + SGA + IAC + WONT + SGA,
       IAC + DO + SGA + IAC + DONT + SGA, true},
      {"binary both ways", IAC + DO + BINARY + IAC + WILL + BINARY,
       IAC + WILL + BINARY + IAC + DO + BINARY, true},
      {"refusals of what is off anyway", IAC + WONT + NAWS + IAC + DONT + TTYPE, "", true},
      {"are you there", "a" + IAC + AYT + "b", "\a", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TelnetFilter whole;
    EXPECT_EQ(whole.Offer(), IAC + WILL + ECHO + IAC + WILL + SGA);
    std::string out, replies;
    whole.Decode(c.in, &out, &replies);
    EXPECT_EQ(replies, c.replies);
    EXPECT_EQ(whole.DoorEchoes(), c.doorEchoes);
    for (size_t cut = 1; cut < c.in.size(); ++cut) {
      TelnetFilter split;
      split.Offer();
      std::string splitOut, splitReplies;
      std::string_view v(c.in);
      split.Decode(v.substr(0, cut), &splitOut, &splitReplies);
      split.Decode(v.substr(cut), &splitOut, &splitReplies);
      EXPECT_EQ(splitReplies, c.replies) << "cut at " << cut;
      EXPECT_EQ(splitOut, out) << "cut at " << cut;
    }
  }
}

TEST(TelnetFilterTest, OnAHandedOverSocketAnswersNothing) {
  // The BBS negotiated with the caller already; the door keeps out of it.
  TelnetFilter f;
  std::string out, replies;
  f.Decode(IAC + DO + "\x18" + IAC + WILL + "\x1f" + IAC + AYT + "x", &out, &replies);
  EXPECT_EQ(out, "x");
  EXPECT_EQ(replies, "");
}

TEST(TelnetFilterTest, AFloodOfRequestsGetsBoundedAnswers) {
  TelnetFilter f;
  f.Offer();
  std::string flood;
  for (int i = 0; i < 10000; ++i) flood += IAC + DO + "\x18";
  std::string out, replies;
  f.Decode(flood + "k", &out, &replies);
  EXPECT_EQ(out, "k");
  EXPECT_LE(replies.size(), TelnetFilter::kMaxReplies);
  EXPECT_GT(replies.size(), 0u);
}

TEST(TelnetFilterTest, GivesUpASubNegotiationThatNeverEnds) {
  TelnetFilter f;
  std::string endless = IAC + SB + "\x18" + std::string(TelnetFilter::kMaxSubnegotiation + 10, 'x');
  std::string out = Decode(f, endless);
  EXPECT_LT(out.size(), 20u);  // the overlong part, not the caller's later typing, is lost
  EXPECT_EQ(Decode(f, "hello"), "hello");
}

TEST(TelnetFilterTest, ResetForgetsABegunSequenceAndTheNegotiation) {
  TelnetFilter f;
  f.Offer();
  EXPECT_EQ(Decode(f, IAC), "");
  f.Reset();
  EXPECT_EQ(Decode(f, WILL + "a"), WILL + "a");
  EXPECT_FALSE(f.DoorEchoes());
  std::string out, replies;
  f.Decode(IAC + DO + "\x18", &out, &replies);
  EXPECT_EQ(replies, "");  // no longer the server until the next offer
}

TEST(TelnetFilterTest, EncodeDoublesEvery255) {
  EXPECT_EQ(TelnetFilter::Encode("abc"), "abc");
  EXPECT_EQ(TelnetFilter::Encode(IAC), IAC + IAC);
  EXPECT_EQ(TelnetFilter::Encode("a" + IAC + IAC + "\r\n" + NUL),
            "a" + IAC + IAC + IAC + IAC + "\r\n" + NUL);
}

}  // namespace
}  // namespace vantrel
