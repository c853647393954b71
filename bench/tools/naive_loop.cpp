// naive_loop: the reference for a door kit that never sleeps, as DOS-era kits
// polled the UART: a loop that asks the line for a byte again and again and
// echoes what it gets. Usage: naive_loop [SECONDS] with VANTREL_LINE naming
// the line; it sends "+" once the line is open, and ends when the line hangs
// up or after SECONDS (default 300), so a benchmark can never leave it running.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "bench_support.h"

namespace bench = vantrel::bench;

int main(int argc, char** argv) {
  const char* line = std::getenv("VANTREL_LINE");
  if (!line) return 2;
  int64_t limitNs = (argc > 1 ? std::atoll(argv[1]) : 300) * 1000000000LL;
  int fd = ::open(line, O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return 2;
  bench::MakeRaw(fd);
  if (::write(fd, "+", 1) != 1) return 2;
  int64_t end = bench::NowNs() + limitNs;
  char buf[256];
  while (bench::NowNs() < end) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      if (::write(fd, buf, static_cast<size_t>(n)) < 0 && errno != EAGAIN) return 0;
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      return 0;  // hung up
    }
  }
  return 0;
}
