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

TEST(TelnetFilterTest, GivesUpASubNegotiationThatNeverEnds) {
  TelnetFilter f;
  std::string endless = IAC + SB + "\x18" + std::string(TelnetFilter::kMaxSubnegotiation + 10, 'x');
  std::string out = Decode(f, endless);
  EXPECT_LT(out.size(), 20u);  // the overlong part, not the caller's later typing, is lost
  EXPECT_EQ(Decode(f, "hello"), "hello");
}

TEST(TelnetFilterTest, ResetForgetsABegunSequence) {
  TelnetFilter f;
  EXPECT_EQ(Decode(f, IAC), "");
  f.Reset();
  EXPECT_EQ(Decode(f, WILL + "a"), WILL + "a");
}

TEST(TelnetFilterTest, EncodeDoublesEvery255) {
  EXPECT_EQ(TelnetFilter::Encode("abc"), "abc");
  EXPECT_EQ(TelnetFilter::Encode(IAC), IAC + IAC);
  EXPECT_EQ(TelnetFilter::Encode("a" + IAC + IAC + "\r\n" + NUL),
            "a" + IAC + IAC + IAC + IAC + "\r\n" + NUL);
}

}  // namespace
}  // namespace vantrel
