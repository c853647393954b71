#pragma once
// For the drop-file tests only: a temporary folder for fixture files, files
// built from lines, and the checks that every text format must pass.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "kit/dropfiles/call_json.h"
#include "kit/dropfiles/drop_formats.h"

namespace vantrel::testing {

// A folder made with mkdtemp and removed with everything in it.
class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/vantrel-drop-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (made) path_ = made;
    EXPECT_FALSE(path_.empty()) << "mkdtemp failed";
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string Path(const std::string& name) const { return path_ + "/" + name; }
  std::string Write(const std::string& name, const std::string& content) const {
    std::ofstream(Path(name), std::ios::binary) << content;
    return Path(name);
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
  bool Has(const std::string& name) const { return std::filesystem::exists(Path(name)); }

 private:
  std::string path_;
};

// The lines, each ended by `end`.
inline std::string Joined(const std::vector<std::string>& lines, const char* end = "\r\n") {
  std::string out;
  for (const std::string& l : lines) out += l + end;
  return out;
}

// The lines with some of them (1-based) replaced.
inline std::vector<std::string> Edited(std::vector<std::string> lines,
                                       const std::map<int, std::string>& edits) {
  for (const auto& [line, text] : edits) {
    if (lines.size() < static_cast<size_t>(line)) lines.resize(line);
    lines[line - 1] = text;
  }
  return lines;
}

// The line with its first run of digits replaced by `digits`, so that a
// number keeps the blanks its format writes around it.
inline std::string WithNumber(const std::string& line, const std::string& digits) {
  size_t from = line.find_first_of("0123456789");
  if (from == std::string::npos) return digits;
  size_t to = line.find_first_not_of("0123456789", from);
  return line.substr(0, from) + digits + (to == std::string::npos ? "" : line.substr(to));
}

// 14:05 on 20 December 2026.
inline DropContext TestContext() {
  return DropContext{WallTime{2026, 12, 20, 14, 5, 0, 0}};
}

// What start-up and the time computation do between reading and writing when
// no minute has passed: localMode follows connectBaud, and the minutes left
// are those the file gave.
inline void AsStartUpWould(CallState& call) {
  call.localMode = call.connectBaud == "LOCAL";
  call.minutesLeft = call.minutesLeftAtStart;
}

// A text format under test and a full file as its BBS writes it.
struct TextFormat {
  std::string fileName;  // on disk, in lower case; the call record names it in upper case
  DropReaderFn read;
  DropWriterFn write;  // nullptr: never written back
  int location;        // of the missing-file check and of overflowing numbers
  std::vector<std::string> lines;
  int numberLine;  // a number that is written back as read; 0: none on a line of its own
  int textLine;    // a text that is written back as read; 0: none on a line of its own
  // The lines that decide the line and the caller: a file that ends before
  // one of them, or holds a control character in one, is damaged (62).
  std::vector<int> deciding;
  int emptyFileCode = kErrInputPastEnd;  // the error an empty file gives
  // Lines converted on the way in so that a malformed value (a Ctrl-Z in a
  // date) is not kept: they may change again on a second write-back.
  std::vector<int> lossy = {};
};

// Reads `content` as the format's file in a fresh folder. On success
// *written is the file as the writer puts it back (when the format has one),
// and *json the call record.
inline MaybeFailure ReadAndWrite(const TextFormat& f, const std::string& content,
                                 std::string* written, std::string* json,
                                 const std::function<void(CallState&)>& between = AsStartUpWould) {
  TempDir dir;
  dir.Write(f.fileName, content);
  CallState call;
  call.dropFilePath = dir.Path(Upper(f.fileName));
  DropContext ctx = TestContext();
  if (MaybeFailure failed = f.read(call, ctx)) return failed;
  between(call);
  if (json) {
    CallState named = call;  // the folder's name differs from run to run
    named.dropFilePath = Upper(f.fileName);
    *json = CallStateJson(named);
  }
  if (f.write && written) {
    if (MaybeFailure failed = f.write(call, ctx)) return failed;
    *written = dir.Read(f.fileName);
  }
  return std::nullopt;
}

// Reads the lines with some replaced; *call gets the record.
inline MaybeFailure ReadLines(const TextFormat& f, const std::vector<std::string>& lines,
                              CallState* call) {
  TempDir dir;
  dir.Write(f.fileName, Joined(lines));
  call->dropFilePath = dir.Path(Upper(f.fileName));
  return f.read(*call, TestContext());
}

// The file as the writer puts it back after reading `lines`, as lines.
inline std::vector<std::string> WrittenLines(
    const TextFormat& f, const std::vector<std::string>& lines,
    const std::function<void(CallState&)>& between = AsStartUpWould) {
  std::string written;
  MaybeFailure failed = ReadAndWrite(f, Joined(lines), &written, nullptr, between);
  EXPECT_FALSE(failed) << (failed ? failed->detail : "");
  std::vector<std::string> out = SplitLines(written);
  EXPECT_TRUE(written.empty() || written.ends_with("\r\n"));
  for (const std::string& l : out) EXPECT_FALSE(l.ends_with("\r")) << "CR LF only at line ends";
  for (std::string& l : out)
    if (l.ends_with('\r')) l.pop_back();
  return out;
}

// One case of a text format's conversions: the format's lines with `edits`
// made, a check of what the reader makes of them and, when given, lines as
// the writer puts them back.
struct Conversion {
  std::string name;
  std::map<int, std::string> edits;
  std::function<void(const CallState&)> check;
  std::map<int, std::string> written = {};  // 1-based line: text written back
};

// Runs each case on the format's lines (f.lines). `writtenCount`, when not
// 0, is the number of lines every case's write-back must have.
inline void CheckConversions(const TextFormat& f, const std::vector<Conversion>& cases,
                             size_t writtenCount = 0) {
  for (const Conversion& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines = Edited(f.lines, c.edits);
    CallState call;
    MaybeFailure failed = ReadLines(f, lines, &call);
    ASSERT_FALSE(failed) << failed->detail;
    c.check(call);
    if (c.written.empty() && writtenCount == 0) continue;
    std::vector<std::string> out = WrittenLines(f, lines);
    if (writtenCount > 0) {
      ASSERT_EQ(out.size(), writtenCount);
    }
    for (const auto& [line, text] : c.written) EXPECT_EQ(out.at(line - 1), text) << line;
  }
}

// A file cut at every length before its last deciding line begins, each
// deciding line with a NUL or another control character in it, a file of
// NULs and one of noise: all are damaged, error 62 at the format's location.
// Cut within the last deciding line or later, the file reads.
inline void CheckDamagedFiles(const TextFormat& f, const std::string& canonical) {
  auto expectDamaged = [&f](const std::string& content) {
    MaybeFailure failed = ReadAndWrite(f, content, nullptr, nullptr);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->code, kErrInputPastEnd);
    EXPECT_EQ(failed->location, f.location);
    EXPECT_EQ(failed->notice, Notice::kNone);
  };
  int last = *std::max_element(f.deciding.begin(), f.deciding.end());
  size_t lastStarts = 0;
  for (int line = 1; line < last; ++line) lastStarts = canonical.find('\n', lastStarts) + 1;
  for (size_t cut = 0; cut < lastStarts; ++cut) {
    SCOPED_TRACE("cut after " + std::to_string(cut) + " bytes");
    expectDamaged(canonical.substr(0, cut));
  }
  for (size_t cut : {lastStarts + 1, canonical.find('\n', lastStarts) + 1}) {
    SCOPED_TRACE("cut after " + std::to_string(cut) + " bytes, in or after the last deciding line");
    MaybeFailure failed = ReadAndWrite(f, canonical.substr(0, cut), nullptr, nullptr);
    EXPECT_TRUE(!failed || failed->code != kErrInputPastEnd) << failed->detail;
  }
  for (int line : f.deciding) {
    for (const char* control : {"\x00", "\x1b", "\x01"}) {
      SCOPED_TRACE("line " + std::to_string(line) + " holding control character " +
                   std::to_string(control[0]));
      std::string text = std::string(control, 1) + f.lines[line - 1];
      expectDamaged(Joined(Edited(f.lines, {{line, text}})));
    }
  }
  {
    SCOPED_TRACE("a file of NULs as long as the real one");
    expectDamaged(std::string(canonical.size(), '\0'));
  }
  {
    SCOPED_TRACE("noise");
    std::string noise;
    uint32_t x = 12345;
    for (int i = 0; i < 8192; ++i) {
      x = x * 1103515245u + 12345u;
      noise += static_cast<char>(x >> 24);
    }
    expectDamaged(noise);
  }
}

// A Ctrl-Z line in the middle of a file is a line, so the writer may put it
// last. In place of each line in turn (with the lines after it kept or left
// empty, and a line of text after them all): every line written back reads
// back, and a second write-back gives the same file.
inline void CheckCtrlZLines(const TextFormat& f) {
  auto isDeciding = [&f](int line) {
    return std::find(f.deciding.begin(), f.deciding.end(), line) != f.deciding.end();
  };
  auto comparable = [&f](const std::string& text) {
    std::vector<std::string> lines = SplitLines(text);
    for (int n : f.lossy)
      if (n >= 1 && static_cast<size_t>(n) <= lines.size()) lines[n - 1].clear();
    return lines;
  };
  for (int n = 1; n <= static_cast<int>(f.lines.size()); ++n) {
    if (isDeciding(n)) continue;  // a control character there is damage
    for (bool emptyAfter : {false, true}) {
      SCOPED_TRACE("a Ctrl-Z line in place of line " + std::to_string(n) +
                   (emptyAfter ? ", empty lines after it" : ""));
      std::vector<std::string> lines = Edited(f.lines, {{n, "\x1a"}});
      for (int after = n + 1; emptyAfter && after <= static_cast<int>(lines.size()); ++after)
        if (!isDeciding(after)) lines[after - 1].clear();
      lines.push_back("EXTRA");
      std::string first, second;
      if (ReadAndWrite(f, Joined(lines), &first, nullptr)) continue;
      EXPECT_EQ(SplitLines(first).size(),
                static_cast<size_t>(std::count(first.begin(), first.end(), '\n')))
          << "a written line does not read back";
      MaybeFailure failed = ReadAndWrite(f, first, &second, nullptr);
      ASSERT_FALSE(failed) << failed->detail;
      EXPECT_EQ(comparable(second), comparable(first));
    }
  }
}

// The checks every text format passes: the missing file, a round trip byte
// for byte, line ends and file ends that BBSes vary, extra and very long
// lines, 32768 in a 16-bit field, and a number too large for 64 bits.
inline void CheckTextFormat(const TextFormat& f) {
  const std::string canonical = Joined(f.lines);
  std::string written, json;
  {
    SCOPED_TRACE("round trip");
    MaybeFailure failed = ReadAndWrite(f, canonical, &written, &json);
    ASSERT_FALSE(failed) << failed->detail;
    if (f.write) {
      EXPECT_EQ(written, canonical);
    }
  }
  {
    SCOPED_TRACE("missing file");
    TempDir dir;
    CallState call;
    call.dropFilePath = dir.Path(Upper(f.fileName));
    MaybeFailure failed = f.read(call, TestContext());
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->code, kErrFileNotFound);
    EXPECT_EQ(failed->location, f.location);
    EXPECT_EQ(failed->notice, Notice::kSystemFileMissing);
  }

  std::vector<std::string> extra = f.lines;
  extra.insert(extra.end(), {"EXTRA LINE 1", "99999999999999999999999", "EXTRA LINE 3"});
  std::string noEnd = canonical.substr(0, canonical.size() - 2);
  const struct {
    const char* name;
    std::string content;
  } kSameRecord[] = {
      {"LF only", Joined(f.lines, "\n")},
      {"no line end after the last line", noEnd},
      {"LF only and no line end",
       Joined(f.lines, "\n").substr(0, Joined(f.lines, "\n").size() - 1)},
      {"extra lines", Joined(extra)},
      {"a DOS end-of-file mark after the last line", canonical + "\x1a"},
      {"a DOS end-of-file mark and a line end", canonical + "\x1a\r\n"},
  };
  for (const auto& c : kSameRecord) {
    SCOPED_TRACE(c.name);
    std::string w, j;
    MaybeFailure failed = ReadAndWrite(f, c.content, &w, &j);
    ASSERT_FALSE(failed) << failed->detail;
    EXPECT_EQ(j, json);
    if (f.write) {
      EXPECT_EQ(w, canonical);
    }
  }

  if (f.textLine > 0) {
    SCOPED_TRACE("very long line");
    std::string longText(100000, 'x');
    std::vector<std::string> lines = Edited(f.lines, {{f.textLine, longText}});
    std::string w, j;
    MaybeFailure failed = ReadAndWrite(f, Joined(lines), &w, &j);
    ASSERT_FALSE(failed) << failed->detail;
    EXPECT_NE(j.find(longText), std::string::npos);
    if (f.write) {
      EXPECT_EQ(w, Joined(lines));
    }
  }
  if (f.numberLine > 0) {
    SCOPED_TRACE("32768 in a 16-bit field");
    std::vector<std::string> lines =
        Edited(f.lines, {{f.numberLine, WithNumber(f.lines[f.numberLine - 1], "32768")}});
    std::string w, j;
    MaybeFailure failed = ReadAndWrite(f, Joined(lines), &w, &j);
    ASSERT_FALSE(failed) << failed->detail;
    EXPECT_NE(j.find(": 32768,"), std::string::npos);
    if (f.write) {
      EXPECT_EQ(w, Joined(lines));
    }
  }
  if (f.numberLine > 0) {
    SCOPED_TRACE("number too large for 64 bits");
    std::vector<std::string> lines = Edited(
        f.lines, {{f.numberLine, WithNumber(f.lines[f.numberLine - 1], "99999999999999999999")}});
    MaybeFailure failed = ReadAndWrite(f, Joined(lines), nullptr, nullptr);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->code, kErrOverflow);
    EXPECT_EQ(failed->location, f.location);
  }
  {
    SCOPED_TRACE("empty file");
    CallState call;
    MaybeFailure failed = ReadLines(f, {}, &call);
    EXPECT_EQ(failed ? failed->code : 0, f.emptyFileCode);
  }
  if (!f.deciding.empty()) CheckDamagedFiles(f, canonical);
  if (f.write) CheckCtrlZLines(f);
}

}  // namespace vantrel::testing
