// Calibration tables: the four built-in source tables and their replacement from the table
// files EKION.CSV, KION.CSV, KIATU1.CSV and KIATU2.CSV of the current directory.
#pragma once

#include <string_view>

#include "core/ondo.h"

extern const CalibrationTable BuiltinLiquidTempTable;
extern const CalibrationTable BuiltinAirTempTable;
extern const CalibrationTable BuiltinPressTable1;
extern const CalibrationTable BuiltinPressTable2;

// Fills LiquidTempTable, AirTempTable, PressTable1 and PressTable2 from the built-in data.
void LoadBuiltinTables();
// Replaces source tables from the table files that exist; never touches the active tables.
void LoadTableFiles();
// Reads one table file's contents into table under the error guard (heading dropped, 256
// values); returns true when every read succeeded. Used by LoadTableFiles, tests and fuzzers.
bool ReadTableFile(std::string_view contents, CalibrationTable& table);
