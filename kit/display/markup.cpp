#include "kit/display/markup.h"

#include <algorithm>

#include "kit/display/ansi_color.h"

namespace vantrel {
namespace {

// Code character to its bright colour.
int CodeColour(char c) {
  switch (c) {
    case '~': return 9;
    case '`': return 10;
    case '@': return 11;
    case '^': return 12;
    case '|': return 13;
    case '{': return 14;
    case '}': return 15;
    default: return -1;
  }
}

const char kReset[] = "\x1b[0m";

}  // namespace

bool IsMarkupCode(char c) { return CodeColour(c) >= 0; }

void BlinkMark(std::string& s, int c) {
  if (c <= 7) {
    if (s.size() >= 3) s[2] = '5';
  } else {
    s = s.substr(0, 10) + s;
    if (s.size() >= 13) s[12] = '5';
  }
}

void StripPrefixes(std::string& text, size_t start) {
  size_t limit = text.size();
  for (size_t q = start; q <= limit; ++q) {
    size_t i = q - 1;  // 0-based index of position q
    if (i + 2 < text.size() &&
        ((text[i] == '%' && text[i + 1] == '*') || (text[i] == '*' && text[i + 1] == '%')) &&
        IsMarkupCode(text[i + 2]))
      text.erase(i, 3);
    if (i + 1 < text.size() && (text[i] == '*' || text[i] == '%') && IsMarkupCode(text[i + 1]))
      text.erase(i, 2);
  }
}

ConvertedText ConvertMarkup(const CallState& call, std::string_view text, int fg, int bg, int blink,
                            bool raw) {
  ConvertedText out;
  out.coloured = AnsiColorSeq(call, fg, bg);
  out.coloured.append(text);
  if (blink) BlinkMark(out.coloured, fg);

  out.plain.assign(text);
  size_t star = out.plain.find('*'), pct = out.plain.find('%');
  if (star != std::string::npos || pct != std::string::npos) {
    size_t start = 1;
    if (star != std::string::npos && pct != std::string::npos) start = std::min(star, pct) + 1;
    StripPrefixes(out.plain, start);
  }
  if (raw) return out;

  std::string& s = out.coloured;
  size_t p = 0;  // 1-based position the scan continues after
  for (;;) {
    size_t i = std::string::npos, j = std::string::npos;
    for (size_t q = p + 1; q <= s.size(); ++q) {
      char c = s[q - 1];
      if (!IsMarkupCode(c)) continue;
      size_t twin = s.find(c, q);  // 0-based search from the next position
      if (twin != std::string::npos) {
        i = q;
        j = twin + 1;
        break;
      }
    }
    if (i == std::string::npos) break;

    char code = s[i - 1];
    int k = CodeColour(code);
    bool pairBlinks = false;
    size_t prefix = 0;
    if (i >= 3 && ((s[i - 3] == '%' && s[i - 2] == '*') || (s[i - 3] == '*' && s[i - 2] == '%'))) {
      prefix = 2;
      k -= 8;
      pairBlinks = true;
    } else if (i >= 2 && s[i - 2] == '*') {
      prefix = 1;
      k -= 8;
    } else if (i >= 2 && s[i - 2] == '%') {
      prefix = 1;
      pairBlinks = true;
    }

    std::string head = s.substr(0, i - 1 - prefix);
    std::string inner = s.substr(i, j - i - 1);
    std::string rest = s.substr(j);
    std::string innerSeq = AnsiColorSeq(call, k, bg) + inner;
    if (pairBlinks) BlinkMark(innerSeq, k);
    std::string restSeq = AnsiColorSeq(call, fg, bg) + rest;
    if (blink) BlinkMark(restSeq, fg);
    s = head + kReset + innerSeq + kReset + restSeq;

    for (int n = 0; n < 2; ++n) {
      size_t at = out.plain.find(code);
      if (at != std::string::npos) out.plain.erase(at, 1);
    }
    p = i;
  }
  return out;
}

}  // namespace vantrel
