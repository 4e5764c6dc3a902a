#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include "platform/os/wait.h"

namespace {

// The wake-up pipe, made once a process and never closed: a signal handler, the picture's
// thread and the system bus's asking thread write to it at any moment, so no reset may
// take it away under them.
struct WakeUpPipe {
  std::atomic<int> Read{-1}, Write{-1};
};
WakeUpPipe Wake;

}  // namespace

bool WaitForSources(WaitOn* sources, int count, int64_t timeoutMs) {
  constexpr int Most = 8;
  pollfd p[Most];
  int n = 0;
  for (int i = 0; i < count && n < Most; ++i) {
    sources[i].Readable = sources[i].Room = false;
    if (sources[i].Fd >= 0) p[n++] = pollfd{sources[i].Fd, static_cast<short>(POLLIN | (sources[i].ForRoom ? POLLOUT : 0)), 0};
  }
  const int wait = timeoutMs < 0 ? -1 : static_cast<int>(std::min<int64_t>(timeoutMs, 1 << 30));
  // A signal ends the wait (it is never restarted): the loop then sees its close request.
  const int ready = poll(p, static_cast<nfds_t>(n), wait);
  if (ready <= 0) return false;
  for (int i = 0, k = 0; i < count && k < n; ++i) {
    if (sources[i].Fd < 0) continue;
    const short seen = p[k++].revents;
    sources[i].Readable = (seen & ~POLLOUT) != 0;
    sources[i].Room = (seen & POLLOUT) != 0;
  }
  return true;
}

WaitOn LoopWakeSource() {
  if (Wake.Read.load() < 0) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    for (const int fd : fds) {
      fcntl(fd, F_SETFD, FD_CLOEXEC);
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    Wake.Write.store(fds[1]);
    Wake.Read.store(fds[0]);
  }
  return WaitOn{Wake.Read.load(), nullptr, false};
}

void WakeLoop() {
  const int fd = Wake.Write.load();
  if (fd < 0) return;
  const int saved = errno;  // a signal handler leaves errno as it found it
  const char byte = 1;
  // A full pipe already wakes the loop: the byte is not needed then.
  [[maybe_unused]] const ssize_t n = write(fd, &byte, 1);
  errno = saved;
}

void TakeLoopWake() {
  const int fd = Wake.Read.load();
  if (fd < 0) return;
  char bytes[64];
  while (read(fd, bytes, sizeof bytes) > 0) {
  }
}
