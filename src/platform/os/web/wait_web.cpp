// The loop's wait on the page. The page has one thread (a thread the program starts runs at
// once to its end), so the wake-up is a flag that the canvas's wait, or this one, sees before
// it waits; the only source that becomes readable by itself is the serial port, which the
// canvas's wait awaits with the input (display_canvas.cpp), and this one by itself.
#include "platform/os/wait.h"
#include "platform/os/web/wait_web.h"

#include <emscripten.h>

#include <algorithm>

namespace {

// The page's timer (canvas.js), awaited through Asyncify: the page goes on meanwhile.
EM_ASYNC_JS(void, momiro_sleep, (double ms), { await Module.momiroTimer.sleep(ms); });
// The port's bytes or the time, whichever comes first (web_serial.js): 1 when bytes came.
EM_ASYNC_JS(int, momiro_serial_wait, (int ms), { return await Module.momiroSerial.wait(ms); });
EM_JS(int, momiro_serial_ready, (), { return Module.momiroSerial.ready() ? 1 : 0; });

constexpr int WakeFd = 0x5e42;  // no descriptor: the flag below
struct Wake {
  bool Woken = false;
};
Wake WakeUp;

}  // namespace

bool WaitForSources(WaitOn* sources, int count, int64_t timeoutMs) {
  WaitOn* port = nullptr;
  for (int i = 0; i < count; ++i) {
    sources[i].Readable = false;
    if (sources[i].Fd == WebSerialFd) port = &sources[i];
  }
  if (WakeUp.Woken) {
    for (int i = 0; i < count; ++i) sources[i].Readable = sources[i].Fd == WakeFd;
    return true;
  }
  if (port) {
    const int ms = timeoutMs < 0 ? 1 << 30 : static_cast<int>(std::min<int64_t>(timeoutMs, 1 << 30));
    port->Readable = ms == 0 ? momiro_serial_ready() != 0 : momiro_serial_wait(ms) != 0;
    return port->Readable;
  }
  // Without a source and without limit there is nothing to wait for.
  if (timeoutMs > 0) momiro_sleep(static_cast<double>(timeoutMs));
  return false;
}

WaitOn LoopWakeSource() { return WaitOn{WakeFd, nullptr, false}; }
void WakeLoop() { WakeUp.Woken = true; }
void TakeLoopWake() { WakeUp.Woken = false; }
bool LoopWokenOnPage() { return WakeUp.Woken; }
