#pragma once
// What the benchmark tools share: their options, pseudo-terminal pairs, door
// folders, starting a program on a line and timing its end, the kernel's
// accounts of a process (/proc), time, percentiles and the JSON they print.
// Header-only, because each bench/tools/*.cpp is its own program.

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::bench {

// Monotonic nanoseconds.
inline int64_t NowNs() {
  timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// A system call failed: names it with errno and ends the tool.
[[noreturn]] inline void Die(const std::string& what) {
  std::fprintf(stderr, "bench: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(2);
}

// The measured program misbehaved: ends the tool, and the bench's step fails.
[[noreturn]] inline void Fail(const std::string& what) {
  std::fprintf(stderr, "bench: %s\n", what.c_str());
  std::exit(1);
}

// What every measurement tool is given, before its own arguments:
//   --door PATH   the quillory binary measured
//   --tools DIR   the reference programs (poll_floor, naive_loop)
//   --data DIR    the shipped data a door folder copies
//   --work DIR    where the door folders go (made if missing)
struct ToolOptions {
  std::string door = "build-bench/quillory";
  std::string tools = "build-bench";
  std::string data = "data";
  std::string work = "/tmp/quillory-bench";
  std::vector<std::string> args;  // the tool's own, after the options

  std::string Floor() const { return tools + "/poll_floor"; }
  std::string Naive() const { return tools + "/naive_loop"; }
  // Argument k of the tool's own (0-based), `fallback` when absent, clamped
  // to [lo, hi]: whatever is asked, a benchmark ends.
  long Arg(size_t k, long fallback, long lo, long hi) const {
    return std::clamp(k < args.size() ? std::atol(args[k].c_str()) : fallback, lo, hi);
  }
};

// Reads the options (paths made absolute, for programs started in their own
// folders) and makes the work folder; false on an unknown option.
inline bool ParseOptions(int argc, char** argv, ToolOptions* o) {
  int i = 1;
  for (; i + 1 < argc && std::strncmp(argv[i], "--", 2) == 0; i += 2) {
    std::string key = argv[i];
    std::string* into = key == "--door"    ? &o->door
                        : key == "--tools" ? &o->tools
                        : key == "--data"  ? &o->data
                        : key == "--work"  ? &o->work
                                           : nullptr;
    if (!into) return false;
    *into = argv[i + 1];
  }
  for (std::string* path : {&o->door, &o->tools, &o->data}) {
    char full[PATH_MAX];
    if (::realpath(path->c_str(), full)) *path = full;
  }
  o->args.assign(argv + i, argv + argc);
  ::mkdir(o->work.c_str(), 0755);
  return true;
}

// The start of every tool's main: its options, or its usage and exit 2.
inline ToolOptions OptionsOrUsage(int argc, char** argv, const char* usage) {
  ::signal(SIGPIPE, SIG_IGN);
  ToolOptions o;
  if (!ParseOptions(argc, argv, &o)) {
    std::fprintf(stderr, "usage: %s [--door PATH] [--tools DIR] [--data DIR] [--work DIR] %s\n",
                 argv[0], usage);
    std::exit(2);
  }
  return o;
}

// A JSON object built field by field, printed as a tool's one line of output.
class Json {
 public:
  Json& Add(const std::string& key, double v) { return Raw(key, Num(v)); }
  Json& Add(const std::string& key, const Json& v) { return Raw(key, v.Text()); }
  Json& Flag(const std::string& key, bool v) { return Raw(key, v ? "true" : "false"); }
  Json& Str(const std::string& key, const std::string& v) { return Raw(key, "\"" + v + "\""); }
  std::string Text() const { return "{" + body_ + "}"; }
  void Print() const { std::printf("%s\n", Text().c_str()); }

 private:
  static std::string Num(double v) {
    if (!std::isfinite(v)) return "null";  // a rate over no time at all
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
  }
  Json& Raw(const std::string& key, const std::string& raw) {
    body_ += (body_.empty() ? "\"" : ", \"") + key + "\": " + raw;
    return *this;
  }
  std::string body_;
};

// The value at fraction q (0-1) of the sorted samples; 0 when there are none.
inline double Percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t i = static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

// Writes all of `bytes` to the non-blocking `fd`, waiting while it is full;
// stops early when the other side has gone.
inline void SendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, 100);
    } else if (!(n < 0 && errno == EINTR)) {
      return;
    }
  }
}

// Appends what is waiting on the non-blocking `fd` to `into`; false once the
// other side is gone.
inline bool DrainInto(int fd, std::string* into) {
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      into->append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && errno == EAGAIN;
  }
}

// One pseudo-terminal: the master is the caller's terminal (non-blocking);
// the slave stays open here too, because with no slave open at all reading
// the master fails before the program has opened the slave by its path.
struct Pty {
  int master = -1;
  int slave = -1;
  std::string slavePath;

  static Pty Open() {
    Pty p;
    p.master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (p.master < 0 || ::grantpt(p.master) != 0 || ::unlockpt(p.master) != 0) Die("posix_openpt");
    char name[128];
    if (::ptsname_r(p.master, name, sizeof name) != 0) Die("ptsname");
    p.slavePath = name;
    p.slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (p.slave < 0) Die("open " + p.slavePath);
    return p;
  }
  // The caller hangs up: the program on the slave sees the hang-up.
  void HangUp() {
    if (master >= 0) ::close(master);
    if (slave >= 0) ::close(slave);
    master = slave = -1;
  }
  void Send(std::string_view bytes) const { SendAll(master, bytes); }
  // Appends what is waiting to `into`; false once the other side is gone.
  bool Drain(std::string* into) const { return DrainInto(master, into); }
  // Waits up to `timeoutMs` for input on the master; true when some is there.
  bool WaitReadable(int timeoutMs) const {
    pollfd fd{master, POLLIN, 0};
    return ::poll(&fd, 1, timeoutMs) > 0 && (fd.revents & POLLIN);
  }
  // Reads into `into` until it contains `needle` or `timeoutMs` passes.
  bool ReadUntil(std::string* into, std::string_view needle, int timeoutMs) const {
    int64_t deadline = NowNs() + static_cast<int64_t>(timeoutMs) * 1000000;
    while (into->find(needle) == std::string::npos) {
      int64_t left = (deadline - NowNs()) / 1000000;
      if (left <= 0) return false;
      WaitReadable(static_cast<int>(left));
      if (!Drain(into) && into->find(needle) == std::string::npos) return false;
    }
    return true;
  }
};

// Reads whatever the other side sends for `ms` milliseconds into `into`.
inline void Quiet(const Pty& pty, int ms, std::string* into) {
  int64_t end = NowNs() + static_cast<int64_t>(ms) * 1000000;
  while (NowNs() < end) {
    pty.WaitReadable(static_cast<int>(std::max<int64_t>(1, (end - NowNs()) / 1000000)));
    pty.Drain(into);
  }
}

// Puts a tty into raw mode (for the reference programs; the door does its own).
inline void MakeRaw(int fd) {
  termios t;
  if (::tcgetattr(fd, &t) != 0) return;
  ::cfmakeraw(&t);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  ::tcsetattr(fd, TCSANOW, &t);
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) Die("write " + path);
}

// A 52-line DOOR.SYS for a remote caller on COM1 with `minutes` left, as the
// end-to-end harness writes it.
inline std::string DoorSys(const std::string& name, int minutes) {
  std::vector<std::string> v(52);
  const char* fixed[52] = {"COM1:",
                           "38400",
                           "8",
                           "1",
                           "38400",
                           "Y",
                           "N",
                           "N",
                           "N",
                           nullptr,
                           "Springfield, IL",
                           "555-0100",
                           "555-0199",
                           "SECRET",
                           "30",
                           "7",
                           "03/14/26",
                           nullptr,
                           nullptr,
                           "GR",
                           "24",
                           "N",
                           "1,2",
                           "1",
                           "12/31/29",
                           "12",
                           "Z",
                           "3",
                           "4",
                           "0",
                           "1000",
                           "01/01/90",
                           "C:\\BBS",
                           "C:\\BBS\\GEN",
                           "Sam Sysop",
                           "JD",
                           "02:00",
                           "Y",
                           "Y",
                           "Y",
                           "7",
                           "0",
                           "03/14/26",
                           "10:00",
                           "09:00",
                           "99",
                           "0",
                           "100",
                           "200",
                           "Nice caller",
                           "0",
                           "3"};
  for (int i = 0; i < 52; ++i) v[i] = fixed[i] ? fixed[i] : "";
  v[9] = name;
  v[17] = std::to_string(minutes * 60);
  v[18] = std::to_string(minutes);
  std::string out;
  for (const std::string& line : v) out += line + "\r\n";
  return out;
}

// The lines of a CRLF text.
inline std::vector<std::string> CrlfLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) {
      lines.push_back(text.substr(at));
      break;
    }
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// A door's folder: copies of the shipped data, door.cfg and DOOR.SYS.
inline void MakeDoorFolder(const std::string& dir, const std::string& dataDir,
                           const std::string& doorSys) {
  if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) Die("mkdir " + dir);
  DIR* d = ::opendir(dataDir.c_str());
  if (!d) Die("opendir " + dataDir);
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == ".." || name == "DOOR.SYS" || name == "door.cfg") continue;
    WriteFile(dir + "/" + name, ReadFile(dataDir + "/" + name));
  }
  ::closedir(d);
  WriteFile(dir + "/door.cfg", "DOOR.SYS\r\nVantrel Bench BBS\r\nSam\r\nSysop\r\n");
  WriteFile(dir + "/DOOR.SYS", doorSys);
  // An hour old, so that the write-back at the end of the call shows.
  timespec times[2];
  ::clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec -= 3600;
  times[1] = times[0];
  ::utimensat(AT_FDCWD, (dir + "/DOOR.SYS").c_str(), times, 0);
}

// Starts `argv` in `dir` with its line named by VANTREL_LINE (unset when
// `line` is empty), standard input and output on /dev/null (so the door runs
// headless), standard error into `dir`/stderr.txt, and `passed`, when given,
// inherited as descriptor 3 (as a BBS hands a DOOR32.SYS socket over).
// Returns the process id.
inline pid_t Spawn(const std::vector<std::string>& argv, const std::string& dir,
                   const std::string& line, int passed = -1) {
  pid_t pid = ::fork();
  if (pid < 0) Die("fork");
  if (pid == 0) {
    ::setsid();
    if (::chdir(dir.c_str()) != 0) _exit(126);
    int null = ::open("/dev/null", O_RDWR);
    int err = ::open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(err >= 0 ? err : null, 2);
    if (passed >= 0) ::dup2(passed, 3);  // dup2 clears close-on-exec
    ::close_range(passed >= 0 ? 4 : 3, ~0U, 0);
    if (line.empty())
      ::unsetenv("VANTREL_LINE");
    else
      ::setenv("VANTREL_LINE", line.c_str(), 1);
    ::setenv("TERM", "xterm", 1);
    ::unsetenv("VANTREL_HEADLESS");
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    _exit(127);
  }
  return pid;
}

// What the kernel says of a running process.
struct ProcSample {
  bool ok = false;
  int64_t cpuNs = 0;  // time on a CPU (schedstat, nanoseconds)
  int64_t ticks = 0;  // utime + stime (stat, clock ticks)
  int64_t minorFaults = 0;
  int64_t voluntary = 0, nonvoluntary = 0;
  int64_t hwmKb = 0, rssKb = 0, anonKb = 0, fileKb = 0;
  int64_t privateKb = 0, pssKb = 0;  // smaps_rollup, when asked for
  int64_t Switches() const { return voluntary + nonvoluntary; }
};

inline int64_t StatusField(const std::string& status, const char* key) {
  size_t at = status.find(key);
  if (at == std::string::npos) return 0;
  return std::atoll(status.c_str() + at + std::strlen(key));
}

inline ProcSample Sample(pid_t pid, bool withSmaps = false) {
  ProcSample s;
  std::string base = "/proc/" + std::to_string(pid) + "/";
  std::string stat = ReadFile(base + "stat");
  size_t close = stat.rfind(')');
  if (close == std::string::npos) return s;
  std::istringstream fields(stat.substr(close + 2));
  std::string f;
  std::vector<std::string> v;
  while (fields >> f) v.push_back(f);
  if (v.size() < 13) return s;
  s.ticks = std::atoll(v[11].c_str()) + std::atoll(v[12].c_str());  // fields 14 and 15
  s.minorFaults = std::atoll(v[7].c_str());                         // field 10
  s.cpuNs = std::atoll(ReadFile(base + "schedstat").c_str());
  std::string status = ReadFile(base + "status");
  s.voluntary = StatusField(status, "voluntary_ctxt_switches:");
  s.nonvoluntary = StatusField(status, "nonvoluntary_ctxt_switches:");
  s.hwmKb = StatusField(status, "VmHWM:");
  s.rssKb = StatusField(status, "VmRSS:");
  s.anonKb = StatusField(status, "RssAnon:");
  s.fileKb = StatusField(status, "RssFile:");
  if (withSmaps) {
    std::string rollup = ReadFile(base + "smaps_rollup");
    s.privateKb = StatusField(rollup, "Private_Clean:") + StatusField(rollup, "Private_Dirty:");
    s.pssKb = StatusField(rollup, "Pss:");
  }
  s.ok = true;
  return s;
}

// How a process ended and what it used over its whole life.
struct Ended {
  bool exited = false;
  int status = 0;
  double cpuSeconds = 0;
  int64_t maxRssKb = 0;
  int64_t minorFaults = 0;
};

inline void Record(int status, const rusage& ru, Ended* e) {
  e->exited = WIFEXITED(status);
  e->status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  e->cpuSeconds = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                  static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
  e->maxRssKb = ru.ru_maxrss;
  e->minorFaults = ru.ru_minflt;
}

// True (and *e filled in) when the process has ended; never waits.
inline bool TryReap(pid_t pid, Ended* e) {
  rusage ru{};
  int status = 0;
  if (::wait4(pid, &status, WNOHANG, &ru) != pid) return false;
  Record(status, ru, e);
  return true;
}

// Waits up to `timeoutMs` for the process to end; kills it after that.
inline Ended Reap(pid_t pid, int timeoutMs) {
  Ended e;
  int64_t deadline = NowNs() + static_cast<int64_t>(timeoutMs) * 1000000;
  while (!TryReap(pid, &e)) {
    if (NowNs() > deadline) {
      ::kill(pid, SIGKILL);
      rusage ru{};
      int status = 0;
      if (::wait4(pid, &status, 0, &ru) == pid) Record(status, ru, &e);
      break;
    }
    ::usleep(2000);
  }
  return e;
}

// Waits up to `timeoutMs` for the process to end, seen the moment it does
// through a pidfd (not by polling its state), and returns the monotonic time
// it was seen at; -1, with the process killed and reaped, when it did not end.
inline int64_t WaitForEnd(pid_t pid, int timeoutMs, Ended* e) {
  int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (pidfd < 0) Die("pidfd_open");
  pollfd p{pidfd, POLLIN, 0};
  int ready = ::poll(&p, 1, timeoutMs);
  int64_t at = NowNs();
  ::close(pidfd);
  if (ready <= 0) {
    *e = Reap(pid, 0);
    return -1;
  }
  *e = Reap(pid, 1000);
  return at;
}

// The drop file after the call: 52 lines, written back (newer than the hour-old
// file the folder was made with), and line 19 holding the minutes left.
struct DropCheck {
  bool whole = false;
  bool rewritten = false;
  int minutesLeft = -1;
};

inline DropCheck CheckDropFile(const std::string& path) {
  DropCheck c;
  std::string text = ReadFile(path);
  std::vector<std::string> lines = CrlfLines(text);
  struct stat st;
  c.rewritten = ::stat(path.c_str(), &st) == 0 && st.st_mtime > ::time(nullptr) - 1800;
  c.whole = lines.size() == 52 && text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0;
  if (lines.size() >= 19) {
    c.minutesLeft = std::atoi(lines[18].c_str());
  }
  return c;
}

}  // namespace vantrel::bench
