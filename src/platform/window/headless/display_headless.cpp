#ifdef _WIN32
#include <windows.h>
#else
#include <poll.h>
#endif

#include <algorithm>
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

// The port's descriptor (POSIX) or its read's event (Windows) is waited on in the same
// sleep. A signal interrupts the poll (it is never restarted), so the sleep needs no short
// slices: a signal that comes just before it is seen within a second. Windows has no such
// interruption: the wait there is in the slices of HeadlessWait.
bool HeadlessWaitOr(InputEvent& event, int64_t timeoutMs, WaitOn& also) {
#ifdef _WIN32
  const auto until = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(timeoutMs < 0 ? 3600000 : timeoutMs);
  while (!SignalCloseRequested()) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= until) return false;
    const auto slice = std::min<std::chrono::steady_clock::duration>(until - now, std::chrono::milliseconds(50));
    if (WaitForSingleObject(static_cast<HANDLE>(also.Event),
                            static_cast<DWORD>(std::chrono::ceil<std::chrono::milliseconds>(slice).count())) == WAIT_OBJECT_0) {
      also.Readable = true;
      return false;
    }
  }
  event = InputEvent{};
  event.Type = InputEvent::CloseRequest;
  return true;
#else
  const auto until = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(timeoutMs < 0 ? 3600000 : timeoutMs);
  while (!SignalCloseRequested()) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= until) return false;
    const auto slice = std::min<std::chrono::steady_clock::duration>(until - now, std::chrono::milliseconds(1000));
    pollfd p{also.Fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(slice).count())) > 0) {
      also.Readable = true;
      return false;
    }
  }
  event = InputEvent{};
  event.Type = InputEvent::CloseRequest;
  return true;
#endif
}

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
