// USERINFO.DAT from outside, alone or with the DOOR.SYS beside it (the input's
// second file): the readers never crash, and the DOOR.SYS written back reads
// again and is written back unchanged.

#include "kit/dropfiles/door_sys.h"
#include "tests/fuzz/fuzz_support.h"

using namespace vantrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> parts = fuzzing::SplitParts(data, size);
  fuzzing::ClearFolder();
  std::string path = fuzzing::PutFile("USERINFO.DAT", parts[0]);
  if (parts.size() == 1) {
    CallState call;
    call.dropFilePath = path;
    ReadUserInfo(call, fuzzing::FixedContext());
    return 0;
  }
  fuzzing::PutFile("DOOR.SYS", parts[1]);
  fuzzing::ReadAndWriteBack(path, ReadUserInfoCall, WriteUserInfoCall, "DOOR.SYS", {17});
  return 0;
}
