#pragma once
// The sysop's keyboard on a Unix terminal: raw bytes from the terminal,
// decoded into the PC keyboard's form (NUL plus scan code for extended keys)
// through a table of the sequences xterm, the VT family, the Linux console
// and rxvt send.

#include <termios.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "kit/platform/keyboard.h"

namespace vantrel {

class TerminalKeyboard : public Keyboard {
 public:
  // How long a lone ESC waits for the rest of a sequence before it counts as
  // the ESC key itself.
  static constexpr int64_t kEscapeWaitMs = 40;

  // Reads keys from `fd`, which stays open and owned by the caller. When it
  // is a terminal its input turns raw (no echo, no line editing, Ctrl-C,
  // Ctrl-S and Ctrl-Q as plain keys) until Restore() or destruction.
  // `nowMs` is a monotonic clock in milliseconds.
  TerminalKeyboard(int fd, std::function<int64_t()> nowMs);
  ~TerminalKeyboard() override;
  TerminalKeyboard(const TerminalKeyboard&) = delete;
  TerminalKeyboard& operator=(const TerminalKeyboard&) = delete;

  // Never waits: reads what the terminal has sent and returns the next key,
  // or "" when none is complete. Unknown sequences are swallowed.
  std::string ReadKey() override;
  bool Present() const override { return true; }

  // The descriptor to wait on for input; -1 once the terminal has hung up or
  // reached end of file, so that a wait does not wake for it over and over.
  int Fd() const { return closed_ ? -1 : fd_; }
  // Monotonic time at which ReadKey must be called again to settle a held
  // partial sequence (a lone ESC becomes the ESC key), or INT64_MAX if none.
  int64_t PendingDeadlineMs() const;

  // Puts the terminal's input settings back as they were found: before
  // handing the terminal to a shell. Output settings are never touched.
  void Restore();
  // Raw input again, after the shell.
  void MakeRaw();

 private:
  void ReadAvailable();
  void Decode(bool timedOut);

  int fd_;
  std::function<int64_t()> nowMs_;
  bool isTerminal_ = false;
  bool raw_ = false;
  bool closed_ = false;
  termios found_{};   // the input settings as found
  std::string held_;  // bytes not yet decoded: the start of a sequence
  int64_t lastByteMs_ = 0;
  std::deque<std::string> keys_;
};

}  // namespace vantrel
