// The Windows port driver against a stand-in for the Win32 communications calls (under wine
// a pseudo-terminal has no modem lines and can be opened twice, so clear-to-send and a busy
// port cannot be shown on it; tests/box_over_pty.sh runs the real calls over one).
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <string>
#include <vector>

#include "platform/os/clock.h"
#include "platform/os/serial.h"
#include "platform/os/win32/serial_win32.h"
#include "sim/simbox.h"

namespace {

// One port: what the box sends, what reached it, its modem lines and settings.
struct FakePort {
  std::wstring OpenedName;
  DWORD CreateError = 0;       // non-zero: the open fails with it
  DWORD ShareMode = 0xFFFF;
  bool IsPort = true;          // GetCommState answers
  bool HasModemLines = true;   // GetCommModemStatus answers
  bool Cts = true;
  DWORD ReadError = 0;         // non-zero: reads fail with it (a pulled adapter)
  DCB State{};
  COMMTIMEOUTS Timeouts{};
  std::deque<uint8_t> FromBox;
  std::vector<uint8_t> ToBox;
  int Purges = 0, Closes = 0, TimeoutSets = 0;
};
FakePort Fake;
const HANDLE FakeHandle = reinterpret_cast<HANDLE>(static_cast<intptr_t>(0x1234));

HANDLE WINAPI FakeCreate(LPCWSTR name, DWORD, DWORD share, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE) {
  Fake.OpenedName = name;
  Fake.ShareMode = share;
  if (Fake.CreateError) {
    SetLastError(Fake.CreateError);
    return INVALID_HANDLE_VALUE;
  }
  return FakeHandle;
}
BOOL WINAPI FakeGetState(HANDLE, LPDCB dcb) {
  if (!Fake.IsPort) {
    SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
  }
  // A port left by another program with flow control and parity on.
  *dcb = DCB{};
  dcb->DCBlength = sizeof(DCB);
  dcb->fOutX = dcb->fInX = dcb->fOutxCtsFlow = dcb->fParity = TRUE;
  dcb->Parity = EVENPARITY;
  dcb->EofChar = 26;
  return TRUE;
}
BOOL WINAPI FakeSetState(HANDLE, LPDCB dcb) {
  Fake.State = *dcb;
  return TRUE;
}
BOOL WINAPI FakeSetTimeouts(HANDLE, LPCOMMTIMEOUTS t) {
  Fake.Timeouts = *t;
  ++Fake.TimeoutSets;
  return TRUE;
}
BOOL WINAPI FakeModemStatus(HANDLE, LPDWORD status) {
  if (!Fake.HasModemLines) {
    SetLastError(ERROR_NOT_SUPPORTED);  // what a pseudo-terminal under wine answers
    return FALSE;
  }
  *status = Fake.Cts ? MS_CTS_ON : 0;
  return TRUE;
}
BOOL WINAPI FakePurge(HANDLE, DWORD) {
  ++Fake.Purges;
  Fake.FromBox.clear();
  return TRUE;
}
BOOL WINAPI FakeRead(HANDLE, LPVOID buffer, DWORD, LPDWORD got, LPOVERLAPPED) {
  if (Fake.ReadError) {
    SetLastError(Fake.ReadError);
    return FALSE;
  }
  *got = 0;
  if (Fake.FromBox.empty()) {  // the timeout passes
    Sleep(Fake.Timeouts.ReadTotalTimeoutConstant);
    return TRUE;
  }
  *static_cast<uint8_t*>(buffer) = Fake.FromBox.front();
  Fake.FromBox.pop_front();
  *got = 1;
  return TRUE;
}
BOOL WINAPI FakeWrite(HANDLE, LPCVOID buffer, DWORD n, LPDWORD written, LPOVERLAPPED) {
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  Fake.ToBox.insert(Fake.ToBox.end(), bytes, bytes + n);
  *written = n;
  return TRUE;
}
BOOL WINAPI FakeClose(HANDLE) {
  ++Fake.Closes;
  return TRUE;
}

class Win32Port : public ::testing::Test {
 protected:
  void SetUp() override {
    Fake = FakePort{};
    SetCommCalls({FakeCreate, FakeGetState, FakeSetState, FakeSetTimeouts, FakeModemStatus, FakePurge, FakeRead,
                  FakeWrite, FakeClose});
    UseSerialDevices({});
    TakeWireLog();
  }
  void TearDown() override {
    SerialClose();
    SetCommCalls(SystemCommCalls);
    TakeWireLog();
    UseSimulatedBox();  // no later test reaches a real device by accident
    UseRealClock();
  }
};

const std::vector<uint8_t> TrickyBytes = {17, 19, 26, 0, 255, 10, 13, 3, 4, 127, 0x1C, 0xF2};

TEST_F(Win32Port, OpensExclusivelyAtNineThousandSixHundredRaw) {
  ASSERT_EQ(SerialOpen(1), 0);
  EXPECT_EQ(Fake.OpenedName, L"\\\\.\\COM1");
  EXPECT_EQ(Fake.ShareMode, 0u);
  const DCB& d = Fake.State;
  EXPECT_EQ(d.BaudRate, static_cast<DWORD>(CBR_9600));
  EXPECT_EQ(d.ByteSize, 8);
  EXPECT_EQ(d.Parity, NOPARITY);
  EXPECT_EQ(d.StopBits, ONESTOPBIT);
  EXPECT_TRUE(d.fBinary);
  EXPECT_FALSE(d.fParity || d.fOutX || d.fInX || d.fOutxCtsFlow || d.fOutxDsrFlow || d.fNull || d.fErrorChar);
  EXPECT_EQ(d.EofChar, 0);
  EXPECT_EQ(Fake.Purges, 1);  // bytes from before the open dropped
}

TEST_F(Win32Port, DevicesOfPortsAndMappings) {
  const struct {
    std::string Path;
    const wchar_t* Name;
  } cases[] = {
      {"COM3", L"\\\\.\\COM3"},
      {"COM12", L"\\\\.\\COM12"},  // above COM9 only in the device namespace
      {"Z:\\dev\\pts\\3", L"\\\\.\\Z:\\dev\\pts\\3"},
      {"\\\\.\\COM4", L"\\\\.\\COM4"},
      {"\\\\?\\usb#vid_0403", L"\\\\?\\usb#vid_0403"},
  };
  for (const auto& c : cases) EXPECT_EQ(CommDeviceName(c.Path), c.Name) << c.Path;
  UseSerialDevices({{2, "COM12"}});
  EXPECT_EQ(SerialDevicePath(1), "COM1");
  EXPECT_EQ(SerialDevicePath(2), "COM12");
  EXPECT_EQ(SerialDevicePath(4), "COM4");
}

TEST_F(Win32Port, BytesPassUnchangedBothWays) {
  ASSERT_EQ(SerialOpen(1), 0);
  for (const uint8_t b : TrickyBytes) ASSERT_EQ(SerialSend(b), 0) << "byte " << int(b);
  EXPECT_EQ(Fake.ToBox, TrickyBytes);
  Fake.FromBox.assign(TrickyBytes.begin(), TrickyBytes.end());
  for (const uint8_t expected : TrickyBytes) {
    uint8_t got = 0x55;
    ASSERT_EQ(SerialReceive(got), 0);
    EXPECT_EQ(got, expected);
  }
  EXPECT_EQ(TakeWireLog().substr(0, 12), ">11 >13 >1A ");
}

TEST_F(Win32Port, WaitsAreBoundedByThePortsTimeouts) {
  ASSERT_EQ(SerialOpen(1), 0);
  uint8_t got = 0;
  EXPECT_EQ(SerialReceive(got), ErrDeviceTimeout);
  // Returns with the first byte, or after the reply time at the latest.
  EXPECT_EQ(Fake.Timeouts.ReadIntervalTimeout, MAXDWORD);
  EXPECT_EQ(Fake.Timeouts.ReadTotalTimeoutMultiplier, MAXDWORD);
  EXPECT_EQ(Fake.Timeouts.ReadTotalTimeoutConstant, static_cast<DWORD>(ReplyWaitMs));
  EXPECT_NE(Fake.Timeouts.WriteTotalTimeoutConstant, 0u);
  // Dropping late bytes reads without waiting; the timeouts change only when the wait does.
  Fake.FromBox = {1, 2};
  SerialDiscardInput();
  EXPECT_EQ(Fake.Timeouts.ReadTotalTimeoutConstant, 0u);
  EXPECT_EQ(Fake.Timeouts.ReadTotalTimeoutMultiplier, 0u);
  const int sets = Fake.TimeoutSets;
  SerialDiscardInput();
  EXPECT_EQ(Fake.TimeoutSets, sets);
  EXPECT_EQ(TakeWireLog(), "");  // nothing dropped was logged as received
}

// A script on a real port runs on the virtual clock: the port's waits count on it as the
// real time they took, or the link would take a slice of a reply's wait for no time at all
// and wait the whole wait again (a reply 300 ms late was read as in time).
TEST_F(Win32Port, OnAVirtualClockTheLinesWaitsTakeTheirRealTime) {
  ASSERT_EQ(SerialOpen(1), 0);
  UseVirtualClock(0);
  uint8_t got = 0;
  const int64_t start = NowMs();
  EXPECT_EQ(SerialReceiveWithin(got, 50), ErrDeviceTimeout);
  EXPECT_GE(NowMs() - start, 50 - 10);
}

TEST_F(Win32Port, ClearToSendDownForASecondIsATimeout) {
  ASSERT_EQ(SerialOpen(1), 0);
  Fake.Cts = false;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(SerialSend(0xF2), ErrDeviceTimeout);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(990));
  EXPECT_TRUE(Fake.ToBox.empty());
  Fake.Cts = true;
  EXPECT_EQ(SerialSend(0xF2), 0);
}

TEST_F(Win32Port, APortWithoutModemLinesIsClearToSend) {
  Fake.HasModemLines = false;
  ASSERT_EQ(SerialOpen(1), 0);
  EXPECT_EQ(SerialSend(0xFF), 0);
  EXPECT_EQ(Fake.ToBox, std::vector<uint8_t>{0xFF});
}

TEST_F(Win32Port, FailuresMapOntoTheSystemsNumbers) {
  const struct {
    DWORD Error;
    int Expected;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, ErrBadFileName},        {ERROR_PATH_NOT_FOUND, ErrBadFileName},
      {ERROR_INVALID_NAME, ErrBadFileName},          {ERROR_DEVICE_NOT_CONNECTED, ErrBadFileName},
      {ERROR_ACCESS_DENIED, ErrDeviceUnavailable},   // another program holds the port
      {ERROR_SHARING_VIOLATION, ErrDeviceUnavailable},
  };
  for (const auto& c : cases) {
    Fake.CreateError = c.Error;
    EXPECT_EQ(SerialOpen(1), c.Expected) << "error " << c.Error;
    EXPECT_FALSE(SerialIsOpen());
  }
  Fake.CreateError = 0;
  Fake.IsPort = false;  // a file or another device that is no port
  EXPECT_EQ(SerialOpen(1), ErrBadFileName);
  EXPECT_EQ(Fake.Closes, 1);
}

TEST_F(Win32Port, AnAdapterPulledOutIsADeviceThatIsNotThere) {
  ASSERT_EQ(SerialOpen(1), 0);
  Fake.ReadError = ERROR_DEVICE_NOT_CONNECTED;
  uint8_t got = 0;
  EXPECT_EQ(SerialReceive(got), ErrBadFileName);
}

TEST(Win32PortReal, APortThatDoesNotExistIsABadName) {
  UseSerialDevices({{1, "COM219"}});
  EXPECT_EQ(SerialOpen(1), ErrBadFileName);
  UseSimulatedBox();
}

}  // namespace
