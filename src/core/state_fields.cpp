// The field table of ProgramState, by name, for the scenario scripts' "print state".
#include "core/state_fields.h"

#include <cstdlib>
#include <string_view>

#include "core/numtext.h"
#include "core/ondo.h"
#include "core/sjis.h"

namespace {

// Tells FormatStateField which C++ type lies behind a row's untyped address, and whether the name
// needs an index.
enum class Kind { Int, Single, DateTime, Table, Samples, Alarms };

// Type must match the real type of the member at Address: int16_t for Int, float for Single,
// double for DateTime. The void pointer hides a mismatch from the compiler, and the cast in
// FormatStateField would then read the wrong bytes.
struct FieldRow {
  const char* Name;
  Kind Type;
  void* Address;
};

// The rows hold addresses, not values, so a lookup reads State as it is at that moment. Names with
// a dot, such as PageLastPoint.X, are plain entries matched whole; only a dot after "]" is split
// off as a member. A field without a row here cannot be printed.
const FieldRow Fields[] = {
    {"OndokeiMemori", Kind::Int, &State.OndokeiMemori},
    {"OndokeiGlass", Kind::Int, &State.OndokeiGlass},
    {"OndokeiGlassWaku", Kind::Int, &State.OndokeiGlassWaku},
    {"OndokeiEki", Kind::Int, &State.OndokeiEki},
    {"OndokeiMozi", Kind::Int, &State.OndokeiMozi},
    {"KiatukeiMemori", Kind::Int, &State.KiatukeiMemori},
    {"KiatukeiGlass", Kind::Int, &State.KiatukeiGlass},
    {"KiatukeiGlassWaku", Kind::Int, &State.KiatukeiGlassWaku},
    {"KiatukeiEki", Kind::Int, &State.KiatukeiEki},
    {"KiatukeiMozi", Kind::Int, &State.KiatukeiMozi},
    {"GrphBack", Kind::Int, &State.GrphBack},
    {"GrphMemori", Kind::Int, &State.GrphMemori},
    {"GrphYokoMozi", Kind::Int, &State.GrphYokoMozi},
    {"Kion", Kind::Single, &State.Kion},
    {"Zidou", Kind::Single, &State.Zidou},
    {"Max", Kind::Single, &State.Max},
    {"Min", Kind::Single, &State.Min},
    {"Kiatu", Kind::Single, &State.Kiatu},
    {"Zidou2", Kind::Single, &State.Zidou2},
    {"Max2", Kind::Single, &State.Max2},
    {"Min2", Kind::Single, &State.Min2},
    {"Zikan", Kind::Int, &State.Zikan},
    {"Port", Kind::Int, &State.Port},
    {"LiquidTempTable", Kind::Table, &State.LiquidTempTable},
    {"AirTempTable", Kind::Table, &State.AirTempTable},
    {"PressTable1", Kind::Table, &State.PressTable1},
    {"PressTable2", Kind::Table, &State.PressTable2},
    {"ActiveTempTable", Kind::Table, &State.ActiveTempTable},
    {"ActivePressTable", Kind::Table, &State.ActivePressTable},
    {"NotConnected", Kind::Int, &State.NotConnected},
    {"TempReading", Kind::Int, &State.TempReading},
    {"PressReading", Kind::Int, &State.PressReading},
    {"LastError", Kind::Int, &State.LastError},
    {"TempSamples", Kind::Samples, &State.TempSamples},
    {"PressSamples", Kind::Samples, &State.PressSamples},
    {"SampleCount", Kind::Single, &State.SampleCount},
    {"PageStart", Kind::Single, &State.PageStart},
    {"DrawnMax", Kind::Single, &State.DrawnMax},
    {"DrawnMin", Kind::Single, &State.DrawnMin},
    {"DrawnMax2", Kind::Single, &State.DrawnMax2},
    {"DrawnMin2", Kind::Single, &State.DrawnMin2},
    {"HalfTick", Kind::Single, &State.HalfTick},
    {"StartTime", Kind::DateTime, &State.StartTime},
    {"TempAlarms", Kind::Alarms, &State.TempAlarms},
    {"PressAlarms", Kind::Alarms, &State.PressAlarms},
    {"TempAlarmCount", Kind::Int, &State.TempAlarmCount},
    {"PressAlarmCount", Kind::Int, &State.PressAlarmCount},
    {"ScaleLength", Kind::Single, &State.ScaleLength},
    {"TempPixelsPerDegree", Kind::Single, &State.TempPixelsPerDegree},
    {"PressPixelsPerHpa", Kind::Single, &State.PressPixelsPerHpa},
    {"ThermoLiquidTop", Kind::Int, &State.ThermoLiquidTop},
    {"ThermoShownValue", Kind::Single, &State.ThermoShownValue},
    {"BaroLiquidTop", Kind::Int, &State.BaroLiquidTop},
    {"BaroShownValue", Kind::Single, &State.BaroShownValue},
    {"PageLastPoint.X", Kind::Single, &State.PageLastPoint.X},
    {"PageLastPoint.TempY", Kind::Single, &State.PageLastPoint.TempY},
    {"PageLastPoint.PressY", Kind::Single, &State.PageLastPoint.PressY},
    {"OverviewLastPoint.X", Kind::Single, &State.OverviewLastPoint.X},
    {"OverviewLastPoint.TempY", Kind::Single, &State.OverviewLastPoint.TempY},
    {"OverviewLastPoint.PressY", Kind::Single, &State.OverviewLastPoint.PressY},
};

// Accepts decimal digits only, so a sign or a blank fails, while leading zeros pass: "007" gives
// 7. The index is written only on success and then lies in 0..limit-1.
bool ParseIndex(std::string_view text, int limit, int& index) {
  // Six digits give at most 999999, so the sum below cannot overflow an int.
  if (text.empty() || text.size() > 6) return false;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value >= limit) return false;
  index = value;
  return true;
}

}  // namespace

// Splits the name into field, index and member, finds the row and formats the value by its kind.
// "TempAlarms[2].Message" becomes TempAlarms, 2 and Message. On false, out keeps its former text,
// because it is written only once every check has passed.
bool FormatStateField(const std::string& fullName, std::string& out) {
  std::string_view name = fullName;
  std::string_view index, member;
  const size_t open = name.find('[');
  if (open != std::string_view::npos) {
    const size_t close = name.find(']', open);
    if (close == std::string_view::npos) return false;
    index = name.substr(open + 1, close - open - 1);
    if (close + 1 < name.size()) {
      // After the bracket only a member may follow, so "TempSamples[3]x" is refused.
      if (name[close + 1] != '.') return false;
      member = name.substr(close + 2);
    } else if (close + 1 != name.size()) {
      return false;
    }
    name = name.substr(0, open);
  }
  for (const FieldRow& row : Fields) {
    if (name != row.Name) continue;
    const bool indexed = row.Type == Kind::Table || row.Type == Kind::Samples || row.Type == Kind::Alarms;
    // Brackets are required for arrays and refused for single values: both "TempSamples" and
    // "Zikan[0]" fail here.
    if (indexed != (open != std::string_view::npos)) return false;
    int i = 0;
    switch (row.Type) {
      case Kind::Int:
        out = std::to_string(*static_cast<int16_t*>(row.Address));
        return true;
      case Kind::Single:
        out = ShortestText(*static_cast<float*>(row.Address));
        return true;
      case Kind::DateTime:
        out = ShortestText(*static_cast<double*>(row.Address));
        return true;
      case Kind::Table:
        // A table has one entry for each reading 0..255 and its entries have no members.
        if (!ParseIndex(index, 256, i) || !member.empty()) return false;
        out = std::to_string((*static_cast<CalibrationTable*>(row.Address))[i]);
        return true;
      case Kind::Samples:
        // The bound is the array size, not SampleCount, so slots beyond the recorded samples can
        // be printed too. Values appear in stored units, hundredths of a degree or tenths of a
        // hPa: 2350 in TempSamples is 23.5 degC.
        if (!ParseIndex(index, SampleSlots, i) || !member.empty()) return false;
        out = ShortestText((*static_cast<std::array<float, SampleSlots>*>(row.Address))[i]);
        return true;
      case Kind::Alarms: {
        // Checked against the slots rather than the alarm count, so an unused slot can be printed
        // as well. An alarm has no text as a whole: without a known member name the lookup fails.
        if (!ParseIndex(index, AlarmSlots, i)) return false;
        const AlarmEntry& a = (*static_cast<std::array<AlarmEntry, AlarmSlots>*>(row.Address))[i];
        // Member names are case-sensitive. Threshold is in the units of the samples, and Message
        // is kept as Shift-JIS, so it is converted for output.
        if (member == "Direction") out = std::to_string(a.Direction);
        else if (member == "Threshold") out = std::to_string(a.Threshold);
        else if (member == "ShowSeconds") out = std::to_string(a.ShowSeconds);
        else if (member == "Colour") out = std::to_string(a.Colour);
        else if (member == "Message") out = SjisToUtf8(a.Message);
        else return false;
        return true;
      }
    }
  }
  // No row has this name.
  return false;
}
