#include "kit/platform/telnet_filter.h"

#include <algorithm>

namespace vantrel {
namespace {

// The options the door agrees to, on its side and on the client's. The door
// sends and takes 8-bit code page 437, which is binary transmission; it
// echoes the caller's keys itself; go-ahead means nothing to either end.
bool WeDo(unsigned char option) {
  using namespace telnet;
  return option == kOptBinary || option == kOptEcho || option == kOptSuppressGoAhead;
}
bool HeMay(unsigned char option) {
  using namespace telnet;
  return option == kOptBinary || option == kOptSuppressGoAhead;
}

}  // namespace

void TelnetFilter::Reset() {
  state_ = State::kData;
  server_ = false;
  std::fill(std::begin(us_), std::end(us_), Side::kNo);
  std::fill(std::begin(him_), std::end(him_), Side::kNo);
}

std::string TelnetFilter::Offer() {
  using namespace telnet;
  server_ = true;
  std::string offer;
  for (unsigned char option : {kOptEcho, kOptSuppressGoAhead}) {
    if (us_[option] != Side::kNo) continue;
    us_[option] = Side::kWantYes;
    Reply(&offer, kWill, option);
  }
  return offer;
}

void TelnetFilter::Reply(std::string* replies, unsigned char command, unsigned char option) {
  if (!replies || replies->size() + 3 > kMaxReplies) return;
  replies->push_back(static_cast<char>(telnet::kIac));
  replies->push_back(static_cast<char>(command));
  replies->push_back(static_cast<char>(option));
}

// RFC 1143: a request is answered only when it would change the option's
// state; an answer to the door's own request is taken without a word.
void TelnetFilter::Negotiate(unsigned char command, unsigned char option, std::string* replies) {
  using namespace telnet;
  bool aboutUs = command == kDo || command == kDont;
  bool wanted = command == kWill || command == kDo;
  Side& side = aboutUs ? us_[option] : him_[option];
  unsigned char yes = aboutUs ? kWill : kDo, no = aboutUs ? kWont : kDont;
  bool agree = aboutUs ? WeDo(option) : HeMay(option);
  switch (side) {
    case Side::kNo:
      if (!wanted) break;
      if (agree) side = Side::kYes;
      Reply(replies, agree ? yes : no, option);
      break;
    case Side::kYes:
      if (wanted) break;
      side = Side::kNo;
      Reply(replies, no, option);
      break;
    case Side::kWantNo: side = Side::kNo; break;
    case Side::kWantYes: side = wanted ? Side::kYes : Side::kNo; break;
  }
}

void TelnetFilter::Decode(std::string_view in, std::string* out, std::string* replies) {
  using namespace telnet;
  if (!server_) replies = nullptr;
  for (char c : in) {
    auto b = static_cast<unsigned char>(c);
    switch (state_) {
      case State::kAfterCr:
        state_ = State::kData;
        if (b == '\n' || b == '\0') break;  // the CR already stood for the Enter
        [[fallthrough]];
      case State::kData:
        if (b == kIac) {
          state_ = State::kCommand;
        } else {
          out->push_back(c);
          if (b == '\r') state_ = State::kAfterCr;
        }
        break;
      case State::kCommand:
        if (b == kIac) {
          out->push_back(c);
          state_ = State::kData;
        } else if (b == kSb) {
          state_ = State::kSub;
          subLength_ = 0;
        } else if (b >= kWill) {
          state_ = State::kOption;
          command_ = b;
        } else {
          // NOP, GA, BRK and the like carry nothing
          if (b == kAyt && replies && replies->size() < kMaxReplies) replies->append(kAytAnswer);
          state_ = State::kData;
        }
        break;
      case State::kOption:
        if (server_) Negotiate(command_, b, replies);
        state_ = State::kData;
        break;
      case State::kSub:
      case State::kSubIac:
        if (state_ == State::kSubIac && b == kSe) {
          state_ = State::kData;
        } else {
          state_ = (state_ == State::kSub && b == kIac) ? State::kSubIac : State::kSub;
          if (++subLength_ > kMaxSubnegotiation) state_ = State::kData;
        }
        break;
    }
  }
}

std::string TelnetFilter::Encode(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    out.push_back(c);
    if (static_cast<unsigned char>(c) == telnet::kIac) out.push_back(c);
  }
  return out;
}

}  // namespace vantrel
