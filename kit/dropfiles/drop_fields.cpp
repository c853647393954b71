#include "kit/dropfiles/drop_fields.h"

namespace vantrel {

const std::string& LineAt(const std::vector<std::string>& lines, int n) {
  static const std::string kMissing;
  return n >= 1 && n <= static_cast<int>(lines.size()) ? lines[n - 1] : kMissing;
}

MaybeFailure ReadFields(const std::vector<std::string>& lines, std::span<const DropField> fields,
                        CallState& call, int location) {
  for (const DropField& f : fields) {
    const std::string& text = LineAt(lines, f.line);
    Num unused = 0;
    switch (f.kind) {
      case DropField::Kind::kText: call.*f.text = text; break;
      case DropField::Kind::kNumber:
        if (MaybeFailure failed = Number(text, &(call.*f.number), location)) return failed;
        break;
      case DropField::Kind::kFlag: call.*f.flag = FlagFromText(text, *f.spelling); break;
      case DropField::Kind::kCarriedNumber:
        if (MaybeFailure failed = Number(text, &unused, location)) return failed;
        break;
    }
  }
  return std::nullopt;
}

namespace {

bool HoldsControl(const std::string& line) {
  for (char c : line)
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\r') return true;
  return false;
}

}  // namespace

MaybeFailure ReadDropFile(const std::string& path, int location, int count, bool strip,
                          std::span<const DropField> fields, std::span<const int> deciding,
                          CallState& call, std::vector<std::string>* lines) {
  if (MaybeFailure failed = CheckDropFile(path, location)) return failed;
  int held = 0;
  if (MaybeFailure failed = ReadDropLines(path, count, strip, lines, &held)) return failed;
  for (int line : deciding) {
    if (line > held)
      return Failure{kErrInputPastEnd, location, Notice::kNone,
                     path + ": damaged, it ends after line " + std::to_string(held) + " and line " +
                         std::to_string(line) + " decides the line or the caller"};
    if (HoldsControl(LineAt(*lines, line)))
      return Failure{
          kErrInputPastEnd, location, Notice::kNone,
          path + ": damaged, line " + std::to_string(line) + " holds control characters"};
  }
  return ReadFields(*lines, fields, call, location);
}

std::vector<std::string> LinesToWrite(const CallState& call, std::span<const DropField> fields,
                                      int count) {
  std::vector<std::string> lines = call.dropLines;
  lines.resize(static_cast<size_t>(count));
  for (const DropField& f : fields) {
    if (f.line < 1 || f.line > count) continue;
    std::string& out = lines[f.line - 1];
    Num carried = 0;
    switch (f.kind) {
      case DropField::Kind::kText: out = call.*f.text; break;
      case DropField::Kind::kNumber: out = NumText(call.*f.number); break;
      case DropField::Kind::kFlag: out = FlagText(call.*f.flag, *f.spelling); break;
      case DropField::Kind::kCarriedNumber:
        ParseNumber(out, &carried);
        out = NumText(carried);
        break;
    }
  }
  return lines;
}

MaybeFailure WriteDropLines(const std::string& path, const std::vector<std::string>& lines) {
  DropWriter writer;
  for (const std::string& line : lines) writer.Line(line);
  return writer.Commit(path);
}

}  // namespace vantrel
