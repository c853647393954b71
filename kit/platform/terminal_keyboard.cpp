#include "kit/platform/terminal_keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string_view>

#include "kit/platform/cp437.h"

namespace vantrel {

namespace {

constexpr char kEsc = 0x1B;

// A terminal's bytes for a key and the PC key they stand for: an extended
// key (scan code) or, with scan 0, the plain character `plain`.
struct Alias {
  std::string_view bytes;
  unsigned char scan;
  char plain = 0;
};

// No entry is the start of another, so the first match is the key.
constexpr Alias kAliases[] = {
    {"\033[A", scan::kUp},
    {"\033OA", scan::kUp},
    {"\033[B", scan::kDown},
    {"\033OB", scan::kDown},
    {"\033[C", scan::kRight},
    {"\033OC", scan::kRight},
    {"\033[D", scan::kLeft},
    {"\033OD", scan::kLeft},
    {"\033[H", scan::kHome},
    {"\033OH", scan::kHome},
    {"\033[1~", scan::kHome},  // VT220, Linux console
    {"\033[7~", scan::kHome},  // rxvt
    {"\033[F", scan::kEnd},
    {"\033OF", scan::kEnd},
    {"\033[4~", scan::kEnd},  // VT220, Linux console
    {"\033[8~", scan::kEnd},  // rxvt
    {"\033[2~", scan::kInsert},
    {"\033[3~", scan::kDelete},
    {"\033[5~", scan::kPageUp},
    {"\033[6~", scan::kPageDown},
    {"\033OP", scan::kF1},
    {"\033OQ", scan::kF2},
    {"\033OR", scan::kF3},
    {"\033OS", scan::kF4},
    {"\033[11~", scan::kF1},  // rxvt and old xterm
    {"\033[12~", scan::kF2},
    {"\033[13~", scan::kF3},
    {"\033[14~", scan::kF4},
    {"\033[15~", scan::kF5},
    {"\033[[A", scan::kF1},  // Linux console
    {"\033[[B", scan::kF2},
    {"\033[[C", scan::kF3},
    {"\033[[D", scan::kF4},
    {"\033[[E", scan::kF5},
    {"\033[17~", scan::kF6},
    {"\033[18~", scan::kF7},
    {"\033[19~", scan::kF8},
    {"\033[20~", scan::kF9},
    {"\033[21~", scan::kF10},
    {"\033x", scan::kAltX},
    {"\033X", scan::kAltX},  // Alt sends ESC first
    {"\033n", scan::kAltN},
    {"\033N", scan::kAltN},
    {"\r", 0, '\r'},
    {"\n", 0, '\r'},
    {"\x7f", 0, '\x08'},
    {"\x08", 0, '\x08'},
};

// A terminal sequence longer than this is taken as garbage and dropped.
constexpr size_t kMaxSequence = 32;

enum class Outcome { kKey, kSwallow, kNeedMore };

struct Decoded {
  Outcome outcome;
  size_t used = 0;
  std::string key;
};

Decoded Key(size_t used, std::string key) {
  return {Outcome::kKey, used, std::move(key)};
}
Decoded Swallow(size_t used) {
  return {Outcome::kSwallow, used, {}};
}
Decoded NeedMore() {
  return {Outcome::kNeedMore, 0, {}};
}

std::string ExtendedKey(unsigned char scanCode) {
  return std::string(1, '\0') + static_cast<char>(scanCode);
}

bool IsPrefixOfAlias(std::string_view held) {
  for (const Alias& a : kAliases)
    if (a.bytes.size() > held.size() && a.bytes.substr(0, held.size()) == held) return true;
  return false;
}

// Length of an escape sequence we have no alias for: 0 while incomplete,
// npos when the ESC starts no sequence at all (ESC ESC, ESC and a control).
size_t UnknownSequenceLength(std::string_view s) {
  if (s.size() < 2) return 0;
  unsigned char second = static_cast<unsigned char>(s[1]);
  if (second == '[') {
    if (s.size() > 2 && s[2] == '[') return s.size() >= 4 ? 4 : 0;  // Linux console keys
    for (size_t i = 2; i < s.size(); ++i) {
      unsigned char b = static_cast<unsigned char>(s[i]);
      if (b >= 0x40 && b <= 0x7E) return i + 1;
      if (b < 0x20 || b > 0x3F || i >= kMaxSequence) return i;  // broken: drop what came so far
    }
    return 0;
  }
  if (second == 'O') return s.size() >= 3 ? 3 : 0;
  if (second >= 0x20 && second <= 0x7E) return 2;  // Alt with a key that means nothing here
  return std::string_view::npos;
}

Decoded DecodeEscape(std::string_view s, bool timedOut) {
  if (IsPrefixOfAlias(s) || UnknownSequenceLength(s) == 0) {
    if (!timedOut) return NeedMore();
    // Nothing more came: a lone ESC is the key, a cut-off sequence is dropped.
    if (s.size() == 1) return Key(1, std::string(1, kEsc));
    return Swallow(s.size());
  }
  size_t n = UnknownSequenceLength(s);
  if (n == std::string_view::npos) return Key(1, std::string(1, kEsc));
  return Swallow(n);
}

// One character of UTF-8, kept when code page 437 has it.
Decoded DecodeUtf8(std::string_view s, bool timedOut) {
  unsigned char lead = static_cast<unsigned char>(s[0]);
  size_t len = lead >= 0xC2 && lead <= 0xDF   ? 2
               : lead >= 0xE0 && lead <= 0xEF ? 3
               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                              : 0;
  if (len == 0) return Swallow(1);
  char32_t cp = lead & (0x3F >> (len - 1));
  for (size_t i = 1; i < len; ++i) {
    if (i >= s.size()) return timedOut ? Swallow(s.size()) : NeedMore();
    unsigned char b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return Swallow(i);
    cp = (cp << 6) | (b & 0x3F);
  }
  int byte = UnicodeToCp437(cp);
  if (byte < 0x80) return Swallow(len);  // not in the code page, or an overlong ASCII
  return Key(len, std::string(1, static_cast<char>(byte)));
}

Decoded DecodeOne(std::string_view s, bool timedOut) {
  for (const Alias& a : kAliases) {
    if (s.substr(0, a.bytes.size()) == a.bytes)
      return Key(a.bytes.size(), a.scan ? ExtendedKey(a.scan) : std::string(1, a.plain));
  }
  unsigned char b = static_cast<unsigned char>(s[0]);
  if (b == kEsc) return DecodeEscape(s, timedOut);
  if (b == 0) return Swallow(1);  // would read as the start of an extended key
  if (b < 0x80) return Key(1, std::string(1, static_cast<char>(b)));
  return DecodeUtf8(s, timedOut);
}

}  // namespace

TerminalKeyboard::TerminalKeyboard(int fd, std::function<int64_t()> nowMs)
    : fd_(fd), nowMs_(std::move(nowMs)) {
  isTerminal_ = isatty(fd_) && tcgetattr(fd_, &found_) == 0;
  MakeRaw();
}

TerminalKeyboard::~TerminalKeyboard() {
  Restore();
}

namespace {

// The input settings the keyboard owns; output settings belong to the renderer.
constexpr tcflag_t kLocalFlags = ECHO | ICANON | ISIG | IEXTEN;
constexpr tcflag_t kInputFlags = IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT;

void SetInputSide(termios* t, tcflag_t local, tcflag_t input, cc_t min, cc_t time) {
  t->c_lflag = (t->c_lflag & ~kLocalFlags) | (local & kLocalFlags);
  t->c_iflag = (t->c_iflag & ~kInputFlags) | (input & kInputFlags);
  t->c_cc[VMIN] = min;
  t->c_cc[VTIME] = time;
}

}  // namespace

// ISIG off: the sysop's Ctrl-C must not kill the door in the middle of a
// call. IXON off: Ctrl-S would stop the output and with it the door.
void TerminalKeyboard::MakeRaw() {
  termios t{};
  if (!isTerminal_ || raw_ || tcgetattr(fd_, &t) != 0) return;
  SetInputSide(&t, 0, 0, 0, 0);
  raw_ = tcsetattr(fd_, TCSANOW, &t) == 0;
}

void TerminalKeyboard::Restore() {
  termios t{};
  if (!raw_ || tcgetattr(fd_, &t) != 0) return;
  SetInputSide(&t, found_.c_lflag, found_.c_iflag, found_.c_cc[VMIN], found_.c_cc[VTIME]);
  tcsetattr(fd_, TCSANOW, &t);
  raw_ = false;
}

int64_t TerminalKeyboard::PendingDeadlineMs() const {
  return held_.empty() ? INT64_MAX : lastByteMs_ + kEscapeWaitMs;
}

std::string TerminalKeyboard::ReadKey() {
  ReadAvailable();
  Decode(!held_.empty() && nowMs_() >= PendingDeadlineMs());
  if (keys_.empty()) return "";
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

void TerminalKeyboard::ReadAvailable() {
  if (closed_) return;
  // A bounded amount per call, so a flood of input cannot hold the door here.
  for (int reads = 0; reads < 16; ++reads) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return;
    if (!(p.revents & POLLIN)) {
      if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) closed_ = true;
      return;
    }
    char buf[256];
    ssize_t n = read(fd_, buf, sizeof buf);
    if (n <= 0) {
      if (n == 0 || (errno != EINTR && errno != EAGAIN)) closed_ = true;
      return;
    }
    held_.append(buf, static_cast<size_t>(n));
    lastByteMs_ = nowMs_();
  }
}

void TerminalKeyboard::Decode(bool timedOut) {
  size_t pos = 0;
  while (pos < held_.size()) {
    Decoded d = DecodeOne(std::string_view(held_).substr(pos), timedOut);
    if (d.outcome == Outcome::kNeedMore) break;
    if (d.outcome == Outcome::kKey) keys_.push_back(std::move(d.key));
    pos += d.used;
  }
  held_.erase(0, pos);
}

}  // namespace vantrel
