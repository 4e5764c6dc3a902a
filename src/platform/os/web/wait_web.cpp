// The loop's wait on the page. The page has one thread (a thread the program starts runs at
// once to its end), so the wake-up is a flag that the canvas's wait, or this one, sees before
// it waits; the only source that becomes readable by itself is the serial port, which the
// canvas's wait awaits with the input (display_canvas.cpp).
#include "platform/os/wait.h"
#include "platform/os/web/wait_web.h"

#include <emscripten.h>

namespace {

// The page's timer (canvas.js), awaited through Asyncify: the page goes on meanwhile.
EM_ASYNC_JS(void, momiro_sleep, (double ms), { await Module.momiroTimer.sleep(ms); });

constexpr int WakeFd = 0x5e42;  // no descriptor: the flag below
struct Wake {
  bool Woken = false;
};
Wake WakeUp;

}  // namespace

bool WaitForSources(WaitOn* sources, int count, int64_t timeoutMs) {
  for (int i = 0; i < count; ++i) sources[i].Readable = false;
  if (WakeUp.Woken) {
    for (int i = 0; i < count; ++i) sources[i].Readable = sources[i].Fd == WakeFd;
    return true;
  }
  // Without limit there is nothing to wait for.
  if (timeoutMs > 0) momiro_sleep(static_cast<double>(timeoutMs));
  return false;
}

WaitOn LoopWakeSource() { return WaitOn{WakeFd, nullptr, false}; }
void WakeLoop() { WakeUp.Woken = true; }
void TakeLoopWake() { WakeUp.Woken = false; }
bool LoopWokenOnPage() { return WakeUp.Woken; }
