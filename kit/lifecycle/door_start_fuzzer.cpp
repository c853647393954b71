// The door's configuration file from outside (the input's first file), with
// the drop file its line 1 names (the second) and more of the command line
// (the third): LoadCall never crashes, whatever the sysop wrote.

#include "kit/lifecycle/door_start.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/fakes.h"

using namespace vantrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> parts = fuzzing::SplitParts(data, size);
  fuzzing::ClearFolder();
  fuzzing::PutFile("DOOR.CFG", parts[0]);
  std::vector<std::string> config = SplitLines(parts[0]);
  std::string dropName = config.empty() ? "" : Trim(config[0]);
  std::string tail = "DOOR.CFG" + (parts.size() > 2 ? " " + parts[2] : "");
  bool local = Upper(tail).find("LOCAL") != std::string::npos;
  if (!local && !dropName.empty()) {
    if (!fuzzing::InsideFolder(dropName)) return 0;
    if (parts.size() > 1) fuzzing::PutFile(dropName, parts[1]);
  }
  testing::FakeKit fake;
  fake.system.env["IRQ"] = "5";
  fuzzing::InFuzzFolder here;
  LoadCall(fake.kit, tail);
  return 0;
}
