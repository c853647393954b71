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

namespace {

bool IsPrefixChar(char c) {
  return c == '*' || c == '%';
}

}  // namespace

void StripPrefixes(std::string& text, size_t start) {
  // The text is copied onto itself without its prefixes, in one pass. At each
  // place a two-character prefix with its code goes first, then a
  // one-character one; the scan then moves on and never looks back.
  size_t kept = std::min(start > 0 ? start - 1 : 0, text.size());  // text[0, kept) is final
  size_t next = kept;  // the first character not yet looked at
  auto codeAt = [&](size_t i) { return i < text.size() && IsMarkupCode(text[i]); };
  while (next < text.size()) {
    if (next + 1 < text.size() && IsPrefixChar(text[next]) && IsPrefixChar(text[next + 1]) &&
        text[next] != text[next + 1] && codeAt(next + 2))
      next += 3;
    if (next < text.size() && IsPrefixChar(text[next]) && codeAt(next + 1)) next += 2;
    if (next < text.size()) text[kept++] = text[next++];
  }
  text.resize(kept);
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

// Appends the colour sequence of colour k on bg, blinking as BlinkMark
// makes it: a dark colour in place, a bright one with a blinking copy. With
// `reset` a reset goes first, in the same piece.
void AppendColor(std::string& s, const CallState& call, int k, int bg, bool blinks, bool reset) {
  std::string_view seq = ResetAndAnsiColorSeq(call, k, bg);
  s.append(reset ? seq : seq.substr(kReset.size()));
  size_t at = s.size() - kSeqLength;  // where the colour sequence starts
  if (!blinks) return;
  if (k > 7) {
    s.append(seq.substr(kReset.size()));
    at += kSeqLength;
  }
  s[at + kIntensityDigit] = '5';
}

// The most one code character adds to the coloured text: an opening code
// becomes a reset and a colour, two sequences long when it blinks bright; a
// closing one becomes a reset and the base colour, which is no longer.
constexpr size_t kMostGrowthPerCode = kReset.size() + 2 * kSeqLength - 1;

// The position of the first code character at or after `from`, or the
// text's size: the loop over every byte of the text (std::find_if, which
// libstdc++ unrolls, measured faster here than a plain while loop).
size_t NextCode(std::string_view text, size_t from) {
  auto code =
      std::find_if(text.begin() + from, text.end(), [](char c) { return CodeIndex(c) >= 0; });
  return static_cast<size_t>(code - text.begin());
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
std::string ColorPairs(const CallState& call, std::string_view text, std::string_view base, int bg,
                       std::string* plain, PairCounts& pairs) {
  std::string s;
  // Room for eight pairs; a text with more grows the string as usual.
  s.reserve(base.size() + text.size() + 16 * kMostGrowthPerCode);
  s.append(base);
  std::string close(kReset);
  close.append(base);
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
  for (size_t x = NextCode(text, 0); x < text.size(); x = NextCode(text, x + 1)) {
    int code = CodeIndex(text[x]);
    if (twinOf[code] == x) {
      twinOf[code] = kNone;
      copyUpTo(x, 0);
      s += close;
      continue;
    }
    size_t twin = text.find(text[x], x + 1);
    if (twin == kNone) continue;
    twinOf[code] = twin;
    ++pairs[code];

    char b1 = before(x);
    Prefix prefix = PrefixOf(b1, IsPrefixChar(b1) ? before(x - 1) : 'm');
    int k = CodeColor(text[x]) - (prefix.dim ? 8 : 0);
    copyUpTo(x, prefix.length);
    AppendColor(s, call, k, bg, prefix.blinks, true);
  }
  s.append(text.substr(from));
  if (plain) plain->append(text.substr(from));
  return s;
}

// The plain text of a text with prefixes: the prefixes go first, then the
// first two code characters of each pair the scan counted.
std::string PlainWithoutPairs(std::string_view text, const PairCounts& pairs) {
  std::string plain(text);
  StripPrefixes(plain, 1);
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

}  // namespace

ConvertedText ConvertMarkup(const CallState& call, std::string_view text, int fg, int bg, int blink,
                            bool raw) {
  ConvertedText out;
  AppendColor(out.colored, call, fg, bg, blink != 0, false);
  bool prefixes =
      text.find('*') != std::string_view::npos || text.find('%') != std::string_view::npos;
  // Raw text shows its code characters as typed, and text with none (a typed
  // key's echo) has no pair to scan: either is itself after the base colour.
  if (raw || NextCode(text, 0) == text.size()) {
    out.plain = std::string(text);
    if (prefixes) StripPrefixes(out.plain, 1);
    out.colored.append(text);
    return out;
  }
  // out.colored holds the base colour until the coloured text replaces it.
  PairCounts pairs{};
  out.colored = ColorPairs(call, text, out.colored, bg, prefixes ? nullptr : &out.plain, pairs);
  if (prefixes) out.plain = PlainWithoutPairs(text, pairs);
  return out;
}

}  // namespace vantrel
