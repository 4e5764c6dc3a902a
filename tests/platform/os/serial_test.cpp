// The serial service above its backends: why an open or a send failed is always named, in the
// backend's words or else by its error number, and a send to a port that did not open keeps
// the open's reason for the line that tells the user.
#include <gtest/gtest.h>

#include <string>

#include "platform/os/errors.h"
#include "platform/os/serial.h"

namespace {

struct Fake {
  int OpenErr = 0, SendErr = 0;
  const char* Why = nullptr;  // the backend's own words, or none
};
Fake F;

int FakeFail(int err) { return err != 0 && F.Why ? Fail(err, F.Why) : err; }
int FakeOpen(int) { return FakeFail(F.OpenErr); }
int FakeSend(uint8_t) { return FakeFail(F.SendErr); }
int FakeReceive(uint8_t&, int) { return ErrDeviceTimeout; }
void FakeClose() {}
const SerialBackend FakeBackend = {FakeOpen, FakeSend, FakeReceive, FakeClose, nullptr, nullptr};

class SerialService : public ::testing::Test {
 protected:
  void SetUp() override {
    F = {};
    UseSerialBackend(FakeBackend);
  }
  void TearDown() override {
    SerialClose();
    UseSerialBackend(DeviceBackend);
    TakeWireLog();
  }
};

TEST_F(SerialService, AFailureWithoutTheBackendsWordsIsNamedByItsNumber) {
  const struct {
    int Err;
    const char* Said;
  } cases[] = {
      {ErrBadFileName, "no such device"},
      {ErrDeviceUnavailable, "busy or not permitted"},
      {ErrDeviceTimeout, "clear-to-send stayed down for a second (is the box switched on?)"},
      {ErrFileAccess, "it cannot be used"},
  };
  for (const auto& c : cases) {
    F.OpenErr = c.Err;
    EXPECT_EQ(SerialOpen(1), c.Err);
    EXPECT_EQ(LastFailure(), c.Said) << c.Err;
  }
}

TEST_F(SerialService, TheBackendsOwnWordsStand) {
  F.OpenErr = ErrDeviceUnavailable;
  F.Why = "/dev/ttyUSB0: busy (another program uses it)";
  EXPECT_EQ(SerialOpen(1), ErrDeviceUnavailable);
  EXPECT_EQ(LastFailure(), "/dev/ttyUSB0: busy (another program uses it)");
}

TEST_F(SerialService, ASendToAPortThatDidNotOpenKeepsTheOpensReason) {
  F.OpenErr = ErrBadFileName;
  F.Why = "/dev/ttyS3: no hardware behind it";
  SerialOpen(1);
  EXPECT_EQ(SerialSend(0), ErrBadFileName);
  EXPECT_EQ(LastFailure(), "/dev/ttyS3: no hardware behind it");
}

TEST_F(SerialService, AnOpenThatWorksLeavesNoOldReasonForAFailedSend) {
  F.OpenErr = ErrBadFileName;
  F.Why = "/dev/ttyS0: no such device";
  SerialOpen(1);
  F = {};
  ASSERT_EQ(SerialOpen(1), 0);
  EXPECT_EQ(LastFailure(), "");
  F.SendErr = ErrDeviceTimeout;
  EXPECT_EQ(SerialSend(0), ErrDeviceTimeout);
  EXPECT_EQ(LastFailure(), "clear-to-send stayed down for a second (is the box switched on?)");
}

}  // namespace
