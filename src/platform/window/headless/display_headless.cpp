#include <chrono>
#include <thread>

#include "platform/window/display.h"
#include "platform/screen/graphics.h"

namespace {

bool HeadlessWait(InputEvent& event, int64_t timeoutMs) {
  // Sleep in short slices so a signal ends the program promptly.
  const auto until = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(timeoutMs < 0 ? 3600000 : timeoutMs);
  while (!SignalCloseRequested()) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= until) return false;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
        until - now, std::chrono::milliseconds(50)));
  }
  event = InputEvent{};
  event.Type = InputEvent::CloseRequest;
  return true;
}

void HeadlessPresent() { TakeDirtyRect(); }

}  // namespace

void UseHeadlessDisplay() {
  DisplayBackend backend;
  backend.WaitEvent = HeadlessWait;
  backend.Present = HeadlessPresent;
  backend.PollEvent = [](InputEvent& event) { return HeadlessWait(event, 0); };
  SetDisplayBackend(backend);
}
