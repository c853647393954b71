#pragma once
// For the libFuzzer targets only: a private work folder that every target
// process runs in, input split into several files, and the checks a target
// makes beyond "no crash" (a failed check aborts, so the fuzzer keeps the input).

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "kit/dropfiles/drop_formats.h"
#include "kit/dropfiles/drop_rules.h"

namespace vantrel::fuzzing {

// Stops the run with a message; libFuzzer saves the input that led here.
inline void Require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

// A folder of this process's own, made on first use and removed at exit. In memory where the
// machine has /dev/shm: the writers flush every file to disk, which would
// otherwise take most of the fuzzer's time.
inline const std::string& FuzzFolder() {
  static const std::string folder = [] {
    std::string pattern = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    pattern += "/vantrel-fuzz-XXXXXX";
    const char* made = ::mkdtemp(pattern.data());
    Require(made != nullptr, "mkdtemp");
    std::string path = made;
    static std::string removeAtExit = path;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(removeAtExit, ignored);
    });
    return path;
  }();
  return folder;
}

// The fuzz folder as the current directory while the object lives: several
// readers open files relative to it, and the error trap appends its log
// there. Only for the run of one input, as libFuzzer itself reads the corpus
// by the names it was given, relative to where it started.
class InFuzzFolder {
 public:
  InFuzzFolder() : saved_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    Require(saved_ >= 0 && ::chdir(FuzzFolder().c_str()) == 0, "chdir into the fuzz folder");
  }
  ~InFuzzFolder() {
    Require(::fchdir(saved_) == 0, "chdir back");
    ::close(saved_);
  }
  InFuzzFolder(const InFuzzFolder&) = delete;
  InFuzzFolder& operator=(const InFuzzFolder&) = delete;

 private:
  int saved_;
};

// Writes the file in the fuzz folder (replacing it) and returns its path.
inline std::string PutFile(const std::string& name, std::string_view content) {
  std::string path = FuzzFolder() + "/" + name;
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(content.data(), content.size());
  return path;
}

inline std::string GetFile(const std::string& name) {
  std::ifstream in(FuzzFolder() + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Empties the fuzz folder, so no file of one input is seen by the next.
inline void ClearFolder() {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(FuzzFolder(), ignored))
    std::filesystem::remove_all(entry.path(), ignored);
}

// The separator between the files of one input (PCBoard's several files, a
// configuration file and its drop file).
constexpr std::string_view kNextFile = "\n@@NEXT@@\n";

// The input cut at every separator; always at least one part.
inline std::vector<std::string> SplitParts(const uint8_t* data, size_t size) {
  std::string_view all(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> parts;
  for (;;) {
    size_t at = all.find(kNextFile);
    parts.emplace_back(all.substr(0, at));
    if (at == std::string_view::npos) return parts;
    all.remove_prefix(at + kNextFile.size());
  }
}

// A path a sysop's file may name for the fuzzer to follow: a plain name in
// the fuzz folder, so that the fuzzer never wanders the machine's files
// (a device such as /dev/zero would only show that it never ends).
inline bool InsideFolder(std::string_view path) {
  if (path.empty() || path.size() > 64) return false;
  for (char c : path)
    if (c == '/' || c == '\\' || c == ':' || c == '%' || static_cast<unsigned char>(c) < ' ')
      return false;
  return path.find("..") == std::string_view::npos;
}

// 14:05 on 20 December 2026, and no environment.
inline DropContext FixedContext() {
  return DropContext{WallTime{2026, 12, 20, 14, 5, 0, 0}};
}

// What start-up does between reading and writing back when no minute passed.
inline void AsStartUpWould(CallState& call) {
  call.localMode = call.connectBaud == "LOCAL";
  call.minutesLeft = call.minutesLeftAtStart;
}

// The file's lines with those in `skip` (1-based) emptied.
inline std::vector<std::string> LinesWithout(const std::string& text,
                                             std::initializer_list<int> skip) {
  std::vector<std::string> lines = SplitLines(text);
  for (int n : skip)
    if (n >= 1 && static_cast<size_t>(n) <= lines.size()) lines[n - 1].clear();
  return lines;
}

// Reads the drop file the call record names; when it reads, writes it back
// (for formats with a writer), and checks that what was written reads again
// and is written back unchanged: a call can always hand the BBS a file that
// the door itself would take. Lines in `lossy` are converted on the way in
// a way that a malformed value does not survive (a short date), so they may
// change again.
inline void ReadAndWriteBack(const std::string& dropFilePath, DropReaderFn read, DropWriterFn write,
                             const std::string& writtenName,
                             std::initializer_list<int> lossy = {}) {
  CallState call;
  call.dropFilePath = dropFilePath;
  DropContext ctx = FixedContext();
  if (read(call, ctx)) return;
  if (!write) return;
  AsStartUpWould(call);
  Require(!write(call, ctx), "writing back a drop file that was read");
  std::string first = GetFile(writtenName);

  CallState again;
  again.dropFilePath = dropFilePath;
  Require(!read(again, ctx), "reading the written-back drop file");
  AsStartUpWould(again);
  Require(!write(again, ctx), "writing back the written-back drop file");
  std::string second = GetFile(writtenName);
  if (lossy.size() == 0)
    Require(second == first, "a second write-back changes the file");
  else
    Require(LinesWithout(second, lossy) == LinesWithout(first, lossy),
            "a second write-back changes the file");
}

// The PCBoard files of one input, in the order of `names` (the drop file
// first: PCBOARD.SYS, or USERS.SYS and the PCBOARD.SYS beside it), then
// PCBOARD.DAT and the user file that its line 29 names. A missing part is a
// missing file. Reads them, writes back and checks as ReadAndWriteBack does.
inline int FuzzPcboardFiles(const uint8_t* data, size_t size, const std::vector<std::string>& names,
                            DropReaderFn read, DropWriterFn write) {
  std::vector<std::string> parts = SplitParts(data, size);
  ClearFolder();
  InFuzzFolder here;
  for (size_t i = 0; i < parts.size() && i < names.size(); ++i) PutFile(names[i], parts[i]);
  size_t dat = names.size();
  if (parts.size() > dat) {
    PutFile("PCBOARD.DAT", parts[dat]);
    std::vector<std::string> lines = SplitLines(parts[dat]);
    if (lines.size() >= 29) {
      if (!InsideFolder(lines[28])) return 0;
      if (parts.size() > dat + 1) PutFile(lines[28], parts[dat + 1]);
    }
  }
  ReadAndWriteBack(FuzzFolder() + "/" + names[0], read, write, names[0]);
  return 0;
}

// The whole input as the drop file `name` (written and read back under that
// name), for the formats that are one file.
inline int FuzzDropFile(const uint8_t* data, size_t size, const std::string& name,
                        DropReaderFn read, DropWriterFn write,
                        std::initializer_list<int> lossy = {}) {
  std::string path = PutFile(name, std::string_view(reinterpret_cast<const char*>(data), size));
  ReadAndWriteBack(path, read, write, name, lossy);
  return 0;
}

}  // namespace vantrel::fuzzing
