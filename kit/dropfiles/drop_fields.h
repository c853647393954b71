#pragma once
// The plain lines of a text drop file: a line that is a field of the call
// record as it stands (a text), as a number or as a flag in the file's
// spelling, read into the field and written back from it. Each format lists
// its plain lines in a table and handles its other lines (conversions,
// conditional lines) itself. The lines a format does not interpret stay in
// the reader's copy of the file (CallState::dropLines), which the writer
// starts from, so they go back as the BBS wrote them.

#include <span>
#include <string>
#include <vector>

#include "kit/dropfiles/drop_rules.h"

namespace vantrel {

struct DropField {
  enum class Kind {
    kText,           // read as it stands, written back as held
    kNumber,         // read as a number, written back in decimal
    kFlag,           // read and written back in `spelling`
    kCarriedNumber,  // a number the kit does not use: checked when read, written back in decimal
  };
  int line;  // 1-based
  Kind kind;
  std::string CallState::*text = nullptr;
  Num CallState::*number = nullptr;
  bool CallState::*flag = nullptr;
  const FlagSpelling* spelling = nullptr;
};

constexpr DropField TextField(int line, std::string CallState::*field) {
  return {line, DropField::Kind::kText, field};
}
constexpr DropField NumberField(int line, Num CallState::*field) {
  return {line, DropField::Kind::kNumber, nullptr, field};
}
constexpr DropField FlagField(int line, bool CallState::*field, const FlagSpelling& spelling) {
  return {line, DropField::Kind::kFlag, nullptr, nullptr, field, &spelling};
}
// A line the kit passes on but never uses that the file holds as a number:
// a number too large for 64 bits fails the read as in any number field, and
// the line goes back as the number it holds ("" as 0, " 30 " as 30).
constexpr DropField CarriedNumber(int line) {
  return {line, DropField::Kind::kCarriedNumber};
}

// The text of 1-based line `n`, empty when the file had no such line.
const std::string& LineAt(const std::vector<std::string>& lines, int n);

// Fills the fields from `lines` (line 1 first). A number too large for 64
// bits returns Failure{6 "Overflow", location}.
MaybeFailure ReadFields(const std::vector<std::string>& lines, std::span<const DropField> fields,
                        CallState& call, int location);

// How every text reader starts: the missing-file check with the format's
// location code, up to `count` lines read (each stripped of blanks when
// `strip`) into *lines, and the plain fields filled from them. A format that
// is written back reads into call.dropLines, for its writer to start from.
//
// `deciding` are the lines that decide the line and the caller (port,
// speed, name, time left). A file that ends before the last of them, or
// holds a control character (other than tab or CR) in one of them, is
// damaged: Failure{62 "Input Past End", location}. Read as empty lines they
// would turn a remote caller into a silent local call.
MaybeFailure ReadDropFile(const std::string& path, int location, int count, bool strip,
                          std::span<const DropField> fields, std::span<const int> deciding,
                          CallState& call, std::vector<std::string>* lines);

// The lines a writer starts from: `count` lines of call.dropLines (the file
// as its reader took it; lines it lacked are empty), with each field put in
// its line as it is written back.
std::vector<std::string> LinesToWrite(const CallState& call, std::span<const DropField> fields,
                                      int count);

// Writes the lines, each ended by CR LF, in place of the file at `path`.
MaybeFailure WriteDropLines(const std::string& path, const std::vector<std::string>& lines);

}  // namespace vantrel
