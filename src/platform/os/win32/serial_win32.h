// The Win32 calls behind the Windows serial port, in one table, so that a test can stand in
// for a port: under wine a pseudo-terminal has no modem lines and may be opened twice, so
// clear-to-send and a busy port can only be shown with a stand-in. Only serial_win32.cpp and
// its test include this header (windows.h stays out of the rest of the program).
#pragma once

#include <windows.h>

#include <string>

struct CommCalls {
  HANDLE(WINAPI* Create)(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);
  BOOL(WINAPI* GetState)(HANDLE, LPDCB);
  BOOL(WINAPI* SetState)(HANDLE, LPDCB);
  BOOL(WINAPI* SetTimeouts)(HANDLE, LPCOMMTIMEOUTS);
  BOOL(WINAPI* ModemStatus)(HANDLE, LPDWORD);
  BOOL(WINAPI* Purge)(HANDLE, DWORD);
  BOOL(WINAPI* Read)(HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED);
  BOOL(WINAPI* Write)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
  BOOL(WINAPI* Close)(HANDLE);
  // The port is opened for overlapped calls: a read stays under way while it is open.
  DWORD(WINAPI* Wait)(HANDLE, DWORD);                          // on the read's event: the host's wait
  BOOL(WINAPI* Result)(HANDLE, LPOVERLAPPED, LPDWORD, BOOL);  // GetOverlappedResult
  BOOL(WINAPI* Cancel)(HANDLE);                               // CancelIo
  BOOL(WINAPI* Status)(HANDLE, LPDWORD, LPCOMSTAT);            // ClearCommError: the bytes waiting
};
extern const CommCalls SystemCommCalls;
void SetCommCalls(const CommCalls& calls);

// The name CreateFileW takes for the device of COMn's mapping: "COM12" -> "\\.\COM12",
// "Z:\dev\pts\3" -> "\\.\Z:\dev\pts\3"; a name that starts with "\\" is taken as it is.
std::wstring CommDeviceName(const std::string& path);
