#pragma once
// Telnet as a BBS door speaks it on a socket: the caller's data with the
// telnet commands taken out, and the door's output with its 255 bytes escaped.

#include <cstddef>
#include <string>
#include <string_view>

namespace vantrel {

namespace telnet {
constexpr unsigned char kSe = 240, kSb = 250, kWill = 251, kWont = 252, kDo = 253, kDont = 254,
                        kIac = 255;
constexpr unsigned char kOptEcho = 1, kOptSuppressGoAhead = 3;
}  // namespace telnet

class TelnetFilter {
 public:
  // Longest sub-negotiation kept track of; a longer one is given up, so a
  // caller whose client never ends one can still type.
  static constexpr size_t kMaxSubnegotiation = 1024;

  // Appends the caller's data in `in` to `out`: commands (IAC and its command
  // byte, IAC WILL/WONT/DO/DONT and their option, IAC SB ... IAC SE) removed,
  // IAC IAC as one 255 byte, CR LF and CR NUL as one CR. A sequence split
  // across calls is handled as if it came in one piece.
  void Decode(std::string_view in, std::string* out);
  // Forgets any sequence begun in earlier input.
  void Reset() { state_ = State::kData; }

  // The door's bytes for the socket: every 255 byte doubled.
  static std::string Encode(std::string_view bytes);

 private:
  enum class State { kData, kAfterCr, kCommand, kOption, kSub, kSubIac };
  State state_ = State::kData;
  size_t subLength_ = 0;
};

}  // namespace vantrel
