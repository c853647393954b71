#include <vector>

#include "game/quillory.h"
#include "kit/call_end.h"
#include "kit/display/clear.h"
#include "kit/display/delay.h"
#include "kit/display/print_at.h"
#include "kit/dropfiles/drop_rules.h"
#include "kit/interaction/get_input.h"
#include "kit/kit.h"
#include "kit/platform/files.h"

using namespace vantrel;

namespace quillory {
namespace {

constexpr size_t kRecordLines = 8;

// A question file read line by line; reading past its end is the run-time
// error "Input Past End", as it is for any file.
class QuestionFile {
 public:
  QuestionFile(Kit& kit, const std::string& name) : kit_(kit), name_(ResolvePath(name)) {
    std::string text;
    if (int err = ReadFile(name_, kLargeFileLimit, &text))
      GameTrap(kit, FailureFromErrno(err, name_, 0));
    lines_ = SplitLines(text);
  }
  bool AtEnd() const { return next_ >= lines_.size(); }
  std::string Next() {
    if (AtEnd()) GameTrap(kit_, Failure{kErrInputPastEnd, 0, Notice::kNone, CutRecord()});
    return lines_[next_++];
  }

 private:
  // The last record ends early: where, and what it lacks, in the words of
  // quillory --check.
  std::string CutRecord() const {
    static const char* const kLineNames[kRecordLines] = {
        "question",      "first answer", "second answer",        "third answer",
        "fourth answer", "key",          "right-answer message", "wrong-answer message"};
    size_t first = next_ - next_ % kRecordLines;
    bool allEmpty = true;
    for (size_t i = first; i < lines_.size(); ++i) allEmpty &= lines_[i].empty();
    std::string where = AbsolutePath(name_) + ":" + std::to_string(first + 1) + ": ";
    if (allEmpty && first < lines_.size()) return where + "empty line after the last question";
    std::string missing;
    for (size_t i = next_ % kRecordLines; i < kRecordLines; ++i)
      missing += (missing.empty() ? "" : ", ") + std::string(kLineNames[i]);
    return where + "the last question has " + std::to_string(next_ % kRecordLines) +
           " of its 8 lines; missing: " + missing + " (quillory --check shows every fault)";
  }

 private:
  Kit& kit_;
  std::string name_;
  std::vector<std::string> lines_;
  size_t next_ = 0;
};

}  // namespace

void PlayCategory(Game& game, const std::string& fileName) {
  Kit& kit = game.kit;
  QuestionFile file(kit, fileName);
  for (;;) {
    if (file.AtEnd()) break;
    // An answer belongs to the question it was typed at: keys typed during
    // the last verdict (a double Enter) or before the round began are dropped
    // as the question comes up. The sysop's keys are not touched.
    DiscardTypeAhead(kit);
    ClearScreen(kit, 0);
    PrintAt(kit, file.Next(), {.row = 9, .col = 36, .centre = true});
    for (int n = 1; n <= 4; ++n) PrintAt(kit, file.Next(), {.row = 10 + n, .col = 33});
    GetInput(kit, {.maxLen = 1,
                   .timeoutSeconds = 160,
                   .prompt = "Select ^A^, {B{, ~C~, `D` or |Q| to Quit: ",
                   .row = 16,
                   .col = 25});
    ClrEol(kit, 16, 25, 0);
    std::string answer = Upper(kit.input.inputResult);
    if (answer == "Q") break;
    std::string key = file.Next();
    std::string right = file.Next();
    std::string wrong = file.Next();
    if (answer == key) {
      PrintAt(kit, right, {.row = 16, .col = 28, .centre = true});
      Delay(kit, 2);
      game.score += 10;
    } else {
      PrintAt(kit, wrong, {.row = 16, .col = 21, .centre = true});
      Delay(kit, 2);
    }
  }
  ClearScreen(kit, 0);
}

}  // namespace quillory
