// DOOR.SYS from outside: the reader never crashes, and what it reads is
// written back as a file it reads again. Line 17, the last call date, is
// taken apart by position, so a malformed date ("1" becomes "1--1") is not
// expected to survive a second call.

#include "kit/dropfiles/door_sys.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return vantrel::fuzzing::FuzzDropFile(data, size, "DOOR.SYS", vantrel::ReadDoorSys,
                                        vantrel::WriteDoorSys, {17});
}
