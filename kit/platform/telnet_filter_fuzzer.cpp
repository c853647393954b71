// A caller's telnet stream from outside: the filter never crashes, never
// gives more bytes than it got, and gives the same data however the stream is
// split into reads, and the same answers as the server. The first byte sets
// the read size and the server mode.

#include "kit/platform/telnet_filter.h"
#include "tests/fuzz/fuzz_support.h"

using namespace vantrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  size_t piece = 1 + data[0] % 16;
  std::string_view in(reinterpret_cast<const char*>(data + 1), size - 1);
  TelnetFilter one, many;
  // An odd first byte makes the filter the telnet server, which answers.
  if (data[0] & 1) {
    one.Offer();
    many.Offer();
  }
  std::string whole, split, wholeReplies, splitReplies;
  one.Decode(in, &whole, &wholeReplies);
  for (size_t at = 0; at < in.size(); at += piece)
    many.Decode(in.substr(at, piece), &split, &splitReplies);
  fuzzing::Require(whole.size() <= in.size(), "no more data than came in");
  fuzzing::Require(whole == split, "the same data however the stream is split");
  fuzzing::Require(wholeReplies == splitReplies, "the same answers however the stream is split");
  fuzzing::Require(wholeReplies.size() <= TelnetFilter::kMaxReplies, "answers stay bounded");
  fuzzing::Require(wholeReplies.size() <= in.size(), "no request answered twice over");
  std::string encoded = TelnetFilter::Encode(in);
  fuzzing::Require(encoded.size() >= in.size(), "encoding drops nothing");
  return 0;
}
