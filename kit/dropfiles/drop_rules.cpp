#include "kit/dropfiles/drop_rules.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kit/platform/files.h"

namespace vantrel {

namespace {

// A Ctrl-Z with nothing but CR and LF after it.
bool AtDosEndMark(std::string_view rest) {
  return !rest.empty() && rest[0] == '\x1a' &&
         rest.find_first_not_of("\r\n", 1) == std::string_view::npos;
}

}  // namespace

std::vector<std::string> SplitLines(std::string_view text, EndMark ctrlZ) {
  std::vector<std::string> lines;
  if (ctrlZ == EndMark::kEndsDisplay) text = text.substr(0, text.find('\x1a'));
  size_t pos = 0;
  while (pos < text.size()) {
    if (ctrlZ == EndMark::kEndsText && AtDosEndMark(text.substr(pos))) break;
    size_t lf = text.find('\n', pos);
    size_t end = lf == std::string_view::npos ? text.size() : lf;
    size_t stop = end;
    if (lf != std::string_view::npos && stop > pos && text[stop - 1] == '\r') --stop;
    lines.emplace_back(text.substr(pos, stop - pos));
    if (lf == std::string_view::npos) break;
    pos = lf + 1;
  }
  return lines;
}

MaybeFailure ReadDropLines(const std::string& path, int count, bool strip,
                           std::vector<std::string>* lines, int* held) {
  std::string text;
  if (int err = ReadFile(ResolvePath(path), kSmallFileLimit, &text))
    return FailureFromErrno(err, path, 0);
  std::vector<std::string> all = SplitLines(text);
  if (held) *held = static_cast<int>(all.size());
  lines->assign(static_cast<size_t>(count), std::string());
  for (int i = 0; i < count && i < static_cast<int>(all.size()); ++i)
    (*lines)[i] = strip ? Trim(all[i]) : all[i];
  return std::nullopt;
}

MaybeFailure CheckDropFile(const std::string& path, int location) {
  // Only a name with nothing behind it is "no such file"; what else is there
  // (a folder, a device, a FIFO, the null device) gets the read's own answer.
  std::string file = ResolvePath(path);
  if (FileExists(file)) return std::nullopt;
  std::string none;
  if (ReadFile(file, 0, &none) != ENOENT) return std::nullopt;
  return Failure{kErrFileNotFound, location, Notice::kSystemFileMissing, file + ": no such file"};
}

std::string Trim(std::string_view s) {
  return TrimRight(TrimLeft(s));
}

std::string TrimLeft(std::string_view s) {
  size_t b = s.find_first_not_of(' ');
  return b == std::string_view::npos ? std::string() : std::string(s.substr(b));
}

std::string TrimRight(std::string_view s) {
  size_t e = s.find_last_not_of(' ');
  return e == std::string_view::npos ? std::string() : std::string(s.substr(0, e + 1));
}

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool ParseNumber(std::string_view text, Num* out) {
  // Gather sign, digits, fraction and exponent, skipping blanks as VAL does.
  std::string s;
  size_t i = 0;
  auto skip = [&] {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  };
  skip();
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) s += text[i++];
  bool digits = false;
  for (skip(); i < text.size() && text[i] >= '0' && text[i] <= '9'; skip()) {
    s += text[i++];
    digits = true;
  }
  if (i < text.size() && text[i] == '.') {
    s += text[i++];
    for (skip(); i < text.size() && text[i] >= '0' && text[i] <= '9'; skip()) {
      s += text[i++];
      digits = true;
    }
  }
  if (!digits) {
    *out = 0;
    return true;
  }
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    std::string exp = "e";
    size_t j = i + 1;
    while (j < text.size() && text[j] == ' ') ++j;
    if (j < text.size() && (text[j] == '-' || text[j] == '+')) exp += text[j++];
    bool expDigits = false;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9' && exp.size() < 8) {
      exp += text[j++];
      expDigits = true;
    }
    if (expDigits) s += exp;
  }
  long double v = std::strtold(s.c_str(), nullptr);
  if (!std::isfinite(v)) return false;
  long double r = std::nearbyintl(v);  // default rounding mode: halves to even
  if (r >= 9223372036854775807.0L || r < -9223372036854775808.0L) return false;
  *out = static_cast<Num>(r);
  return true;
}

MaybeFailure Number(std::string_view text, Num* out, int location) {
  if (ParseNumber(text, out)) return std::nullopt;
  return Failure{kErrOverflow, location, Notice::kNone,
                 "number too large: " + std::string(text.substr(0, 40))};
}

Num MinuteFromHhMm(std::string_view hhmm) {
  Num h = 0, m = 0;
  ParseNumber(hhmm.substr(0, 2), &h);
  ParseNumber(hhmm.size() >= 2 ? hhmm.substr(hhmm.size() - 2) : hhmm, &m);
  return Clamp16(h) * 60 + Clamp16(m);
}

void SetLogonNow(CallState& call, const WallTime& now) {
  call.logonTime = TimeText(now).substr(0, 5);
  call.logonMinute = MinuteFromHhMm(call.logonTime);
}

std::string NumText(Num v) {
  return std::to_string(v);
}

std::string NumTextBlank(Num v) {
  return v < 0 ? std::to_string(v) : " " + std::to_string(v);
}

bool FlagFromText(std::string_view text, const FlagSpelling& spelling) {
  std::string seen = spelling.stripped ? Trim(text) : std::string(text);
  return (spelling.anyCase ? Upper(seen) : seen) == spelling.yes;
}

const char* FlagText(bool flag, const FlagSpelling& spelling) {
  return flag ? spelling.yes : spelling.no;
}

std::string DropWriter::Text() const {
  // Only the last line that starts with a Ctrl-Z can have nothing but line
  // ends after it.
  if (markAt_ == std::string::npos || !AtDosEndMark(std::string_view(out_).substr(markAt_)))
    return out_;
  std::string text = out_;
  text.insert(markAt_ + 1, 1, ' ');
  return text;
}

MaybeFailure DropWriter::Commit(const std::string& path, int location) const {
  // The call's start removed what a killed write-back left beside the file.
  if (int err = ReplaceFile(ResolvePath(path), Text(), {}, Leftovers::kRemovedBefore))
    return FailureFromErrno(err, path, location);
  return std::nullopt;
}

}  // namespace vantrel
