// TRIBBS.SYS from outside: the reader never crashes, and what it reads is
// written back as a file it reads again. Lines 13 and 14, the speeds, write a
// call at the sysop's keyboard as "0", which reads back as "the connect
// speed" on line 14, so a file that names "LOCAL" there need not survive a
// second call.

#include "kit/dropfiles/tribbs.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return vantrel::fuzzing::FuzzDropFile(data, size, "TRIBBS.SYS", vantrel::ReadTriBbs,
                                        vantrel::WriteTriBbs, {13, 14});
}
