/* poll_floor: the floor the door is measured against, the least a program on
 * the line can do, written as a plain C program and built as one (cc -O2,
 * the C library shared, nothing else): block in poll() until a byte arrives
 * and echo it (a backspace as "\b \b", as the door rubs a character out).
 * Usage:
 *   poll_floor [--send FILE] [SECONDS]   (VANTREL_LINE names the line)
 * It sends "+" once the line is open. With --send, the first byte received
 * makes it send FILE and a NUL in one piece, the reference for display
 * throughput. It ends when the line hangs up or after SECONDS (default 300). */

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

static long long now_ms(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

/* Writes all of buf, waiting while the line is full; 0 once it is gone. */
static int write_all(int fd, const char *buf, size_t len) {
  while (len > 0) {
    ssize_t n = write(fd, buf, len);
    if (n > 0) {
      buf += n;
      len -= (size_t)n;
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      struct pollfd p = {fd, POLLOUT, 0};
      poll(&p, 1, 1000);
    } else {
      return 0;
    }
  }
  return 1;
}

/* The whole of the file at path and a NUL after it, in *len bytes. */
static char *read_file(const char *path, size_t *len) {
  FILE *f = fopen(path, "rb");
  if (!f) return NULL;
  size_t size = 0, cap = 65536;
  char *buf = malloc(cap);
  size_t n;
  while (buf && (n = fread(buf + size, 1, cap - size, f)) > 0) {
    size += n;
    if (size == cap) buf = realloc(buf, cap *= 2);
  }
  fclose(f);
  if (!buf) return NULL;
  buf[size] = '\0';
  *len = size + 1;
  return buf;
}

int main(int argc, char **argv) {
  const char *line = getenv("VANTREL_LINE");
  char *send = NULL;
  size_t send_len = 0;
  long long seconds = 300;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--send") == 0 && i + 1 < argc) {
      send = read_file(argv[++i], &send_len);
      if (!send) return 2;
    } else {
      seconds = atoll(argv[i]);
    }
  }
  if (!line) return 2;
  int fd = open(line, O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return 2;
  struct termios t;
  if (tcgetattr(fd, &t) == 0) {
    cfmakeraw(&t);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSANOW, &t);
  }
  if (!write_all(fd, "+", 1)) return 2;
  long long end = now_ms() + seconds * 1000;
  char buf[256], echo[3 * sizeof buf];
  for (;;) {
    long long left = end - now_ms();
    if (left <= 0) return 0;
    struct pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, (int)left) <= 0) continue;
    ssize_t n = read(fd, buf, sizeof buf);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return 0; /* hung up */
    if (n < 0) continue;
    if (send) {
      int sent = write_all(fd, send, send_len);
      free(send);
      send = NULL;
      if (!sent) return 0;
      continue;
    }
    size_t len = 0;
    for (ssize_t i = 0; i < n; ++i) {
      if (buf[i] == 8) {
        memcpy(echo + len, "\b \b", 3);
        len += 3;
      } else {
        echo[len++] = buf[i];
      }
    }
    if (!write_all(fd, echo, len)) return 0;
  }
}
