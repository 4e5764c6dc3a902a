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
// Makes the scale limits sound before anything is drawn: reversed limits exchanged, a
// temperature span below 10 widened to 10 and a pressure span below 100 to 100.
void MakeLimitsSound();
