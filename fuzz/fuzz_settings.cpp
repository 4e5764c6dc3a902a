// Feeds arbitrary bytes to the settings file reader: nothing a hand-edited KIATU.TXT can hold
// may crash it, read outside an array or leave a colour outside the palette.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/ondo.h"
#include "core/settings.h"
#include "targets.h"

int FuzzSettings(const uint8_t* data, size_t size) {
  static const ProgramState Zero{};
  State = Zero;
  InstallErrorGuard();
  ReadSettingsText(std::string_view(reinterpret_cast<const char*>(data), size));
  MakeLimitsSound();
  RemoveErrorGuard();
  const int16_t colours[] = {State.OndokeiMemori, State.OndokeiGlass, State.OndokeiGlassWaku,
                             State.OndokeiEki, State.OndokeiMozi, State.KiatukeiMemori,
                             State.KiatukeiGlass, State.KiatukeiGlassWaku, State.KiatukeiEki,
                             State.KiatukeiMozi, State.GrphBack, State.GrphMemori,
                             State.GrphYokoMozi};
  for (int16_t c : colours) {
    if (c < 0 || c > 15) std::abort();
  }
  for (const auto* alarms : {&State.TempAlarms, &State.PressAlarms}) {
    for (const AlarmEntry& a : *alarms) {
      if (a.Colour < 0 || a.Colour > 15) std::abort();
    }
  }
  if (State.TempAlarmCount > AlarmSlots || State.PressAlarmCount > AlarmSlots) std::abort();
  if (!(State.Max - State.Min >= 10) || !(State.Max2 - State.Min2 >= 100)) std::abort();
  return 0;
}

#ifdef MOMIRO_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzSettings(data, size); }
#endif
