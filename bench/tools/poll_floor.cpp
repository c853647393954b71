// poll_floor: the floor the door is measured against, the least a program on
// the line can do: block in poll() until a byte arrives and echo it (a
// backspace as "\b \b", as the door rubs a character out). Usage:
//   poll_floor [--send FILE] [SECONDS]   (VANTREL_LINE names the line)
// It sends "+" once the line is open. With --send, the first byte received
// makes it send FILE and a NUL in one piece, the reference for display
// throughput. It ends when the line hangs up or after SECONDS (default 300).

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench_support.h"

namespace bench = vantrel::bench;

namespace {

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, 1000);
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const char* line = std::getenv("VANTREL_LINE");
  if (!line) return 2;
  std::string send;
  bool sendPending = false;
  int64_t seconds = 300;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--send") == 0 && i + 1 < argc) {
      send = bench::ReadFile(argv[++i]);
      send += '\0';
      sendPending = true;
    } else {
      seconds = std::atoll(argv[i]);
    }
  }
  int fd = ::open(line, O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return 2;
  bench::MakeRaw(fd);
  if (!WriteAll(fd, "+")) return 2;
  int64_t end = bench::NowNs() + seconds * 1000000000LL;
  char buf[256];
  for (;;) {
    int64_t leftMs = (end - bench::NowNs()) / 1000000;
    if (leftMs <= 0) return 0;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(leftMs)) <= 0) continue;
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return 0;  // hung up
    if (n < 0) continue;
    if (sendPending) {
      sendPending = false;
      if (!WriteAll(fd, send)) return 0;
      continue;
    }
    std::string echo;
    for (ssize_t i = 0; i < n; ++i) {
      if (buf[i] == 8)
        echo += "\b \b";
      else
        echo += buf[i];
    }
    if (!WriteAll(fd, echo)) return 0;
  }
}
