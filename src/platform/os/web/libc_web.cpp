// What the page's C library does otherwise than the program needs.
//
// The page has no threads (threads in a browser need a cross-origin isolated page, which a
// folder or a plain school server does not give): a thread the program starts (F12's picture)
// runs at once to its end, and joining it returns. And a sleep awaits the page's timer (canvas.js; Asyncify)
// instead of spinning: the simulated box waits as a real line would, and the page goes on
// meanwhile. And a sync of a file is done already: every write of the page's folder reaches
// the browser's storage flushed (web_files.js), and the node program's files are the
// machine's (emscripten's own sync there fails on them).
#include <emscripten.h>
#include <pthread.h>
#include <time.h>

#include <cerrno>

namespace {

EM_ASYNC_JS(void, momiro_sleep, (double ms), { await Module.momiroTimer.sleep(ms); });

// The results of the threads that ran, by their numbers; one is enough to join F12's.
struct RanThreads {
  pthread_t Next = 1;
  void* Result = nullptr;
};
RanThreads Ran;

}  // namespace

extern "C" {

int pthread_create(pthread_t* thread, const pthread_attr_t*, void* (*start)(void*), void* arg) {
  *thread = Ran.Next++;
  Ran.Result = start(arg);
  return 0;
}

int pthread_join(pthread_t, void** result) {
  if (result) *result = Ran.Result;
  return 0;
}

int pthread_detach(pthread_t) { return 0; }

int nanosleep(const struct timespec* request, struct timespec* remaining) {
  if (!request || request->tv_nsec < 0 || request->tv_nsec >= 1000000000L) {
    errno = EINVAL;
    return -1;
  }
  const double ms = static_cast<double>(request->tv_sec) * 1000.0 + static_cast<double>(request->tv_nsec) / 1e6;
  momiro_sleep(ms);
  if (remaining) *remaining = timespec{};
  return 0;
}

int fsync(int) { return 0; }

int fdatasync(int) { return 0; }

}  // extern "C"
