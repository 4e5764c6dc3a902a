// The simulated sensor box: answers 0xFF with the identification text and 0xF2 / 0xF3 with
// one reading byte. Its readings follow a scenario ("room", "cooling", "storm") turned into
// bytes through the inverse of the built-in liquid-temperature and 1 hPa tables; it can be
// made silent, slow, noisy, wrong, or unplugged, so every failure path can be exercised.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/link.h"
#include "core/ondo.h"
#include "platform/os/errors.h"

// Hangs the simulated box on the serial port in place of the real driver.
void UseSimulatedBox();
void ResetSimBox();  // the box of a fresh start: port 1, id good, cts on, scenario "room"
// One line of a script's "box" command without the word "box": "port 2", "id bad",
// "cts off", "temp 120", "press 200", "scenario storm", "silent on", "unplug", "plug", and
// the fault switches "slow MS", "garbage on|off", "flood on|off", and "timed on|off" (see
// SetSimBoxTimedWaits). Returns false on a bad line, its message in LastFailure.
// "slow MS": each reply comes MS ms after its command; one slower than the 250 ms a receive
// waits comes all the same, after the wait. "garbage on": one to three random bytes come
// before every reply. "flood on": the byte 0x55 comes without end, whatever is asked.
bool SimBoxCommand(std::string_view command);
// On the virtual clock the waits of the line (a reply on its way, a reply that does not
// come, clear-to-send down) take no time, unless they are timed: then they advance the
// clock as they take real time on a port, so the handlers that wait overrun their timers.
// Off after ResetSimBox; a script turns it on with "box timed on".
void SetSimBoxTimedWaits(bool on);
// The scenarios by name, the default first, in the order of the box's own list: the command
// lines, the scripts and their messages all take them from here.
constexpr std::string_view SimBoxScenarios[] = {"room", "cooling", "storm"};
// "room, cooling or storm", as a message lists them; afterDefault follows the default's name.
std::string SimBoxScenarioList(std::string_view afterDefault = "");
bool SimBoxScenarioKnown(std::string_view name);
bool SetSimBoxScenario(std::string_view name);  // false for an unknown name

// The box side of the protocol: what the box sends back for one byte received, at the time
// given (ms since the box started; the scenario's readings depend on it).
void SimBoxReceive(uint8_t byte, int64_t timeMs, std::vector<uint8_t>& reply);

// The inverse of a non-decreasing calibration table: the first reading byte whose value is
// nearest to value. The box turns its weather into bytes with it.
uint8_t NearestReading(const CalibrationTable& table, double value);
