/* The least a window can do for what momiro --demo does in its window, for
 * tools/measure/measure_live.sh to measure momiro against:
 *   window-floor WIDTH HEIGHT FILE
 * opens a bare XCB window of WIDTH x HEIGHT, wakes every 64 ms (the tenth-second mode's two
 * reading timers), and at every second wake-up (7.8 times a second, as the program's frames
 * of timer changes go out) sends what the program sends per frame at scale 2, measured with
 * strace on --demo: three put-image requests in one writev, two 2 x 4 points of the trend
 * graph and one 16 x 32 digit, and at one frame in ten 80 x 32 and at the next 64 x 32 in
 * its place (3.6 KB a frame on average; the program's came to 3.7 KB); and every 30 s, as
 * the program turns the graph's page, the page's 702 x 752 pixels in requests of 256 KiB
 * (the program's band), 2.1 MB. Once a second it appends 350 bytes to FILE and syncs it with
 * fdatasync, as the recording log does. Events the window gets are read and dropped;
 * nothing is drawn but what is sent. It runs until it is killed. */
#define _DEFAULT_SOURCE
#include <fcntl.h>
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>

static int64_t now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (int64_t)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

/* The pixels sent: a band of 256 KiB, as the program's scaler has. */
enum { BandPixels = 1 << 16, PageWidth = 702, PageHeight = 752 };
static uint32_t pixels[BandPixels];

static void put(xcb_connection_t* c, xcb_window_t w, xcb_gcontext_t gc, uint8_t depth, int width, int height, int x,
                int y) {
  xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, gc, (uint16_t)width, (uint16_t)height, (int16_t)x, (int16_t)y, 0,
                depth, (uint32_t)(width * height * 4), (const uint8_t*)pixels);
}

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: window-floor WIDTH HEIGHT FILE\n");
    return 2;
  }
  const int width = atoi(argv[1]), height = atoi(argv[2]);
  const int log = open(argv[3], O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (log < 0) {
    perror(argv[3]);
    return 1;
  }
  int screen_number = 0;
  xcb_connection_t* c = xcb_connect(NULL, &screen_number);
  if (xcb_connection_has_error(c)) {
    fprintf(stderr, "window-floor: no X display\n");
    return 1;
  }
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screen_number; ++i) xcb_screen_next(&it);
  const xcb_screen_t* screen = it.data;
  const xcb_window_t w = xcb_generate_id(c);
  const uint32_t values[] = {screen->black_pixel, XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
  xcb_create_window(c, screen->root_depth, w, screen->root, 0, 0, (uint16_t)width, (uint16_t)height, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK,
                    values);
  const xcb_gcontext_t gc = xcb_generate_id(c);
  xcb_create_gc(c, gc, w, 0, NULL);
  xcb_map_window(c, w);
  xcb_flush(c);
  const int fd = xcb_get_file_descriptor(c);

  char line[350];
  memset(line, '0', sizeof line);
  line[sizeof line - 1] = '\n';
  unsigned frame = 0, wake = 0;
  int64_t next = now_ms() + 64, next_log = now_ms() + 1000;
  for (;;) {
    const int64_t wait = next - now_ms();
    struct pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, wait > 0 ? (int)wait : 0) > 0) {
      xcb_generic_event_t* e;
      while ((e = xcb_poll_for_event(c))) free(e);
      if (xcb_connection_has_error(c)) return 1;
      continue;
    }
    next += 64;
    if (++wake % 2 == 0) {
      const int digit = frame % 10 == 0 ? 80 : frame % 10 == 1 ? 64 : 16;
      const int x = 250 + (int)(frame % 64) * 2;
      pixels[frame % (sizeof pixels / sizeof pixels[0])] = frame;  /* a picture that changes */
      put(c, w, gc, screen->root_depth, 2, 4, x, 304);
      put(c, w, gc, screen->root_depth, 2, 4, x, 412);
      put(c, w, gc, screen->root_depth, digit, 32, 1136 - digit, 224);
      if (frame % 234 == 233) { /* 30 s of frames */
        const int band = BandPixels / PageWidth;
        for (int y = 0; y < PageHeight; y += band)
          put(c, w, gc, screen->root_depth, PageWidth, y + band <= PageHeight ? band : PageHeight - y, 126, 40 + y);
      }
      xcb_flush(c);
      ++frame;
    }
    if (now_ms() >= next_log) {
      next_log += 1000;
      if (write(log, line, sizeof line) != (ssize_t)sizeof line || fdatasync(log) != 0) return 1;
    }
  }
}
