// The Windows port driver against a stand-in for the Win32 communications calls (under wine
// a pseudo-terminal has no modem lines and can be opened twice, so clear-to-send and a busy
// port cannot be shown on it; tests/box_over_pty.sh runs the real calls over one).
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/os/clock.h"
#include "platform/os/errors.h"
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
  int Purges = 0, Closes = 0, TimeoutSets = 0, Reads = 0, Cancels = 0, ModemAsks = 0;
  // The read under way.
  LPOVERLAPPED PendingRead = nullptr;
  uint8_t* ReadBuffer = nullptr;
  DWORD ReadSize = 0, ReadGot = 0;
  bool ReadDone = false, ReadCancelled = false;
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
  ++Fake.ModemAsks;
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
// The port is overlapped: a read that finds nothing stays under way until the box sends,
// and then ends with all that has come, setting its event.
void EndPendingRead() {
  if (!Fake.PendingRead || Fake.ReadDone) return;
  if (Fake.ReadError) {
    Fake.ReadDone = true;
  } else if (!Fake.FromBox.empty()) {
    Fake.ReadGot = 0;
    while (!Fake.FromBox.empty() && Fake.ReadGot < Fake.ReadSize) {
      Fake.ReadBuffer[Fake.ReadGot++] = Fake.FromBox.front();
      Fake.FromBox.pop_front();
    }
    Fake.ReadDone = true;
  }
  if (Fake.ReadDone) SetEvent(Fake.PendingRead->hEvent);
}
void BoxSends(std::initializer_list<uint8_t> bytes) {
  Fake.FromBox.insert(Fake.FromBox.end(), bytes);
  EndPendingRead();
}
BOOL WINAPI FakeRead(HANDLE, LPVOID buffer, DWORD n, LPDWORD got, LPOVERLAPPED ov) {
  ++Fake.Reads;
  if (Fake.ReadError) {
    SetLastError(Fake.ReadError);
    return FALSE;
  }
  Fake.PendingRead = ov;
  Fake.ReadBuffer = static_cast<uint8_t*>(buffer);
  Fake.ReadSize = n;
  Fake.ReadDone = Fake.ReadCancelled = false;
  ResetEvent(ov->hEvent);
  EndPendingRead();
  if (Fake.ReadDone) {  // bytes had come: it ends at once
    *got = Fake.ReadGot;
    Fake.PendingRead = nullptr;
    return TRUE;
  }
  *got = 0;
  SetLastError(ERROR_IO_PENDING);
  return FALSE;
}
BOOL WINAPI FakeStatus(HANDLE, LPDWORD errors, LPCOMSTAT status) {
  *errors = 0;
  *status = COMSTAT{};
  status->cbInQue = static_cast<DWORD>(Fake.FromBox.size());
  return TRUE;
}
DWORD WINAPI FakeWait(HANDLE event, DWORD ms) {
  EndPendingRead();
  return WaitForSingleObject(event, ms);
}
BOOL WINAPI FakeResult(HANDLE, LPOVERLAPPED ov, LPDWORD got, BOOL) {
  if (ov != Fake.PendingRead) {
    *got = 1;  // the write, done at once
    return TRUE;
  }
  EndPendingRead();
  if (!Fake.ReadDone && !Fake.ReadCancelled) {
    SetLastError(ERROR_IO_INCOMPLETE);
    return FALSE;
  }
  Fake.PendingRead = nullptr;
  if (Fake.ReadCancelled || Fake.ReadError) {
    SetLastError(Fake.ReadCancelled ? ERROR_OPERATION_ABORTED : Fake.ReadError);
    return FALSE;
  }
  *got = Fake.ReadGot;
  return TRUE;
}
BOOL WINAPI FakeCancel(HANDLE) {
  ++Fake.Cancels;
  if (Fake.PendingRead && !Fake.ReadDone) {
    Fake.ReadCancelled = true;
    SetEvent(Fake.PendingRead->hEvent);
  }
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
                  FakeWrite, FakeClose, FakeWait, FakeResult, FakeCancel, FakeStatus});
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

TEST_F(Win32Port, WaitsAreBoundedAndTheTimeoutsAreSetOnce) {
  ASSERT_EQ(SerialOpen(1), 0);
  // The read under way waits for its one byte without bound (the receives bound their own
  // waits); a write gives up in time.
  EXPECT_EQ(Fake.Timeouts.ReadIntervalTimeout, 0u);
  EXPECT_EQ(Fake.Timeouts.ReadTotalTimeoutMultiplier, 0u);
  EXPECT_EQ(Fake.Timeouts.ReadTotalTimeoutConstant, 0u);
  EXPECT_NE(Fake.Timeouts.WriteTotalTimeoutConstant, 0u);
  uint8_t got = 0;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(SerialReceive(got), ErrDeviceTimeout);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(ReplyWaitMs - 20));
  EXPECT_LT(waited, std::chrono::milliseconds(ReplyWaitMs + 500));
  // Dropping late bytes does not wait, and drops what came in one go unlogged.
  BoxSends({1, 2});
  EXPECT_EQ(SerialDiscardInput(), 2);
  EXPECT_EQ(SerialDiscardInput(), 0);
  EXPECT_EQ(Fake.TimeoutSets, 1);
  EXPECT_EQ(TakeWireLog(), "");  // nothing dropped was logged as received
}

// The loop waits on the event of the read under way: set exactly while bytes are there to be
// taken (or the port failed), so the loop wakes once for a reply and never for nothing.
TEST_F(Win32Port, TheReadUnderWaysEventTellsTheLoopBytesCame) {
  EXPECT_EQ(SerialWaitSource().Event, nullptr);
  ASSERT_EQ(SerialOpen(1), 0);
  const SerialWaitable source = SerialWaitSource();
  ASSERT_NE(source.Event, nullptr);
  EXPECT_EQ(source.Fd, -1);
  const HANDLE event = static_cast<HANDLE>(source.Event);
  EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  // A reply and the byte that came with it: one read, both taken together.
  BoxSends({0x4D, 0x4F});
  EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_OBJECT_0));
  uint8_t bytes[64] = {};
  int got = 0;
  ASSERT_EQ(SerialReceiveSome(bytes, 64, got, 0), 0);
  EXPECT_EQ(got, 2);
  EXPECT_EQ(bytes[0], 0x4D);
  EXPECT_EQ(bytes[1], 0x4F);
  EXPECT_NE(Fake.PendingRead, nullptr);  // the next read, now under way
  EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  // Bytes taken one at a time: the event stays set while some are left.
  BoxSends({7, 8});
  uint8_t one = 0;
  ASSERT_EQ(SerialReceiveWithin(one, 0), 0);
  EXPECT_EQ(one, 7);
  EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_OBJECT_0));
  ASSERT_EQ(SerialReceiveWithin(one, 0), 0);
  EXPECT_EQ(one, 8);
  EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(TakeWireLog(), "<4D <4F <07 <08");
  // Closing cancels the read under way and waits for its end.
  SerialClose();
  EXPECT_EQ(Fake.Cancels, 1);
  EXPECT_EQ(Fake.PendingRead, nullptr);
  EXPECT_EQ(SerialWaitSource().Event, nullptr);
}

// Asking the modem lines costs a call of the system at every byte: clear-to-send is asked at
// most once a second, and a device that cannot report it is not asked again.
TEST_F(Win32Port, ClearToSendIsAskedOnceASecondAndNeverOfADeviceWithoutLines) {
  ASSERT_EQ(SerialOpen(1), 0);
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(SerialClearToSend());
    ASSERT_EQ(SerialSend(0xF2), 0);
  }
  EXPECT_EQ(Fake.ModemAsks, 1);
  SerialClose();
  Fake.HasModemLines = false;
  Fake.ModemAsks = 0;
  ASSERT_EQ(SerialOpen(1), 0);
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(SerialClearToSend());
  Sleep(1100);
  ASSERT_TRUE(SerialClearToSend());
  EXPECT_EQ(Fake.ModemAsks, 1);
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

// Clear-to-send down is said at once, without a wait in the driver: the link waits for it
// in the loop.
TEST_F(Win32Port, ClearToSendDownIsSaidWithoutWaiting) {
  ASSERT_EQ(SerialOpen(1), 0);
  Fake.Cts = false;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(SerialClearToSend());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
  Fake.Cts = true;
  EXPECT_TRUE(SerialClearToSend());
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

// The user is told why, in words, with the device: LastFailure holds it after each failure.
TEST_F(Win32Port, FailuresNameTheDeviceAndWhy) {
  const struct {
    DWORD Error;
    const char* Why;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, "COM1: no such device"},
      {ERROR_ACCESS_DENIED, "COM1: busy (another program uses it)"},
      {ERROR_SHARING_VIOLATION, "COM1: busy"},
      {ERROR_DEVICE_NOT_CONNECTED, "COM1: the device is gone"},
      {ERROR_NOT_ENOUGH_MEMORY, "COM1: Windows error 8"},
  };
  for (const auto& c : cases) {
    Fake.CreateError = c.Error;
    SerialOpen(1);
    EXPECT_EQ(LastFailure().rfind(c.Why, 0), 0u) << LastFailure();
  }
  Fake.CreateError = 0;
  Fake.IsPort = false;
  UseSerialDevices({{1, "Z:\\dev\\null"}});
  EXPECT_EQ(SerialOpen(1), ErrBadFileName);
  EXPECT_EQ(LastFailure(), "Z:\\dev\\null: not a serial port");
  Fake.IsPort = true;
  // Clear-to-send down is no failure of the driver's: the link waits for it in the loop and
  // names it (core/link.cpp).
  ASSERT_EQ(SerialOpen(1), 0);
  Fake.Cts = false;
  EXPECT_FALSE(SerialClearToSend());
}

TEST_F(Win32Port, AnAdapterPulledOutIsADeviceThatIsNotThere) {
  ASSERT_EQ(SerialOpen(1), 0);
  Fake.ReadError = ERROR_DEVICE_NOT_CONNECTED;
  EndPendingRead();  // the read under way ends with the error, and the loop is woken for it
  EXPECT_EQ(WaitForSingleObject(static_cast<HANDLE>(SerialWaitSource().Event), 0), static_cast<DWORD>(WAIT_OBJECT_0));
  uint8_t got = 0;
  EXPECT_EQ(SerialReceive(got), ErrBadFileName);
  EXPECT_TRUE(SerialDeviceGone());
  EXPECT_EQ(SerialReceive(got), ErrBadFileName);  // and again: the port stays gone
}

TEST(Win32PortReal, APortThatDoesNotExistIsABadName) {
  UseSerialDevices({{1, "COM219"}});
  EXPECT_EQ(SerialOpen(1), ErrBadFileName);
  UseSimulatedBox();
}

}  // namespace
