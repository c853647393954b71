#pragma once
// Telnet as a BBS door speaks it on a socket: the caller's data with the
// telnet commands taken out, and the door's output with its 255 bytes escaped.
// Where the door is the telnet server itself it also answers the client's
// option negotiation, RFC 1143's way, and "are you there".

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel {

namespace telnet {
constexpr unsigned char kSe = 240, kAyt = 246, kSb = 250, kWill = 251, kWont = 252, kDo = 253,
                        kDont = 254, kIac = 255;
constexpr unsigned char kOptBinary = 0, kOptEcho = 1, kOptSuppressGoAhead = 3;
}  // namespace telnet

class TelnetFilter {
 public:
  // Longest sub-negotiation kept track of; a longer one is given up, so a
  // caller whose client never ends one can still type.
  static constexpr size_t kMaxSubnegotiation = 1024;
  // Most answers held for sending; a client that asks faster than the door
  // can answer gets no more until they are sent.
  static constexpr size_t kMaxReplies = 4096;
  // What the door answers "are you there" with: a bell, which tells the
  // caller the door is there without writing over the screen it drew.
  static constexpr char kAytAnswer[] = "\a";

  // Appends the caller's data in `in` to `out`: commands (IAC and its command
  // byte, IAC WILL/WONT/DO/DONT and their option, IAC SB ... IAC SE) removed,
  // IAC IAC as one 255 byte, CR LF and CR NUL as one CR. A sequence split
  // across calls is handled as if it came in one piece. After Offer, the
  // answers to the client's commands are appended to `replies` (when given).
  void Decode(std::string_view in, std::string* out, std::string* replies = nullptr);
  // Forgets any sequence begun in earlier input and all negotiation.
  void Reset();

  // Makes this the telnet server's filter: the door offers to echo and to
  // suppress go-ahead (the bytes returned, for sending), and from now on
  // answers negotiation. It agrees to echo, to suppress go-ahead and to
  // binary transmission both ways, refuses every other option, and answers
  // only a request that changes an option's state, so no two ends loop.
  std::string Offer();
  // False once the client has refused the door's echo (or taken it back).
  bool DoorEchoes() const {
    return us_[telnet::kOptEcho] == Side::kYes || us_[telnet::kOptEcho] == Side::kWantYes;
  }

  // The door's bytes for the socket: every 255 byte doubled.
  static std::string Encode(std::string_view bytes);

 private:
  enum class State : uint8_t { kData, kAfterCr, kCommand, kOption, kSub, kSubIac };
  // One side of one option (RFC 1143 without its queue: the door never
  // changes its mind, so it has nothing to queue).
  enum class Side : uint8_t { kNo, kYes, kWantNo, kWantYes };
  void Negotiate(unsigned char command, unsigned char option, std::string* replies);
  static void Reply(std::string* replies, unsigned char command, unsigned char option);

  State state_ = State::kData;
  size_t subLength_ = 0;
  unsigned char command_ = 0;  // WILL, WONT, DO or DONT, waiting for its option
  bool server_ = false;
  Side us_[256] = {};   // options the door performs (the client's DO and DONT)
  Side him_[256] = {};  // options the client performs (its WILL and WONT)
};

}  // namespace vantrel
