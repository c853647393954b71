// SFDOORS.DAT from outside: the reader never crashes, and what it reads is
// written back as a file it reads again.

#include "kit/dropfiles/sfdoors.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return vantrel::fuzzing::FuzzDropFile(data, size, "SFDOORS.DAT", vantrel::ReadSfDoors,
                                        vantrel::WriteSfDoors);
}
