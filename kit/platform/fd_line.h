#pragma once
// The caller's line on Linux: a serial tty or pseudo-terminal opened by path,
// or descriptors the BBS handed to the door (standard input and output, a
// socket, a tty, a pipe). Which one is decided by LineChoice (VANTREL_LINE).
//
// All I/O is non-blocking. Received bytes go into a receive buffer, as the
// serial driver's interrupt handler filled its buffer; the carrier is lost
// when the other side hangs up, a read or write fails for good, DCD drops on
// a serial tty, a send stalls past its limit, or a stop was requested by a
// signal. Once lost it stays lost until the next Open, and nothing more is
// written to the line.

#include <poll.h>
#include <termios.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/platform/line.h"
#include "kit/platform/line_choice.h"
#include "kit/platform/signals.h"
#include "kit/platform/telnet_filter.h"

namespace vantrel {

// How long a send may go without writing a single byte (flow control held
// off, a peer that stopped reading) before the caller counts as gone.
constexpr int64_t kSendStallLimitMs = 10000;
// Received bytes the door holds before it leaves the rest in the kernel.
constexpr size_t kMaxReceiveBuffer = 1 << 20;

struct FdLineOptions {
  // The value of VANTREL_LINE; when not given, Open reads the environment.
  std::optional<std::string> lineSetting;
  int64_t sendStallLimitMs = kSendStallLimitMs;
  // A stop requested by a signal counts as a lost carrier.
  std::function<bool()> stopRequested = StopRequested;
};

// The terminal modes of the line: raw (no echo, no line editing, no signal
// keys, 8 bits, no parity, no output processing, reads return what is there),
// the speed and stop bits left as found. A real serial port also gets RTS/CTS
// flow control, carrier from DCD (CLOCAL off) and no hang-up on close (HUPCL off).
termios RawLineTermios(const termios& found, bool serial);

class FdLine : public Line {
 public:
  explicit FdLine(FdLineOptions options = {});
  ~FdLine() override;
  FdLine(const FdLine&) = delete;
  FdLine& operator=(const FdLine&) = delete;

  // Uses this line at the next Open instead of VANTREL_LINE and the port
  // (for a drop file that names the line itself).
  void UseLine(const LineChoice& choice) { override_ = choice; }
  void UseInheritedDescriptor(int fd, bool telnet) override;

  // Opens the line for the port (1-4, or any when VANTREL_LINE names the
  // line); `irq` has no meaning here. Makes sure SIGPIPE is ignored. A tty
  // is put into raw mode after its modes are saved; a real serial port gets
  // DTR and RTS raised. As the telnet server (telnet-fd:N) the door offers
  // to echo and to suppress go-ahead, and answers the client's negotiation
  // and "are you there" (TelnetFilter). False with a message naming the line when it cannot
  // be used.
  bool Open(int port, int irq, std::string* error) override;
  // Puts back the saved terminal modes and descriptor flags; closes only what
  // Open opened. DTR is never dropped.
  void Close() override;
  bool IsOpen() const override { return open_; }
  // Discards the receive buffer and what the kernel holds for the line.
  void Flush() override;
  // Reads without waiting when the receive buffer is empty.
  bool Waiting() override;
  uint8_t Read() override;
  // Writes all bytes in order (255 doubled in telnet mode), waiting for the
  // line to take them and receiving meanwhile. False once the carrier is
  // lost; then nothing more is written. True and nothing sent while closed.
  bool Send(std::string_view bytes) override;
  bool CarrierLost() override;
  // A serial tty opened by path gets its modes set again and DTR and RTS
  // raised (DTR never drops). False for every other kind of line.
  bool Reinitialise() override;

  void AddPollFds(std::vector<pollfd>& fds, bool wantInput) const override;
  bool HasBufferedInput() const override { return rxPos_ < rx_.size(); }
  bool HangUpSeen() const override { return open_ && lost_; }
  // A hang-up loses the carrier; a poll that answered without one leaves the
  // line known to be up, so the next CarrierLost and the next Send need not
  // ask the kernel again. That knowledge lasts until something is sent (on a
  // terminal, until a write fails).
  void NotePoll(const pollfd* fds, size_t count, int result) override;

 private:
  // One side of the line: the descriptor and what Open changed on it.
  struct End {
    int fd = -1;
    bool socket = false;
    bool tty = false;
    int savedStatusFlags = -1;  // put back on Close when Open changed them
    bool termiosSaved = false;
    termios saved = {};
  };
  enum class Io { kProgress, kNothing, kLost };

  bool OpenDevice(const LineChoice& choice, std::string* error);
  bool OpenInherited(const LineChoice& choice, std::string* error);
  bool TakeDescriptor(const LineChoice& choice, int fd, bool forReading, bool forWriting, End* end,
                      std::string* error);
  void MakeRaw(End* end);
  Io Receive();
  // Writes the bytes, then any telnet answers that came meanwhile.
  bool WriteAll(std::string_view bytes);
  bool WriteBytes(std::string_view bytes);
  void SendReplies();
  void WaitWritable(int64_t timeoutMs);
  bool Stopping() const { return options_.stopRequested && options_.stopRequested(); }
  void Restore(End* end);

  FdLineOptions options_;
  std::optional<LineChoice> override_;
  bool open_ = false;
  bool lost_ = false;
  bool knownUp_ = false;  // a sleeping poll (or a terminal's own write) saw the line up
  bool ownFd_ = false;    // Open opened the device itself
  bool serial_ = false;
  bool telnet_ = false;
  termios ours_ = {};
  End in_, out_;  // out_.fd may equal in_.fd
  std::string rx_;
  size_t rxPos_ = 0;
  TelnetFilter filter_;
  std::string replies_;   // the telnet filter's answers, not sent yet
  bool writing_ = false;  // inside a write: answers wait for its end
};

}  // namespace vantrel
