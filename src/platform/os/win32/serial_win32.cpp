// The Windows backend of the machine's port: COMn is the system's communications device
// (\\.\COMn, so ports above COM9 work too), opened exclusively at 9600 8N1 without flow
// control and for overlapped calls. While the port is open one read of one byte is always
// under way: it ends with the first byte that comes, and its event is what the event loop
// waits on with the window's messages, so a reply wakes the loop once; the bytes that came
// with it are taken at once, in one more read of what the driver holds. No Win32 type
// leaves this file and its test seam serial_win32.h.
#include "platform/os/win32/serial_win32.h"

#include <algorithm>
#include <cstring>

#include "platform/os/serial.h"
#include "platform/os/wait.h"
#include "platform/os/win32/utf16_win32.h"

namespace {

// A receive given a wait of its own (the driver's tests) waits on its read's event in the
// host's one wait, as the loop does; the program's receives never wait.
DWORD WINAPI WaitOnTheRead(HANDLE event, DWORD ms) {
  WaitOn read{-1, event, false};
  return WaitForSources(&read, 1, ms) && read.Readable ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

}  // namespace

// Defined before the table in use is copied from it (one file, in order).
const CommCalls SystemCommCalls = {CreateFileW, GetCommState, SetCommState, SetCommTimeouts, GetCommModemStatus,
                                   PurgeComm,   ReadFile,     WriteFile,    CloseHandle,     WaitOnTheRead,
                                   GetOverlappedResult, CancelIo,     ClearCommError};

namespace {

constexpr int ClearToSendWaitMs = 1000;  // "CS1000" of the original port options: a write's bound
// As on POSIX, clear-to-send is asked before a send at most once a second, and at once
// after a send failed; a device that cannot report it (a pseudo-terminal under wine, some
// USB adapters) counts as always clear and is not asked again.
constexpr int AskClearToSendEveryMs = 1000;

// The open port. Its OVERLAPPED records belong to the system while a call is under way, so
// the record is reset only once nothing is.
struct OpenPort {
  HANDLE Handle = INVALID_HANDLE_VALUE;
  std::string Path;  // COMn's device, for the reasons
  OVERLAPPED Read{};  // of the read under way; its manual-reset event is set once it ended
  bool Reading = false;
  DWORD ReadError = 0;  // the read ended with it; told by the next receive
  uint8_t Bytes[DiscardLimit] = {};  // what the last read brought
  int First = 0, Count = 0;          // of those, not yet taken
  OVERLAPPED Write{};
  bool LinesRefused = false;  // the device cannot report its modem lines
  int64_t NextAskMs = 0;      // clear-to-send is asked again from then
};
struct Win32Serial {
  std::map<int, std::string> Mapping;
  CommCalls Calls = SystemCommCalls;
  OpenPort Port;
};
Win32Serial Win32;

// As on POSIX: a device that is not there, is no port, or was pulled out is a bad name;
// anything else that keeps us from it (another program holds it, not permitted) is an
// unavailable device.
int ErrorFromLastError(DWORD e) {
  switch (e) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_BAD_UNIT:
    case ERROR_NOT_READY:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_DEVICE_REMOVED:
    case ERROR_GEN_FAILURE:
    case ERROR_INVALID_FUNCTION:
    case ERROR_INVALID_HANDLE:
    case ERROR_BAD_COMMAND:
    case ERROR_OPERATION_ABORTED:
      return ErrBadFileName;
    default:
      return ErrDeviceUnavailable;
  }
}

// What a Windows error of the port means to someone at the classroom's computer.
std::string ReasonFromLastError(DWORD e) {
  switch (e) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_UNIT:
    case ERROR_DEV_NOT_EXIST:
      return "no such device (is the adapter plugged in?)";
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
      return "no such device name";
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return "busy (another program uses it)";
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_DEVICE_REMOVED:
    case ERROR_NOT_READY:
    case ERROR_GEN_FAILURE:
    case ERROR_OPERATION_ABORTED:
      return "the device is gone (was the adapter pulled out?)";
    case ERROR_INVALID_FUNCTION:
    case ERROR_BAD_COMMAND:
      return "not a serial port";
    default:
      return "Windows error " + std::to_string(e);
  }
}

int FailWith(DWORD e) { return Fail(ErrorFromLastError(e), Win32.Port.Path + ": " + ReasonFromLastError(e)); }

int64_t RealMs() { return static_cast<int64_t>(GetTickCount64()); }

bool ClearToSend() {
  DWORD status = 0;
  if (!Win32.Calls.ModemStatus(Win32.Port.Handle, &status)) {
    Win32.Port.LinesRefused = true;
    return true;
  }
  return (status & MS_CTS_ON) != 0;
}

// Without waiting: asked at most once a second while it stays up.
bool ClearToSendNow() {
  OpenPort& p = Win32.Port;
  if (p.LinesRefused || RealMs() < p.NextAskMs) return true;
  if (!ClearToSend()) return false;
  p.NextAskMs = RealMs() + AskClearToSendEveryMs;
  return true;
}

int ConfigureRaw(HANDLE port) {
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (!Win32.Calls.GetState(port, &dcb)) return Fail(ErrBadFileName, Win32.Port.Path + ": not a serial port");
  // Raw: no flow control by 17/19 or by the modem lines (clear-to-send is waited for by hand,
  // with the original's bound), no end-of-file character, no byte replaced or dropped.
  dcb.BaudRate = CBR_9600;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  dcb.fBinary = TRUE;
  dcb.fParity = FALSE;
  dcb.fOutxCtsFlow = FALSE;
  dcb.fOutxDsrFlow = FALSE;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fRtsControl = RTS_CONTROL_ENABLE;
  dcb.fDsrSensitivity = FALSE;
  dcb.fTXContinueOnXoff = TRUE;
  dcb.fOutX = FALSE;
  dcb.fInX = FALSE;
  dcb.fErrorChar = FALSE;
  dcb.fNull = FALSE;
  dcb.fAbortOnError = FALSE;
  dcb.EofChar = 0;
  if (!Win32.Calls.SetState(port, &dcb)) return FailWith(GetLastError());
  // A read waits without bound until it has all it asked for: the read under way asks for
  // one byte, the read after it only for those the driver holds. (The "return with the first
  // byte" timeouts would read more in one call, but wine's overlapped reads do not honour
  // them.) A write gives up after the clear-to-send time.
  COMMTIMEOUTS t{};
  t.WriteTotalTimeoutMultiplier = 0;
  t.WriteTotalTimeoutConstant = ClearToSendWaitMs;
  if (!Win32.Calls.SetTimeouts(port, &t)) return FailWith(GetLastError());
  return 0;
}

// After the first byte: the bytes that came with it, in one read of what the driver holds
// (it ends at once, as they are there). The event is set while bytes are left to take.
void TakeTheRest() {
  OpenPort& p = Win32.Port;
  DWORD errors = 0;
  COMSTAT status{};
  // None: the event stays set by the end of the first byte's read.
  if (!Win32.Calls.Status(p.Handle, &errors, &status) || status.cbInQue == 0) return;
  const DWORD n = std::min<DWORD>(status.cbInQue, sizeof p.Bytes - static_cast<DWORD>(p.Count));
  DWORD got = 0;
  if (Win32.Calls.Read(p.Handle, p.Bytes + p.Count, n, &got, &p.Read) ||
      (GetLastError() == ERROR_IO_PENDING && Win32.Calls.Result(p.Handle, &p.Read, &got, TRUE))) {
    p.Count += static_cast<int>(got);  // its end set the event again
    return;
  }
  SetEvent(p.Read.hEvent);  // a read that failed left it reset; the next read tells why
}

// Starts the read that stays under way. One that ends at once (a byte had come) takes the
// rest as well and leaves the event set, so the loop's wait sees them.
void StartRead() {
  OpenPort& p = Win32.Port;
  p.First = p.Count = 0;
  DWORD got = 0;
  if (Win32.Calls.Read(p.Handle, p.Bytes, 1, &got, &p.Read)) {
    p.Count = static_cast<int>(got);
    if (p.Count > 0) TakeTheRest();
    SetEvent(p.Read.hEvent);
    return;
  }
  if (const DWORD e = GetLastError(); e != ERROR_IO_PENDING) {
    p.ReadError = e;
    SetEvent(p.Read.hEvent);  // the loop wakes to be told
    return;
  }
  p.Reading = true;
}

// Whether the read under way has ended, waiting at most waitMs for it.
bool ReadEnded(int64_t waitMs) {
  OpenPort& p = Win32.Port;
  if (!p.Reading) return true;
  if (waitMs > 0 && Win32.Calls.Wait(p.Read.hEvent, static_cast<DWORD>(waitMs)) != WAIT_OBJECT_0) return false;
  DWORD got = 0;
  if (!Win32.Calls.Result(p.Handle, &p.Read, &got, FALSE)) {
    const DWORD e = GetLastError();
    if (e == ERROR_IO_INCOMPLETE) return false;
    p.Reading = false;
    p.ReadError = e;
    return true;
  }
  p.Reading = false;
  p.Count = static_cast<int>(got);
  if (p.Count > 0) TakeTheRest();
  return true;
}

void CloseEvents() {
  if (Win32.Port.Read.hEvent) CloseHandle(Win32.Port.Read.hEvent);
  if (Win32.Port.Write.hEvent) CloseHandle(Win32.Port.Write.hEvent);
}

int Win32Open(int port) {
  const std::string path = SerialDevicePath(port);
  if (path.empty()) return Fail(ErrBadFileName, "COM" + std::to_string(port) + ": no such port");
  Win32.Port = OpenPort{};
  Win32.Port.Path = path;
  // No sharing: a port another program holds fails here, as busy.
  const HANDLE h = Win32.Calls.Create(CommDeviceName(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  if (h == INVALID_HANDLE_VALUE) return FailWith(GetLastError());
  int err = ConfigureRaw(h);
  if (err == 0) {
    Win32.Port.Read.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    Win32.Port.Write.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!Win32.Port.Read.hEvent || !Win32.Port.Write.hEvent) err = Fail(ErrDeviceUnavailable, path + ": no event for its reads");
  }
  if (err != 0) {
    Win32.Calls.Close(h);
    CloseEvents();
    Win32.Port = OpenPort{};
    return err;
  }
  Win32.Port.Handle = h;
  Win32.Calls.Purge(h, PURGE_RXCLEAR | PURGE_TXCLEAR);  // bytes from before the open belong to nobody
  StartRead();
  return 0;
}

// Clear-to-send has been awaited in the loop (SerialClearToSend) before the link sends.
int Win32Send(uint8_t byte) {
  OpenPort& p = Win32.Port;
  DWORD written = 0;
  if (!Win32.Calls.Write(p.Handle, &byte, 1, &written, &p.Write)) {
    DWORD e = GetLastError();
    if (e == ERROR_IO_PENDING && Win32.Calls.Result(p.Handle, &p.Write, &written, TRUE)) e = 0;
    else if (e == ERROR_IO_PENDING) e = GetLastError();
    if (e != 0) {
      p.NextAskMs = 0;  // the next send asks the modem lines first
      return FailWith(e);
    }
  }
  if (written == 1) return 0;
  p.NextAskMs = 0;
  return Fail(ErrDeviceTimeout, p.Path + ": the byte could not be sent within a second");
}

// What the read under way brought, up to cap; the read starts again once all is taken.
int Win32ReceiveSome(uint8_t* bytes, int cap, int& got, int waitMs) {
  OpenPort& p = Win32.Port;
  got = 0;
  const int64_t deadline = RealMs() + waitMs;
  for (;;) {
    if (!p.Reading && p.Count == 0 && p.ReadError == 0) StartRead();
    if (!ReadEnded(std::max<int64_t>(0, deadline - RealMs()))) return ErrDeviceTimeout;
    if (p.ReadError != 0) {
      const DWORD e = p.ReadError;
      p.ReadError = 0;
      return FailWith(e);
    }
    if (p.Count > 0) {
      got = std::min(cap, p.Count);
      std::memcpy(bytes, p.Bytes + p.First, static_cast<size_t>(got));
      p.First += got;
      p.Count -= got;
      if (p.Count == 0) StartRead();
      return 0;
    }
    // The read ended without a byte: the next one is started.
    if (RealMs() >= deadline) return ErrDeviceTimeout;
  }
}

int Win32Receive(uint8_t& byte, int waitMs) {
  int got = 0;
  return Win32ReceiveSome(&byte, 1, got, waitMs);
}

void Win32Close() {
  // Nothing is sent: the box must not take a closing byte for a command. The read under way
  // is cancelled and its end awaited, so the system no longer writes into the record.
  OpenPort& p = Win32.Port;
  if (p.Reading) {
    DWORD got = 0;
    Win32.Calls.Cancel(p.Handle);
    Win32.Calls.Result(p.Handle, &p.Read, &got, TRUE);
  }
  Win32.Calls.Close(p.Handle);
  CloseEvents();
  Win32.Port = OpenPort{};
}

}  // namespace

void SetCommCalls(const CommCalls& calls) { Win32.Calls = calls; }

std::wstring CommDeviceName(const std::string& path) {
  const std::wstring name = Utf8ToUtf16(path);
  return name.rfind(L"\\\\", 0) == 0 ? name : L"\\\\.\\" + name;
}

const SerialBackend DeviceBackend = {Win32Open,      Win32Send,
                                     Win32Receive,   Win32Close,
                                     Win32ReceiveSome, [] { return SerialWaitable{-1, Win32.Port.Read.hEvent}; },
                                     nullptr,        nullptr,
                                     ClearToSendNow};

void SetDeviceMapping(const std::map<int, std::string>& mapping) { Win32.Mapping = mapping; }

// Without a mapping, COMn is the system's own COMn.
std::string SerialDevicePath(int port) {
  if (const auto it = Win32.Mapping.find(port); it != Win32.Mapping.end()) return it->second;
  return port >= 1 ? "COM" + std::to_string(port) : "";
}
