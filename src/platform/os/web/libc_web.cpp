// What the page's C library does otherwise than the program needs.
//
// The page has no threads (threads in a browser need a cross-origin isolated page, which a
// folder or a plain school server does not give): a thread the program starts (F12's picture)
// runs at once to its end, and joining it returns. And a sync of a file is done already:
// every write of the page's folder reaches the browser's storage flushed (web_files.js), and
// the node program's files are the machine's (emscripten's own sync there fails on them).
// (Nothing sleeps: the loop's wait awaits the page's timer, os/web/wait_web.cpp.)
#include <pthread.h>

namespace {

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

int fsync(int) { return 0; }

int fdatasync(int) { return 0; }

}  // extern "C"
