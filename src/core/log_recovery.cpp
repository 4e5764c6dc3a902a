// The logs whose recording did not end on purpose, and the settings kept beside each in
// its marker, so that a recovered recording goes on as it was recorded.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "core/ondo.h"
#include "core/recording_log.h"
#include "core/settings.h"
#include "platform/os/appendfile.h"
#include "platform/os/errors.h"

namespace {

// The singles of the record, each with its key in the marker and its field of ProgramState.
struct SettingsKey {
  const char* Key;
  float RecordedSettings::* Field;
  float ProgramState::* StateField;
};
using RS = RecordedSettings;
using PS = ProgramState;
constexpr SettingsKey FloatKeys[] = {
    {"kion", &RS::Kion, &PS::Kion},       {"zidou", &RS::Zidou, &PS::Zidou},    {"max", &RS::Max, &PS::Max},
    {"min", &RS::Min, &PS::Min},          {"kiatu", &RS::Kiatu, &PS::Kiatu},    {"zidou2", &RS::Zidou2, &PS::Zidou2},
    {"max2", &RS::Max2, &PS::Max2},       {"min2", &RS::Min2, &PS::Min2},
};
constexpr const char* RecordFirstLine = "momiro-settings 1";

bool ParseFloat(std::string_view s, float& value) {
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  return ec == std::errc() && end == s.data() + s.size() && std::isfinite(value);
}

// The values a key may hold: the switches only what the settings window sets.
bool ValueFits(std::string_view key, float v) {
  if (key == "kion" || key == "zidou" || key == "zidou2") return v == -1 || v == 0;
  if (key == "kiatu") return v == 1 || v == 2;
  return true;
}

// The ranges a limit may have as the settings file or the settings window set it (each
// lets through what the other may not: the file a lower limit up to 120 degC, the window
// one down to -40 degC and an upper pressure limit from 700 hPa).
struct LimitRange {
  float Low, High;
};
constexpr LimitRange MaxRange{-30, 120}, MinRange{-40, 120}, Max2Range{700, 1200}, Min2Range{700, 1100};

float Clamped(float v, LimitRange range) { return std::clamp(v, range.Low, range.High); }

bool Torn(RecordedSettings& settings) {
  settings.Torn = true;
  return false;
}

// A log's path as a key that sorts by the recording's start: "-2" after the name without it,
// "-10" after "-9".
std::pair<std::string, int> StartKey(const std::string& path) {
  std::string stem = path.size() > 4 ? path.substr(0, path.size() - 4) : path;  // no ".csv"
  const size_t dash = stem.rfind('-');
  const size_t slash = stem.rfind('/');
  const bool numbered = dash != std::string::npos && (slash == std::string::npos || dash > slash + 15) &&
                        dash + 1 < stem.size() && stem.size() - dash <= 6 &&
                        stem.find_first_not_of("0123456789", dash + 1) == std::string::npos;
  if (!numbered) return {stem, 1};
  const int n = std::stoi(stem.substr(dash + 1));
  stem.resize(dash);
  return {stem, n};
}

}  // namespace

[[gnu::hot]] RecordedSettings CurrentRecordedSettings() {
  RecordedSettings s;
  s.Present = true;
  s.AirTable = State.ActiveTempTable == State.AirTempTable && State.ActiveTempTable != State.LiquidTempTable;
  s.PressTable2 = State.ActivePressTable == State.PressTable2 && State.ActivePressTable != State.PressTable1;
  for (const SettingsKey& k : FloatKeys) s.*k.Field = State.*k.StateField;
  // The switches as the program takes them (a settings file may hold any number there):
  // the air sensor and an automatic scale only at -1, the 1 hPa table only at 1.
  s.Kion = State.Kion == -1 ? -1 : 0;
  s.Zidou = AutoScale(State.Zidou) ? -1 : 0;
  s.Zidou2 = AutoScale(State.Zidou2) ? -1 : 0;
  s.Kiatu = State.Kiatu == 1 ? 1 : 2;
  s.Zikan = State.Zikan;
  return s;
}

std::string RecordedSettingsText(const RecordedSettings& settings) {
  std::string text = std::string(RecordFirstLine) + "\n";
  text += std::string("temp_table=") + (settings.AirTable ? "air" : "liquid") + "\n";
  text += std::string("press_table=") + (settings.PressTable2 ? "2" : "1") + "\n";
  for (const SettingsKey& k : FloatKeys) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%s=%.9g\n", k.Key, static_cast<double>(settings.*k.Field));
    text += buffer;
  }
  text += "zikan=" + std::to_string(settings.Zikan) + "\n";
  return text;
}

bool ParseRecordedSettings(std::string_view text, RecordedSettings& settings) {
  settings.Torn = false;
  if (text.empty()) return false;  // an older marker: no settings, nothing torn
  RecordedSettings s;
  constexpr int Keys = static_cast<int>(std::size(FloatKeys)) + 3;
  std::string_view seenKeys[Keys];
  int seen = 0;
  bool first = true;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (first) {
      if (line != RecordFirstLine) return Torn(settings);
      first = false;
      continue;
    }
    if (line.empty() && text.empty()) break;  // the last line's end
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) return Torn(settings);
    const std::string_view key = line.substr(0, eq), value = line.substr(eq + 1);
    if (seen == Keys || std::find(seenKeys, seenKeys + seen, key) != seenKeys + seen) return Torn(settings);
    if (key == "temp_table" && (value == "air" || value == "liquid")) s.AirTable = value == "air";
    else if (key == "press_table" && (value == "1" || value == "2")) s.PressTable2 = value == "2";
    else if (key == "zikan" && (value == "0" || value == "1")) s.Zikan = value == "0" ? 0 : 1;
    else {
      const auto k = std::find_if(std::begin(FloatKeys), std::end(FloatKeys), [&](const SettingsKey& f) { return key == f.Key; });
      if (k == std::end(FloatKeys) || !ParseFloat(value, s.*k->Field) || !ValueFits(key, s.*k->Field)) return Torn(settings);
    }
    seenKeys[seen++] = key;
  }
  if (seen != Keys) return Torn(settings);  // every key, once
  // The limits as the settings window would take them typed.
  s.Max = Clamped(s.Max, MaxRange);
  s.Min = Clamped(s.Min, MinRange);
  s.Max2 = Clamped(s.Max2, Max2Range);
  s.Min2 = Clamped(s.Min2, Min2Range);
  MakeLimitPairSound(s.Max, s.Min, TempLeastSpan);
  MakeLimitPairSound(s.Max2, s.Min2, PressLeastSpan);
  s.Present = true;
  settings = s;
  return true;
}

void ApplyRecordedSettings(const RecordedSettings& s) {
  if (!s.Present) return;
  State.ActiveTempTable = s.AirTable ? State.AirTempTable : State.LiquidTempTable;
  State.ActivePressTable = s.PressTable2 ? State.PressTable2 : State.PressTable1;
  for (const SettingsKey& k : FloatKeys) State.*k.StateField = s.*k.Field;
}

bool RemoveMarker(const std::string& marker) {
  if (!RemoveFile(marker)) return false;
  RemoveFile(TemporaryName(marker, 1));  // a rewrite cut short by a crash; only a file of its own
  return true;
}

std::vector<std::string> UnendedLogs(std::vector<std::string>* inUse) {
  const std::string& folder = RecordingLogFolder();
  std::vector<std::string> logs;
  const auto leftAlone = [](const std::string& marker, FileKind kind) {
    WriteErrorLine("momiro: " + marker + ": " + KindName(kind) + ", not a marker; left alone");
  };
  for (const std::string& name : FolderEntries(folder)) {
    if (name.size() < 7 || name[0] != '.' || name.compare(name.size() - 5, 5, ".open") != 0) continue;
    const std::string marker = folder + "/" + name;
    const std::string csv = folder + "/" + name.substr(1, name.size() - 6) + ".csv";
    if (const FileKind kind = KindAt(marker); kind != FileKind::Regular) {
      leftAlone(marker, kind);
      continue;
    }
    const FileKind log = KindAt(csv);
    if (log == FileKind::Missing) {
      // Its log is gone: nothing to offer. Removed only as a file of its own name, which
      // the removal checks again on the name itself.
      if (!RemoveMarker(marker)) leftAlone(marker, LastFailure() == LinkText ? FileKind::Link : KindAt(marker));
      continue;
    }
    if (log == FileKind::HardLinked) {
      WriteErrorLine("momiro: " + csv + ": " + LinkedText + "; not offered, left alone");
      continue;
    }
    // A log another momiro in the same folder is writing has not ended: it is not offered.
    if (!FileInUse(csv)) logs.push_back(csv);
    else if (inUse) inUse->push_back(csv);
  }
  std::sort(logs.begin(), logs.end(), [](const std::string& a, const std::string& b) { return StartKey(a) > StartKey(b); });
  return logs;
}

bool MarkLogSeen(const std::string& path, AppendFile* held) {
  // Its lock taken first: a writer that took the log meanwhile keeps its marker.
  AppendFile file;
  if ((held == nullptr || !IsOpen(*held)) && KindAt(path) == FileKind::Regular && !OpenAppend(file, path, -1) &&
      LastFailure() == InUseText)
    return false;
  const bool removed = RemoveMarker(MarkerOf(path));
  CloseFile(file);
  return removed;
}
