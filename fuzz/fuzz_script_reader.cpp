// Reads every line of arbitrary text as a scenario-script line, the way the runner reads a
// line before it runs it, and the simulated box takes the box commands among them. No line
// may crash the reader, and what it accepts must keep the promises the runner relies on.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/script.h"
#include "sim/simbox.h"
#include "targets.h"

int FuzzScriptReader(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ResetSimBox();
  ScriptLine line;
  std::string error;
  for (size_t pos = 0; pos <= text.size();) {
    const size_t end = std::min(text.find('\n', pos), text.size());
    const std::string_view one = text.substr(pos, end - pos);
    pos = end + 1;
    error.clear();
    if (!ReadScriptLine(one, line, error)) {
      if (error.empty() || line.What != ScriptLine::Kind::Blank) std::abort();
      continue;
    }
    switch (line.What) {
      case ScriptLine::Kind::Wait:
        if (line.Ms < 0) std::abort();
        break;
      case ScriptLine::Kind::Print:
        if (line.Print == ScriptLine::PrintWhat::Palette && (line.X < 0 || line.X > 15)) std::abort();
        break;
      case ScriptLine::Kind::Click:
        if (line.Text.find('.') == std::string::npos) std::abort();
        break;
      case ScriptLine::Kind::Screenshot:
        if (line.Text.empty()) std::abort();
        break;
      case ScriptLine::Kind::Box:
        SimBoxCommand(line.Text);
        break;
      default:
        break;
    }
  }
  ResetSimBox();
  return 0;
}

#ifdef MOMIRO_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzScriptReader(data, size); }
#endif
