// CHAIN.TXT from outside: the reader never crashes (the format is read only).

#include "kit/dropfiles/chain_txt.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return vantrel::fuzzing::FuzzDropFile(data, size, "CHAIN.TXT", vantrel::ReadChainTxt, nullptr);
}
