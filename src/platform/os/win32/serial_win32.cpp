// The Windows backend of the machine's port: COMn is the system's communications device
// (\\.\COMn, so ports above COM9 work too), opened exclusively at 9600 8N1 without flow
// control, with every wait bounded by the port's timeouts. No Win32 type leaves this file
// and its test seam serial_win32.h.
#include "platform/os/win32/serial_win32.h"

#include "platform/os/serial.h"
#include "platform/os/win32/utf16_win32.h"

// Defined before the table in use is copied from it (one file, in order).
const CommCalls SystemCommCalls = {CreateFileW, GetCommState, SetCommState, SetCommTimeouts, GetCommModemStatus,
                                   PurgeComm,   ReadFile,     WriteFile,    CloseHandle};

namespace {

std::map<int, std::string> Mapping;
CommCalls Calls = SystemCommCalls;
HANDLE Port = INVALID_HANDLE_VALUE;
DWORD ReadWaitSet = 0xFFFFFFFF;  // the read timeout the port has now (MAXDWORD: none set yet)

constexpr int ClearToSendWaitMs = 1000;  // "CS1000" of the original port options
constexpr int ClearToSendPollMs = 10;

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

int64_t RealMs() { return static_cast<int64_t>(GetTickCount64()); }

// A device without modem lines (a pseudo-terminal under wine, some USB adapters) cannot
// report clear-to-send and counts as always clear.
bool ClearToSend() {
  DWORD status = 0;
  if (!Calls.ModemStatus(Port, &status)) return true;
  return (status & MS_CTS_ON) != 0;
}

int WaitClearToSend() {
  const int64_t deadline = RealMs() + ClearToSendWaitMs;
  while (!ClearToSend()) {
    if (RealMs() >= deadline) return ErrDeviceTimeout;
    Sleep(ClearToSendPollMs);
  }
  return 0;
}

// A read returns at once with what has come, or waits at most waitMs for the first byte
// (MAXDWORD interval and multiplier with a constant: the documented "return on the first
// byte" form). A write gives up after the clear-to-send time.
bool SetReadWait(DWORD waitMs) {
  if (waitMs == ReadWaitSet) return true;
  COMMTIMEOUTS t{};
  t.ReadIntervalTimeout = MAXDWORD;
  t.ReadTotalTimeoutMultiplier = waitMs == 0 ? 0 : MAXDWORD;
  t.ReadTotalTimeoutConstant = waitMs;
  t.WriteTotalTimeoutMultiplier = 0;
  t.WriteTotalTimeoutConstant = ClearToSendWaitMs;
  if (!Calls.SetTimeouts(Port, &t)) return false;
  ReadWaitSet = waitMs;
  return true;
}

int ConfigureRaw(HANDLE port) {
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (!Calls.GetState(port, &dcb)) return ErrBadFileName;  // no communications device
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
  if (!Calls.SetState(port, &dcb)) return ErrorFromLastError(GetLastError());
  return 0;
}

int Win32Open(int port) {
  const std::string path = SerialDevicePath(port);
  if (path.empty()) return ErrBadFileName;
  // No sharing: a port another program holds fails here, as busy.
  const HANDLE h = Calls.Create(CommDeviceName(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return ErrorFromLastError(GetLastError());
  Port = h;
  ReadWaitSet = MAXDWORD;
  int err = ConfigureRaw(h);
  if (err == 0 && !SetReadWait(0)) err = ErrorFromLastError(GetLastError());
  if (err != 0) {
    Calls.Close(h);
    Port = INVALID_HANDLE_VALUE;
    return err;
  }
  Calls.Purge(h, PURGE_RXCLEAR | PURGE_TXCLEAR);  // bytes from before the open belong to nobody
  return 0;
}

int Win32Send(uint8_t byte) {
  if (const int err = WaitClearToSend(); err != 0) return err;
  DWORD written = 0;
  if (!Calls.Write(Port, &byte, 1, &written, nullptr)) return ErrorFromLastError(GetLastError());
  return written == 1 ? 0 : ErrDeviceTimeout;
}

int Win32Receive(uint8_t& byte, int waitMs) {
  if (!SetReadWait(static_cast<DWORD>(waitMs < 0 ? 0 : waitMs))) return ErrorFromLastError(GetLastError());
  DWORD got = 0;
  if (!Calls.Read(Port, &byte, 1, &got, nullptr)) return ErrorFromLastError(GetLastError());
  return got == 1 ? 0 : ErrDeviceTimeout;
}

void Win32Close() {
  // Nothing is sent: the box must not take a closing byte for a command.
  Calls.Close(Port);
  Port = INVALID_HANDLE_VALUE;
}

}  // namespace

void SetCommCalls(const CommCalls& calls) { Calls = calls; }

std::wstring CommDeviceName(const std::string& path) {
  const std::wstring name = Utf8ToUtf16(path);
  return name.rfind(L"\\\\", 0) == 0 ? name : L"\\\\.\\" + name;
}

const SerialBackend DeviceBackend = {Win32Open, Win32Send, Win32Receive, Win32Close};

void SetDeviceMapping(const std::map<int, std::string>& mapping) { Mapping = mapping; }

// Without a mapping, COMn is the system's own COMn.
std::string SerialDevicePath(int port) {
  if (const auto it = Mapping.find(port); it != Mapping.end()) return it->second;
  return port >= 1 ? "COM" + std::to_string(port) : "";
}
