/* The least a program can do for momiro's job on the same line, for tools/measure/measure_live.sh
 * to measure momiro against:
 *   line-floor --idle MS             wakes every MS ms and does nothing (the floor of a loop
 *                                    with timers);
 *   line-floor DEVICE [TEMP_MS PRESS_MS]
 *                                    opens the box's port raw at 9600 8N1, identifies the box
 *                                    once (three zero bytes, 0xFF, six bytes back), then asks
 *                                    for the temperature every TEMP_MS ms and the pressure
 *                                    every PRESS_MS ms (64 and 64 by default, the
 *                                    tenth-second mode's timers), one command written and
 *                                    its one-byte reply waited for with poll(): no drawing,
 *                                    no files.
 * It runs until it is killed. */
#define _DEFAULT_SOURCE
#include <fcntl.h>
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

static int64_t now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (int64_t)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

/* One byte within wait_ms, or -1. */
static int reply(int fd, int wait_ms) {
  struct pollfd p = {fd, POLLIN, 0};
  if (poll(&p, 1, wait_ms) <= 0) return -1;
  uint8_t b;
  return read(fd, &b, 1) == 1 ? b : -1;
}

static void ask(int fd, uint8_t command) {
  if (write(fd, &command, 1) == 1) reply(fd, 250);
}

int main(int argc, char** argv) {
  if (argc == 3 && strcmp(argv[1], "--idle") == 0) {
    const int ms = atoi(argv[2]);
    for (;;) poll(NULL, 0, ms);
  }
  if (argc != 2 && argc != 4) {
    fprintf(stderr, "usage: line-floor --idle MS | line-floor DEVICE [TEMP_MS PRESS_MS]\n");
    return 2;
  }
  const int temp_ms = argc == 4 ? atoi(argv[2]) : 64, press_ms = argc == 4 ? atoi(argv[3]) : 64;
  const int fd = open(argv[1], O_RDWR | O_NOCTTY);
  if (fd < 0) {
    perror(argv[1]);
    return 1;
  }
  struct termios tio;
  if (tcgetattr(fd, &tio) == 0) {
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    cfsetispeed(&tio, B9600);
    cfsetospeed(&tio, B9600);
    tcsetattr(fd, TCSANOW, &tio);
  }
  const uint8_t opening[] = {0x00, 0x00, 0x00, 0xFF};
  if (write(fd, opening, sizeof opening) != (ssize_t)sizeof opening) return 1;
  for (int i = 0; i < 6; ++i)
    if (reply(fd, 250) < 0) break;
  int64_t next_temp = now_ms() + temp_ms, next_press = now_ms() + press_ms;
  for (;;) {
    const int64_t next = next_temp < next_press ? next_temp : next_press;
    const int64_t wait = next - now_ms();
    if (wait > 0) poll(NULL, 0, (int)wait);
    const int64_t now = now_ms();
    if (now >= next_temp) {
      ask(fd, 0xF2);
      next_temp += temp_ms;
    }
    if (now >= next_press) {
      ask(fd, 0xF3);
      next_press += press_ms;
    }
  }
}
