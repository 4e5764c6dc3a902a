// The link kept while the program runs: a device found gone closes the port and pauses the
// readings without touching the line; the port is tried again once a second, and the
// opening sequence identifies the box anew.
#include <gtest/gtest.h>

#include <string>

#include "core/link.h"
#include "core/read_channel.h"
#include "core/link_watch.h"
#include "core/ondo.h"
#include "forms/forms.h"
#include "platform/os/clock.h"
#include "platform/os/serial.h"
#include "sim/simbox.h"

namespace {

void Box(const char* command) {
  ASSERT_TRUE(SimBoxCommand(command)) << command << ": " << LastFailure();
}

class LinkWatch : public ::testing::Test {
 protected:
  void SetUp() override {
    State = ProgramState{};
    State.Port = 1;
    ResetForms();
    ResetLinkWatch();
    SetPortPrompt(nullptr);
    UseVirtualClock(MakeDateTime(2026, 5, 5, 10, 37, 0));
    UseSimulatedBox();
    ResetSimBox();
    OpenSensorLink();
    ASSERT_EQ(State.NotConnected, 0);
    TakeWireLog();
  }
  void TearDown() override {
    SerialClose();
    ResetSimBox();
    ResetLinkWatch();
    TakeWireLog();
    UseRealClock();
  }
  // One reading, waiting for it as the loop would; -1 when none came.
  static int Read(int channel) {
    const int reading = ReadChannelKeepingLink(channel);
    AdvanceVirtualClock(1000);  // past the channel's rest
    return reading;
  }
};

TEST_F(LinkWatch, ADeviceFoundGoneClosesThePortOnceAndTheReadingsPause) {
  const int generation = LinkWatchGeneration();
  Box("unplug");
  EXPECT_EQ(Read(1), -1);
  EXPECT_TRUE(LinkLost());
  EXPECT_FALSE(SerialIsOpen());
  EXPECT_EQ(LinkWatchGeneration(), generation + 1);
  TakeWireLog();
  EXPECT_EQ(StartReadingKeepingLink(2), -1) << "within the second: no try";
  EXPECT_EQ(TakeWireLog(), "") << "nothing on the line while the device is gone";
  EXPECT_EQ(LinkWatchGeneration(), generation + 1) << "found gone once, not at every reading";
}

TEST_F(LinkWatch, ThePortComesBackWithTheOpeningSequenceAndTheReadingsGoOn) {
  Box("unplug");
  Read(1);
  ASSERT_TRUE(LinkLost());
  Box("plug");
  Box("temp 100");
  const int generation = LinkWatchGeneration();
  EXPECT_EQ(Read(1), 100);
  EXPECT_FALSE(LinkLost());
  EXPECT_EQ(State.NotConnected, 0);
  EXPECT_EQ(LinkWatchGeneration(), generation + 1);
  EXPECT_EQ(TakeWireLog(), ">00 >00 >00 >FF <4D <4F <4D <49 <52 <4F >F2 <64");
}

TEST_F(LinkWatch, TheNextTryComesASecondAfterTheLast) {
  Box("unplug");
  EXPECT_EQ(ReadChannelKeepingLink(1), -1);  // found gone: the next try a second from now
  Box("plug");
  AdvanceVirtualClock(ReopenEveryMs - 1);
  EXPECT_EQ(StartReadingKeepingLink(1), -1);
  EXPECT_TRUE(LinkLost()) << "plugged in again, but not tried before its second";
  AdvanceVirtualClock(1);
  StartReadingKeepingLink(1);
  EXPECT_FALSE(LinkLost());
}

TEST_F(LinkWatch, ABoxThatComesBackWithoutItsNameIsNotConnectedButNotLost) {
  Box("unplug");
  Read(1);
  Box("plug");
  Box("id bad");
  Read(1);
  EXPECT_FALSE(LinkLost()) << "the port is there: nothing is repeated for a box that is wrong";
  EXPECT_EQ(State.NotConnected, -1);
  EXPECT_TRUE(SerialIsOpen());
}

TEST_F(LinkWatch, BytesNobodyAskedForAreTakenButNotWhileTheDeviceIsGone) {
  Box("unplug");
  Read(1);
  TakeWireLog();
  TakeStrayBytesKeepingLink();
  EXPECT_FALSE(SerialIsOpen()) << "no reopening from the loop's look at the line";
  EXPECT_TRUE(LinkLost());
}

TEST_F(LinkWatch, AResetForgetsALostLink) {
  Box("unplug");
  Read(1);
  ASSERT_TRUE(LinkLost());
  ResetLinkWatch();
  EXPECT_FALSE(LinkLost());
}

}  // namespace
