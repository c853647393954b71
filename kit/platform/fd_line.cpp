#include "kit/platform/fd_line.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vantrel {
namespace {

// What poll() reports when the other side is gone.
constexpr short kHangUp = POLLHUP | POLLERR | POLLNVAL | POLLRDHUP;

int64_t NowMs() {
  timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

bool IsSocket(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

bool SameTerminal(int a, int b) {
  struct stat sa, sb;
  return ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && S_ISCHR(sa.st_mode) &&
         S_ISCHR(sb.st_mode) && sa.st_rdev == sb.st_rdev;
}

// A pseudo-terminal has no modem lines; a UART does.
bool IsRealSerial(int fd) {
  int bits;
  return ::ioctl(fd, TIOCMGET, &bits) == 0;
}

void RaiseDtrAndRts(int fd) {
  int bits = TIOCM_DTR | TIOCM_RTS;
  ::ioctl(fd, TIOCMBIS, &bits);
}

}  // namespace

termios RawLineTermios(const termios& found, bool serial) {
  termios t = found;
  t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY |
                 INPCK | IMAXBEL);
  t.c_oflag &= ~OPOST;
  t.c_lflag &= ~(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~(CSIZE | PARENB);
  t.c_cflag |= CS8 | CREAD;
  // One byte wanted: a non-blocking read then says EAGAIN when nothing is
  // there, and 0 only when the line hung up.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  if (serial) {
    t.c_cflag |= CRTSCTS;
    t.c_cflag &= ~(CLOCAL | HUPCL);
  }
  return t;
}

FdLine::FdLine(FdLineOptions options) : options_(std::move(options)) {}

FdLine::~FdLine() {
  Close();
}

bool FdLine::Open(int port, int, std::string* error) {
  if (open_) Close();
  std::string scratch;
  if (!error) error = &scratch;
  LineChoice choice;
  if (override_) {
    choice = *override_;
  } else {
    std::string setting;
    if (options_.lineSetting) {
      setting = *options_.lineSetting;
    } else if (const char* env = std::getenv("VANTREL_LINE")) {
      setting = env;
    }
    choice = ParseLineChoice(setting, port, error);
  }
  IgnoreSigpipe();
  lost_ = knownUp_ = serial_ = ownFd_ = false;
  telnet_ = choice.telnet;
  in_ = End{};
  out_ = End{};
  rx_.clear();
  rxPos_ = 0;
  replies_.clear();
  filter_.Reset();

  bool ok = false;
  switch (choice.kind) {
    case LineChoice::Kind::kDevice: ok = OpenDevice(choice, error); break;
    case LineChoice::Kind::kStdio:
    case LineChoice::Kind::kFd: ok = OpenInherited(choice, error); break;
    case LineChoice::Kind::kNone:
      if (error->empty()) *error = "No line has been named";
      break;
  }
  if (!ok) return false;
  open_ = true;
  if (telnet_ && choice.negotiate) WriteAll(filter_.Offer());
  return true;
}

bool FdLine::OpenDevice(const LineChoice& choice, std::string* error) {
  int fd = ::open(choice.device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *error = "Cannot open the line " + choice.device + ": " + std::strerror(errno);
    if (choice.defaultDevice) *error += "; set VANTREL_LINE to name the line";
    return false;
  }
  if (!::isatty(fd)) {
    ::close(fd);
    *error = "The line " + choice.device + " is not a terminal device";
    return false;
  }
  ownFd_ = true;
  in_.fd = out_.fd = fd;
  in_.tty = true;
  MakeRaw(&in_);
  return true;
}

bool FdLine::OpenInherited(const LineChoice& choice, std::string* error) {
  bool shared = choice.readFd == choice.writeFd;
  if (!TakeDescriptor(choice, choice.readFd, true, shared, &in_, error)) return false;
  if (shared) {
    out_.fd = in_.fd;
    out_.socket = in_.socket;
  } else if (!TakeDescriptor(choice, choice.writeFd, false, true, &out_, error)) {
    Restore(&in_);
    in_ = End{};
    return false;
  }
  if (in_.tty) MakeRaw(&in_);
  if (!shared && out_.tty && !(in_.tty && SameTerminal(in_.fd, out_.fd))) MakeRaw(&out_);
  return true;
}

bool FdLine::TakeDescriptor(const LineChoice& choice, int fd, bool forReading, bool forWriting,
                            End* end, std::string* error) {
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) {
    *error = "The line " + choice.Describe() + " names descriptor " + std::to_string(fd) +
             ", which is not open";
    return false;
  }
  int access = flags & O_ACCMODE;
  if ((forReading && access == O_WRONLY) || (forWriting && access == O_RDONLY)) {
    *error = "The line " + choice.Describe() + ": descriptor " + std::to_string(fd) +
             " is not open for " +
             (forReading && forWriting ? "reading and writing"
              : forReading             ? "reading"
                                       : "writing");
    return false;
  }
  // End of file at once would read as a hang-up: the call would end with
  // nothing shown, logged or written back.
  if (forReading) {
    if (std::string what = NotALineInput(fd); !what.empty()) {
      *error = "The line " + choice.Describe() + ": " +
               (choice.kind == LineChoice::Kind::kStdio ? std::string("standard input")
                                                        : "descriptor " + std::to_string(fd)) +
               " is " + what +
               ", not a terminal, socket or pipe: the BBS started the door "
               "without the caller on it";
      return false;
    }
  }
  end->fd = fd;
  end->socket = IsSocket(fd);
  end->tty = ::isatty(fd);
  // A socket is used with MSG_DONTWAIT, so the BBS's descriptor is left as it
  // is; anything else must be made non-blocking, and is put back on Close.
  if (!end->socket && !(flags & O_NONBLOCK) && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0)
    end->savedStatusFlags = flags;
  return true;
}

void FdLine::MakeRaw(End* end) {
  if (::tcgetattr(end->fd, &end->saved) != 0) return;
  end->termiosSaved = true;
  bool serial = IsRealSerial(end->fd);
  termios raw = RawLineTermios(end->saved, serial);
  ::tcsetattr(end->fd, TCSANOW, &raw);
  if (serial) RaiseDtrAndRts(end->fd);
  if (end == &in_) {
    serial_ = serial;
    ours_ = raw;
  }
}

void FdLine::Restore(End* end) {
  // TCSANOW: waiting for the output to drain could wait for ever on a line
  // whose flow control is held off; what is queued is sent all the same.
  if (end->termiosSaved) ::tcsetattr(end->fd, TCSANOW, &end->saved);
  if (end->savedStatusFlags >= 0) ::fcntl(end->fd, F_SETFL, end->savedStatusFlags);
}

void FdLine::Close() {
  if (!open_) return;
  if (out_.fd != in_.fd) Restore(&out_);
  Restore(&in_);
  if (ownFd_) ::close(in_.fd);
  open_ = lost_ = knownUp_ = serial_ = ownFd_ = false;
  in_ = End{};
  out_ = End{};
  rx_.clear();
  rxPos_ = 0;
  replies_.clear();
}

FdLine::Io FdLine::Receive() {
  if (!open_ || lost_) return Io::kLost;
  if (rx_.size() - rxPos_ >= kMaxReceiveBuffer) return Io::kNothing;
  if (rxPos_ == rx_.size()) {
    rx_.clear();
    rxPos_ = 0;
  } else if (rxPos_ >= 4096) {
    rx_.erase(0, rxPos_);
    rxPos_ = 0;
  }
  char buf[4096];
  for (;;) {
    ssize_t n = in_.socket ? ::recv(in_.fd, buf, sizeof buf, MSG_DONTWAIT)
                           : ::read(in_.fd, buf, sizeof buf);
    if (n > 0) {
      std::string_view got(buf, static_cast<size_t>(n));
      if (telnet_) {
        filter_.Decode(got, &rx_, &replies_);
        if (!replies_.empty()) SendReplies();
      } else {
        rx_.append(got);
      }
      return Io::kProgress;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Io::kNothing;
    // End of file, EIO of a hung-up terminal, ECONNRESET, or any other
    // failure that will not go away: the caller is gone.
    lost_ = true;
    return Io::kLost;
  }
}

void FdLine::Flush() {
  rx_.clear();
  rxPos_ = 0;
  // What the kernel holds goes through the telnet filter too, so a command
  // cut in two by the flush does not leak its second half into the input.
  // Bounded, so a caller who never stops sending cannot keep the door here.
  for (int i = 0; i < 256 && Receive() == Io::kProgress; ++i) {
    rx_.clear();
    rxPos_ = 0;
  }
  rx_.clear();
  rxPos_ = 0;
}

bool FdLine::Waiting() {
  if (!open_) return false;
  // In telnet mode a read may bring commands only; read on while there is more.
  while (!HasBufferedInput() && Receive() == Io::kProgress) {
  }
  return HasBufferedInput();
}

uint8_t FdLine::Read() {
  if (!Waiting()) return 0;
  return static_cast<uint8_t>(rx_[rxPos_++]);
}

bool FdLine::Send(std::string_view bytes) {
  if (!open_) return true;
  if (CarrierLost()) return false;
  knownUp_ = false;
  bool sent = telnet_ ? WriteAll(TelnetFilter::Encode(bytes)) : WriteAll(bytes);
  // A terminal read and written through one descriptor reports its hang-up
  // to the write itself (EIO), so a write it took leaves it known up and a
  // long display costs no poll per send. A socket whose peer closed still
  // takes a write: the next check asks the kernel again.
  knownUp_ = sent && !lost_ && in_.fd == out_.fd && in_.tty && !in_.socket;
  return sent;
}

bool FdLine::WriteAll(std::string_view bytes) {
  writing_ = true;
  bool sent = WriteBytes(bytes);
  writing_ = false;
  SendReplies();
  return sent;
}

void FdLine::SendReplies() {
  // The answers to the caller's telnet commands go out between the door's
  // own writes, never inside one, where they could split an IAC pair.
  while (!replies_.empty() && !writing_ && !lost_) {
    std::string replies;
    replies.swap(replies_);
    knownUp_ = false;
    writing_ = true;
    WriteBytes(replies);
    writing_ = false;
  }
}

bool FdLine::WriteBytes(std::string_view bytes) {
  // The stall is timed from the first write the line refused since the last
  // one it took; a write that is taken at once reads no clock.
  int64_t stalledSince = -1;
  while (!bytes.empty()) {
    if (!lost_ && Stopping()) lost_ = true;
    if (lost_) return false;
    ssize_t n = out_.socket
                    ? ::send(out_.fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL)
                    : ::write(out_.fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      stalledSince = -1;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      lost_ = true;  // EPIPE, EIO, ECONNRESET and the like
      return false;
    }
    int64_t now = NowMs();
    if (stalledSince < 0) stalledSince = now;
    int64_t left = options_.sendStallLimitMs - (now - stalledSince);
    if (left <= 0) {
      lost_ = true;  // the line took nothing for too long
      return false;
    }
    WaitWritable(left);
  }
  return true;
}

void FdLine::WaitWritable(int64_t timeoutMs) {
  // Keep receiving while the output waits: a caller who types (or a peer
  // that will not read before its own write is taken) must not be stuck.
  bool room = rx_.size() - rxPos_ < kMaxReceiveBuffer;
  short input = static_cast<short>((room ? POLLIN : 0) | (in_.socket ? POLLRDHUP : 0));
  pollfd fds[2];
  nfds_t n = 0;
  if (in_.fd == out_.fd) {
    fds[n++] = {out_.fd, static_cast<short>(POLLOUT | input), 0};
  } else {
    fds[n++] = {out_.fd, POLLOUT, 0};
    fds[n++] = {in_.fd, input, 0};
  }
  // The handled signals come through this wait as through the clock's: a
  // stop ends it, and the send loop sees the stop at once rather than when
  // the stall limit runs out.
  if (PollWithSignals(fds, n, timeoutMs) <= 0) return;  // the caller's loop decides
  bool hungUp = false;
  for (nfds_t i = 0; i < n; ++i) {
    if (fds[i].fd == in_.fd && (fds[i].revents & POLLIN)) Receive();
    if (fds[i].revents & kHangUp) hungUp = true;
  }
  if (hungUp) lost_ = true;
}

bool FdLine::CarrierLost() {
  if (!open_) return false;
  if (lost_) return true;
  if (Stopping()) return lost_ = true;
  if (knownUp_) return false;
  pollfd fds[2];
  nfds_t n = 0;
  fds[n++] = {in_.fd, static_cast<short>(in_.socket ? POLLRDHUP : 0), 0};
  if (out_.fd != in_.fd) fds[n++] = {out_.fd, 0, 0};
  if (::poll(fds, n, 0) > 0) {
    for (nfds_t i = 0; i < n; ++i)
      if (fds[i].revents & kHangUp) lost_ = true;
  }
  if (!lost_ && serial_) {
    int bits = 0;
    if (::ioctl(in_.fd, TIOCMGET, &bits) != 0 || !(bits & TIOCM_CD)) lost_ = true;
  }
  return lost_;
}

bool FdLine::Reinitialise() {
  if (!open_ || !ownFd_ || !serial_) return false;
  // The modes are set again in place; the port is never closed, so DTR
  // stays up and what the caller typed stays in the buffers.
  if (::tcsetattr(in_.fd, TCSANOW, &ours_) != 0) lost_ = true;
  RaiseDtrAndRts(in_.fd);
  return true;
}

void FdLine::AddPollFds(std::vector<pollfd>& fds, bool wantInput) const {
  if (!open_) return;
  short events = static_cast<short>((wantInput ? POLLIN : 0) | (in_.socket ? POLLRDHUP : 0));
  fds.push_back({in_.fd, events, 0});
  if (out_.fd != in_.fd) fds.push_back({out_.fd, 0, 0});
}

void FdLine::NotePoll(const pollfd* fds, size_t count, int result) {
  if (!open_ || result < 0) return;
  for (size_t i = 0; i < count; ++i)
    if (fds[i].revents & kHangUp) lost_ = true;
  knownUp_ = !lost_;
}

void FdLine::UseInheritedDescriptor(int fd, bool telnet) {
  std::string setting = options_.lineSetting ? *options_.lineSetting : "";
  if (!options_.lineSetting) {
    const char* env = std::getenv("VANTREL_LINE");
    if (env) setting = env;
  }
  if (!setting.empty()) return;  // the sysop's choice of line wins
  LineChoice choice;
  choice.kind = LineChoice::Kind::kFd;
  choice.readFd = choice.writeFd = fd;
  choice.telnet = telnet;
  override_ = choice;
}

}  // namespace vantrel
