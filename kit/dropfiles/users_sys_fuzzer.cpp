// USERS.SYS from outside, with the PCBOARD.SYS beside it, PCBOARD.DAT and the
// user file: the reader never crashes, and both records it reads are written
// back as ones it reads again.

#include "kit/dropfiles/pcboard.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return vantrel::fuzzing::FuzzPcboardFiles(data, size, {"USERS.SYS", "PCBOARD.SYS"},
                                            vantrel::ReadUsersSys, vantrel::WriteUsersSys);
}
