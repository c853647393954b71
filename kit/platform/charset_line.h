#pragma once
// The caller's character set as a layer on the line. The kit speaks code page
// 437; for a caller whose terminal speaks UTF-8 this layer sends every byte
// 128-255 as the UTF-8 of its code page 437 glyph and takes each UTF-8
// character typed as its one code page 437 byte. It sits above the line's
// telnet filter: input is telnet-decoded first, output telnet-encoded last,
// so IAC doubling sees the bytes that really go out.
//
// In code page 437 (the default) every call goes straight to the line below.

#include <poll.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kit/platform/line.h"

namespace vantrel {

class CharsetLine : public Line {
 public:
  explicit CharsetLine(Line& inner) : inner_(inner) {}

  // Open, Close and Flush also forget a character begun in earlier input.
  bool Open(int port, int irq, std::string* error) override;
  void Close() override;
  bool IsOpen() const override { return inner_.IsOpen(); }
  void Flush() override;
  // In UTF-8, true once a whole character with a code page 437 byte has
  // arrived; it is decoded here and kept for the next Read.
  bool Waiting() override;
  // In UTF-8, the code page 437 byte of the next whole character received;
  // 0 when none has arrived yet (a character split across reads waits for
  // its rest). Characters the code page lacks and broken sequences are dropped.
  uint8_t Read() override;
  bool Send(std::string_view bytes) override;
  bool CarrierLost() override { return inner_.CarrierLost(); }
  bool Reinitialise() override { return inner_.Reinitialise(); }
  void UseInheritedDescriptor(int fd, bool telnet) override {
    inner_.UseInheritedDescriptor(fd, telnet);
  }
  void UseCharset(Charset charset) override;
  Charset charset() const { return charset_; }
  // The clock's sleep watches the line below; a byte decoded by Waiting and
  // not read yet counts as held back.
  void AddPollFds(std::vector<pollfd>& fds, bool wantInput) const override {
    inner_.AddPollFds(fds, wantInput);
  }
  bool HasBufferedInput() const override { return pending_ >= 0 || inner_.HasBufferedInput(); }
  bool HangUpSeen() const override { return inner_.HangUpSeen(); }
  void NotePoll(const pollfd* fds, size_t count, int result) override {
    inner_.NotePoll(fds, count, result);
  }

 private:
  // One step of UTF-8 decoding: the code page 437 byte of the character
  // `byte` completes, or -1 while one is incomplete or when it was dropped.
  int Decode(uint8_t byte);
  // The next decoded byte from what the line below holds, or -1.
  int NextDecoded();
  void ForgetInput();

  Line& inner_;
  Charset charset_ = Charset::kCp437;
  int pending_ = -1;  // a byte decoded by Waiting, for the next Read
  // The character being decoded: continuation bytes still wanted, the code
  // point so far, and the range the next continuation byte must lie in
  // (narrower after some first bytes, which shuts out overlong forms,
  // surrogates and code points past U+10FFFF).
  int wanted_ = 0;
  char32_t codePoint_ = 0;
  uint8_t low_ = 0x80, high_ = 0xBF;
};

}  // namespace vantrel
