#include "kit/platform/ansi_parser.h"

#include <array>

namespace vantrel {

namespace {

enum Action : uint8_t {
  kNone,       // swallow the byte
  kPrint,      // a byte to draw
  kExecute,    // a control byte
  kClear,      // start of a CSI sequence: forget old parameters
  kDigit,      // a parameter digit
  kSeparator,  // ";" between parameters
  kMarker,     // private marker ("<", "=", ">", "?") right after "["
  kDispatch,   // final byte of a CSI sequence
};

struct Transition {
  uint8_t lo, hi;
  Action action;
  AnsiParser::State next;
};

using S = AnsiParser::State;

// Per state, the first matching range wins. Bytes no range of the state
// matches fall through to kInSequence (every state but ground).
constexpr Transition kGround[] = {
    {0x00, 0x1A, kExecute, S::kGround},
    {0x1B, 0x1B, kNone, S::kEscape},
    {0x1C, 0x1F, kExecute, S::kGround},
    {0x20, 0xFF, kPrint, S::kGround},
};
constexpr Transition kEscape[] = {
    {'[', '[', kClear, S::kCsiEntry},
    {0x20, 0x2F, kNone, S::kEscIgnore},
    {0x30, 0x7E, kNone, S::kGround},  // two-byte escapes (ESC 7, ESC c, ...) are dropped
};
constexpr Transition kEscIgnore[] = {
    {0x20, 0x2F, kNone, S::kStay},
    {0x30, 0x7E, kNone, S::kGround},
};
constexpr Transition kCsiEntry[] = {
    {'0', '9', kDigit, S::kCsiParams},
    {';', ';', kSeparator, S::kCsiParams},
    {0x3C, 0x3F, kMarker, S::kCsiParams},
    {0x20, 0x3B, kNone, S::kCsiIgnore},  // intermediates and ":" sub-parameters
    {0x40, 0x7E, kDispatch, S::kGround},
};
constexpr Transition kCsiParams[] = {
    {'0', '9', kDigit, S::kStay},
    {';', ';', kSeparator, S::kStay},
    {0x20, 0x3F, kNone, S::kCsiIgnore},  // a marker out of place, ":" or intermediates
    {0x40, 0x7E, kDispatch, S::kGround},
};
constexpr Transition kCsiIgnore[] = {
    {0x20, 0x3F, kNone, S::kStay},
    {0x40, 0x7E, kNone, S::kGround},
};
// Inside any sequence: CAN and SUB cancel it, ESC starts a new one, other
// control bytes act at once as a terminal does, and a byte of 128 or more
// breaks the sequence off and is drawn (it is most likely art).
constexpr Transition kInSequence[] = {
    {0x18, 0x18, kNone, S::kGround}, {0x1A, 0x1A, kNone, S::kGround},
    {0x1B, 0x1B, kNone, S::kEscape}, {0x00, 0x1F, kExecute, S::kStay},
    {0x7F, 0x7F, kNone, S::kStay},   {0x80, 0xFF, kPrint, S::kGround},
};

struct Cell {
  Action action = kNone;
  S next = S::kGround;
};
using Table = std::array<std::array<Cell, 256>, S::kStateCount>;

template <size_t N>
constexpr bool Find(const Transition (&list)[N], int byte, S state, Cell* out) {
  for (const Transition& t : list) {
    if (byte >= t.lo && byte <= t.hi) {
      *out = {t.action, t.next == S::kStay ? state : t.next};
      return true;
    }
  }
  return false;
}

template <size_t N>
constexpr void Fill(Table& table, S state, const Transition (&list)[N]) {
  for (int b = 0; b < 256; ++b) {
    Cell c;
    if (!Find(list, b, state, &c) && state != S::kGround) Find(kInSequence, b, state, &c);
    table[state][b] = c;
  }
}

constexpr Table BuildTable() {
  Table t{};
  Fill(t, S::kGround, kGround);
  Fill(t, S::kEscape, kEscape);
  Fill(t, S::kEscIgnore, kEscIgnore);
  Fill(t, S::kCsiEntry, kCsiEntry);
  Fill(t, S::kCsiParams, kCsiParams);
  Fill(t, S::kCsiIgnore, kCsiIgnore);
  return t;
}

constexpr Table kTable = BuildTable();

}  // namespace

int AnsiParser::Event::Param(int index, int minimum, int fallback) const {
  int v = index >= 0 && index < count && params[index] >= 0 ? params[index] : fallback;
  return v < minimum ? minimum : v;
}

size_t AnsiParser::TakeSequence(std::string_view bytes, Event* out) const {
  const size_t size = bytes.size();
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  if (state_ != kGround || size < 3 || b[0] != 0x1B || b[1] != '[') return 0;
  size_t i = 2;
  bool marker = b[i] >= 0x3C && b[i] <= 0x3F;
  if (marker) ++i;
  // The parameters ended by ";" go to out->params; the one being read is
  // `value` (-1 while it has no digit), counted once a digit or ";" opened it.
  int count = 0, value = -1;
  bool open = false;
  for (; i < size; ++i) {
    unsigned c = b[i];
    if (c - '0' <= 9) {
      value = (value < 0 ? 0 : value) * 10 + static_cast<int>(c - '0');
      if (value > kMaxParamValue) value = kMaxParamValue;
      open = true;
    } else if (c == ';') {
      if (count == kMaxParams - 1) return 0;  // a seventeenth would follow
      out->params[count++] = value;
      value = -1;
      open = true;
    } else if (c >= 0x40 && c <= 0x7E) {
      if (open) out->params[count++] = value;
      out->kind = Event::kCsi;
      out->byte = static_cast<uint8_t>(c);
      out->count = count;
      out->privateMarker = marker;
      return i + 1;
    } else {
      return 0;
    }
  }
  return 0;  // the sequence goes on in the next write
}

bool AnsiParser::Step(uint8_t b, Event* out) {
  const Cell cell = kTable[state_][b];
  state_ = cell.next;
  switch (cell.action) {
    case kNone: return false;
    case kPrint:
    case kExecute:
      out->kind = cell.action == kPrint ? Event::kPrint : Event::kControl;
      out->byte = b;
      out->count = 0;
      out->privateMarker = false;
      return true;
    case kClear:
      count_ = 0;
      private_ = false;
      return false;
    case kDigit:
      if (count_ == 0) params_[count_++] = -1;
      {
        int& p = params_[count_ - 1];
        p = p < 0 ? 0 : p;
        p = p * 10 + (b - '0');
        if (p > kMaxParamValue) p = kMaxParamValue;
      }
      return false;
    case kSeparator:
      if (count_ == 0) params_[count_++] = -1;
      if (count_ == kMaxParams) {
        state_ = kCsiIgnore;  // too many parameters: not a sequence we could act on
        return false;
      }
      params_[count_++] = -1;
      return false;
    case kMarker: private_ = true; return false;
    case kDispatch:
      out->kind = Event::kCsi;
      out->byte = b;
      out->count = count_;
      for (int i = 0; i < count_; ++i) out->params[i] = params_[i];
      out->privateMarker = private_;
      return true;
  }
  return false;
}

}  // namespace vantrel
