// Feeds arbitrary bytes to the reader of a recording's marker (the settings a recovered
// recording goes on with). Its promises:
// - a refused marker changes nothing of the settings it was to fill;
// - a marker taken holds each of its keys exactly once, every limit a finite number and an
//   interval the program has;
// - a marker taken and written back reads back the same, and is written the same again.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/recording_log.h"
#include "targets.h"

namespace {

void Check(bool promise) {
  if (!promise) std::abort();
}

bool Same(const RecordedSettings& a, const RecordedSettings& b) {
  const float fa[] = {a.Kion, a.Zidou, a.Max, a.Min, a.Kiatu, a.Zidou2, a.Max2, a.Min2};
  const float fb[] = {b.Kion, b.Zidou, b.Max, b.Min, b.Kiatu, b.Zidou2, b.Max2, b.Min2};
  for (size_t i = 0; i < std::size(fa); ++i)
    if (std::bit_cast<uint32_t>(fa[i]) != std::bit_cast<uint32_t>(fb[i])) return false;
  return a.Present == b.Present && a.AirTable == b.AirTable && a.PressTable2 == b.PressTable2 && a.Zikan == b.Zikan;
}

// How many lines of the text set the key ("key=...", a CR before the line end allowed).
int TimesSet(std::string_view text, std::string_view key) {
  int n = 0;
  for (size_t at = 0; at <= text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == '=') ++n;
    at = end + 1;
  }
  return n;
}

constexpr const char* Keys[] = {"temp_table", "press_table", "kion", "zidou", "max", "min",
                                "kiatu", "zidou2", "max2", "min2", "zikan"};

}  // namespace

int FuzzMarker(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  RecordedSettings before;
  before.Kion = 1.5f;
  before.Max = -7.25f;
  before.Min2 = 3e7f;
  before.Zikan = 1;
  before.AirTable = true;
  RecordedSettings s = before;
  if (!ParseRecordedSettings(text, s)) {
    Check(Same(s, before));
    return 0;
  }
  Check(s.Present);
  for (const char* key : Keys) Check(TimesSet(text, key) == 1);
  for (float v : {s.Kion, s.Zidou, s.Max, s.Min, s.Kiatu, s.Zidou2, s.Max2, s.Min2}) Check(std::isfinite(v));
  Check(s.Zikan == 0 || s.Zikan == 1);
  const std::string written = RecordedSettingsText(s);
  RecordedSettings again;
  Check(ParseRecordedSettings(written, again));
  Check(Same(again, s));
  Check(RecordedSettingsText(again) == written);
  return 0;
}

#ifdef MOMIRO_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzMarker(data, size); }
#endif
