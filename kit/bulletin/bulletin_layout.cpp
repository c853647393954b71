#include "kit/bulletin/bulletin_layout.h"

#include <algorithm>

#include "kit/bulletin/proper_name.h"
#include "kit/dropfiles/drop_rules.h"

namespace vantrel {
namespace {

constexpr size_t kDosBaseLength = 8;
constexpr int kScoreColumn = 57;
constexpr int kAnsiScoreColumn = 61;
constexpr int kSeparatorWidth = 79;

// Colours of the ANSI bulletin's lines.
const std::string kTitleColor = "\x1b[1;37;40m";
const std::string kUpdatedColor = "\x1b[1;32;40m";
const std::string kSeparatorColor = "\x1b[1;33;40m";
const std::string kFirstPlaceColor = "\x1b[1;31;40m";
const std::string kPlaceColor = "\x1b[1;36;40m";

int CentringBlanks(const std::string& text) {
  // A heading wider than the screen starts at column 1.
  return std::max(0, (80 - static_cast<int>(text.size())) / 2);
}

// ESC[nC moves the cursor n columns right. A count of 0 would still move one
// column on an ANSI terminal, so nothing is written for it.
std::string CursorRight(int n) {
  return n > 0 ? "\x1b[" + std::to_string(n) + "C" : "";
}

std::string Heading(const std::string& doorTitle) {
  return doorTitle + " Top Ten Scores";
}

std::string UpdatedLine(const WallTime& now) {
  return "Last updated on " + DateText(now) + " at " + TimeText(now).substr(0, 5);
}

// ' 1. Jane Doe': the place number as BASIC prints it, with its sign blank.
std::string Entry(int place, const std::string& name) {
  return NumTextBlank(place) + ". " + PrintableName(name);
}

// The score right-aligned in ten columns; a number wider than the field gets
// a "%" in front, as a "##########" picture prints it.
std::string ScoreField(int32_t score) {
  std::string digits = std::to_string(score);
  if (digits.size() > 10) return "%" + digits;
  return std::string(10 - digits.size(), ' ') + digits;
}

// Places 1 to 9 have their entry after ten columns, place 10 one column
// earlier, so that all the dots line up.
int EntryIndent(size_t index) {
  return index < 9 ? 10 : 9;
}

}  // namespace

std::string AnsiBulletinPath(const std::string& plainPath) {
  size_t slash = plainPath.find_last_of("\\/");
  size_t fileStart = slash == std::string::npos ? 0 : slash + 1;
  std::string folder = plainPath.substr(0, fileStart);
  std::string file = plainPath.substr(fileStart);
  size_t dot = file.find('.');
  std::string base = file.substr(0, dot);
  std::string extension = dot == std::string::npos ? "" : file.substr(dot);
  bool full =
      dot == std::string::npos ? base.size() >= kDosBaseLength : base.size() == kDosBaseLength;
  if (full) base.resize(kDosBaseLength - 1);
  return folder + base + "G" + extension;
}

std::string PlainBulletinText(const std::string& doorTitle, const WallTime& now,
                              const TopTenPlaces& places) {
  DropWriter out;
  for (const std::string& text : {Heading(doorTitle), UpdatedLine(now)})
    out.Line(std::string(CentringBlanks(text), ' ') + text);
  const std::string separator(kSeparatorWidth, '=');
  out.Line(separator);
  for (size_t i = 0; i < places.size(); ++i) {
    std::string line =
        std::string(EntryIndent(i), ' ') + Entry(static_cast<int>(i) + 1, places[i].name);
    // An entry that already reaches the score column pushes the score onto
    // a line of its own, as BASIC's TAB does.
    if (static_cast<int>(line.size()) >= kScoreColumn) {
      out.Line(line);
      line.clear();
    }
    line.resize(kScoreColumn - 1, ' ');
    out.Line(line + ScoreField(places[i].score));
  }
  out.Line(separator);
  return out.Text();
}

std::string AnsiBulletinText(const std::string& doorTitle, const WallTime& now,
                             const TopTenPlaces& places) {
  DropWriter out;
  std::string heading = Heading(doorTitle), updated = UpdatedLine(now);
  out.Line(kTitleColor + CursorRight(CentringBlanks(heading)) + heading);
  out.Line(kUpdatedColor + CursorRight(CentringBlanks(updated)) + updated);
  const std::string separator = kSeparatorColor + std::string(kSeparatorWidth, '\xcd');
  out.Line(separator);
  for (size_t i = 0; i < places.size(); ++i) {
    const std::string& color = i == 0 ? kFirstPlaceColor : kPlaceColor;
    // The ANSI entry starts one column further right than the plain one.
    int indent = EntryIndent(i) + 1;
    std::string entry = Entry(static_cast<int>(i) + 1, places[i].name);
    int move = kAnsiScoreColumn - 1 - indent - static_cast<int>(entry.size());
    out.Line(color + CursorRight(indent) + entry + color + CursorRight(move) +
             ScoreField(places[i].score));
  }
  out.Line(separator);
  return out.Text();
}

}  // namespace vantrel
