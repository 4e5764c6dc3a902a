/*
 * Waits on several sources' events at once; one can be the wake-up event, which LoopWakeSource
 * creates on first use.
 */
#include <windows.h>

#include <algorithm>
#include <atomic>

#include "platform/os/wait.h"

namespace {

// The wake-up event (manual reset: set until the loop has seen it).
std::atomic<HANDLE> Wake{nullptr};

}  // namespace

bool WaitForSources(WaitOn* sources, int count, int64_t timeoutMs) {
  HANDLE handles[MAXIMUM_WAIT_OBJECTS];
  int index[MAXIMUM_WAIT_OBJECTS];
  DWORD n = 0;
  for (int i = 0; i < count && n < MAXIMUM_WAIT_OBJECTS; ++i) {
    sources[i].Readable = false;
    if (sources[i].Event) {
      // Sources without an event are skipped: with events at 0 and 2, handle 1 leads back to
      // source 2.
      index[n] = i;
      handles[n++] = static_cast<HANDLE>(sources[i].Event);
    }
  }
  // Capped so that a long finite wait never becomes INFINITE (0xFFFFFFFF).
  const DWORD wait = timeoutMs < 0 ? INFINITE : static_cast<DWORD>(std::min<int64_t>(timeoutMs, 0x7FFFFFFF));
  if (n == 0) {
    Sleep(wait);
    return false;
  }
  const DWORD r = WaitForMultipleObjects(n, handles, FALSE, wait);
  // Timeout and failure codes both lie above the handles; of several set events, only the first is
  // marked.
  if (r >= WAIT_OBJECT_0 + n) return false;
  sources[index[r - WAIT_OBJECT_0]].Readable = true;
  return true;
}

WaitOn LoopWakeSource() {
  if (!Wake.load()) Wake.store(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  return WaitOn{-1, Wake.load(), false};
}

void WakeLoop() {
  // Before LoopWakeSource has made the event, a wake is dropped.
  if (HANDLE h = Wake.load()) SetEvent(h);
}

void TakeLoopWake() {
  if (HANDLE h = Wake.load()) ResetEvent(h);
}
