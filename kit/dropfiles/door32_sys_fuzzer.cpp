// DOOR32.SYS from outside: the reader never crashes (the format is read only).

#include "kit/dropfiles/door32_sys.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return vantrel::fuzzing::FuzzDropFile(data, size, "DOOR32.SYS", vantrel::ReadDoor32Sys, nullptr);
}
