// The termios driver against a real pseudo-terminal: the test holds the master side, as
// the box would, and the driver opens the slave side as COM1.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/os/clock.h"
#include "platform/os/serial.h"
#include "sim/simbox.h"

namespace {

class TermiosPort : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[256] = {};
    // The pty starts in the kernel's cooked mode (echo, line editing, XON/XOFF, CR/LF
    // translation): whatever arrives raw does so because the driver made the line raw.
    ASSERT_EQ(openpty(&Master, &Slave, name, nullptr, nullptr), 0);
    Path = name;
    UseSerialDevices({{1, Path}});
    TakeWireLog();
  }
  void TearDown() override {
    SerialClose();
    if (Master >= 0) close(Master);
    if (Slave >= 0) close(Slave);
    TakeWireLog();
    UseSimulatedBox();  // no later test reaches a real device by accident
    UseRealClock();
  }

  void WriteFromBox(const std::vector<uint8_t>& bytes) {
    ASSERT_EQ(write(Master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Everything the box side can read within waitMs.
  std::vector<uint8_t> ReadAtBox(int waitMs) {
    std::vector<uint8_t> got;
    for (;;) {
      pollfd p{Master, POLLIN, 0};
      if (poll(&p, 1, waitMs) <= 0 || !(p.revents & POLLIN)) return got;
      uint8_t buffer[256];
      const ssize_t n = read(Master, buffer, sizeof buffer);
      if (n <= 0) return got;
      got.insert(got.end(), buffer, buffer + n);
      waitMs = 50;
    }
  }

  int Master = -1, Slave = -1;
  std::string Path;
};

// Bytes that a text-mode driver would eat or change: flow control, end of file, line ends,
// interrupt characters, delete.
const std::vector<uint8_t> TrickyBytes = {17, 19, 26, 0, 255, 10, 13, 3, 4, 127, 0x1C, 0xF2};

TEST_F(TermiosPort, SentBytesArriveUnchanged) {
  ASSERT_EQ(SerialOpen(1), 0);
  for (const uint8_t b : TrickyBytes) ASSERT_EQ(SerialSend(b), 0) << "byte " << int(b);
  EXPECT_EQ(ReadAtBox(500), TrickyBytes);
}

TEST_F(TermiosPort, ReceivedBytesArriveUnchanged) {
  ASSERT_EQ(SerialOpen(1), 0);
  WriteFromBox(TrickyBytes);
  for (const uint8_t expected : TrickyBytes) {
    uint8_t got = 0x55;
    ASSERT_EQ(SerialReceive(got), 0) << "byte " << int(expected);
    EXPECT_EQ(got, expected);
  }
  // Nothing was echoed back to the box.
  EXPECT_TRUE(ReadAtBox(100).empty());
}

TEST_F(TermiosPort, MissingReplyTimesOutAfterAQuarterSecond) {
  ASSERT_EQ(SerialOpen(1), 0);
  uint8_t got = 0x55;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(SerialReceive(got), ErrDeviceTimeout);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(ms, ReplyWaitMs - 10);
  EXPECT_LT(ms, 2000);  // bounded, not forever
  EXPECT_EQ(got, 0x55) << "a failed receive leaves its target unchanged";
}

// A script on a real port runs on the virtual clock: the line's waits count on it as the
// real time they took, or the link would take a slice of a reply's wait for no time at all
// and wait the whole wait again.
TEST_F(TermiosPort, OnAVirtualClockTheLinesWaitsTakeTheirRealTime) {
  ASSERT_EQ(SerialOpen(1), 0);
  UseVirtualClock(0);
  uint8_t got = 0;
  const int64_t start = NowMs();
  EXPECT_EQ(SerialReceiveWithin(got, 50), ErrDeviceTimeout);
  EXPECT_GE(NowMs() - start, 50 - 10);
}

TEST_F(TermiosPort, ClosingSendsNothingAndThePortOpensAgain) {
  ASSERT_EQ(SerialOpen(1), 0);
  SerialClose();
  EXPECT_FALSE(SerialIsOpen());
  EXPECT_TRUE(ReadAtBox(100).empty());
  ASSERT_EQ(SerialOpen(1), 0);
  EXPECT_EQ(SerialSend(0xF3), 0);
  EXPECT_EQ(ReadAtBox(500), std::vector<uint8_t>{0xF3});
}

TEST_F(TermiosPort, BytesFromBeforeTheOpenAreDropped) {
  WriteFromBox({0x41, 0x42});
  usleep(20000);
  ASSERT_EQ(SerialOpen(1), 0);
  uint8_t got = 0;
  EXPECT_EQ(SerialReceive(got), ErrDeviceTimeout);
}

TEST_F(TermiosPort, DiscardDropsWhatHasArrivedWithoutLoggingIt) {
  ASSERT_EQ(SerialOpen(1), 0);
  WriteFromBox({0x67, 0xD2});
  usleep(20000);
  SerialDiscardInput();
  uint8_t got = 0;
  EXPECT_EQ(SerialReceive(got), ErrDeviceTimeout);
  EXPECT_EQ(TakeWireLog(), "");  // the log shows what the program read
}

// A line that kept sending has filled the terminal's input buffer: one look takes all of it,
// so once such a line stops the next command is not held back for long.
TEST_F(TermiosPort, OneDiscardTakesWhatALineThatKeptSendingLeft) {
  ASSERT_EQ(SerialOpen(1), 0);
  const std::vector<uint8_t> flood(3000, 0x55);
  WriteFromBox(flood);
  const int fd = SerialWaitSource().Fd;
  ASSERT_GE(fd, 0);
  int waiting = 0;
  for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
       waiting < 3000 && std::chrono::steady_clock::now() < end;) {
    pollfd p{fd, POLLIN, 0};
    poll(&p, 1, 10);
    ASSERT_EQ(ioctl(fd, FIONREAD, &waiting), 0);
  }
  ASSERT_EQ(waiting, 3000);
  EXPECT_EQ(SerialDiscardInput(), 3000);
  EXPECT_EQ(SerialDiscardInput(), 0);
}

TEST_F(TermiosPort, WireLogShowsBothDirectionsInOrder) {
  ASSERT_EQ(SerialOpen(1), 0);
  ASSERT_EQ(SerialSend(0x00), 0);
  ASSERT_EQ(SerialSend(0xFF), 0);
  WriteFromBox({0x4D, 0x0A});
  uint8_t got = 0;
  ASSERT_EQ(SerialReceive(got), 0);
  ASSERT_EQ(SerialReceive(got), 0);
  EXPECT_EQ(TakeWireLog(), ">00 >FF <4D <0A");
  EXPECT_EQ(TakeWireLog(), "") << "taking the log empties it";
}

TEST_F(TermiosPort, ABoxThatWentAwayIsADeviceThatIsNotThere) {
  ASSERT_EQ(SerialOpen(1), 0);
  close(Master);
  Master = -1;
  uint8_t got = 0;
  EXPECT_EQ(SerialReceive(got), ErrBadFileName) << "not a time-out: no byte can come";
  EXPECT_EQ(SerialSend(0xF2), ErrBadFileName);
}

TEST_F(TermiosPort, APortHeldByAnotherProgramIsBusy) {
  const int other = open(Path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(SerialOpen(1), ErrDeviceUnavailable);
  EXPECT_FALSE(SerialIsOpen());
  close(other);
  EXPECT_EQ(SerialOpen(1), 0);
}

TEST(TermiosOpen, FailuresMapOntoTheSystemsNumbers) {
  std::string pattern = (std::filesystem::temp_directory_path() / "momiro-serial-XXXXXX").string();
  char* const file = pattern.data();
  const int fd = mkstemp(file);
  ASSERT_GE(fd, 0);
  close(fd);
  struct Row {
    const char* Path;
    int Expected;
  } rows[] = {
      {"/nonexistent/ttyUSB9", ErrBadFileName},  // no such device
      {"/dev/null", ErrBadFileName},             // a device, but no serial port
      {file, ErrBadFileName},                    // a plain file
      {"", ErrBadFileName},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Path);
    UseSerialDevices({{1, row.Path}});
    EXPECT_EQ(SerialOpen(1), row.Expected);
    EXPECT_FALSE(SerialIsOpen());
    EXPECT_EQ(SerialSend(0x00), ErrBadFileName) << "a port that is not open";
    uint8_t b = 0;
    EXPECT_EQ(SerialReceive(b), ErrBadFileName);
  }
  if (geteuid() != 0) {  // root opens anything
    chmod(file, 0);
    UseSerialDevices({{1, file}});
    EXPECT_EQ(SerialOpen(1), ErrDeviceUnavailable) << "not permitted";
  }
  std::remove(file);
  UseSimulatedBox();
}

TEST(TermiosDevices, PortsWithoutAMappingTakeAdaptersThenBuiltInPorts) {
  using Map = std::map<int, std::string>;
  const std::vector<std::string> dev = {"tty1", "ttyACM0", "ttyUSB10", "ttyS0", "ttyUSB2",
                                        "ttyUSB", "null", "ttyS12", "ttyACM1"};
  struct Row {
    const char* What;
    Map Mapping;
    std::vector<std::string> Dev;
    std::vector<std::string> Expected;  // COM1..COM4
  } rows[] = {
      {"adapters in number order, USB before ACM", {}, dev,
       {"/dev/ttyUSB2", "/dev/ttyUSB10", "/dev/ttyACM0", "/dev/ttyACM1"}},
      {"no adapters", {}, {"tty0", "ttyS0"}, {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3"}},
      {"one adapter, built-in ports for the rest", {}, {"ttyACM3"},
       {"/dev/ttyACM3", "/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2"}},
      {"a mapped port keeps its device; the others move up", {{1, "/dev/pts/4"}}, {"ttyUSB0"},
       {"/dev/pts/4", "/dev/ttyUSB0", "/dev/ttyS0", "/dev/ttyS1"}},
      {"a device mapped explicitly is not given out twice", {{3, "/dev/ttyUSB0"}}, {"ttyUSB0", "ttyUSB1"},
       {"/dev/ttyUSB1", "/dev/ttyS0", "/dev/ttyUSB0", "/dev/ttyS1"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.What);
    for (int port = 1; port <= 4; ++port)
      EXPECT_EQ(AssignSerialDevice(port, row.Mapping, row.Dev), row.Expected[port - 1]) << "COM" << port;
  }
  EXPECT_EQ(AssignSerialDevice(5, {}, dev), "");
  EXPECT_EQ(AssignSerialDevice(0, {}, dev), "");
}

}  // namespace
