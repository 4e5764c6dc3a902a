/*
 * Compares the built-in calibration tables with known values, then checks how ReadTableFile
 * overlays a 256-entry table with the numbers in a text and how LoadTableFiles does the same with
 * files on disk. Expected tables are built from one ramp, 3r - 300, laid over a known starting
 * table, so an entry that was skipped, shifted or wrongly kept shows up in the comparison. The
 * tests share the global State, and those that depend on its tables load or fill them first.
 * Besides the return value, printed lines and State.LastError are checked as reports of a failed
 * read.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/error_guard.h"
#include "core/ondo.h"
#include "core/tables.h"
#include "forms/forms.h"
#include "platform/os/textfile.h"
#include "core/dir_fixture.h"

namespace {

class TablesDirTest : public coretest::EmptyDirTest {
 protected:
  TablesDirTest() : EmptyDirTest("momiro_core_tables_") {}
};

// value(r) for r in 0..count-1, joined with sep and ended by a line end.
std::string Values(int count, const std::function<std::string(int)>& value,
                   const std::string& sep = "\r\n") {
  // The separator goes only between values: the last one is followed by CR LF whatever sep is, so
  // a caller that wants no final line end must cut two characters.
  std::string text;
  for (int r = 0; r < count; ++r) text += value(r) + (r + 1 < count ? sep : "\r\n");
  return text;
}
// A table file: a heading that looks like values, then the values.
std::string TableText(int count, const std::function<std::string(int)>& value,
                      const std::string& sep = "\r\n") {
  // Were the heading not skipped, its 1,2,3 would fill the first three entries and push the ramp
  // along.
  return "heading 1,2,3\r\n" + Values(count, value, sep);
}
std::string Ramp(int r) { return std::to_string(r * 3 - 300); }
CalibrationTable RampTable() {
  CalibrationTable t{};
  for (int r = 0; r < 256; ++r) t[r] = static_cast<int16_t>(r * 3 - 300);
  return t;
}

TEST(BuiltinTables, HoldTheCalibrationValues) {
  struct Row {
    const CalibrationTable* Table;
    const char* Name;
    int Reading;
    int16_t Value;
  } rows[] = {
      {&BuiltinLiquidTempTable, "liquid", 0, -40},    {&BuiltinLiquidTempTable, "liquid", 14, -32},
      {&BuiltinLiquidTempTable, "liquid", 39, -10},   {&BuiltinLiquidTempTable, "liquid", 59, 0},
      {&BuiltinLiquidTempTable, "liquid", 127, 32},   {&BuiltinLiquidTempTable, "liquid", 194, 64},
      {&BuiltinLiquidTempTable, "liquid", 241, 112},  {&BuiltinLiquidTempTable, "liquid", 255, 120},
      {&BuiltinAirTempTable, "air", 14, -31},         {&BuiltinAirTempTable, "air", 39, -10},
      {&BuiltinAirTempTable, "air", 183, 62},         {&BuiltinAirTempTable, "air", 239, 114},
      {&BuiltinAirTempTable, "air", 255, 120},        {&BuiltinPressTable1, "press1", 0, 800},
      {&BuiltinPressTable1, "press1", 22, 823},       {&BuiltinPressTable1, "press1", 135, 937},
      {&BuiltinPressTable1, "press1", 215, 1019},     {&BuiltinPressTable1, "press1", 255, 1060},
      {&BuiltinPressTable2, "press2", 0, 692},        {&BuiltinPressTable2, "press2", 15, 723},
      {&BuiltinPressTable2, "press2", 16, 723},       {&BuiltinPressTable2, "press2", 150, 1000},
      {&BuiltinPressTable2, "press2", 250, 1200},     {&BuiltinPressTable2, "press2", 255, 1211},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.Name) + "[" + std::to_string(row.Reading) + "]");
    EXPECT_EQ((*row.Table)[row.Reading], row.Value);
  }
}

TEST(BuiltinTables, AreNonDecreasingAndTemperaturesSaturate) {
  const CalibrationTable* tables[] = {&BuiltinLiquidTempTable, &BuiltinAirTempTable,
                                      &BuiltinPressTable1, &BuiltinPressTable2};
  for (size_t t = 0; t < std::size(tables); ++t) {
    // Starts at 1 because each entry is compared with the one before. Equal neighbours are
    // allowed, as at readings 15 and 16 of the second pressure table, both 723.
    for (int r = 1; r < 256; ++r) {
      SCOPED_TRACE("table " + std::to_string(t) + " reading " + std::to_string(r));
      EXPECT_LE((*tables[t])[r - 1], (*tables[t])[r]);
    }
  }
  for (const CalibrationTable* t : {&BuiltinLiquidTempTable, &BuiltinAirTempTable}) {
    EXPECT_EQ((*t)[0], -40);
    EXPECT_EQ((*t)[255], 120);
  }
}

TEST(BuiltinTables, LoadIntoTheSourceTablesOnly) {
  // 7 marks the active table, so a load that also wrote there would change entry 0.
  State.ActiveTempTable.fill(7);
  LoadBuiltinTables();
  EXPECT_EQ(State.LiquidTempTable, BuiltinLiquidTempTable);
  EXPECT_EQ(State.AirTempTable, BuiltinAirTempTable);
  EXPECT_EQ(State.PressTable1, BuiltinPressTable1);
  EXPECT_EQ(State.PressTable2, BuiltinPressTable2);
  EXPECT_EQ(State.ActiveTempTable[0], 7);
}

TEST(ReadTableFile, ReadsTheValuesOfAFile) {
  const CalibrationTable before = BuiltinPressTable1;
  auto changed = [&](std::initializer_list<std::pair<int, int16_t>> changes) {
    CalibrationTable t = before;
    for (auto [r, v] : changes) t[r] = v;
    return t;
  };
  auto firstRamp = [&](int count) {
    CalibrationTable t = before;
    for (int r = 0; r < count; ++r) t[r] = RampTable()[r];
    return t;
  };
  // Exact halves go to the even neighbour: 12.5 gives 12 but 13.5 gives 14, and the negative ones
  // mirror that. 7.49 is below the half and shows that blanks around a number are ignored.
  static const char* const Halves[] = {"12.5", "13.5", "-12.5", "-13.5", "  7.49 "};
  CalibrationTable halvesRead{};
  halvesRead[0] = 12, halvesRead[1] = 14, halvesRead[2] = -12, halvesRead[3] = -14, halvesRead[4] = 7;
  // A line end and a comma each close an item, so a line end followed by a comma leaves an empty
  // item between values. Value r then lands on entry 2r: entry 0 gets -300, entry 1 keeps its old
  // content, entry 2 gets -297. The 256 entries are used up after 128 values, and the empty items
  // make the result false. A comma followed by a line end counts as one separator.
  struct Row {
    const char* Name;
    std::string Contents;
    bool AllRead;
    CalibrationTable After;
  } rows[] = {
      {"one value a line", TableText(256, Ramp), true, RampTable()},
      {"all on one line", TableText(256, Ramp, ","), true, RampTable()},
      {"comma and line end, blanks around", TableText(256, Ramp, " ,\t\r\n  "), true, RampTable()},
      {"line ends, blanks around", TableText(256, Ramp, "\t \n "), true, RampTable()},
      {"line end then comma: an empty item", TableText(256, Ramp, "\n,"), false,
       [] { CalibrationTable t = BuiltinPressTable1; for (int r = 0; r < 128; ++r) t[2 * r] = RampTable()[r]; return t; }()},
      {"LF only, no last line end",
       "h\n" + [] { std::string v = Values(256, Ramp, "\n"); v.resize(v.size() - 2); return v; }(),
       true, RampTable()},
      {"values after the 256th unread", TableText(300, Ramp), true, RampTable()},
      {"fewer values keep the rest", TableText(100, Ramp), false, firstRamp(100)},
      {"heading only", "1,2,3\r\n", false, before},
      {"empty file", "", false, before},
      {"0x1A ends the data", "h\r\n1,2,3\x1A" "5,5,5", false, changed({{0, 1}, {1, 2}, {2, 3}})},
      {"halves to even", TableText(256, [](int r) { return std::string(r < 5 ? Halves[r] : "0"); }),
       true, halvesRead},
  };
  for (Row& row : rows) {
    SCOPED_TRACE(row.Name);
    CalibrationTable table = before;
    EXPECT_EQ(ReadTableFile(row.Contents, table), row.AllRead);
    EXPECT_EQ(table, row.After);
  }
}

// The range limit applies to the rounded number: 32767.4 becomes 32767 and fits, -32768.5 goes to
// the even -32768 and fits, while 32767.5 becomes 32768 and is refused. Text that is only partly a
// number, such as 12abc, is refused whole instead of being read as 12.
TEST(ReadTableFile, AValueThatIsNoIntKeepsItsEntry) {
  struct Row {
    const char* Value;
    bool Stored;
    int16_t Entry;
  } rows[] = {
      {"32767", true, 32767},  {"-32768", true, -32768}, {"32767.4", true, 32767},
      {"-32768.5", true, -32768}, {"32767.5", false, 0},  {"32768", false, 0},
      {"-32769", false, 0},    {"99999999999999999999", false, 0}, {"1e400", false, 0},
      {"abc", false, 0},       {"12abc", false, 0},      {"", false, 0},
      {".", false, 0},         {"-", false, 0},          {"1 2", false, 0},
      {"+5", true, 5},         {"-0", true, 0},          {"1.5e1", true, 15},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string("\"") + row.Value + "\"");
    // The odd value sits at entry 5; every other value is read.
    std::string contents = TableText(256, [&](int r) { return r == 5 ? row.Value : Ramp(r); }, ",");
    CalibrationTable table{};
    // 4242 is neither the ramp value of this entry nor an expected result, so finding it again
    // proves that nothing was written.
    table[5] = 4242;
    EXPECT_EQ(ReadTableFile(contents, table), row.Stored);
    EXPECT_EQ(table[5], row.Stored ? row.Entry : 4242);
    // A refused item costs only its own entry: those before and after it are still read, though
    // the call then returns false.
    EXPECT_EQ(table[4], RampTable()[4]);
    EXPECT_EQ(table[255], RampTable()[255]);
  }
}

TEST(ReadTableFile, RecordsTheFailureUnderTheGuard) {
  // Too few values, even none at all, give ErrPastEnd; a number beyond int16_t, here 40000, gives
  // ErrOverflow.
  struct Row {
    std::string Contents;
    int Error;
  } rows[] = {
      {TableText(256, Ramp), 0},
      {TableText(10, Ramp), ErrPastEnd},
      {"", ErrPastEnd},
      {TableText(256, [](int r) { return r == 0 ? std::string("40000") : Ramp(r); }), ErrOverflow},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Contents.substr(0, 30));
    CalibrationTable table{};
    // Cleared for every row, so a code left by the row before cannot pass for this one's.
    State.LastError = 0;
    InstallErrorGuard();
    ReadTableFile(row.Contents, table);
    RemoveErrorGuard();
    EXPECT_EQ(State.LastError, row.Error);
  }
}

TEST(ReadTableFile, SurvivesAnyBytes) {
  std::string megabyteLine(1 << 20, '7');
  std::string manyValues;
  for (int i = 0; i < 2'000'000; ++i) manyValues += "-12345,";
  // The binary row passes its length of 12 because the NUL at its start would otherwise end the
  // string at once.
  struct Row {
    const char* Name;
    std::string Contents;
  } rows[] = {
      {"binary", std::string("\x00\xFF\x81\r\n\x82,\x00,,\xFE\x1B", 12)},
      {"NUL bytes", std::string(1000, '\0')},
      {"lead byte at line end", "h\x81\r\n1\x81\r\n2\x9F"},
      {"megabyte heading", megabyteLine + "\n" + Values(256, Ramp)},
      {"megabyte value", "h\n" + megabyteLine + "\n1\n"},
      {"10 MB file", "h\n" + manyValues},
      {"only separators", std::string(100000, ',')},
      {"only line ends", std::string(100000, '\n')},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    CalibrationTable table{};
    ReadTableFile(row.Contents, table);
    for (int16_t v : table) EXPECT_TRUE(v >= -32768 && v <= 32767);
  }
  CalibrationTable table{};
  // Only the first 256 of the two million values count, so the call succeeds despite the surplus.
  EXPECT_TRUE(ReadTableFile("h\n" + manyValues, table));
  EXPECT_EQ(table[255], -12345);
  table = {};
  EXPECT_TRUE(ReadTableFile(megabyteLine + "\n" + Values(256, Ramp), table));
  EXPECT_EQ(table, RampTable());
}

TEST_F(TablesDirTest, FilesReplaceTheirSourceTablesOnly) {
  LoadBuiltinTables();
  // Gives the active tables known contents, as they are not refreshed when a source table is
  // replaced.
  State.ActiveTempTable = State.LiquidTempTable;
  State.ActivePressTable = State.PressTable1;
  Write("KION.CSV", TableText(256, Ramp));
  Write("KIATU2.CSV", TableText(256, Ramp, ","));
  LoadTableFiles();
  EXPECT_EQ(State.LiquidTempTable, BuiltinLiquidTempTable);  // EKION.CSV missing
  EXPECT_EQ(State.AirTempTable, RampTable());
  EXPECT_EQ(State.PressTable1, BuiltinPressTable1);
  EXPECT_EQ(State.PressTable2, RampTable());
  EXPECT_EQ(State.ActiveTempTable, BuiltinLiquidTempTable);
  EXPECT_EQ(State.ActivePressTable, BuiltinPressTable1);
  EXPECT_FALSE(ErrorGuardInstalled());
  EXPECT_EQ(Printed(), (std::vector<std::string>{"気温データを読みこみます。",
                                                 "気圧データ(2hpaごと)を読みこみます。"}));
}

TEST_F(TablesDirTest, EveryFileIsReportedOnItsOwn) {
  LoadBuiltinTables();
  Write("EKION.CSV", TableText(100, Ramp));  // too few
  Write("KION.CSV", TableText(256, Ramp));
  Write("KIATU1.CSV", "");                    // not even a heading
  // 70000 does not fit int16_t, so entry 7 keeps its built-in value and the file is reported as
  // short of data although it has 256 values.
  Write("KIATU2.CSV", TableText(256, [](int r) { return r == 7 ? std::string("70000") : Ramp(r); }));
  LoadTableFiles();
  EXPECT_EQ(Printed(), (std::vector<std::string>{
                           "液温データを読みこみます。", "データが足りません！",
                           "気温データを読みこみます。",
                           "気圧データ(1hpaごと)を読みこみます。", "データが足りません！",
                           "気圧データ(2hpaごと)を読みこみます。", "データが足りません！"}));
  // A short file still applies what it holds: 100 values fill entries 0 to 99, and entry 100 is
  // the first one kept.
  EXPECT_EQ(State.LiquidTempTable[99], RampTable()[99]);
  EXPECT_EQ(State.LiquidTempTable[100], BuiltinLiquidTempTable[100]);
  EXPECT_EQ(State.AirTempTable, RampTable());
  EXPECT_EQ(State.PressTable1, BuiltinPressTable1);
  EXPECT_EQ(State.PressTable2[7], BuiltinPressTable2[7]);
  EXPECT_EQ(State.PressTable2[8], RampTable()[8]);
}

TEST_F(TablesDirTest, NoFilesPrintsNothing) {
  LoadBuiltinTables();
  LoadTableFiles();
  EXPECT_TRUE(Printed().empty());
  EXPECT_EQ(State.PressTable2, BuiltinPressTable2);
}

}  // namespace
