// DORINFO1.DEF from outside: the reader never crashes, and what it reads is
// written back as a file it reads again.

#include "kit/dropfiles/dorinfo.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return vantrel::fuzzing::FuzzDropFile(data, size, "DORINFO1.DEF", vantrel::ReadDorInfo,
                                        vantrel::WriteDorInfo);
}
