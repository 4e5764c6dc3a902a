// The settings file KIATU.TXT: colours, scale limits, sensor choices, interval, port and
// the alarm list, read once at start-up.
#pragma once

#include <string>
#include <string_view>

#include "core/ondo.h"

// Sets the defaults, fills the active tables (liquid temperature and 1 hPa) and reads
// KIATU.TXT of the current directory.
void LoadSettings();
// Handles the contents of a settings file as LoadSettings does after opening it (tests,
// fuzzers). The defaults are not set here.
void ReadSettingsText(std::string_view contents);
// Leading run of digits and "-" read as a number, nearest int with halves to even; 0 if none.
int16_t LeadingNumber(std::string_view text);
// Leading ASCII blanks and full-width blanks (0x81 0x40) removed, a-z upper-cased, the second
// byte of a Shift-JIS double-byte character left alone.
std::string NormaliseLine(std::string_view line);
constexpr float TempLeastSpan = 10;    // degC between the thermometer's limits, at least
constexpr float PressLeastSpan = 100;  // hPa between the barometer's limits, at least
// The limit rule of the settings file and the settings window: reversed limits are exchanged
// (the new lower limit a whole number, halves to even) and too narrow ones widened by raising
// the upper, so no scale factor is ever infinite or negative.
void MakeLimitPairSound(float& top, float& bottom, float leastSpan);
// Both pairs through the rule, before anything is drawn.
void MakeLimitsSound();
