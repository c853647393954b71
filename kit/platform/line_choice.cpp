#include "kit/platform/line_choice.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

namespace vantrel {
namespace {

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

bool HasPrefix(const std::string& s, const char* prefix, size_t len) {
  return s.size() >= len && ::strncasecmp(s.c_str(), prefix, len) == 0;
}

// A descriptor number: decimal digits only, within int.
bool ParseFd(const std::string& text, int* fd) {
  if (text.empty() || text.size() > 10) return false;
  long long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v > INT_MAX) return false;
  *fd = static_cast<int>(v);
  return true;
}

bool SameStat(const struct stat& a, const struct stat& b) {
  if (S_ISCHR(a.st_mode) && S_ISCHR(b.st_mode)) return a.st_rdev == b.st_rdev;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The name of the file behind a descriptor, as the kernel tells it.
std::string DescriptorPath(int fd) {
  char buf[4096];
  std::string link = "/proc/self/fd/" + std::to_string(fd);
  ssize_t n = ::readlink(link.c_str(), buf, sizeof buf - 1);
  if (n <= 0) return "descriptor " + std::to_string(fd);
  return std::string(buf, static_cast<size_t>(n));
}

}  // namespace

bool SameFile(int a, int b) {
  struct stat sa, sb;
  return ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && SameStat(sa, sb);
}

bool IsCallerLine(int fd, const LineChoice& choice) {
  switch (choice.kind) {
    case LineChoice::Kind::kStdio:
    case LineChoice::Kind::kFd: return SameFile(fd, choice.readFd) || SameFile(fd, choice.writeFd);
    case LineChoice::Kind::kDevice: {
      struct stat sd, sf;
      return ::stat(choice.device.c_str(), &sd) == 0 && ::fstat(fd, &sf) == 0 && SameStat(sd, sf);
    }
    case LineChoice::Kind::kNone: break;
  }
  return false;
}

std::string NotALineInput(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return "";  // not open: the opening itself says so
  if (S_ISSOCK(st.st_mode) || S_ISFIFO(st.st_mode) || ::isatty(fd)) return "";
  const char* kind = S_ISREG(st.st_mode)   ? "a regular file"
                     : S_ISDIR(st.st_mode) ? "a folder"
                     : S_ISCHR(st.st_mode) ? "a device that is not a terminal"
                     : S_ISBLK(st.st_mode) ? "a block device"
                                           : "not a terminal, socket or pipe";
  return DescriptorPath(fd) + ", " + kind;
}

std::string LineChoice::Describe() const {
  switch (kind) {
    case Kind::kDevice: return device;
    case Kind::kStdio: return "stdio";
    case Kind::kFd: return (telnet ? "telnet-fd:" : "fd:") + std::to_string(readFd);
    case Kind::kNone: break;
  }
  return "no line";
}

LineChoice ParseLineChoice(const std::string& env, int port, std::string* error) {
  LineChoice choice;
  std::string value = Trim(env);
  if (value.empty()) {
    if (port < 1 || port > 4) {
      *error = "COM" + std::to_string(port) +
               " has no serial device here; set VANTREL_LINE to name the line";
      return choice;
    }
    choice.kind = LineChoice::Kind::kDevice;
    choice.device = "/dev/ttyS" + std::to_string(port - 1);
    choice.defaultDevice = true;
    return choice;
  }
  if (::strcasecmp(value.c_str(), "stdio") == 0) {
    choice.kind = LineChoice::Kind::kStdio;
    choice.readFd = 0;
    choice.writeFd = 1;
    return choice;
  }
  static constexpr char kFd[] = "fd:", kTelnetFd[] = "telnet-fd:";
  bool telnet = HasPrefix(value, kTelnetFd, sizeof kTelnetFd - 1);
  if (telnet || HasPrefix(value, kFd, sizeof kFd - 1)) {
    int fd;
    if (!ParseFd(value.substr(telnet ? sizeof kTelnetFd - 1 : sizeof kFd - 1), &fd)) {
      *error = "VANTREL_LINE=" + value + " does not name a file descriptor (fd:N, N a number)";
      return choice;
    }
    choice.kind = LineChoice::Kind::kFd;
    choice.readFd = choice.writeFd = fd;
    choice.telnet = choice.negotiate = telnet;
    return choice;
  }
  if (value[0] == '/') {
    choice.kind = LineChoice::Kind::kDevice;
    choice.device = value;
    return choice;
  }
  *error = "VANTREL_LINE=" + value +
           " is not understood; give a device path (/dev/...), stdio, fd:N or telnet-fd:N";
  return choice;
}

}  // namespace vantrel
