#include "kit/display/markup.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "kit/display/ansi_color.h"

namespace vantrel {
namespace {

// The code characters, in the order of their bright colours 9 to 15.
constexpr char kCodes[] = "~`@^|{}";
constexpr int kCodeCount = 7;

// Byte to its place in kCodes, or -1: looked up for every byte of a text.
constexpr std::array<int8_t, 256> kCodeIndex = [] {
  std::array<int8_t, 256> t{};
  t.fill(-1);
  for (int i = 0; i < kCodeCount; ++i)
    t[static_cast<unsigned char>(kCodes[i])] = static_cast<int8_t>(i);
  return t;
}();

int CodeIndex(char c) {
  return kCodeIndex[static_cast<unsigned char>(c)];
}

// Code character to its bright colour.
int CodeColour(char c) {
  int i = CodeIndex(c);
  return i < 0 ? -1 : 9 + i;
}

constexpr std::string_view kReset = "\x1b[0m";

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

// One pass over the text. A code character opens a pair when the same
// character comes again later; the first later one closes it. The scan goes
// on right after the opening code, so pairs may nest or overlap, and a code
// character that already closed a pair is never seen again. An opening code
// is replaced by a reset and the pair's colour, its "*" or "%" prefix (when
// the character before it is one) goes with it; a closing code is replaced by
// a reset and the base colour. The colour sequences hold no code characters,
// so everything before the scan is final and goes straight to the output.
ConvertedText ConvertMarkup(const CallState& call, std::string_view text, int fg, int bg, int blink,
                            bool raw) {
  ConvertedText out;
  std::string base = AnsiColorSeq(call, fg, bg);
  if (blink) BlinkMark(base, fg);

  // The plain text loses the prefixes first, and then the first two code
  // characters of each pair. With no "*" or "%" in the text those are
  // exactly the codes the scan replaces, so the scan builds the plain text.
  size_t star = text.find('*'), pct = text.find('%');
  bool prefixes = star != std::string_view::npos || pct != std::string_view::npos;
  if (prefixes || raw) {
    out.plain.assign(text);
    size_t start = 1;
    if (star != std::string::npos && pct != std::string::npos) start = std::min(star, pct) + 1;
    if (prefixes) StripPrefixes(out.plain, start);
  } else {
    out.plain.reserve(text.size());
  }

  std::string& s = out.coloured;
  // Room for a few pairs, each two resets and two colours longer.
  s.reserve(base.size() + text.size() + 8 * 28);
  s = base;
  if (raw) {
    s.append(text);
    return out;
  }

  constexpr size_t kNone = std::string_view::npos;
  size_t twinOf[kCodeCount];  // the closing position of the open pair of each code
  std::fill(std::begin(twinOf), std::end(twinOf), kNone);
  int pairs[kCodeCount] = {};
  // Codes are replaced in the order of the scan, so the latest is the only
  // one that can sit right before the scan.
  size_t lastReplaced = kNone;
  // The character the output holds just before position `at` of the text
  // (a colour sequence ends in "m").
  auto before = [&](size_t at) { return at == 0 || at - 1 == lastReplaced ? 'm' : text[at - 1]; };

  size_t from = 0;  // text not yet copied to the output
  auto copyUpTo = [&](size_t at, size_t prefix) {
    s.append(text.substr(from, at - prefix - from));
    if (!prefixes) out.plain.append(text.substr(from, at - from));
    from = at + 1;
    lastReplaced = at;
  };
  for (size_t x = 0; x < text.size(); ++x) {
    int code = CodeIndex(text[x]);
    if (code < 0) continue;
    if (twinOf[code] == x) {
      twinOf[code] = kNone;
      copyUpTo(x, 0);
      s += kReset;
      s += base;
      continue;
    }
    size_t twin = text.find(text[x], x + 1);
    if (twin == kNone) continue;
    twinOf[code] = twin;
    ++pairs[code];

    int k = CodeColour(text[x]);
    bool pairBlinks = false;
    size_t prefix = 0;
    char b1 = before(x);
    char b2 = b1 == '*' || b1 == '%' ? before(x - 1) : 'm';
    if ((b2 == '%' && b1 == '*') || (b2 == '*' && b1 == '%')) {
      prefix = 2;
      k -= 8;
      pairBlinks = true;
    } else if (b1 == '*') {
      prefix = 1;
      k -= 8;
    } else if (b1 == '%') {
      prefix = 1;
      pairBlinks = true;
    }
    copyUpTo(x, prefix);
    s += kReset;
    if (pairBlinks) {
      std::string open = AnsiColorSeq(call, k, bg);
      BlinkMark(open, k);
      s += open;
    } else {
      AppendAnsiColorSeq(s, call, k, bg);
    }
  }
  s.append(text.substr(from));
  if (!prefixes) {
    out.plain.append(text.substr(from));
    return out;
  }

  int toRemove[kCodeCount];
  for (int c = 0; c < kCodeCount; ++c) toRemove[c] = 2 * pairs[c];
  size_t kept = 0;
  for (char c : out.plain) {
    int code = CodeIndex(c);
    if (code >= 0 && toRemove[code] > 0) {
      --toRemove[code];
      continue;
    }
    out.plain[kept++] = c;
  }
  out.plain.resize(kept);
  return out;
}

}  // namespace vantrel
