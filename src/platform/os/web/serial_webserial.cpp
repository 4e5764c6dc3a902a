// The Web Serial backend: COMn is the nth port the user granted this page (in the order the
// browser lists them), opened at 9600 8N1 with no flow control. The port itself lives in the
// page's script (web_serial.js): a read under way there keeps the bytes that come, and this
// file takes them. The loop waits for them (a wait given to a receive by a caller is the
// page's one wait too, os/web/wait_web.cpp), so the page goes on while the program waits.
#include <emscripten.h>

#include <string>

#include "platform/os/serial.h"
#include "platform/os/wait.h"
#include "platform/os/web/wait_web.h"

namespace {

constexpr int AskClearToSendEveryMs = 1000;


// The port's modem lines, asked before a send at most once a second (as the termios driver);
// a port or adapter that cannot tell counts as always clear.
struct WebPort {
  bool Refused = false;
  double NextAskMs = 0;
};
WebPort Port;

EM_ASYNC_JS(int, momiro_serial_open, (int port), { return await Module.momiroSerial.open(port); });
EM_JS(int, momiro_serial_send, (int byte), { return Module.momiroSerial.send(byte); });
EM_JS(int, momiro_serial_take, (uint8_t* bytes, int cap), { return Module.momiroSerial.take(bytes, cap); });
EM_ASYNC_JS(int, momiro_serial_clear_to_send, (), { return await Module.momiroSerial.clearToSend(); });
EM_JS(void, momiro_serial_close, (), { Module.momiroSerial.close(); });
EM_JS(void, momiro_serial_reason, (char* buffer, int size), {
  stringToUTF8(Module.momiroSerial.reason || "", buffer, size);
});

std::string Reason() {
  char buffer[256];
  momiro_serial_reason(buffer, sizeof buffer);
  return buffer;
}

int WebOpen(int port) {
  const int err = momiro_serial_open(port);
  // The port has no name of its own besides COMn, which the link puts in front already.
  if (err != 0) return Fail(err, Reason());
  Port = WebPort{};
  return 0;
}

// Without waiting (the loop awaits clear-to-send, asking again): asked at most once a second
// while it stays up; a port that cannot tell counts as clear.
bool ClearToSendNow() {
  if (Port.Refused || emscripten_get_now() < Port.NextAskMs) return true;
  const int clear = momiro_serial_clear_to_send();
  if (clear < 0) {
    Port.Refused = true;
    return true;
  }
  if (clear == 0) return false;
  Port.NextAskMs = emscripten_get_now() + AskClearToSendEveryMs;
  return true;
}

// Clear-to-send has been awaited in the loop before the link sends: a send never waits.
int WebSend(uint8_t byte) {
  if (momiro_serial_send(byte) != 0) {
    Port.NextAskMs = 0;
    return ErrBadFileName;
  }
  return 0;
}

int WebReceiveSome(uint8_t* bytes, int cap, int& got, int waitMs) {
  got = 0;
  const double deadline = emscripten_get_now() + waitMs;
  for (;;) {
    const int n = momiro_serial_take(bytes, cap);
    if (n < 0) return ErrBadFileName;  // the adapter was pulled out
    if (n > 0) {
      got = n;
      return 0;
    }
    const double left = deadline - emscripten_get_now();
    if (left <= 0) return ErrDeviceTimeout;
    WaitOn port{WebSerialFd, nullptr, false};
    WaitForSources(&port, 1, static_cast<int64_t>(left + 0.999));  // the time that is up is found above
  }
}

int WebReceive(uint8_t& byte, int waitMs) {
  int got = 0;
  return WebReceiveSome(&byte, 1, got, waitMs);
}

void WebClose() { momiro_serial_close(); }

}  // namespace

const SerialBackend DeviceBackend = {WebOpen,        WebSend, WebReceive, WebClose, WebReceiveSome,
                                     [] { return SerialWaitable{WebSerialFd, nullptr}; },
                                     nullptr,        nullptr, ClearToSendNow};

// The page has no device names: --com mappings mean nothing here, and COMn is the nth port
// granted.
void SetDeviceMapping(const std::map<int, std::string>&) {}

std::string AssignSerialDevice(int port, const std::map<int, std::string>& mapping,
                               const std::vector<std::string>&) {
  if (const auto it = mapping.find(port); it != mapping.end()) return it->second;
  return port >= 1 && port <= 4 ? "COM" + std::to_string(port) : "";
}

std::string SerialDevicePath(int port) { return AssignSerialDevice(port, {}, {}); }
