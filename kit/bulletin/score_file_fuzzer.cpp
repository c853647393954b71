// A score file from outside: ParseScoreFile never crashes; a list it reads is
// written as a score file that reads back as the same list, and its bulletins
// can be laid out.

#include "kit/bulletin/bulletin_layout.h"
#include "kit/bulletin/score_file.h"
#include "tests/fuzz/fuzz_support.h"

using namespace vantrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TopTenList list;
  if (ParseScoreFile(std::string_view(reinterpret_cast<const char*>(data), size), &list)) return 0;
  TopTenList again;
  fuzzing::Require(!ParseScoreFile(ScoreFileText(list), &again), "reading a written score file");
  fuzzing::Require(again.bulletinPath == list.bulletinPath, "bulletin path survives a write");
  for (size_t i = 0; i < list.places.size(); ++i)
    fuzzing::Require(again.places[i].score == list.places[i].score &&
                         again.places[i].name == list.places[i].name,
                     "a place survives a write");
  WallTime now{2026, 12, 20, 14, 5, 0, 0};
  PlainBulletinText("QUILLORY", now, list.places);
  AnsiBulletinText("QUILLORY", now, list.places);
  AnsiBulletinPath(list.bulletinPath);
  return 0;
}
