/*
 * Holds the built-in calibration data that turns a reading byte into degC or hPa, and fills the
 * four source tables of the shared State with it. LoadBuiltinTables sets whole tables;
 * LoadTableFiles then overwrites them entry by entry, handing each file's contents to
 * ReadTableFile, which checks the items with ParseTableValue. The built-in data has to be loaded
 * first, because an entry whose item fails keeps its earlier value, and loading it later would
 * undo the files. A failed read does not stop the loading: it passes through GuardedFailure, and
 * State.LastError decides whether a message follows.
 */
#include "core/tables.h"

#include <cmath>
#include <iterator>

#include "core/error_guard.h"
#include "core/numtext.h"
#include "platform/screen/textplane.h"
#include "platform/os/textfile.h"

namespace {

// Reading byte -> whole degC or hPa. The temperature tables saturate at -40 and 120 degC.
constexpr int16_t LiquidTempTableData[] = {
    -40, -40, -40, -40, -40, -40, -40, -40, -38, -36, -35, -34, -33, -32, -32, -30,  // 0-15
    -30, -29, -28, -27, -26, -25, -24, -22, -22, -21, -20, -19, -18, -17, -16, -15,  // 16-31
    -14, -14, -13, -12, -12, -12, -11, -10, -10, -10, -9, -8, -8, -8, -7, -6,  // 32-47
    -6, -6, -5, -4, -4, -4, -3, -2, -2, -2, -1, 0, 0, 0, 1, 2,  // 48-63
    2, 2, 3, 4, 4, 4, 5, 6, 6, 6, 7, 8, 8, 8, 9, 10,  // 64-79
    10, 10, 11, 12, 12, 12, 13, 14, 14, 14, 15, 16, 16, 16, 17, 18,  // 80-95
    18, 18, 19, 20, 20, 20, 21, 22, 22, 22, 23, 24, 24, 24, 25, 26,  // 96-111
    26, 26, 27, 28, 28, 28, 28, 29, 29, 30, 30, 30, 30, 30, 31, 32,  // 112-127
    32, 32, 32, 32, 33, 34, 34, 34, 35, 36, 36, 36, 37, 38, 38, 38,  // 128-143
    39, 40, 40, 40, 41, 42, 42, 42, 43, 44, 44, 44, 45, 46, 46, 46,  // 144-159
    47, 48, 48, 48, 49, 50, 50, 50, 51, 52, 52, 52, 53, 54, 54, 54,  // 160-175
    55, 56, 56, 56, 57, 58, 58, 58, 59, 60, 60, 60, 61, 62, 62, 62,  // 176-191
    63, 64, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77,  // 192-207
    78, 79, 80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93,  // 208-223
    94, 95, 96, 97, 98, 99, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109,  // 224-239
    110, 112, 114, 116, 118, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120,  // 240-255
};
// Close to the liquid table but not interchangeable with it: reading 100 is 19 degC here and 20
// there, and the upper limit of 120 is reached at reading 242 instead of 245.
constexpr int16_t AirTempTableData[] = {
    -40, -40, -40, -40, -40, -40, -40, -40, -38, -36, -35, -34, -33, -32, -31, -30,  // 0-15
    -30, -29, -28, -27, -26, -25, -24, -23, -22, -21, -20, -19, -18, -17, -16, -15,  // 16-31
    -14, -13, -12, -12, -12, -11, -10, -10, -10, -9, -8, -8, -8, -7, -6, -6,  // 32-47
    -6, -5, -4, -4, -4, -3, -2, -2, -2, -1, 0, 0, 0, 1, 2, 2,  // 48-63
    2, 3, 4, 4, 4, 5, 6, 6, 6, 7, 7, 8, 8, 8, 9, 10,  // 64-79
    10, 10, 11, 11, 12, 12, 12, 13, 14, 14, 14, 15, 15, 16, 16, 16,  // 80-95
    17, 18, 18, 18, 19, 20, 20, 20, 21, 22, 22, 22, 23, 24, 24, 24,  // 96-111
    25, 26, 26, 26, 27, 28, 28, 28, 29, 30, 30, 30, 31, 31, 32, 32,  // 112-127
    32, 33, 33, 34, 34, 34, 35, 36, 36, 36, 37, 38, 38, 38, 39, 40,  // 128-143
    40, 40, 41, 42, 42, 42, 43, 44, 44, 44, 45, 46, 46, 46, 47, 48,  // 144-159
    48, 48, 49, 50, 50, 50, 51, 52, 52, 53, 54, 54, 54, 55, 56, 56,  // 160-175
    57, 58, 58, 58, 59, 60, 60, 62, 62, 62, 63, 64, 64, 65, 66, 66,  // 176-191
    68, 68, 69, 70, 70, 71, 72, 73, 74, 74, 75, 76, 77, 78, 79, 80,  // 192-207
    81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95, 96,  // 208-223
    97, 98, 99, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 112, 114,  // 224-239
    116, 118, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120,  // 240-255
};
// Covers 800 to 1060 hPa in steps of about 1 hPa. The steps are not quite even (821 is followed by
// 823, and 937 appears twice), so 800 + reading cannot replace the table: reading 128 gives 930,
// not 928.
constexpr int16_t PressTable1Data[] = {
    800, 801, 802, 803, 804, 805, 806, 807, 808, 809, 810, 811, 812, 813, 814, 815,  // 0-15
    816, 817, 818, 819, 820, 821, 823, 824, 825, 826, 827, 828, 829, 830, 831, 832,  // 16-31
    833, 834, 835, 836, 837, 838, 839, 840, 841, 842, 843, 844, 845, 846, 847, 848,  // 32-47
    849, 850, 851, 852, 853, 854, 855, 856, 857, 858, 859, 860, 861, 862, 863, 864,  // 48-63
    865, 866, 867, 868, 869, 870, 871, 872, 873, 874, 875, 876, 877, 878, 879, 880,  // 64-79
    881, 883, 884, 885, 886, 887, 888, 889, 890, 891, 892, 893, 894, 895, 896, 897,  // 80-95
    898, 899, 900, 901, 902, 903, 904, 905, 906, 907, 908, 909, 910, 911, 912, 913,  // 96-111
    914, 915, 916, 917, 918, 919, 920, 921, 922, 923, 924, 925, 926, 927, 928, 929,  // 112-127
    930, 931, 932, 933, 935, 936, 937, 937, 939, 940, 941, 942, 943, 944, 945, 946,  // 128-143
    947, 948, 949, 950, 951, 952, 953, 954, 955, 956, 957, 958, 959, 960, 961, 962,  // 144-159
    963, 964, 965, 966, 967, 968, 969, 970, 971, 972, 973, 974, 975, 976, 977, 978,  // 160-175
    979, 980, 981, 982, 983, 984, 985, 986, 987, 988, 989, 990, 991, 992, 993, 994,  // 176-191
    995, 996, 997, 998, 999, 1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010,  // 192-207
    1011, 1012, 1013, 1014, 1015, 1016, 1017, 1019, 1020, 1021, 1022, 1023, 1024, 1025, 1026, 1027,  // 208-223
    1028, 1029, 1030, 1031, 1032, 1033, 1034, 1035, 1036, 1037, 1038, 1039, 1040, 1041, 1042, 1043,  // 224-239
    1044, 1045, 1046, 1047, 1048, 1049, 1050, 1051, 1052, 1053, 1054, 1055, 1056, 1057, 1059, 1060,  // 240-255
};
// Covers the wider span of 692 to 1211 hPa in steps of about 2 hPa, so the same reading means
// another pressure than in the 1 hPa table: 128 gives 954 here and 930 there.
constexpr int16_t PressTable2Data[] = {
    692, 693, 695, 697, 700, 701, 703, 705, 707, 709, 711, 713, 716, 718, 720, 723,  // 0-15
    723, 727, 729, 731, 733, 735, 737, 739, 741, 743, 745, 747, 749, 751, 753, 755,  // 16-31
    757, 759, 761, 763, 765, 767, 769, 771, 773, 775, 777, 779, 781, 784, 786, 788,  // 32-47
    791, 793, 795, 798, 800, 801, 803, 805, 807, 809, 811, 813, 815, 817, 819, 821,  // 48-63
    823, 825, 827, 829, 831, 833, 835, 837, 839, 841, 843, 845, 848, 850, 852, 855,  // 64-79
    857, 859, 861, 863, 865, 867, 869, 871, 873, 875, 877, 879, 881, 883, 885, 887,  // 80-95
    889, 891, 893, 895, 897, 900, 902, 904, 905, 907, 909, 911, 913, 915, 917, 919,  // 96-111
    921, 923, 925, 928, 930, 932, 934, 936, 938, 940, 942, 944, 947, 949, 951, 953,  // 112-127
    954, 956, 958, 960, 962, 964, 966, 968, 971, 973, 975, 977, 979, 981, 983, 985,  // 128-143
    987, 989, 991, 993, 995, 997, 1000, 1001, 1003, 1005, 1007, 1009, 1011, 1013, 1015, 1017,  // 144-159
    1019, 1021, 1023, 1025, 1027, 1029, 1031, 1033, 1035, 1037, 1039, 1041, 1043, 1045, 1047, 1049,  // 160-175
    1051, 1053, 1055, 1057, 1060, 1062, 1064, 1066, 1068, 1070, 1072, 1074, 1076, 1078, 1080, 1082,  // 176-191
    1084, 1086, 1088, 1090, 1092, 1094, 1096, 1098, 1100, 1102, 1104, 1106, 1108, 1110, 1112, 1114,  // 192-207
    1116, 1118, 1120, 1122, 1124, 1126, 1128, 1130, 1132, 1134, 1136, 1139, 1141, 1143, 1145, 1147,  // 208-223
    1149, 1151, 1153, 1155, 1157, 1159, 1161, 1163, 1165, 1167, 1169, 1171, 1173, 1175, 1177, 1179,  // 224-239
    1181, 1183, 1185, 1187, 1189, 1191, 1193, 1195, 1197, 1199, 1200, 1203, 1205, 1208, 1209, 1211,  // 240-255
};

// The arrays take their size from their initialisers, so a value dropped or added while editing
// changes the size and stops the build here, instead of leaving a zero at the end.
static_assert(std::size(LiquidTempTableData) == 256, "LiquidTempTable: one value for every reading 0-255");
static_assert(std::size(AirTempTableData) == 256, "AirTempTable: one value for every reading 0-255");
static_assert(std::size(PressTable1Data) == 256, "PressTable1: one value for every reading 0-255");
static_assert(std::size(PressTable2Data) == 256, "PressTable2: one value for every reading 0-255");

// The parameter is a reference to an array of exactly 256 values, so an array of another length
// does not compile. Each value is converted to the element type of CalibrationTable on assignment.
constexpr CalibrationTable MakeTable(const int16_t (&data)[256]) {
  CalibrationTable table{};
  for (size_t r = 0; r < table.size(); ++r) table[r] = data[r];
  return table;
}

// Ties a file to its destination through a pointer to member, so one loop can serve all four
// tables.
struct TableFile {
  const char* Name;
  CalibrationTable ProgramState::*Table;
  const char* Progress;  // printed before the file is read
};

// Files are loaded in this order. All four members have the same type, so the compiler cannot
// notice a file name paired with the wrong table.
constexpr TableFile TableFiles[] = {
    {"EKION.CSV", &ProgramState::LiquidTempTable, "液温データを読みこみます。"},
    {"KION.CSV", &ProgramState::AirTempTable, "気温データを読みこみます。"},
    {"KIATU1.CSV", &ProgramState::PressTable1, "気圧データ(1hpaごと)を読みこみます。"},
    {"KIATU2.CSV", &ProgramState::PressTable2, "気圧データ(2hpaごと)を読みこみます。"},
};
static_assert(std::size(TableFiles) == 4, "one file for each source table");

// A table value: optional sign, digits, optional point and fraction (an exponent is taken
// too). Returns 0 and the whole number, halves to even; 6 when it does not fit an int; 13
// when the item is no number at all (an empty item between two commas included).
int ParseTableValue(std::string_view item, int16_t& value) {
  // The number must fill the whole item, so "12abc" is refused rather than read as 12. Zero length
  // needs its own test: for an empty item the prefix length equals the size.
  const size_t length = NumberPrefixLength(item);
  if (length == 0 || length != item.size()) return ErrTypeMismatch;
  double number = TextToNumber(item);
  // The int range of a rounded value: -32768.5 rounds to even -32768, 32767.5 to 32768.
  if (!(number >= -32768.5 && number < 32767.5)) return ErrOverflow;
  // The caller's variable is written only here, after both checks, so it is unchanged when 6 or 13
  // is returned.
  value = RoundToInt(number);
  return 0;
}

}  // namespace

// A const at namespace scope is normally private to its source file; the extern declarations in
// core/tables.h give these four external linkage.
const CalibrationTable BuiltinLiquidTempTable = MakeTable(LiquidTempTableData);
const CalibrationTable BuiltinAirTempTable = MakeTable(AirTempTableData);
const CalibrationTable BuiltinPressTable1 = MakeTable(PressTable1Data);
const CalibrationTable BuiltinPressTable2 = MakeTable(PressTable2Data);

// Copies whole tables, so values taken from files earlier are lost.
void LoadBuiltinTables() {
  State.LiquidTempTable = BuiltinLiquidTempTable;
  State.AirTempTable = BuiltinAirTempTable;
  State.PressTable1 = BuiltinPressTable1;
  State.PressTable2 = BuiltinPressTable2;
}

// Works on contents already in memory and does not install the error guard itself; LoadTableFiles
// does that around its loop. Items after the 256th are not read.
bool ReadTableFile(std::string_view contents, CalibrationTable& table) {
  TextReader reader = OpenText(contents);
  bool allRead = true;
  std::string text;
  // The first line is dropped whatever it holds. In a file without a heading, the first line of
  // values would be lost and the later ones would land at too low an index.
  if (GuardedFailure(ReadTextLine(reader, text))) allRead = false;  // the heading, dropped
  for (size_t r = 0; r < table.size(); ++r) {
    int16_t value = 0;
    int err = ReadTextItem(reader, text);
    // Parsed only after a successful read, so text left over from an earlier item is not taken for
    // this one.
    if (err == 0) err = ParseTableValue(text, value);
    // A bad item costs only its own entry: if item 10 is "abc", table[10] keeps its value and the
    // next item still goes to table[11].
    if (GuardedFailure(err)) {
      allRead = false;  // the entry keeps what it had
      continue;
    }
    table[r] = value;
  }
  return allRead;
}

void LoadTableFiles() {
  InstallErrorGuard();
  for (const TableFile& file : TableFiles) {
    // Cleared for each file, so a failure in one does not bring up the message for the next.
    State.LastError = 0;
    std::string contents;
    if (GuardedFailure(ReadWholeFile(file.Name, contents))) continue;  // missing: built-in stays
    PrintStatusLine(file.Progress);
    // The member access binds before .*, so this picks the State table that file.Table points to.
    // The returned bool is not used; the test below relies on LastError.
    ReadTableFile(contents, State.*file.Table);
    if (State.LastError != 0) PrintStatusLine("データが足りません！");
  }
  // The loop has no return, only continue, so the guard is removed even when every file is
  // missing.
  RemoveErrorGuard();
}
