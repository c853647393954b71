#include "game/markup_warnings.h"

#include <cctype>

#include "kit/display/markup.h"
#include "kit/dropfiles/call_state.h"

using namespace vantrel;

namespace quillory {
namespace {

struct CodeInfo {
  char code;
  const char* bright;  // the pair's colour
  const char* dim;     // with the "*" prefix
};

const CodeInfo kCodes[] = {
    {'~', "light blue", "blue"},  {'`', "light green", "green"},     {'@', "light cyan", "cyan"},
    {'^', "light red", "red"},    {'|', "light magenta", "magenta"}, {'{', "yellow", "brown"},
    {'}', "white", "light grey"},
};

const CodeInfo& Info(char code) {
  for (const CodeInfo& info : kCodes)
    if (info.code == code) return info;
  return kCodes[0];
}

// A pair as the markup's scan finds it: positions in the line as written.
struct Pair {
  size_t open;
  size_t close;
  size_t prefix;  // 0, 1 or 2 characters before `open`
  bool dim;
};

// The markup's pair scan, followed on the line as written: the first code
// character with a later twin still in the text opens a pair with that twin;
// both (and a prefix standing right before the opening one) leave the text;
// the scan goes on just after the opening code, so it next meets the codes
// inside the pair. `gone` marks every character the scan takes out.
std::vector<Pair> ScanPairs(const std::string& s, std::vector<bool>& gone) {
  std::vector<Pair> pairs;
  gone.assign(s.size(), false);
  size_t from = 0;
  for (;;) {
    size_t open = std::string::npos, close = std::string::npos;
    for (size_t i = from; i < s.size() && open == std::string::npos; ++i) {
      if (gone[i] || !IsMarkupCode(s[i])) continue;
      for (size_t j = i + 1; j < s.size(); ++j)
        if (!gone[j] && s[j] == s[i]) {
          open = i;
          close = j;
          break;
        }
    }
    if (open == std::string::npos) return pairs;
    // The prefix is what still stands right before the opening code: a
    // character taken out earlier left a colour sequence in its place.
    auto standing = [&](size_t back) { return open >= back && !gone[open - back]; };
    Pair pair{open, close, 0, false};
    if (standing(1) && standing(2)) {
      std::string two = s.substr(open - 2, 2);
      if (two == "%*" || two == "*%") pair.prefix = 2;
    }
    if (pair.prefix == 0 && standing(1) && (s[open - 1] == '*' || s[open - 1] == '%'))
      pair.prefix = 1;
    for (size_t k = open - pair.prefix; k < open; ++k) {
      gone[k] = true;
      pair.dim |= s[k] == '*';
    }
    gone[open] = gone[close] = true;
    pairs.push_back(pair);
    from = open + 1;
  }
}

constexpr size_t kLongestScanned = 1024;

bool IsWordChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string Quote(const std::string& text) {
  return "\"" + text + "\"";
}

// How to keep a code character as typed, as far as the markup allows.
std::string KeepLiteral(char code) {
  std::string c(1, code);
  std::string hint = "the markup has no escape: a \"" + c +
                     "\" shows as typed only when no other follows it on the line and no * or % "
                     "stands right before it, so keep to one \"" +
                     c + "\" a line";
  if (code == '|') hint += " (or use character 179, a line-drawing bar that looks alike)";
  return hint;
}

}  // namespace

std::vector<MarkupWarning> MarkupWarnings(const std::string& line) {
  std::vector<MarkupWarning> warnings;
  // A line this long is a fault of its own (it fits no row); its markup is
  // not worth a scan whose time grows with the square of the length.
  if (line.size() > kLongestScanned) return warnings;
  std::vector<bool> gone;
  std::vector<Pair> pairs = ScanPairs(line, gone);

  for (const Pair& p : pairs) {
    std::string inner;  // as the caller sees it: codes of other pairs inside are gone too
    for (size_t k = p.open + 1; k < p.close; ++k)
      if (!gone[k]) inner += line[k];
    size_t before = p.open - p.prefix;
    bool blankEdge = inner.empty() || IsBlank(inner.front()) || IsBlank(inner.back());
    bool inWord = (before > 0 && IsWordChar(line[before - 1])) ||
                  (p.close + 1 < line.size() && IsWordChar(line[p.close + 1]));
    if (!blankEdge && !inWord) continue;
    const CodeInfo& info = Info(line[p.open]);
    std::string code(1, info.code);
    std::string what = inner.empty()
                           ? "the two \"" + code + "\" at columns " + std::to_string(p.open + 1) +
                                 " and " + std::to_string(p.close + 1) + " are not shown"
                           : Quote(line.substr(before, p.close + 1 - before)) + " is shown as " +
                                 Quote(inner) + " in " + (p.dim ? info.dim : info.bright) +
                                 ", without its \"" + code + "\"";
    warnings.push_back({before + 1, "markup: " + what + "; " + KeepLiteral(info.code)});
  }

  // What a caller with colour reads (the scan's leftovers) and what one
  // without colour reads (the plain form, also used for centring) can differ:
  // a prefix before a code character without a twin, or a lone code
  // character after a prefixed pair, is dropped from the plain form only.
  std::string colored;
  for (size_t i = 0; i < line.size(); ++i)
    if (!gone[i]) colored += line[i];
  static const CallState kPlainCall;
  std::string plain = ConvertMarkup(kPlainCall, line, 15, 0, 0, false).plain;
  if (plain != colored) {
    size_t at = 0;
    while (at < plain.size() && at < colored.size() && plain[at] == colored[at]) ++at;
    char dropped = at < colored.size() ? colored[at] : '*';
    std::string advice;
    if (dropped == '*' || dropped == '%')
      advice =
          "a * or % right before a code character is taken as its prefix: put a blank "
          "between them";
    else
      advice = "a lone \"" + std::string(1, dropped) +
               "\" after a pair with a * or % prefix is dropped too; " + KeepLiteral(dropped);
    warnings.push_back({0, "markup: a caller with colour reads " + Quote(colored) +
                               " but one without colour " + Quote(plain) + "; " + advice});
  }
  return warnings;
}

}  // namespace quillory
