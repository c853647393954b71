// A league packet from outside: ReadLeaguePacket never crashes nor reads
// past its input; a packet it reads is written again as the same packet,
// and its signature covers exactly the text before the signature line.

#include "kit/league/league_crypto.h"
#include "kit/league/league_packet.h"
#include "tests/fuzz/fuzz_support.h"

using namespace vantrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  LeaguePacketRead read;
  if (!ReadLeaguePacket(text, &read)) {
    fuzzing::Require(!read.error.empty(), "a refused packet says why");
    return 0;
  }
  fuzzing::Require(read.signature.size() == kLeagueSignatureBytes, "a whole signature");
  fuzzing::Require(text.compare(0, read.signedPart.size(), read.signedPart) == 0,
                   "the signed part is the packet's beginning");
  std::string body = LeaguePacketBody(read.packet);
  std::string again = body + "signature " + Base64Encode(read.signature) + "\n";
  LeaguePacketRead second;
  fuzzing::Require(ReadLeaguePacket(again, &second), "a packet written from one read reads");
  fuzzing::Require(LeaguePacketBody(second.packet) == body, "the packet survives a write");
  fuzzing::Require(second.signedPart == body, "the signature covers the body");
  return 0;
}
