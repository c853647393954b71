/* naive_loop: the reference for a door kit that never sleeps, as DOS-era kits
 * polled the UART: a loop that asks the line for a byte again and again and
 * echoes what it gets. Plain C, built as poll_floor is. Usage:
 *   naive_loop [SECONDS]   (VANTREL_LINE names the line)
 * It sends "+" once the line is open, and ends when the line hangs up or after
 * SECONDS (default 300), so a benchmark can never leave it running. */

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

static long long now_ms(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

int main(int argc, char **argv) {
  const char *line = getenv("VANTREL_LINE");
  if (!line) return 2;
  long long end = now_ms() + (argc > 1 ? atoll(argv[1]) : 300) * 1000;
  int fd = open(line, O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return 2;
  struct termios t;
  if (tcgetattr(fd, &t) == 0) {
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
  }
  if (write(fd, "+", 1) != 1) return 2;
  char buf[256];
  while (now_ms() < end) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      if (write(fd, buf, (size_t)n) < 0 && errno != EAGAIN) return 0;
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      return 0; /* hung up */
    }
  }
  return 0;
}
