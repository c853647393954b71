#pragma once
// The rules every drop-file reader and writer shares: text lines, numbers,
// times of day, the spellings of flags, and writing a text file back whole.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/dropfiles/call_state.h"
#include "kit/failure.h"
#include "kit/platform/clock.h"
#include "kit/platform/system.h"

namespace vantrel {

// What a reader or writer gets from the world besides the call record.
struct DropContext {
  WallTime now;                                      // the current time and date
  const System* system = nullptr;                    // environment lookup, when given
  std::string (*env)(const std::string&) = nullptr;  // or this one; neither: nothing set
  std::string Env(const std::string& name) const {
    if (system) return system->Env(name);
    return env ? env(name) : std::string();
  }
  bool IsOpenSocket(int fd) const { return system && system->IsOpenSocket(fd); }
};

// What a Ctrl-Z (0x1A) ends. DOS editors and DOS-era BBSes end text files
// with it. In the files the door reads, a Ctrl-Z at the start of a line,
// followed by nothing but line ends, ends the text (kEndsText); elsewhere it
// is text. A display file ends at its first Ctrl-Z wherever it stands
// (kEndsDisplay), as DOS's TYPE and a BBS's file display show it: ANSI art
// keeps its SAUCE record (title, author, font) after one, never to be sent.
enum class EndMark { kEndsText, kEndsDisplay };

// Splits text into lines. A line ends at LF, and one CR before the LF is
// removed (CR LF files and LF-only files read alike). A last line without a
// line end counts; an empty text has no lines. The end-of-file mark and
// what follows it are no lines.
std::vector<std::string> SplitLines(std::string_view text, EndMark ctrlZ = EndMark::kEndsText);

// Reads at most `count` lines of the file at `path` (resolved as DOS would
// find it). Missing lines are empty; lines beyond `count` are ignored. With
// `strip` each line loses its leading and trailing blanks. *held, when
// given, is the number of lines the file holds.
MaybeFailure ReadDropLines(const std::string& path, int count, bool strip,
                           std::vector<std::string>* lines, int* held = nullptr);

// The existence check every text reader makes before opening its file:
// Failure{53, location, kSystemFileMissing} when nothing at all is at the
// path. Anything else there is left to the read, which answers for it as for
// every file: a folder 75, a device, FIFO or socket 68, the null device an
// empty file.
MaybeFailure CheckDropFile(const std::string& path, int location);

// Blanks (the space character only) removed from both ends, or one end.
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
std::string Upper(std::string_view s);

// The leading decimal number of the text, as BASIC's VAL reads it: blanks
// ignored, optional sign, digits, fraction and exponent; 0 when there is none;
// rounded to the nearest integer, halves to the even neighbour. False (and
// *out untouched) when it does not fit 64 bits.
bool ParseNumber(std::string_view text, Num* out);
// ParseNumber for a reader: on overflow returns Failure{6 "Overflow", location}.
MaybeFailure Number(std::string_view text, Num* out, int location = 0);

// "hh:mm" to minutes of the day: number of the first two characters x 60 +
// number of the last two.
Num MinuteFromHhMm(std::string_view hhmm);
// The current time as logonTime ("hh:mm") and logonMinute.
void SetLogonNow(CallState& call, const WallTime& now);

// Numbers as written back: decimal, "-" for negatives; with a leading blank
// before non-negative numbers when asked.
std::string NumText(Num v);
std::string NumTextBlank(Num v);
// How a file spells a yes/no switch. A reader takes yes exactly when the
// text, stripped of blanks first when `stripped` and upper-cased first when
// `anyCase`, is `yes`; a writer puts back `yes` or `no`.
struct FlagSpelling {
  const char* yes;
  const char* no;
  bool stripped = false;
  bool anyCase = false;
};
inline constexpr FlagSpelling kYesNo{"Y", "N"};
// TRIBBS.SYS, whose lines are read as they stand.
inline constexpr FlagSpelling kYesNoStripped{"Y", "N", true};
inline constexpr FlagSpelling kTrueFalse{"TRUE", "FALSE", false, true};  // SFDOORS.DAT
inline constexpr FlagSpelling kPcboardFlag{"-1", " 0"};                  // PCBoard's records

bool FlagFromText(std::string_view text, const FlagSpelling& spelling);
const char* FlagText(bool flag, const FlagSpelling& spelling);

// Collects the lines of a text drop file and writes them, each ended by CR
// LF, in place of the old file (a new file renamed over it). What it writes
// reads back as the same lines: a line that SplitLines would take as the
// end-of-file mark (a Ctrl-Z with only line ends after it: one that stood in
// the middle of the file read, written last) gets a blank after its Ctrl-Z,
// which the readers that strip blanks remove again.
class DropWriter {
 public:
  void Line(std::string_view text) {
    if (!text.empty() && text[0] == '\x1a') markAt_ = out_.size();
    out_.append(text);
    out_ += "\r\n";
  }
  std::string Text() const;
  // Writes the file at `path` (resolved as DOS would find it).
  MaybeFailure Commit(const std::string& path, int location = 0) const;

 private:
  std::string out_;
  size_t markAt_ = std::string::npos;  // the last line that starts with a Ctrl-Z
};

}  // namespace vantrel
