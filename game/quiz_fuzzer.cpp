// A question file from outside, played through to its end with the answers
// A, B, C, D in turn: a short or odd file ends in the error trap or plays on,
// never crashes.

#include "game/quillory.h"
#include "kit/dropfiles/drop_rules.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/fakes.h"

using namespace vantrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  fuzzing::ClearFolder();
  fuzzing::PutFile("quest1.dat", text);
  testing::FakeKit fake;
  size_t questions = SplitLines(text).size() / 8 + 1;
  for (size_t i = 0; i < questions; ++i) fake.line.Type(std::string(1, "ABCD"[i % 4]) + "\r");
  quillory::Game game(fake.kit);
  fuzzing::InFuzzFolder here;
  try {
    quillory::PlayCategory(game, "quest1.dat");
  } catch (const DoorEnd&) {
  }
  return 0;
}
