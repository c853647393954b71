#pragma once
// A byte-at-a-time parser for the ANSI sequences a DOS console driver takes:
// ESC [ params final. It only splits the stream; the screen acts on events.
// A sequence may arrive split over several writes.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vantrel {

class AnsiParser {
 public:
  static constexpr int kMaxParams = 16;
  // Larger parameter values are cut to this; the screen clamps them further.
  static constexpr int kMaxParamValue = 9999;
  struct Event {
    enum Kind { kPrint, kControl, kCsi } kind;
    uint8_t byte = 0;  // the printable or control byte, or the CSI final byte
    int params[kMaxParams] = {};
    int count = 0;               // number of parameters given (an empty one counts as -1)
    bool privateMarker = false;  // "?" or other marker after "["
    // Parameter `index` (0-based), `fallback` when absent or empty, at least `minimum`.
    int Param(int index, int minimum, int fallback) const;
  };

  // Feeds bytes; calls sink(const Event&) for each printable byte, control
  // byte and complete CSI sequence. Unknown or broken sequences are dropped.
  template <typename Sink>
  void Feed(std::string_view bytes, Sink&& sink) {
    Event e;  // one for all, as Step sets every field an event's kind uses
    for (unsigned char b : bytes) {
      if (Step(b, &e)) sink(e);
    }
  }

  // One byte; true when it completed an event (stored in *out).
  bool Step(uint8_t b, Event* out);
  // True between sequences, where every byte from 0x20 up is one to draw.
  bool InText() const { return state_ == kGround; }
  // Between sequences, a whole CSI sequence at the start of `bytes` of
  // parameters alone (digits and ";", a marker first) in one go: its length,
  // with its event in *out, as Step would give it byte by byte. 0 for
  // anything else (the caller steps through it).
  size_t TakeSequence(std::string_view bytes, Event* out) const;

  // The parser's states; public only so that its transition table can name them.
  enum State : uint8_t {
    kGround,     // text
    kEscape,     // after ESC
    kEscIgnore,  // ESC and intermediates: a sequence we skip up to its final byte
    kCsiEntry,   // after ESC [
    kCsiParams,  // in the parameters
    kCsiIgnore,  // a broken or overlong CSI sequence, skipped up to its final byte
    kStateCount,
    kStay = kStateCount,  // in a transition: keep the current state
  };

 private:
  State state_ = kGround;
  int params_[kMaxParams] = {};
  int count_ = 0;
  bool private_ = false;
};

}  // namespace vantrel
