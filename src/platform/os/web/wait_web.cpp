// The loop's wait on the page. The page has one thread (a thread the program starts runs at
// once to its end), so the wake-up is a flag that the canvas's wait, or this one, sees before
// it waits; the only source that becomes readable by itself is the serial port, which the
// canvas's wait awaits with the input (display_canvas.cpp).
#include "platform/os/wait.h"
#include "platform/os/web/wait_web.h"

#include <ctime>

namespace {

constexpr int WakeFd = 0x5e42;  // no descriptor: the flag below
struct Wake {
  bool Woken = false;
};
Wake W;

}  // namespace

bool WaitForSources(WaitOn* sources, int count, int64_t timeoutMs) {
  for (int i = 0; i < count; ++i) sources[i].Readable = false;
  if (W.Woken) {
    for (int i = 0; i < count; ++i) sources[i].Readable = sources[i].Fd == WakeFd;
    return true;
  }
  // A sleep awaits the page's timer (libc_web.cpp); without limit there is nothing to wait for.
  if (timeoutMs > 0) {
    const timespec t{static_cast<time_t>(timeoutMs / 1000), static_cast<long>(timeoutMs % 1000) * 1000000L};
    nanosleep(&t, nullptr);
  }
  return false;
}

WaitOn LoopWakeSource() { return WaitOn{WakeFd, nullptr, false}; }
void WakeLoop() { W.Woken = true; }
void TakeLoopWake() { W.Woken = false; }
bool LoopWokenOnPage() { return W.Woken; }
