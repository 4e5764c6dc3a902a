/*
 * Checks how settings text becomes values in the global State, from single lines and numbers up to
 * a KIATU.TXT in the current directory. ReadSettingsText puts keys and alarm lines into State.
 * LoadSettings goes further: it copies the tables, reads the file if there is one and leaves the
 * limits in a sound order. State keeps what earlier text has set and alarms pile up, so the loops
 * that read settings texts call Reset before a row.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/error_guard.h"
#include "core/ondo.h"
#include "core/settings.h"
#include "core/tables.h"
#include "forms/forms.h"
#include "core/dir_fixture.h"

namespace {

using Lines = std::vector<std::string>;

// Runs a test inside a fresh empty directory (KIATU.TXT is looked up in the current
// directory), starting from the built-in tables and the settings defaults with an empty text
// screen.
class SettingsTest : public coretest::EmptyDirTest {
 protected:
  SettingsTest() : EmptyDirTest("momiro_core_settings_") {}
  void SetUp() override {
    // The base class goes first, because Reset loads the settings from the current directory,
    // which must be the empty one by then.
    EmptyDirTest::SetUp();
    Reset();
  }
  // Back to the built-in tables and the defaults (there is no file in the directory).
  static void Reset() {
    // Static, so the zeroed state with its large sample arrays is built once and takes no stack
    // space.
    static const ProgramState Zero{};
    State = Zero;
    // The order matters: LoadSettings copies the tables into the active ones, so they must be
    // filled before it runs, and it prints progress lines, so the screen is cleared after it.
    LoadBuiltinTables();
    LoadSettings();
    ClearTextScreen();
  }
};

// Letters can be changed only after the Shift_JIS pairs are told apart. In 0x82 0x61 'x' 0x83 0x7A
// the bytes 0x61 and 0x7A belong to the lead bytes before them and stay, while the single 'x'
// becomes 'X'.
TEST(NormaliseLine, DropsLeadingBlanksAndUpperCasesLetters) {
  struct Row {
    // Not a const char*, because the last row has a NUL byte in the middle that would cut a C
    // string short.
    std::string In, Out;
  } rows[] = {
      {"  ondokeieki=28", "ONDOKEIEKI=28"},
      {"\x81\x40 \x81\x40 max=5", "MAX=5"},         // full-width and ASCII blanks in any mix
      {"\tmax=5", "\tMAX=5"},                       // a tab is no blank here
      {"max = 5  ", "MAX = 5  "},                   // blanks after the start stay
      {"\x81\x40", ""},
      {"\x81\x41zz", "\x81\x41ZZ"},                 // 0x81 0x41 is no blank
      {"\x82\x61x\x83\x7A", "\x82\x61X\x83\x7A"},   // trail bytes 'a' and 'z' are not letters
      {"\xE0" "a" "\xFC" "b" "c", "\xE0" "a" "\xFC" "bC"},
      {"\xB1" "a", "\xB1" "A"},                     // half-width katakana is one byte
      {"ab\x81", "AB\x81"},                         // a lead byte at the end stands alone
      {" \x81", "\x81"},
      {std::string("a\0b", 3), std::string("A\0B", 3)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.In);
    EXPECT_EQ(NormaliseLine(row.In), row.Out);
  }
}

// The run ends at the first character that is neither an ASCII digit nor a minus, and a minus
// after the digits ends the value: "12-3" is 12, while "--5" is 0. There is no failure result, so
// an empty run also reads as 0. Values beyond 16 bits stop at -32768 or 32767, even with 100000
// digits.
TEST(LeadingNumber, ReadsTheLeadingRunOfDigitsAndMinus) {
  struct Row {
    std::string In;
    int16_t Out;
  } rows[] = {
      {"12-3", 12},   {"-", 0},         {"", 0},           {"7 ", 7},
      {"-5", -5},     {" 5", 0},        {"5.5", 5},        {"0060", 60},
      {"--5", 0},     {"5--", 5},       {"12\x82\x50", 12}, {"\x82\x50" "1", 0},
      {"32767", 32767}, {"32768", 32767}, {"-32768", -32768}, {"-99999999999", -32768},
      {std::string(100000, '9'), 32767},
  };
  for (const Row& row : rows) {
    // Cut to 20 characters, because one row is 100000 characters long.
    SCOPED_TRACE(row.In.substr(0, 20));
    EXPECT_EQ(LeadingNumber(row.In), row.Out);
  }
}

struct FieldRow {
  const char* Text;    // the settings file's contents
  double (*Field)();   // the field it should set
  double Expected;
};
// A lambda without captures converts to the plain function pointer in FieldRow, and it reads State
// when called, after the text has been taken in. The cast to double lets integer colours and float
// limits share one row type without losing precision.
#define FIELD(name) [] { return static_cast<double>(State.name); }

TEST_F(SettingsTest, EveryKeySetsItsField) {
  // An expected value such as 11 for GrphBack, whose default is 6, shows that the key was matched.
  // Where the row names the field of a similar key instead, the default is expected, which shows
  // that the other key was left alone.
  const FieldRow rows[] = {
      {"OndokeiMemori=1", FIELD(OndokeiMemori), 1},
      {"OndokeiGlass=2", FIELD(OndokeiGlass), 2},
      {"OndokeiGlassWaku=3", FIELD(OndokeiGlassWaku), 3},
      {"OndokeiGlassWaku=3", FIELD(OndokeiGlass), 15},  // not the shorter key
      {"OndokeiEki=4", FIELD(OndokeiEki), 4},
      {"OndokeiMozi=5", FIELD(OndokeiMozi), 5},
      {"KiatukeiMemori=12", FIELD(KiatukeiMemori), 12},
      {"KiatukeiGlass=6", FIELD(KiatukeiGlass), 6},
      {"KiatukeiGlassWaku=7", FIELD(KiatukeiGlassWaku), 7},
      {"KiatukeiEki=8", FIELD(KiatukeiEki), 8},
      {"KiatukeiMozi=10", FIELD(KiatukeiMozi), 10},
      {"GrphBack=11", FIELD(GrphBack), 11},
      {"GrphMemori=13", FIELD(GrphMemori), 13},
      {"GrphYokoMozi=14", FIELD(GrphYokoMozi), 14},
      {"Kion=0", FIELD(Kion), 0},
      {"Zidou=0", FIELD(Zidou), 0},
      {"Max=50", FIELD(Max), 50},
      {"Min=-20", FIELD(Min), -20},
      {"Kiatu=2", FIELD(Kiatu), 2},
      {"Zidou2=0", FIELD(Zidou2), 0},
      {"Max2=1100", FIELD(Max2), 1100},
      {"Max2=1100", FIELD(Max), 100},  // "MAX=" and "MAX2=" never match each other
      {"Min2=900", FIELD(Min2), 900},
      {"Min2=900", FIELD(Min), -10},
      {"Zikan=60", FIELD(Zikan), 1},
      {"Port=3", FIELD(Port), 3},
  };
  for (const FieldRow& row : rows) {
    SCOPED_TRACE(row.Text);
    Reset();
    ReadSettingsText(row.Text);
    EXPECT_EQ(row.Field(), row.Expected);
  }
}

TEST_F(SettingsTest, ValuesAreFoldedClampedAndSaturated) {
  // Numbers are saturated to 16 bits first and fitted to their field afterwards. Colours are taken
  // MOD 16, with 16 added to a negative rest: -17 gives -1 and then 15. Max is held within -30 to
  // 120, Max2 within 800 to 1200 and Min2 within 700 to 1100. An empty value counts as 0 before
  // that, so "Max2=" ends at 800. Byte 0x1A ends the text. In the last two rows the blank turns
  // the first line into an alarm line, which takes "Max=50" as its message, so Max keeps its
  // default 100 and reading goes on at "Min=5".
  const FieldRow rows[] = {
      {"  ondokeieki=28", FIELD(OndokeiEki), 12},
      {"\x81\x40OndokeiEki=5", FIELD(OndokeiEki), 5},
      {"OndokeiEki = 3", FIELD(OndokeiEki), 12},  // blank before "=": no key, no alarm
      {"OndokeiEki=-1", FIELD(OndokeiEki), 15},   // -1 MOD 16 is -1, folded into the palette
      {"OndokeiEki=-17", FIELD(OndokeiEki), 15},
      {"OndokeiEki=16", FIELD(OndokeiEki), 0},
      {"OndokeiEki=99999", FIELD(OndokeiEki), 15},  // 32767 MOD 16
      {"OndokeiEki=", FIELD(OndokeiEki), 0},
      {"MAX=150", FIELD(Max), 120},
      {"Max=-100", FIELD(Max), -30},
      {"Min=200", FIELD(Min), 120},
      {"Max=99999999", FIELD(Max), 120},
      {"Max=", FIELD(Max), 0},
      {"Max= 50", FIELD(Max), 0},  // the number must start right after the "="
      {"Max=55.9", FIELD(Max), 55},
      {"MIN2=600", FIELD(Min2), 700},
      {"Min2=1150", FIELD(Min2), 1100},
      {"Max2=500", FIELD(Max2), 800},
      {"Max2=1300", FIELD(Max2), 1200},
      {"Max2=", FIELD(Max2), 800},
      {"Min2=", FIELD(Min2), 700},
      {"Zikan=1", FIELD(Zikan), 0},
      {"Zikan=", FIELD(Zikan), 0},
      {"Zikan=60sec", FIELD(Zikan), 1},
      {"Kion=-1", FIELD(Kion), -1},
      {"Kiatu=", FIELD(Kiatu), 0},
      {"Port=7", FIELD(Port), 7},
      {"Port=-5", FIELD(Port), -5},
      {"Port=99999", FIELD(Port), 32767},
      {"Port=", FIELD(Port), 0},
      {"'Port=3", FIELD(Port), 1},
      {"XPort=3", FIELD(Port), 1},
      {"\tPort=3", FIELD(Port), 1},
      {"Max=50\nMax=60", FIELD(Max), 60},  // the last value counts
      {"Max=50\r\nMin=-20\r\n", FIELD(Min), -20},
      {"Max=50\x1A\nMax=60", FIELD(Max), 50},
      {"U30\nPort=3", FIELD(Port), 1},  // a message line is never a setting
      {"Kiatukei Memori=5\nMax=50\nMin=5", FIELD(Max), 100},
      {"Kiatukei Memori=5\nMax=50\nMin=5", FIELD(Min), 5},
  };
  for (const FieldRow& row : rows) {
    SCOPED_TRACE(row.Text);
    Reset();
    ReadSettingsText(row.Text);
    EXPECT_EQ(row.Field(), row.Expected);
  }
}

struct AlarmRow {
  std::string Text;
  // Chooses the list the alarm must land in: true for TempAlarms, false for PressAlarms.
  bool Temperature;
  AlarmEntry Slot0;
};

// Compared field by field, so that a failure names the field that differs.
void ExpectAlarm(const AlarmEntry& got, const AlarmEntry& want) {
  EXPECT_EQ(got.Direction, want.Direction);
  EXPECT_EQ(got.Threshold, want.Threshold);
  EXPECT_EQ(got.ShowSeconds, want.ShowSeconds);
  EXPECT_EQ(got.Colour, want.Colour);
  EXPECT_EQ(got.Message, want.Message);
}

TEST_F(SettingsTest, AlarmLinesAndTheirMessages) {
  // U or D opens a temperature alarm. K opens a pressure alarm and the character after it is
  // always taken as the direction, so "K25" has direction "2" and threshold 5, stored as 50. Only
  // U gives -1; other directions give 0. Thresholds are stored times 100 for temperature and times
  // 10 for pressure, then saturated: 400 would be 40000 and becomes 32767. Several setting keys
  // also begin with K, so a line counts as an alarm only if no key matches.
  const AlarmRow rows[] = {
      {"u30t10c12\nHot!", true, {-1, 3000, 10, 12, "Hot!"}},
      {"D5\r\nCold\r\n", true, {0, 500, 0, 0, "Cold"}},
      {"U25.5\nm", true, {-1, 2500, 0, 0, "m"}},  // the point ends the run, and no T or C follows
      {"U25C3T9\nm", true, {-1, 2500, 0, 3, "m"}},  // a T after the C is ignored
      {"U25T\nm", true, {-1, 2500, 0, 0, "m"}},
      {"UT5\nm", true, {-1, 0, 5, 0, "m"}},
      {"U12-3\nm", true, {-1, 1200, 0, 0, "m"}},
      {"U--\nm", true, {-1, 0, 0, 0, "m"}},
      {"D-5\nm", true, {0, -500, 0, 0, "m"}},
      {"U400\nm", true, {-1, 32767, 0, 0, "m"}},   // beyond the int range: saturated
      {"D-400\nm", true, {0, -32768, 0, 0, "m"}},
      {"U30C99\nm", true, {-1, 3000, 0, 3, "m"}},  // colours are folded into 0..15
      {"U30T99999C99999\nm", true, {-1, 3000, 32767, 15, "m"}},
      {"  u30\n  Mixed Case \x82\xA0\x82\xA2  \r\n", true,
       {-1, 3000, 0, 0, "  Mixed Case \x82\xA0\x82\xA2  "}},  // the message is taken raw
      {"U30\nPort=3", true, {-1, 3000, 0, 0, "Port=3"}},
      {"U30", true, {-1, 3000, 0, 0, ""}},  // at the end of the file: no message
      {"U30\n", true, {-1, 3000, 0, 0, ""}},
      {"K25\nm", false, {0, 50, 0, 0, "m"}},
      {"KU1013T5C4\nm", false, {-1, 10130, 5, 4, "m"}},
      {"kd1000\nm", false, {0, 10000, 0, 0, "m"}},
      {"KU4000\nm", false, {-1, 32767, 0, 0, "m"}},
      {"K4000\nm", false, {0, 0, 0, 0, "m"}},  // "4" is the direction character
      {"K\x82\xA0" "25\nm", false, {0, 250, 0, 0, "m"}},  // a double-byte direction character
      {"K\x82", false, {0, 0, 0, 0, ""}},
      {"Kiatukei Memori=5\nswallowed\nMax=50", false, {0, 0, 0, 0, "swallowed"}},
  };
  for (const AlarmRow& row : rows) {
    SCOPED_TRACE(row.Text);
    Reset();
    ReadSettingsText(row.Text);
    // Both counts are checked, so an alarm entered in the wrong list, or in both, fails.
    EXPECT_EQ(State.TempAlarmCount, row.Temperature ? 1 : 0);
    EXPECT_EQ(State.PressAlarmCount, row.Temperature ? 0 : 1);
    ExpectAlarm(row.Temperature ? State.TempAlarms[0] : State.PressAlarms[0], row.Slot0);
  }
}

TEST_F(SettingsTest, ThresholdRunsArePrinted) {
  // The run is printed as read, before scaling: "30", not 3000. The line that begins with an
  // apostrophe is a comment and prints nothing.
  ReadSettingsText("u30t10c12\nm\nKU25.5\nm\n'U99\nD-5x\nm\nKiatukei Memori=5\nm\n");
  EXPECT_EQ(Printed(), (Lines{"30", "25", "-5"}));  // the empty run is a blank line
}

TEST_F(SettingsTest, AlarmsBeyondTheLastSlotOverwriteIt) {
  std::string text;
  // Fills slots 0 to 30. The seconds equal the index, so a slot shows which line wrote it.
  for (int i = 0; i < 31; ++i) text += "U" + std::to_string(i) + "T" + std::to_string(i) + "C5\nmsg" + std::to_string(i) + "\n";
  text += "D99\nlast\n";
  text += "K1\np\n";
  text += "U1";  // at the end of the file: slot 30 keeps its message
  ReadSettingsText(text);
  EXPECT_EQ(State.TempAlarmCount, 31);
  EXPECT_EQ(State.PressAlarmCount, 1);
  ExpectAlarm(State.TempAlarms[29], {-1, 2900, 29, 5, "msg29"});
  // The later lines had no T or C part, so those of the 31st alarm stay.
  ExpectAlarm(State.TempAlarms[30], {-1, 100, 30, 5, "last"});
}

TEST_F(SettingsTest, LoadSettingsWithoutAFile) {
  // Wrong values on purpose, so the checks below show that LoadSettings itself puts them right.
  State.ActiveTempTable.fill(1);
  State.HalfTick = 1;
  LoadSettings();
  EXPECT_EQ(Printed(), (Lines{"基本数値設定中", "設定終了"}));
  EXPECT_EQ(State.ActiveTempTable, BuiltinLiquidTempTable);
  EXPECT_EQ(State.ActivePressTable, BuiltinPressTable1);
  EXPECT_EQ(State.HalfTick, 0);
  EXPECT_FALSE(ErrorGuardInstalled());
  // Text is left empty because nothing is read here. The trace below therefore uses the row's
  // index.
  const FieldRow defaults[] = {
      {"", FIELD(OndokeiMemori), 15},  {"", FIELD(OndokeiGlass), 15},
      {"", FIELD(OndokeiGlassWaku), 0}, {"", FIELD(OndokeiEki), 12},
      {"", FIELD(OndokeiMozi), 15},    {"", FIELD(KiatukeiMemori), 15},
      {"", FIELD(KiatukeiGlass), 15},  {"", FIELD(KiatukeiGlassWaku), 0},
      {"", FIELD(KiatukeiEki), 9},     {"", FIELD(KiatukeiMozi), 15},
      {"", FIELD(GrphBack), 6},        {"", FIELD(GrphMemori), 0},
      {"", FIELD(GrphYokoMozi), 15},   {"", FIELD(Kion), -1},
      {"", FIELD(Zidou), -1},          {"", FIELD(Max), 100},
      {"", FIELD(Min), -10},           {"", FIELD(Kiatu), 1},
      {"", FIELD(Zidou2), -1},         {"", FIELD(Max2), 1200},
      {"", FIELD(Min2), 800},          {"", FIELD(Zikan), 1},
      {"", FIELD(Port), 1},
  };
  for (size_t i = 0; i < std::size(defaults); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(defaults[i].Field(), defaults[i].Expected);
  }
}

TEST_F(SettingsTest, LoadSettingsReadsTheFileAndMakesTheLimitsSound) {
  // Max2 is first clamped from 500 to 800, which equals the default Min2, as the file does not set
  // that one. Only then are the limits put in order.
  Write("KIATU.TXT", "' classroom 3\r\nMax=10\r\nMin=50\r\nMax2=500\r\nKion=0\r\nU30\r\nhot\r\n");
  State.PressTable1.fill(5);  // the active tables are copied before the file is read
  LoadSettings();
  EXPECT_EQ(Printed(), (Lines{"基本数値設定中", "Kiatu.txt 読み込み中", "30", "設定終了"}));
  EXPECT_EQ(State.Max, 50);  // exchanged
  EXPECT_EQ(State.Min, 10);
  EXPECT_EQ(State.Max2, 900);  // 800 from the file, widened to 100 above Min2
  EXPECT_EQ(State.Min2, 800);
  EXPECT_EQ(State.Kion, 0);
  EXPECT_EQ(State.ActiveTempTable, BuiltinLiquidTempTable);  // whatever Kion says
  // The 5 survives, so LoadSettings copies the table held in State and does not go back to the
  // built-in one.
  EXPECT_EQ(State.ActivePressTable[0], 5);
  EXPECT_EQ(State.TempAlarmCount, 1);
  EXPECT_FALSE(ErrorGuardInstalled());
}

TEST_F(SettingsTest, ReadsAShiftJisFileAsWrittenForTheClassroom) {
  // The fixture is reached through the source directory, since the test runs in a temporary one
  // where a path relative to the sources would not resolve.
  std::filesystem::copy_file(MOMIRO_SOURCE_DIR "/tests/fixtures/core_kiatu_sjis.txt", "KIATU.TXT");
  LoadSettings();
  EXPECT_EQ(State.Zikan, 1);
  EXPECT_EQ(State.OndokeiEki, 12);
  EXPECT_EQ(State.TempAlarmCount, 2);
  EXPECT_EQ(State.PressAlarmCount, 1);
  // "３０度をこえました！": the trail byte 0x78 ("x") of the third character stays lower case.
  ExpectAlarm(State.TempAlarms[0],
              {-1, 3000, 10, 12, "\x82\x52\x82\x4f\x93\x78\x82\xf0\x82\xb1\x82\xa6\x82\xdc\x82\xb5\x82\xbd\x81\x49"});
  EXPECT_EQ(State.TempAlarms[1].Threshold, 500);
  // "hPa" keeps its lower-case letters because messages are not normalised.
  ExpectAlarm(State.PressAlarms[0],
              {0, 10000, 0, 4,
               "\x8b\x43\x88\xb3\x82\xaa 1000hPa \x82\xdc\x82\xc5\x89\xba\x82\xaa\x82\xe8\x82\xdc\x82\xb5\x82\xbd"});
}

TEST(MakeLimitsSound, ExchangesAndWidensLimits) {
  // Limits in the wrong order are exchanged first; then the upper one is raised until it is 10
  // above Min, or 100 above Min2. For 20.5 and 25 the exchange gives Max 25 and Min 20, and the
  // gap of 5 raises Max to 30. Widening may pass the range used when reading: 120 and 120 give
  // 130.
  struct Row {
    float Max, Min, Max2, Min2;
    float WantMax, WantMin, WantMax2, WantMin2;
  } rows[] = {
      {100, -10, 1200, 800, 100, -10, 1200, 800},
      {10, 50, 900, 1100, 50, 10, 1100, 900},
      {20, 15, 1000, 950, 25, 15, 1050, 950},
      {30, 30, 1000, 1000, 40, 30, 1100, 1000},
      {120, 120, 800, 1100, 130, 120, 1100, 800},
      {20.5f, 25, 1000, 1000, 30, 20, 1100, 1000},  // the former Max is rounded when exchanged
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.Max) + " " + std::to_string(row.Min));
    // Set anew for each row, because MakeLimitsSound changes the limits in place.
    State.Max = row.Max, State.Min = row.Min, State.Max2 = row.Max2, State.Min2 = row.Min2;
    MakeLimitsSound();
    EXPECT_EQ(State.Max, row.WantMax);
    EXPECT_EQ(State.Min, row.WantMin);
    EXPECT_EQ(State.Max2, row.WantMax2);
    EXPECT_EQ(State.Min2, row.WantMin2);
  }
}

TEST_F(SettingsTest, SurvivesAnyBytes) {
  const std::string mb(1 << 20, '9');
  std::string tenMegabytes;
  while (tenMegabytes.size() < (10u << 20)) tenMegabytes += "Max=50\r\n' comment\r\nGrphBack=-3\r\n";
  struct Row {
    // Used for the trace in place of the contents, which can be megabytes long.
    const char* Name;
    std::string Contents;
  } rows[] = {
      {"binary", std::string("\x00\xFF\x81\r\n\x82U\x00K\n\xFE\x1BU\x81", 15)},
      {"NUL bytes", std::string(1000, '\0')},
      {"lead byte at line ends", "U1\x81\nK\x81\nD\x9F\n\xE0"},
      {"lead byte before a line end", "OndokeiEki=3\x81\nMax=50"},
      {"megabyte value", "Max=" + mb + "\nOndokeiEki=-" + mb + "\n"},
      {"megabyte T and C parts", "U5T" + mb + "C" + mb + "\nm\n"},
      {"megabyte message", "U5\n" + std::string(1 << 20, '\x82') + "\n"},
      {"megabyte of blanks", std::string(1 << 20, ' ') + "max=5\n"},
      {"megabyte of full-width blanks", [] {
         // The string constructor can repeat only a single byte, so the two-byte blank is added in
         // a loop: 2^19 times 2 bytes make one megabyte.
         std::string s;
         for (int i = 0; i < (1 << 19); ++i) s += "\x81\x40";
         return s + "max=5";
       }()},
      {"megabyte of letters", std::string(1 << 20, 'z')},
      {"10 MB file", tenMegabytes},
      {"only line ends", std::string(100000, '\n')},
      {"alarm line last", "Max=5\nK"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    Reset();
    ReadSettingsText(row.Contents);
    // For arbitrary bytes no exact result is expected, only what must hold after any text: colours
    // within the palette, alarm counts within the slots and Max within its range.
    const int16_t colours[] = {State.OndokeiMemori, State.OndokeiGlass, State.OndokeiGlassWaku,
                               State.OndokeiEki, State.OndokeiMozi, State.KiatukeiMemori,
                               State.KiatukeiGlass, State.KiatukeiGlassWaku, State.KiatukeiEki,
                               State.KiatukeiMozi, State.GrphBack, State.GrphMemori,
                               State.GrphYokoMozi};
    for (int16_t c : colours) EXPECT_TRUE(c >= 0 && c <= 15);
    EXPECT_LE(State.TempAlarmCount, AlarmSlots);
    EXPECT_LE(State.PressAlarmCount, AlarmSlots);
    EXPECT_TRUE(State.Max >= -30 && State.Max <= 120);
  }
  Reset();
  ReadSettingsText(tenMegabytes);
  // From GrphBack=-3: the rest -3 plus 16 is 13. The exact values show that the long text was
  // really read.
  EXPECT_EQ(State.GrphBack, 13);
  EXPECT_EQ(State.Max, 50);
}

#undef FIELD

}  // namespace
