#include <algorithm>
#include <chrono>

#include "platform/os/wait.h"
#include "platform/window/display.h"
#include "platform/screen/graphics.h"

namespace {

// The loop's sources are waited on in the one wait of the host (WaitForSources). A signal
// ends that wait (POSIX) or wakes the loop (its handler sets the wake-up, on both hosts), so
// the wait needs no short slices where the wake-up is among the sources; without any source
// it looks at the close request every 50 ms.
bool HeadlessWaitOr(InputEvent& event, int64_t timeoutMs, WaitOn* sources, int count) {
  const auto until = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(timeoutMs < 0 ? 3600000 : timeoutMs);
  const auto most = std::chrono::milliseconds(count > 0 ? 1000 : 50);
  while (!SignalCloseRequested()) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= until) return false;
    const auto slice = std::min<std::chrono::steady_clock::duration>(until - now, most);
    if (WaitForSources(sources, count, std::chrono::ceil<std::chrono::milliseconds>(slice).count())) return false;
  }
  event = InputEvent{};
  event.Type = InputEvent::CloseRequest;
  return true;
}

bool HeadlessWait(InputEvent& event, int64_t timeoutMs) { return HeadlessWaitOr(event, timeoutMs, nullptr, 0); }

void HeadlessPresent() { TakeDirtyRect(); }

}  // namespace

void UseHeadlessDisplay() {
  DisplayBackend backend;
  backend.WaitEvent = HeadlessWait;
  backend.Present = HeadlessPresent;
  backend.PollEvent = [](InputEvent& event) { return HeadlessWait(event, 0); };
  backend.WaitEventOr = HeadlessWaitOr;
  SetDisplayBackend(backend);
}
