// The simulated box: the box side of the protocol, its weather, its switches, and the
// backend that hangs it on a port.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/tables.h"
#include "platform/os/clock.h"
#include "platform/os/serial.h"
#include "sim/simbox.h"

namespace {

constexpr int64_t Minute = 60 * 1000;
constexpr int64_t Hour = 60 * Minute;

// Hands one byte straight to the simulated box, without going through a port, and returns what it
// answers; an empty result means silence. The time defaults to 0, so calls that leave it out ask
// about the same moment.
std::vector<uint8_t> Reply(uint8_t byte, int64_t timeMs = 0) {
  std::vector<uint8_t> reply;
  SimBoxReceive(byte, timeMs, reply);
  return reply;
}

std::vector<uint8_t> Bytes(const char* text) { return {text, text + std::char_traits<char>::length(text)}; }

// ASSERT_TRUE returns only from this helper, so after a refused command the calling test is marked
// failed but still runs on.
void Box(const char* command) {
  ASSERT_TRUE(SimBoxCommand(command)) << command << ": " << LastFailure();
}

// Turns the reply byte into degrees through the built-in liquid table. A missing reply is recorded
// as a failure and yields -1000, so that nothing indexes an empty vector.
int TempAt(int64_t timeMs) {
  const auto r = Reply(0xF2, timeMs);
  EXPECT_EQ(r.size(), 1u);
  return r.empty() ? -1000 : BuiltinLiquidTempTable[r[0]];
}
int PressAt(int64_t timeMs) {
  const auto r = Reply(0xF3, timeMs);
  EXPECT_EQ(r.size(), 1u);
  return r.empty() ? -1000 : BuiltinPressTable1[r[0]];
}

class SimBoxTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetSimBox(); }
  void TearDown() override { ResetSimBox(); }
};

// --- The box side of the protocol -------------------------------------------------------

TEST_F(SimBoxTest, AnswersEachCommandAsTheBoxDoes) {
  EXPECT_EQ(Reply(0xFF), Bytes(IdentificationText));
  EXPECT_EQ(Reply(0x00), std::vector<uint8_t>{});
  EXPECT_EQ(Reply(0xF2).size(), 1u);
  EXPECT_EQ(Reply(0xF3).size(), 1u);
  for (const uint8_t other : {0x01, 0x1A, 0xF1, 0xF4, 0xFE}) EXPECT_TRUE(Reply(other).empty()) << int(other);
}

TEST_F(SimBoxTest, IdentificationModes) {
  Box("id bad");
  const auto bad = Reply(0xFF);
  ASSERT_EQ(bad.size(), 6u);
  EXPECT_EQ(bad[0], 'M');
  EXPECT_EQ(bad[1], 'O');
  EXPECT_NE(bad[2], static_cast<uint8_t>(IdentificationText[2])) << "wrong from the third character";
  Box("id none");
  EXPECT_TRUE(Reply(0xFF).empty());
  EXPECT_EQ(Reply(0xF2).size(), 1u) << "readings are still answered";
  Box("id good");
  EXPECT_EQ(Reply(0xFF), Bytes(IdentificationText));
}

TEST_F(SimBoxTest, SilentBoxAnswersNoReadingsButStillIdentifies) {
  Box("silent on");
  EXPECT_TRUE(Reply(0xF2).empty());
  EXPECT_TRUE(Reply(0xF3).empty());
  EXPECT_EQ(Reply(0xFF), Bytes(IdentificationText));
  Box("silent off");
  EXPECT_EQ(Reply(0xF2).size(), 1u);
}

TEST_F(SimBoxTest, FixedBytesHoldUntilAScenarioIsChosenAgain) {
  Box("temp 120");
  Box("press 0");
  for (const int64_t t : {int64_t{0}, 10 * Minute, 5 * Hour}) {
    EXPECT_EQ(Reply(0xF2, t), std::vector<uint8_t>{120});
    EXPECT_EQ(Reply(0xF3, t), std::vector<uint8_t>{0});
  }
  Box("temp 255");
  EXPECT_EQ(Reply(0xF2), std::vector<uint8_t>{255});
  Box("scenario room");
  EXPECT_NEAR(TempAt(0), 22, 2);
  EXPECT_NEAR(PressAt(0), 1013, 3);
}

TEST_F(SimBoxTest, GarbageComesBeforeTheReplyNotInsteadOfIt) {
  Box("temp 77");
  Box("garbage on");
  for (int i = 0; i < 20; ++i) {
    const auto r = Reply(0xF2);
    // One to three garbage bytes go ahead of the single reading, hence two to four in all.
    ASSERT_GE(r.size(), 2u);
    ASSERT_LE(r.size(), 4u);
    EXPECT_EQ(r.back(), 77);
  }
  const auto id = Reply(0xFF);
  ASSERT_GT(id.size(), 6u);
  EXPECT_EQ(std::vector<uint8_t>(id.end() - 6, id.end()), Bytes(IdentificationText));
  Box("garbage off");
  EXPECT_EQ(Reply(0xF2), std::vector<uint8_t>{77});
}

// --- Weather -----------------------------------------------------------------------------

TEST(NearestReading, IsTheFirstByteWithTheNearestTableValue) {
  const struct {
    const char* Name;
    const CalibrationTable& Table;
  } tables[] = {{"liquid temperature", BuiltinLiquidTempTable}, {"1 hPa", BuiltinPressTable1}};
  for (const auto& t : tables) {
    // Steps of 0.25 are exact in binary, so the loop gathers no rounding error and tests 4641
    // values per table, from -60 to 1100.
    for (double value = -60; value <= 1100; value += 0.25) {
      // A plain search over the 256 bytes serves as the reference. Its strict comparison keeps the
      // earlier byte when two table values are equally near, so ties and repeated values go to the
      // lowest byte.
      int expected = 0;
      for (int r = 1; r < 256; ++r)
        if (std::fabs(t.Table[r] - value) < std::fabs(t.Table[expected] - value)) expected = r;
      ASSERT_EQ(NearestReading(t.Table, value), expected) << t.Name << " at " << value;
    }
  }
  EXPECT_EQ(NearestReading(BuiltinLiquidTempTable, 22), 103);
  EXPECT_EQ(NearestReading(BuiltinPressTable1, 1013), 210);
  // Comparisons with NaN using < are false, so a search like the one above that starts at byte 0
  // never leaves it.
  EXPECT_EQ(NearestReading(BuiltinPressTable1, std::nan("")), 0);
}

TEST_F(SimBoxTest, RoomIsAboutTwentyTwoDegreesAndStandardPressure) {
  std::vector<int> temps, presses;
  for (int64_t t = 0; t < 12 * Hour; t += 7 * Minute) {
    temps.push_back(TempAt(t));
    presses.push_back(PressAt(t));
  }
  for (size_t i = 0; i < temps.size(); ++i) {
    SCOPED_TRACE("sample " + std::to_string(i));
    EXPECT_GE(temps[i], 20);
    EXPECT_LE(temps[i], 24);
    EXPECT_GE(presses[i], 1009);
    EXPECT_LE(presses[i], 1017);
  }
  // It is weather, not a constant.
  EXPECT_NE(*std::min_element(temps.begin(), temps.end()), *std::max_element(temps.begin(), temps.end()));
  EXPECT_NE(*std::min_element(presses.begin(), presses.end()),
            *std::max_element(presses.begin(), presses.end()));
}

TEST_F(SimBoxTest, ReadingsAreTheSameEveryRun) {
  std::vector<uint8_t> first, second;
  // The step of 777 is odd, so t alternates between even and odd and the calls alternate between
  // pressure and temperature, starting with 0xF3 at t = 0.
  for (int64_t t = 0; t < Hour; t += 777) first.push_back(Reply(t % 2 ? 0xF2 : 0xF3, t)[0]);
  ResetSimBox();
  for (int64_t t = 0; t < Hour; t += 777) second.push_back(Reply(t % 2 ? 0xF2 : 0xF3, t)[0]);
  EXPECT_EQ(first, second);
}

TEST_F(SimBoxTest, CoolingStartsHotAndReachesRoomTemperatureWithinAnHour) {
  ASSERT_TRUE(SetSimBoxScenario("cooling"));
  const int start = TempAt(0);
  EXPECT_GE(start, 75);
  EXPECT_LE(start, 85);
  const int quarter = TempAt(15 * Minute);
  const int hour = TempAt(Hour);
  // The drop is steep at first and then flattens: more than 15 degrees in the first quarter hour,
  // still falling after that, and within 2 of 22 after three hours.
  EXPECT_LT(quarter, start - 15);
  EXPECT_GT(quarter, hour);
  EXPECT_LE(hour, 26);
  EXPECT_NEAR(TempAt(3 * Hour), 22, 2);
}

TEST_F(SimBoxTest, ScenarioTimeStartsWhenTheScenarioIsChosen) {
  Reply(0xF2, 5 * Hour);  // the box has been running for hours
  ASSERT_TRUE(SetSimBoxScenario("cooling"));
  // If the scenario counted from time 0, the water would be five hours old here and read about 22;
  // counted from the choice, it is about a second old and still in the starting range.
  EXPECT_GE(TempAt(5 * Hour + 1000), 75) << "the water is hot when it is poured in";
}

TEST_F(SimBoxTest, StormPressureFallsAboutTwentyHectopascalsInADay) {
  ASSERT_TRUE(SetSimBoxScenario("storm"));
  const int start = PressAt(0);
  EXPECT_NEAR(start, 1013, 2);
  int previous = start;
  for (int64_t t = 2 * Hour; t <= 24 * Hour; t += 2 * Hour) {
    const int p = PressAt(t);
    // A rise of one hectopascal between samples is allowed. Since previous is the last sample and
    // not the lowest, a slow climb would pass here; the 24-hour check below is what demands a fall
    // of 17 to 23.
    EXPECT_LE(p, previous + 1) << "at hour " << t / Hour;
    previous = p;
  }
  EXPECT_NEAR(start - PressAt(24 * Hour), 20, 3);
  EXPECT_NEAR(TempAt(24 * Hour), 22, 2);
}

TEST_F(SimBoxTest, UnknownScenarioIsRefusedAndChangesNothing) {
  Box("temp 9");
  EXPECT_FALSE(SetSimBoxScenario("windy"));
  EXPECT_FALSE(SetSimBoxScenario(""));
  EXPECT_EQ(Reply(0xF2), std::vector<uint8_t>{9});
}

TEST_F(SimBoxTest, OddTimesGiveAReadingAndNoCrash) {
  for (const int64_t t : {INT64_MIN, int64_t{-1}, int64_t{0}, INT64_MAX}) {
    ResetSimBox();
    for (const char* s : {"room", "cooling", "storm"}) {
      ASSERT_TRUE(SetSimBoxScenario(s));
      EXPECT_EQ(Reply(0xF2, t).size(), 1u);
      // -1 - t mirrors the time without overflow: INT64_MIN becomes INT64_MAX and the reverse,
      // while a plain -t would overflow for INT64_MIN. The next scenario is then chosen after the
      // box last saw the opposite extreme, where a simple time difference would not fit in 64
      // bits.
      EXPECT_EQ(Reply(0xF3, -1 - t).size(), 1u);
    }
  }
}

// --- Script commands ---------------------------------------------------------------------

TEST_F(SimBoxTest, BadCommandsAreRefusedWithAMessage) {
  const char* bad[] = {"port 0",   "port 5",     "port x",        "port",       "id maybe",
                       "id",       "cts",        "cts yes",       "temp 256",   "temp -1",
                       "temp",     "press 1.5",  "scenario windy", "scenario",  "silent maybe",
                       "slow -5",  "slow fast",  "garbage",       "unplug now", "plug in",
                       "frobnicate", ""};
  for (const char* line : bad) {
    // Cleared for each line, so a message left by the line before cannot satisfy the check that
    // this one gave a reason.
    ClearFailure();
    EXPECT_FALSE(SimBoxCommand(line)) << "'" << line << "'";
    EXPECT_FALSE(LastFailure().empty()) << "'" << line << "'";
  }
  const char* good[] = {"port 4", "id none", "cts off", "temp 0", "press 255", "scenario storm",
                        "silent off", "unplug", "plug", "slow 0", "slow 300", "garbage off"};
  for (const char* line : good) {
    EXPECT_TRUE(SimBoxCommand(line)) << "'" << line << "': " << LastFailure();
  }
}

// --- The simulated backend ---------------------------------------------------------------

class SimBoxPort : public ::testing::Test {
 protected:
  // The clock and the backend are switched before the box is reset, and the wire log is taken last
  // to empty it, so a test later sees only its own traffic there.
  void SetUp() override {
    UseVirtualClock(MakeDateTime(2026, 5, 5, 10, 0, 0));
    UseSimulatedBox();
    ResetSimBox();
    TakeWireLog();
  }
  void TearDown() override {
    SerialClose();
    ResetSimBox();
    TakeWireLog();
    UseRealClock();
  }
  // Sends a command and reads until a receive fails, normally by timeout, so the length of the
  // reply need not be known. A failed send also gives an empty vector; tests that check the error
  // code call SerialSend themselves.
  static std::vector<uint8_t> Exchange(uint8_t command) {
    std::vector<uint8_t> got;
    if (SerialSend(command) != 0) return got;
    uint8_t b = 0;
    while (SerialReceive(b) == 0) got.push_back(b);
    return got;
  }
};

TEST_F(SimBoxPort, OnlyTheBoxesPortOpens) {
  EXPECT_EQ(SerialOpen(1), 0);
  EXPECT_TRUE(SerialIsOpen());
  // Port 1 is open when the loop begins, so the first failed open also shows that trying another
  // port gives up the one held.
  for (const int port : {2, 3, 4, 0, 9}) {
    SCOPED_TRACE(port);
    EXPECT_EQ(SerialOpen(port), ErrBadFileName);
    EXPECT_FALSE(SerialIsOpen());
    EXPECT_EQ(SerialSend(0x00), ErrBadFileName);
  }
  Box("port 3");
  EXPECT_EQ(SerialOpen(1), ErrBadFileName);
  EXPECT_EQ(SerialOpen(3), 0);
}

TEST_F(SimBoxPort, RepliesCrossTheLineAndTheWireLogShowsThem) {
  ASSERT_EQ(SerialOpen(1), 0);
  Box("temp 103");
  EXPECT_EQ(Exchange(0xFF), Bytes(IdentificationText));
  EXPECT_EQ(Exchange(0xF2), std::vector<uint8_t>{103});
  // Each byte is logged as > for sent or < for received, then two hex digits, with spaces between
  // entries: reading 103 is 6 * 16 + 7, hence 67.
  EXPECT_EQ(TakeWireLog(), ">FF <4D <4F <4D <49 <52 <4F >F2 <67");
}

TEST_F(SimBoxPort, NoReplyIsATimeout) {
  ASSERT_EQ(SerialOpen(1), 0);
  uint8_t b = 0x55;
  EXPECT_EQ(SerialReceive(b), ErrDeviceTimeout);
  Box("silent on");
  ASSERT_EQ(SerialSend(0xF2), 0);
  EXPECT_EQ(SerialReceive(b), ErrDeviceTimeout);
  EXPECT_EQ(b, 0x55);
  EXPECT_EQ(NowMs(), 0) << "on the virtual clock a wait takes no time";
}

TEST_F(SimBoxPort, ClearToSendDownFailsSends) {
  Box("cts off");
  ASSERT_EQ(SerialOpen(1), 0);
  EXPECT_EQ(SerialSend(0x00), ErrDeviceTimeout);
  Box("cts on");
  EXPECT_EQ(SerialSend(0x00), 0);
  EXPECT_EQ(TakeWireLog(), ">00") << "a failed send puts nothing on the wire";
}

TEST_F(SimBoxPort, UnpluggedBoxFailsAndWorksAgainWhenPluggedIn) {
  Box("unplug");
  EXPECT_EQ(SerialOpen(1), ErrBadFileName);
  Box("plug");
  ASSERT_EQ(SerialOpen(1), 0);
  ASSERT_EQ(SerialSend(0xF2), 0);
  Box("unplug");
  uint8_t b = 0;
  EXPECT_EQ(SerialReceive(b), ErrBadFileName) << "the reply was lost with the box";
  EXPECT_EQ(SerialSend(0xF2), ErrBadFileName);
  Box("plug");
  // The port stays open through the unplugging, so no second SerialOpen is needed. Exactly one
  // byte from the exchange below means that the reply lost earlier does not turn up late.
  EXPECT_TRUE(SerialIsOpen());
  EXPECT_EQ(Exchange(0xF3).size(), 1u);
}

TEST_F(SimBoxPort, SlowRepliesWithinAQuarterSecondArriveSlowerOnesAreLost) {
  ASSERT_EQ(SerialOpen(1), 0);
  Box("temp 50");
  Box("slow 250");
  EXPECT_EQ(Exchange(0xF2), std::vector<uint8_t>{50});
  Box("slow 251");
  ASSERT_EQ(SerialSend(0xF2), 0);
  uint8_t b = 0;
  EXPECT_EQ(SerialReceive(b), ErrDeviceTimeout);
  TakeWireLog();
  // Had the byte come afterwards, it would have been taken for the next command's reply.
  AdvanceVirtualClock(300);
  // The 300 ms have outlasted the delay of 251, and neither this discard nor the receive after it
  // may bring up the lost byte.
  SerialDiscardInput();
  EXPECT_EQ(SerialReceive(b), ErrDeviceTimeout);
  EXPECT_EQ(TakeWireLog(), "");
  Box("slow 0");
  EXPECT_EQ(Exchange(0xF2), std::vector<uint8_t>{50});
}

TEST_F(SimBoxPort, RepliesLeftOnTheLineAreDroppedBeforeTheNextCommand) {
  ASSERT_EQ(SerialOpen(1), 0);
  Box("id bad");
  ASSERT_EQ(SerialSend(0xFF), 0);
  uint8_t b = 0;
  ASSERT_EQ(SerialReceive(b), 0);
  TakeWireLog();
  SerialDiscardInput();
  EXPECT_EQ(TakeWireLog(), "");
  EXPECT_EQ(SerialReceive(b), ErrDeviceTimeout);
}

TEST_F(SimBoxPort, ReopeningDropsRepliesInFlight) {
  ASSERT_EQ(SerialOpen(1), 0);
  ASSERT_EQ(SerialSend(0xFF), 0);
  ASSERT_EQ(SerialOpen(1), 0);
  uint8_t b = 0;
  EXPECT_EQ(SerialReceive(b), ErrDeviceTimeout);
}

TEST_F(SimBoxPort, WireLogKeepsTheNewestBytes) {
  ASSERT_EQ(SerialOpen(1), 0);
  const size_t total = 2 * WireLogLimit + 3;
  // The mask keeps each byte below 0x80, so the answered commands 0xF2, 0xF3 and 0xFF are not sent
  // and the log fills with sent bytes alone.
  for (size_t i = 0; i < total; ++i) ASSERT_EQ(SerialSend(static_cast<uint8_t>(i & 0x7F)), 0);
  const std::string log = TakeWireLog();
  // An entry is three characters plus a separating space, with none after the last: two entries
  // such as >00 >01 take 2 * 4 - 1 = 7.
  EXPECT_EQ(log.size(), WireLogLimit * 4 - 1);
  const uint8_t last = static_cast<uint8_t>((total - 1) & 0x7F);
  char tail[4];
  std::snprintf(tail, sizeof tail, "%02X", last);
  EXPECT_EQ(log.substr(log.size() - 3), std::string(">") + tail);
}

}  // namespace
