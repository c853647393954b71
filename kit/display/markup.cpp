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
int CodeColor(char c) {
  int i = CodeIndex(c);
  return i < 0 ? -1 : 9 + i;
}

constexpr std::string_view kReset = "\x1b[0m";

}  // namespace

bool IsMarkupCode(char c) {
  return CodeColor(c) >= 0;
}

namespace {

// A colour sequence is "ESC [ i ; f f ; b b m": ten characters, the third
// of them the intensity digit that "5" turns into blinking.
constexpr size_t kSeqLength = 10;
constexpr size_t kIntensityDigit = 2;

}  // namespace

void BlinkMark(std::string& s, int c) {
  // A dark colour blinks in place of its normal intensity; a bright one
  // keeps its "1" and is followed by a copy that sets the blink.
  if (c <= 7) {
    if (s.size() > kIntensityDigit) s[kIntensityDigit] = '5';
  } else {
    s = s.substr(0, kSeqLength) + s;
    if (s.size() > kSeqLength + kIntensityDigit) s[kSeqLength + kIntensityDigit] = '5';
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

namespace {

// How many pairs of each code the colour scan found.
using PairCounts = std::array<int, kCodeCount>;

// What the one or two characters before an opening code make of its pair:
// "*" the normal-intensity colour, "%" blinking, both together both.
struct Prefix {
  size_t length = 0;
  bool dim = false, blinks = false;
};

Prefix PrefixOf(char before, char beforeThat) {
  bool twoChars = (beforeThat == '%' && before == '*') || (beforeThat == '*' && before == '%');
  if (twoChars) return {2, true, true};
  if (before == '*') return {1, true, false};
  if (before == '%') return {1, false, true};
  return {};
}

// The coloured text: one pass over the text. A code character opens a pair
// when the same character comes again later; the first later one closes it.
// The scan goes on right after the opening code, so pairs may nest or
// overlap, and a code character that already closed a pair is never seen
// again. An opening code is replaced by a reset and the pair's colour, its
// prefix goes with it; a closing code is replaced by a reset and the base
// colour. The colour sequences hold no code characters, so everything before
// the scan is final and goes straight to the output.
//
// With no "*" or "%" in the text, the codes the scan replaces are exactly
// those the plain text loses, so the scan also builds the plain text when
// given one (`plain` may be null).
std::string ColorPairs(const CallState& call, std::string_view text, const std::string& base,
                       int bg, std::string* plain, PairCounts& pairs) {
  std::string s;
  // Room for a few pairs, each two resets and two colours longer.
  s.reserve(base.size() + text.size() + 8 * 28);
  s = base;
  if (plain) plain->reserve(text.size());

  constexpr size_t kNone = std::string_view::npos;
  size_t twinOf[kCodeCount];  // the closing position of the open pair of each code
  std::fill(std::begin(twinOf), std::end(twinOf), kNone);
  // Codes are replaced in the order of the scan, so the latest is the only
  // one that can sit right before the scan.
  size_t lastReplaced = kNone;
  // The character the output holds just before position `at` of the text
  // (a colour sequence ends in "m").
  auto before = [&](size_t at) { return at == 0 || at - 1 == lastReplaced ? 'm' : text[at - 1]; };

  size_t from = 0;  // text not yet copied to the output
  auto copyUpTo = [&](size_t at, size_t prefix) {
    s.append(text.substr(from, at - prefix - from));
    if (plain) plain->append(text.substr(from, at - from));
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

    char b1 = before(x);
    Prefix prefix = PrefixOf(b1, b1 == '*' || b1 == '%' ? before(x - 1) : 'm');
    int k = CodeColor(text[x]) - (prefix.dim ? 8 : 0);
    copyUpTo(x, prefix.length);
    s += kReset;
    if (prefix.blinks) {
      std::string open = AnsiColorSeq(call, k, bg);
      BlinkMark(open, k);
      s += open;
    } else {
      AppendAnsiColorSeq(s, call, k, bg);
    }
  }
  s.append(text.substr(from));
  if (plain) plain->append(text.substr(from));
  return s;
}

// The text with its prefixes stripped, from the first "*" or "%" on.
std::string WithoutPrefixes(std::string_view text) {
  std::string plain(text);
  size_t star = text.find('*'), pct = text.find('%');
  size_t start = 1;
  if (star != std::string_view::npos && pct != std::string_view::npos)
    start = std::min(star, pct) + 1;
  StripPrefixes(plain, start);
  return plain;
}

// The plain text of a text with prefixes: the prefixes go first, then the
// first two code characters of each pair the scan counted.
std::string PlainWithoutPairs(std::string_view text, const PairCounts& pairs) {
  std::string plain = WithoutPrefixes(text);
  PairCounts toRemove;
  for (int c = 0; c < kCodeCount; ++c) toRemove[c] = 2 * pairs[c];
  size_t kept = 0;
  for (char c : plain) {
    int code = CodeIndex(c);
    if (code >= 0 && toRemove[code] > 0) {
      --toRemove[code];
      continue;
    }
    plain[kept++] = c;
  }
  plain.resize(kept);
  return plain;
}

// Text with code characters to pair: out.colored holds the base colour.
void ConvertPairs(const CallState& call, std::string_view text, int bg, bool prefixes,
                  ConvertedText& out) {
  std::string base;
  base.swap(out.colored);
  PairCounts pairs{};
  out.colored = ColorPairs(call, text, base, bg, prefixes ? nullptr : &out.plain, pairs);
  if (prefixes) out.plain = PlainWithoutPairs(text, pairs);
}

}  // namespace

ConvertedText ConvertMarkup(const CallState& call, std::string_view text, int fg, int bg, int blink,
                            bool raw) {
  ConvertedText out;
  AppendAnsiColorSeq(out.colored, call, fg, bg);
  if (blink) BlinkMark(out.colored, fg);
  bool prefixes =
      text.find('*') != std::string_view::npos || text.find('%') != std::string_view::npos;
  // Raw text shows its code characters as typed, and text with none (a typed
  // key's echo) has no pair to scan: either is itself after the base colour.
  if (raw || std::none_of(text.begin(), text.end(), [](char c) { return CodeIndex(c) >= 0; })) {
    out.plain = prefixes ? WithoutPrefixes(text) : std::string(text);
    out.colored.append(text);
    return out;
  }
  ConvertPairs(call, text, bg, prefixes, out);
  return out;
}

}  // namespace vantrel
