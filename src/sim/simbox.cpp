// The simulated box: its switches, its weather model, and the serial backend that puts it
// behind COMn.
#include "sim/simbox.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <iterator>

#include "core/protocol.h"
#include "core/tables.h"
#include "platform/os/clock.h"
#include "platform/os/serial.h"

namespace {

enum class IdMode { Good, Bad, None };
enum class Scenario { Room, Cooling, Storm };

static_assert(std::size(SimBoxScenarios) == 3, "one name per Scenario, in its order");

// Replies on their way to the program, each byte with the clock time at which it arrives.
struct InFlight {
  uint8_t Byte;
  int64_t ArrivesMs;
};

struct SimBox {
  int Port = 1;
  IdMode Id = IdMode::Good;
  bool ClearToSend = true;
  bool Silent = false;
  bool Unplugged = false;
  bool Garbage = false;
  bool Flood = false;   // a byte always waiting on the line
  int64_t SlowMs = 0;
  bool TimedWaits = false;  // on the virtual clock, waits take virtual time
  int FixedTemp = -1;   // reading byte, -1 while the scenario decides
  int FixedPress = -1;
  Scenario Kind = Scenario::Room;
  // Box time at which the scenario began: the first byte after it was chosen.
  bool ScenarioStarted = false;
  int64_t ScenarioStartMs = 0;
  uint64_t GarbageSeed = 0x9E3779B97F4A7C15ull;

  // The line.
  std::deque<InFlight> Line;
  // When the last byte taken arrived, and whether the last thing the program did was to take
  // it. The bytes of one reply come together: a short wait for the next byte right after one
  // is answered at once, from the line's own time (where the line's waits take no time on
  // the clock, that time has moved on to the byte's arrival).
  int64_t LastArrivalMs = 0;
  bool JustTookAByte = false;
  std::vector<uint8_t> Reply;  // kept, so a reading costs no allocation
};
SimBox Box;

// A byte in the wrong place of the identification from the third character on.
constexpr char BadIdentification[] = "MOXIRO";
static_assert(sizeof(BadIdentification) == sizeof(IdentificationText));

constexpr double MsPerHour = 3600.0 * 1000.0;
constexpr double MsPerDay = 24.0 * MsPerHour;
constexpr double Pi = 3.14159265358979323846;

constexpr double RoomTemp = 22.0;     // degC
constexpr double RoomPress = 1013.0;  // hPa
constexpr double HotWater = 80.0;     // degC at the start of "cooling"
constexpr double CoolingTimeConstantMs = 15.0 * 60.0 * 1000.0;  // near room after an hour
constexpr double StormFall = 20.0;    // hPa over the first day of "storm"

[[gnu::hot]] uint64_t Mix(uint64_t x) {  // splitmix64 finaliser
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// Deterministic noise in [-amplitude, amplitude], fixed for each half second of box time,
// so the same script gives the same readings.
[[gnu::hot]] double Noise(uint64_t elapsedMs, uint64_t channel, double amplitude) {
  const uint64_t h = Mix((elapsedMs / 500) * 2 + channel);
  return amplitude * (static_cast<double>(h >> 11) / static_cast<double>(1ull << 53) * 2.0 - 1.0);
}

}  // namespace

// The built-in tables do not decrease, so the nearest values are the two around value's
// place in the table.
[[gnu::hot]] uint8_t NearestReading(const CalibrationTable& table, double value) {
  const auto above = std::lower_bound(table.begin(), table.end(), value,
                                      [](int16_t entry, double v) { return entry < v; });
  if (above == table.begin()) return 0;
  const int16_t belowValue = *(above - 1);
  const auto below = std::lower_bound(table.begin(), above, belowValue);
  if (above == table.end() || value - belowValue <= *above - value)
    return static_cast<uint8_t>(below - table.begin());
  return static_cast<uint8_t>(above - table.begin());
}

namespace {

[[gnu::hot]] double ScenarioTemp(double t, uint64_t elapsed) {
  const double room = RoomTemp + 0.8 * std::sin(2.0 * Pi * t / (6.0 * MsPerHour));
  switch (Box.Kind) {
    case Scenario::Cooling:
      return room + (HotWater - room) * std::exp(-t / CoolingTimeConstantMs) +
             Noise(elapsed, 0, 0.2);
    case Scenario::Room:
    case Scenario::Storm:
      break;
  }
  return room + Noise(elapsed, 0, 0.3);
}

[[gnu::hot]] double ScenarioPress(double t, uint64_t elapsed) {
  if (Box.Kind == Scenario::Storm) {
    // Smooth fall from fair weather to the low over one day, then it stays low.
    const double f = std::clamp(t / MsPerDay, 0.0, 1.0);
    return RoomPress - StormFall * (1.0 - std::cos(Pi * f)) / 2.0 + Noise(elapsed, 1, 0.3);
  }
  return RoomPress + 1.5 * std::sin(2.0 * Pi * t / (9.0 * MsPerHour)) + Noise(elapsed, 1, 0.3);
}

[[gnu::hot]] uint8_t Reading(int channel, int64_t timeMs) {
  const int fixed = channel == 1 ? Box.FixedTemp : Box.FixedPress;
  if (fixed >= 0) return static_cast<uint8_t>(fixed);
  // Unsigned difference: any pair of times gives a defined (if odd) elapsed time.
  const uint64_t elapsed =
      static_cast<uint64_t>(timeMs) - static_cast<uint64_t>(Box.ScenarioStartMs);
  const double t = std::max(0.0, static_cast<double>(timeMs) - static_cast<double>(Box.ScenarioStartMs));
  if (channel == 1) return NearestReading(BuiltinLiquidTempTable, ScenarioTemp(t, elapsed));
  return NearestReading(BuiltinPressTable1, ScenarioPress(t, elapsed));
}

void AddGarbage(std::vector<uint8_t>& reply) {
  Box.GarbageSeed = Mix(Box.GarbageSeed);
  const int count = 1 + static_cast<int>(Box.GarbageSeed % 3);
  for (int i = 0; i < count; ++i) {
    Box.GarbageSeed = Mix(Box.GarbageSeed);
    reply.push_back(static_cast<uint8_t>(Box.GarbageSeed >> 24));
  }
}

bool ParseBoxInt(std::string_view text, int64_t low, int64_t high, int64_t& value) {
  if (text.empty() || text.size() > 18) return false;
  int64_t v = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v < low || v > high) return false;
  value = v;
  return true;
}

bool ParseOnOff(std::string_view text, bool& on) {
  if (text == "on") return on = true, true;
  if (text == "off") return on = false, true;
  return false;
}

// A wait of the line. The box never waits on the real clock: its bytes come at their times
// (NextByteMs), and the loop waits for them. On the virtual clock a wait takes no time at
// all, unless the waits are timed: then a box that does not answer costs the program the
// quarter second it would cost on a real line.
[[gnu::hot]] void WaitLikeAPort(int64_t ms) {
  if (ms <= 0) return;
  if (UsingVirtualClock() && Box.TimedWaits) AdvanceVirtualClock(ms);
}

[[gnu::hot]] int64_t SimNextByteMs() {
  if (Box.Unplugged) return -1;
  if (Box.Flood) return NowMs();
  if (Box.Line.empty()) return -1;
  return Box.Line.front().ArrivesMs;
}

[[gnu::hot]] bool SimWaitsTakeNoTime() { return UsingVirtualClock() && !Box.TimedWaits; }

int SimOpen(int port) {
  Box.Line.clear();
  Box.LastArrivalMs = 0;
  if (Box.Unplugged || port != Box.Port) return ErrBadFileName;
  return 0;
}

[[gnu::hot]] int SimSend(uint8_t byte) {
  if (Box.Unplugged) return ErrBadFileName;
  if (!Box.ClearToSend) {
    WaitLikeAPort(1000);
    return ErrDeviceTimeout;
  }
  Box.JustTookAByte = false;
  const int64_t now = NowMs();
  std::vector<uint8_t>& reply = Box.Reply;
  reply.clear();
  SimBoxReceive(byte, now, reply);
  // The line delivers bytes in the order they arrive: a quick reply overtakes one from a
  // slower moment of the box that is still on its way.
  for (const uint8_t b : reply) {
    const InFlight byte{b, now + Box.SlowMs};
    Box.Line.insert(std::upper_bound(Box.Line.begin(), Box.Line.end(), byte,
                                 [](const InFlight& a, const InFlight& x) { return a.ArrivesMs < x.ArrivesMs; }),
                byte);
  }
  return 0;
}

// The byte a flooding box sends over and over.
constexpr uint8_t FloodByte = 0x55;
// The box's replies come whole: a wait this short for a byte after another is answered at
// once, without taking time.
constexpr int ByteTimesMs = 3;

[[gnu::hot]] int SimReceive(uint8_t& byte, int waitMs) {
  if (Box.Unplugged) return ErrBadFileName;
  if (Box.Flood) {
    byte = FloodByte;
    return 0;
  }
  const bool afterByte = Box.JustTookAByte && waitMs <= ByteTimesMs;
  Box.JustTookAByte = false;
  const int64_t now = afterByte ? std::max(NowMs(), Box.LastArrivalMs) : NowMs();
  if (Box.Line.empty() || Box.Line.front().ArrivesMs > now + waitMs) {
    // A reply slower than the wait stays on its way, as on a real line, and comes later:
    // the program must not take it for the reply to its next command.
    if (!afterByte) WaitLikeAPort(waitMs);
    return ErrDeviceTimeout;
  }
  WaitLikeAPort(Box.Line.front().ArrivesMs - now);
  Box.LastArrivalMs = std::max(Box.LastArrivalMs, Box.Line.front().ArrivesMs);
  Box.JustTookAByte = true;
  byte = Box.Line.front().Byte;
  Box.Line.pop_front();
  return 0;
}

// The first byte as SimReceive takes it, then those that come with it (within two byte
// times of it), as one read of a real port takes a whole reply.
[[gnu::hot]] int SimReceiveSome(uint8_t* bytes, int cap, int& got, int waitMs) {
  got = 0;
  if (const int err = SimReceive(bytes[0], waitMs); err != 0) return err;
  got = 1;
  while (got < cap && SimReceive(bytes[got], ByteTimesMs) == 0) ++got;
  return 0;
}

void SimClose() { Box.Line.clear(); }

const SerialBackend SimBoxBackend = {SimOpen,        SimSend, SimReceive, SimClose, SimReceiveSome, nullptr,
                                     SimNextByteMs, SimWaitsTakeNoTime};

}  // namespace

void UseSimulatedBox() { UseSerialBackend(SimBoxBackend); }

void ResetSimBox() { Box = SimBox{}; }

void SetSimBoxTimedWaits(bool on) { Box.TimedWaits = on; }

std::string SimBoxScenarioList(std::string_view afterDefault) {
  std::string list;
  for (size_t i = 0; i < std::size(SimBoxScenarios); ++i) {
    if (i > 0) list += i + 1 == std::size(SimBoxScenarios) ? " or " : ", ";
    list += SimBoxScenarios[i];
    if (i == 0) list += afterDefault;
  }
  return list;
}

bool SimBoxScenarioKnown(std::string_view name) {
  return std::find(std::begin(SimBoxScenarios), std::end(SimBoxScenarios), name) != std::end(SimBoxScenarios);
}

bool SetSimBoxScenario(std::string_view name) {
  for (size_t i = 0; i < std::size(SimBoxScenarios); ++i) {
    if (name != SimBoxScenarios[i]) continue;
    Box.Kind = static_cast<Scenario>(i);
    Box.FixedTemp = Box.FixedPress = -1;
    Box.ScenarioStarted = false;
    return true;
  }
  return false;
}

bool SimBoxCommand(std::string_view command) {
  const size_t blank = command.find(' ');
  const std::string_view word = command.substr(0, blank);
  std::string_view arg = blank == std::string_view::npos ? std::string_view() : command.substr(blank + 1);
  while (!arg.empty() && arg.front() == ' ') arg.remove_prefix(1);
  while (!arg.empty() && arg.back() == ' ') arg.remove_suffix(1);
  int64_t n = 0;
  bool on = false;
  if (word == "port") {
    if (!ParseBoxInt(arg, 1, 4, n)) return Failed("box port takes a port number 1-4");
    Box.Port = static_cast<int>(n);
  } else if (word == "id") {
    if (arg == "good") Box.Id = IdMode::Good;
    else if (arg == "bad") Box.Id = IdMode::Bad;
    else if (arg == "none") Box.Id = IdMode::None;
    else return Failed("box id takes good, bad or none");
  } else if (word == "cts") {
    if (!ParseOnOff(arg, on)) return Failed("box cts takes on or off");
    Box.ClearToSend = on;
  } else if (word == "temp" || word == "press") {
    if (!ParseBoxInt(arg, 0, 255, n)) return Failed("box " + std::string(word) + " takes a byte 0-255");
    (word == "temp" ? Box.FixedTemp : Box.FixedPress) = static_cast<int>(n);
  } else if (word == "scenario") {
    if (!SetSimBoxScenario(arg))
      return Failed("unknown box scenario '" + std::string(arg) + "' (" + SimBoxScenarioList() + ")");
  } else if (word == "silent") {
    if (!ParseOnOff(arg, on)) return Failed("box silent takes on or off");
    Box.Silent = on;
  } else if (word == "unplug" && arg.empty()) {
    Box.Unplugged = true;
    Box.Line.clear();
  } else if (word == "plug" && arg.empty()) {
    Box.Unplugged = false;
  } else if (word == "slow") {
    if (!ParseBoxInt(arg, 0, 24 * 3600 * 1000, n)) return Failed("box slow takes a delay in ms");
    Box.SlowMs = n;
  } else if (word == "garbage") {
    if (!ParseOnOff(arg, on)) return Failed("box garbage takes on or off");
    Box.Garbage = on;
  } else if (word == "flood") {
    if (!ParseOnOff(arg, on)) return Failed("box flood takes on or off");
    Box.Flood = on;
  } else if (word == "timed") {
    if (!ParseOnOff(arg, on)) return Failed("box timed takes on or off");
    Box.TimedWaits = on;
  } else {
    return Failed("unknown box command '" + std::string(command) + "'");
  }
  return true;
}

[[gnu::hot]] void SimBoxReceive(uint8_t byte, int64_t timeMs, std::vector<uint8_t>& reply) {
  if (!Box.ScenarioStarted) {
    Box.ScenarioStarted = true;
    Box.ScenarioStartMs = timeMs;
  }
  if (byte == IdentifyCommand) {
    if (Box.Id == IdMode::None) return;
    if (Box.Garbage) AddGarbage(reply);
    const char* text = Box.Id == IdMode::Good ? IdentificationText : BadIdentification;
    for (int i = 0; text[i] != 0; ++i) reply.push_back(static_cast<uint8_t>(text[i]));
  } else if (IsReadCommand(byte)) {
    if (Box.Silent) return;
    if (Box.Garbage) AddGarbage(reply);
    reply.push_back(Reading(ChannelOfCommand(byte), timeMs));
  }
}
