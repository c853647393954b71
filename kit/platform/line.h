#pragma once
// The serial line to the caller, in the shape of the PC serial-port driver the
// kit was written for: open, close, flush, poll, read one byte, send, carrier.
// A line on descriptors also joins the clock's one sleeping poll.

#include <poll.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// The character set the caller's terminal shows: code page 437 (the door's
// own bytes, as a PC or a BBS terminal shows them) or UTF-8.
enum class Charset { kCp437, kUtf8 };

class Line {
 public:
  virtual ~Line() = default;
  // ComOpen: takes the line for port 1-4. False (with a message for the
  // sysop in `error`) when there is no such line.
  virtual bool Open(int port, int irq, std::string* error) = 0;
  // ComClose: releases the line and leaves it as it was found (DTR stays up).
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // ComFlush: discards what has been received.
  virtual void Flush() = 0;
  // ComWaiting: true when a received byte is waiting.
  virtual bool Waiting() = 0;
  // ComRead: the next received byte, or 0 when none is waiting.
  virtual uint8_t Read() = 0;
  // ComSendString: sends the bytes in order. Returns false when the carrier
  // was lost (or the line stalled past its limit) before all were sent; the
  // rest is dropped. Sends nothing while the line is closed.
  virtual bool Send(std::string_view bytes) = 0;
  // ComCarrierLost: true when the line is open and the caller is gone.
  virtual bool CarrierLost() = 0;
  // The port refresh of long idle stretches: re-initialises a serial line
  // without dropping DTR. Returns false when this kind of line cannot be
  // re-initialised (a socket, a pseudo-terminal, standard input and output).
  virtual bool Reinitialise() = 0;
  // The drop file names the line itself (DOOR32.SYS): an inherited
  // descriptor, speaking telnet or not, used by the next Open. A line chosen
  // by the sysop (VANTREL_LINE) still wins. The BBS negotiated with the
  // caller already: the door sends no telnet options of its own.
  virtual void UseInheritedDescriptor(int /*fd*/, bool /*telnet*/) {}
  // The caller's character set from now on, for a line that translates
  // (CharsetLine); other lines carry the door's bytes as they are.
  virtual void UseCharset(Charset /*charset*/) {}

  // The clock's sleep (LinuxClock). A line that is not on descriptors
  // watches nothing, holds nothing back and learns nothing from the poll.
  //
  // The descriptors a sleeping poll() watches: POLLIN on the read side when
  // `wantInput`, otherwise only what reports a hang-up. Nothing while closed.
  virtual void AddPollFds(std::vector<pollfd>& /*fds*/, bool /*wantInput*/) const {}
  // True when received bytes wait in the line's own buffer, where a poll
  // cannot see them.
  virtual bool HasBufferedInput() const { return false; }
  // True when the line is open and its carrier is already known to be lost.
  virtual bool HangUpSeen() const { return false; }
  // What a sleeping poll() reported for the descriptors AddPollFds gave it
  // (`result` is poll's return value), so that the line need not ask the
  // kernel again what the poll already told.
  virtual void NotePoll(const pollfd* /*fds*/, size_t /*count*/, int /*result*/) {}
};

}  // namespace vantrel
