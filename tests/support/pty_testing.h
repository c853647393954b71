#pragma once
// Test helpers for the Linux platform: a pseudo-terminal pair, and reading
// from a descriptor with a deadline instead of a fixed sleep.

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace vantrel::testing {

inline int64_t SteadyMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Reads from `fd` until `want` bytes came or 5 seconds passed.
inline std::string ReadSome(int fd, size_t want, int64_t limitMs = 5000) {
  std::string got;
  int64_t end = SteadyMs() + limitMs;
  while (got.size() < want) {
    int64_t left = end - SteadyMs();
    if (left <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char buf[4096];
    ssize_t n = read(fd, buf, std::min(sizeof buf, want - got.size()));
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

// Reads from `fd` until the text holds `marker` or 5 seconds passed. All
// written before the marker has come with it, but what was written after it
// may still be on its way: a later read can see the rest of the same output.
inline std::string ReadUntil(int fd, const std::string& marker) {
  std::string got;
  int64_t end = SteadyMs() + 5000;
  while (got.find(marker) == std::string::npos && SteadyMs() < end) {
    std::string more = ReadSome(fd, 1, end - SteadyMs());
    if (more.empty()) break;
    got += more;
  }
  return got;
}

// A pseudo-terminal: the test holds the master and one descriptor of the
// slave; the code under test opens the slave by its path.
struct PtyPair {
  int master = -1;
  int slave = -1;
  std::string slavePath;

  PtyPair() {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    char name[128];
    if (ptsname_r(master, name, sizeof name) != 0) return;
    slavePath = name;
    slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  }
  ~PtyPair() {
    CloseMaster();
    if (slave >= 0) close(slave);
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  bool Ok() const { return master >= 0 && slave >= 0; }
  // The caller hangs up.
  void CloseMaster() {
    if (master >= 0) close(master);
    master = -1;
  }
  void Type(const std::string& bytes) const {
    [[maybe_unused]] ssize_t n = write(master, bytes.data(), bytes.size());
  }
};

}  // namespace vantrel::testing
