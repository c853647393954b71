// PCBOARD.SYS from outside, with PCBOARD.DAT and the user file: the reader
// never crashes, and the record it reads is written back as one it reads again.

#include "kit/dropfiles/pcboard.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return vantrel::fuzzing::FuzzPcboardFiles(data, size, {"PCBOARD.SYS"}, vantrel::ReadPcboardSys,
                                            vantrel::WritePcboardSys);
}
