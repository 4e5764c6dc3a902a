#include "core/settings.h"

#include <iterator>

#include "core/error_guard.h"
#include "core/numtext.h"
#include "core/recording.h"
#include "platform/screen/textplane.h"
#include "platform/os/textfile.h"

namespace {

enum class Rule {
  Colour,     // n MOD 16, folded into 0..15
  Value,      // n
  TempLimit,  // n clamped to -30..120
  Max2Limit,  // n clamped to 800..1200
  Min2Limit,  // n clamped to 700..1100
  Interval,   // 1 when n is 60 (seconds), otherwise 0
  Raw,        // n, limited only when the port is opened
};

struct SettingKey {
  const char* Key;  // upper case, as a normalised line reads; the "=" belongs to the key
  Rule How;
  int16_t ProgramState::*IntField;
  float ProgramState::*SingleField;
};

constexpr SettingKey SettingKeys[] = {
    {"ONDOKEIMEMORI=", Rule::Colour, &ProgramState::OndokeiMemori, nullptr},
    {"ONDOKEIGLASS=", Rule::Colour, &ProgramState::OndokeiGlass, nullptr},
    {"ONDOKEIGLASSWAKU=", Rule::Colour, &ProgramState::OndokeiGlassWaku, nullptr},
    {"ONDOKEIEKI=", Rule::Colour, &ProgramState::OndokeiEki, nullptr},
    {"ONDOKEIMOZI=", Rule::Colour, &ProgramState::OndokeiMozi, nullptr},
    {"KIATUKEIMEMORI=", Rule::Colour, &ProgramState::KiatukeiMemori, nullptr},
    {"KIATUKEIGLASS=", Rule::Colour, &ProgramState::KiatukeiGlass, nullptr},
    {"KIATUKEIGLASSWAKU=", Rule::Colour, &ProgramState::KiatukeiGlassWaku, nullptr},
    {"KIATUKEIEKI=", Rule::Colour, &ProgramState::KiatukeiEki, nullptr},
    {"KIATUKEIMOZI=", Rule::Colour, &ProgramState::KiatukeiMozi, nullptr},
    {"GRPHBACK=", Rule::Colour, &ProgramState::GrphBack, nullptr},
    {"GRPHMEMORI=", Rule::Colour, &ProgramState::GrphMemori, nullptr},
    {"GRPHYOKOMOZI=", Rule::Colour, &ProgramState::GrphYokoMozi, nullptr},
    {"KION=", Rule::Value, nullptr, &ProgramState::Kion},
    {"ZIDOU=", Rule::Value, nullptr, &ProgramState::Zidou},
    {"MAX=", Rule::TempLimit, nullptr, &ProgramState::Max},
    {"MIN=", Rule::TempLimit, nullptr, &ProgramState::Min},
    {"KIATU=", Rule::Value, nullptr, &ProgramState::Kiatu},
    {"ZIDOU2=", Rule::Value, nullptr, &ProgramState::Zidou2},
    {"MAX2=", Rule::Max2Limit, nullptr, &ProgramState::Max2},
    {"MIN2=", Rule::Min2Limit, nullptr, &ProgramState::Min2},
    {"ZIKAN=", Rule::Interval, &ProgramState::Zikan, nullptr},
    {"PORT=", Rule::Raw, &ProgramState::Port, nullptr},
};
static_assert(std::size(SettingKeys) == 23, "every key of the settings file, in matching order");


// Shift-JIS lead bytes: the byte after one belongs to the same character.
bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Bytes of the character that starts at i (1, or 2 for a double-byte character; a lead byte
// at the very end stands alone).
size_t CharLength(std::string_view text, size_t i) {
  return IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
}

float Clamp(float n, float low, float high) {
  if (n > high) n = high;
  if (n < low) n = low;
  return n;
}

void StoreSetting(const SettingKey& key, int16_t n) {
  switch (key.How) {
    case Rule::Colour:
      // The file's value is n MOD 16 (sign of n); the palette only has 0..15, so fold it.
      State.*key.IntField = static_cast<int16_t>((n % 16) & 15);
      break;
    case Rule::Value: State.*key.SingleField = n; break;
    case Rule::TempLimit: State.*key.SingleField = Clamp(n, -30.0f, 120.0f); break;
    case Rule::Max2Limit: State.*key.SingleField = Clamp(n, 800.0f, 1200.0f); break;
    case Rule::Min2Limit: State.*key.SingleField = Clamp(n, 700.0f, 1100.0f); break;
    case Rule::Interval: State.*key.IntField = n == 60 ? 1 : 0; break;
    case Rule::Raw: State.*key.IntField = n; break;
  }
}

// The digits from position i on, as an int saturated to the int range; i moves past them.
int16_t ReadDigits(std::string_view line, size_t& i) {
  size_t start = i;
  while (i < line.size() && IsAsciiDigit(line[i])) ++i;
  return RoundToInt(TextToNumber(line.substr(start, i - start)));
}

// An alarm line (normalised) and the message line right after it. Positions count
// characters, so a double-byte direction character of a pressure alarm is passed whole.
void ReadAlarm(TextReader& reader, std::string_view line, bool temperature) {
  size_t i = 0;
  int16_t direction = 0;
  if (temperature) {
    direction = line[0] == 'U' ? -1 : 0;
    i = 1;
  } else {
    i = 1;
    if (i < line.size()) {
      direction = line[i] == 'U' ? -1 : 0;
      i += CharLength(line, i);
    }
  }
  size_t runStart = i;
  while (i < line.size() && (IsAsciiDigit(line[i]) || line[i] == '-')) ++i;
  std::string_view run = line.substr(runStart, i - runStart);
  PrintStatusLine(run);

  int16_t& count = temperature ? State.TempAlarmCount : State.PressAlarmCount;
  auto& slots = temperature ? State.TempAlarms : State.PressAlarms;
  // Once every slot is taken, further alarms overwrite the last one.
  AlarmEntry& alarm = slots[count < AlarmSlots ? count : AlarmSlots - 1];
  if (count < AlarmSlots) ++count;

  alarm.Direction = direction;
  alarm.Threshold = RoundToInt(TextToNumber(run) * static_cast<double>(temperature ? TempSampleUnits : PressSampleUnits));
  if (i < line.size() && line[i] == 'T') {
    ++i;
    alarm.ShowSeconds = ReadDigits(line, i);
  }
  if (i < line.size() && line[i] == 'C') {
    ++i;
    alarm.Colour = static_cast<int16_t>(ReadDigits(line, i) & 15);  // a colour number 0..15
  }
  // The message is taken as it stands; at the end of the file there is none, and the
  // guard absorbs the failed read.
  std::string message;
  if (!GuardedFailure(ReadTextLine(reader, message))) alarm.Message = std::move(message);
}

void HandleLine(TextReader& reader, std::string_view line) {
  if (line.empty() || line[0] == '\'') return;
  for (const SettingKey& key : SettingKeys) {
    std::string_view name = key.Key;
    if (line.substr(0, name.size()) == name) {
      StoreSetting(key, LeadingNumber(line.substr(name.size())));
      return;
    }
  }
  if (line[0] == 'U' || line[0] == 'D') ReadAlarm(reader, line, true);
  else if (line[0] == 'K') ReadAlarm(reader, line, false);
}

void SetDefaults() {
  State.OndokeiMemori = 15;
  State.OndokeiGlass = 15;
  State.OndokeiGlassWaku = 0;
  State.OndokeiEki = 12;
  State.OndokeiMozi = 15;
  State.KiatukeiMemori = 15;
  State.KiatukeiGlass = 15;
  State.KiatukeiGlassWaku = 0;
  State.KiatukeiEki = 9;
  State.KiatukeiMozi = 15;
  State.GrphBack = 6;
  State.GrphMemori = 0;
  State.GrphYokoMozi = 15;
  State.Kion = -1;
  State.Zidou = -1;
  State.Max = 100;
  State.Min = -10;
  State.Kiatu = 1;
  State.Zidou2 = -1;
  State.Max2 = 1200;
  State.Min2 = 800;
  State.Zikan = 1;
  State.Port = 1;
}

}  // namespace

std::string NormaliseLine(std::string_view line) {
  size_t i = 0;
  for (;;) {
    if (i < line.size() && line[i] == ' ') {
      ++i;
    } else if (i + 1 < line.size() && static_cast<unsigned char>(line[i]) == 0x81 &&
               static_cast<unsigned char>(line[i + 1]) == 0x40) {
      i += 2;  // the full-width blank
    } else {
      break;
    }
  }
  std::string out(line.substr(i));
  for (size_t k = 0; k < out.size();) {
    unsigned char c = static_cast<unsigned char>(out[k]);
    if (c >= 'a' && c <= 'z') out[k] = static_cast<char>(c - 'a' + 'A');
    k += CharLength(out, k);
  }
  return out;
}

int16_t LeadingNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (IsAsciiDigit(text[i]) || text[i] == '-')) ++i;
  return RoundToInt(TextToNumber(text.substr(0, i)));
}

void ReadSettingsText(std::string_view contents) {
  TextReader reader = OpenText(contents);
  std::string line;
  while (!AtEnd(reader)) {
    if (GuardedFailure(ReadTextLine(reader, line))) break;
    HandleLine(reader, NormaliseLine(line));
  }
}

void MakeLimitPairSound(float& top, float& bottom, float leastSpan) {
  if (top < bottom) {
    const float formerTop = top;
    top = bottom;
    bottom = RoundToInt(formerTop);
  }
  if (top - bottom < leastSpan) top = bottom + leastSpan;
}

void MakeLimitsSound() {
  MakeLimitPairSound(State.Max, State.Min, TempLeastSpan);
  MakeLimitPairSound(State.Max2, State.Min2, PressLeastSpan);
}

void LoadSettings() {
  PrintStatusLine("基本数値設定中");
  SetDefaults();
  State.HalfTick = 0;
  State.ActiveTempTable = State.LiquidTempTable;
  State.ActivePressTable = State.PressTable1;

  State.LastError = 0;
  InstallErrorGuard();
  std::string contents;
  if (!GuardedFailure(ReadWholeFile("KIATU.TXT", contents))) {
    PrintStatusLine("Kiatu.txt 読み込み中");
    ReadSettingsText(contents);
  }
  // Limits from the file go through the settings window's rule before anything is drawn.
  MakeLimitsSound();
  RemoveErrorGuard();
  PrintStatusLine("設定終了");
}
