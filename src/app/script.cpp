#include "app/script.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string_view>
#include <vector>

#include "core/numtext.h"
#include "core/ondo.h"
#include "platform/clock.h"
#include "platform/compose.h"
#include "platform/forms.h"
#include "platform/graphics.h"
#include "platform/serial.h"
#include "platform/simbox.h"

namespace {

struct ScriptError {
  std::string Message;
};

struct Runner {
  std::vector<std::string> Lines;
  size_t Next = 0;         // index of the next line to take
  int64_t PendingWait = 0; // ms of a "wait" still to pass
  std::string Name;
  std::ostream* Out = nullptr;
};
Runner R;

// Kept across scripts (RunScript resets the runner, not these).
struct Limits {
  int64_t WaitLeftMs = -1;  // virtual time the remaining waits may pass; -1 without bound
  int64_t MaxTotalWaitMs = -1;
  bool WriteScreenshots = true;
};
Limits L;

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::string_view Word(std::string_view& rest) {
  rest = Trim(rest);
  size_t end = 0;
  while (end < rest.size() && rest[end] != ' ' && rest[end] != '\t') ++end;
  std::string_view w = rest.substr(0, end);
  rest = Trim(rest.substr(end));
  return w;
}

bool ParseInt(std::string_view text, long long& value) {
  if (text.empty()) return false;
  size_t i = 0;
  bool negative = false;
  if (text[0] == '-' || text[0] == '+') {
    negative = text[0] == '-';
    i = 1;
  }
  if (i == text.size()) return false;
  long long v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    if (v > 1000000000000LL) return false;
    v = v * 10 + (text[i] - '0');
  }
  value = negative ? -v : v;
  return true;
}

long long IntArgument(std::string_view text, const char* what) {
  long long v = 0;
  if (!ParseInt(text, v)) throw ScriptError{std::string("expected a whole number for ") + what};
  return v;
}

// Texts print as UTF-8 with a carriage return written as \r.
std::string Printable(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  return out;
}

bool ParseProp(std::string_view name, Prop& prop) {
  static const struct {
    const char* Name;
    Prop P;
  } props[] = {{"Caption", Prop::Caption}, {"Text", Prop::Text},           {"Enabled", Prop::Enabled},
               {"Visible", Prop::Visible}, {"BackColor", Prop::BackColor}, {"Value", Prop::Value},
               {"Interval", Prop::Interval}};
  for (const auto& p : props) {
    if (name == p.Name) {
      prop = p.P;
      return true;
    }
  }
  return false;
}

void PrintLine(const std::string& text) { *R.Out << text << '\n' << std::flush; }

void PrintProperty(std::string_view path) {
  // WINDOW.CONTROL.PROPERTY or WINDOW.PROPERTY
  const size_t last = path.rfind('.');
  if (last == std::string_view::npos) throw ScriptError{"expected WINDOW.CONTROL.PROPERTY"};
  Prop prop;
  if (!ParseProp(path.substr(last + 1), prop)) throw ScriptError{"unknown property " + std::string(path.substr(last + 1))};
  std::string_view target = path.substr(0, last);
  const size_t dot = target.find('.');
  const std::string_view window = target.substr(0, dot);
  const std::string_view control = dot == std::string_view::npos ? std::string_view() : target.substr(dot + 1);
  const ControlId id = FindControl(window, control);
  if (id < 0) throw ScriptError{"no control " + std::string(target)};
  if (prop == Prop::Caption || prop == Prop::Text) PrintLine(Printable(GetText(id, prop)));
  else PrintLine(std::to_string(GetProperty(id, prop)));
}

void RunPrint(std::string_view rest) {
  std::string_view what = Word(rest);
  if (what == "state") {
    std::string value;
    if (!FormatStateField(std::string(rest), value)) throw ScriptError{"no state field " + std::string(rest)};
    PrintLine(Printable(value));
  } else if (what == "pixel") {
    const long long x = IntArgument(Word(rest), "x");
    const long long y = IntArgument(Word(rest), "y");
    PrintLine(std::to_string(PixelAt(static_cast<int>(x), static_cast<int>(y))));
  } else if (what == "palette") {
    const long long n = IntArgument(Word(rest), "the palette entry");
    if (n < 0 || n > 15) throw ScriptError{"palette entries are 0 to 15"};
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%03X", PaletteEntry(static_cast<int>(n)));
    PrintLine(buffer);
  } else if (what == "focus") {
    const ControlId id = FocusedControl();
    PrintLine(id < 0 ? "none" : ControlName(id));
  } else if (what == "dialog") {
    PrintLine(Printable(DialogDescription()));
  } else if (what == "textscreen") {
    for (const std::string& line : TextScreenLines()) PrintLine(Printable(line));
  } else if (what == "wire") {
    PrintLine(TakeWireLog());
  } else if (!what.empty() && rest.empty()) {
    PrintProperty(what);
  } else {
    throw ScriptError{"unknown print"};
  }
}

bool ParseKey(std::string_view name, InputEvent& ev) {
  static const struct {
    const char* Name;
    int Code;
  } keys[] = {{"Enter", KeyEnter}, {"Tab", KeyTab},     {"Esc", KeyEsc},     {"Space", KeySpace},
              {"Backspace", KeyBackspace}, {"Left", KeyLeft}, {"Right", KeyRight}, {"Up", KeyUp},
              {"Down", KeyDown},   {"Home", KeyHome},   {"End", KeyEnd},     {"Delete", KeyDelete}};
  ev = InputEvent{};
  ev.Type = InputEvent::KeyDown;
  if (name == "Shift+Tab") {
    ev.KeyCode = KeyTab;
    ev.Shift = true;
    return true;
  }
  if (name.size() == 5 && name.substr(0, 4) == "Alt+") {
    char c = name[4];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    ev.KeyCode = c;
    ev.Alt = true;
    return true;
  }
  for (const auto& k : keys) {
    if (name == k.Name) {
      ev.KeyCode = k.Code;
      return true;
    }
  }
  if (name.size() == 1 && name[0] > ' ' && name[0] < 127) {
    ev.Type = InputEvent::TextInput;
    ev.Text = std::string(name);
    return true;
  }
  return false;
}

// Takes commands until one of them is input for the program; returns false when the script
// has ended.
bool NextInput(InputEvent& ev) {
  while (R.Next < R.Lines.size()) {
    const size_t lineNumber = R.Next + 1;
    std::string_view rest = Trim(R.Lines[R.Next++]);
    if (rest.empty() || rest.front() == '#') continue;
    try {
      const std::string_view command = Word(rest);
      if (command == "wait") {
        const long long ms = IntArgument(rest, "wait");
        if (ms < 0) throw ScriptError{"wait takes a time of 0 ms or more"};
        R.PendingWait = ms;
        if (L.WaitLeftMs >= 0) {
          R.PendingWait = std::min<int64_t>(R.PendingWait, L.WaitLeftMs);
          L.WaitLeftMs -= R.PendingWait;
        }
        return false;
      } else if (command == "click") {
        const size_t dot = rest.find('.');
        if (dot == std::string_view::npos) throw ScriptError{"click takes WINDOW.CONTROL"};
        const ControlId id = FindControl(rest.substr(0, dot), rest.substr(dot + 1));
        int x = 0, y = 0;
        if (id < 0 || !ControlOnScreen(id) || !ControlCentre(id, x, y))
          throw ScriptError{"no control " + std::string(rest) + " on screen"};
        ev = InputEvent{};
        ev.Type = InputEvent::MouseDown;
        ev.X = x;
        ev.Y = y;
        return true;
      } else if (command == "mouse") {
        ev = InputEvent{};
        ev.Type = InputEvent::MouseDown;
        ev.X = static_cast<int>(IntArgument(Word(rest), "x"));
        ev.Y = static_cast<int>(IntArgument(Word(rest), "y"));
        return true;
      } else if (command == "key") {
        if (!ParseKey(rest, ev)) throw ScriptError{"unknown key " + std::string(rest)};
        return true;
      } else if (command == "type") {
        ev = InputEvent{};
        ev.Type = InputEvent::TextInput;
        ev.Text = std::string(rest);
        return true;
      } else if (command == "print") {
        RunPrint(rest);
      } else if (command == "screenshot") {
        if (rest.empty()) throw ScriptError{"screenshot takes a file name"};
        if (!L.WriteScreenshots) {
          std::vector<uint32_t> frame(static_cast<size_t>(ScreenWidth) * ScreenHeight);
          ComposeFrame(frame.data(), DirtyRect{0, 0, ScreenWidth - 1, ScreenHeight - 1});
        } else if (!SaveScreenshot(std::string(rest))) {
          throw ScriptError{"cannot write " + std::string(rest)};
        }
      } else if (command == "box") {
        std::string error;
        if (!SimBoxCommand(rest, error)) throw ScriptError{error};
      } else {
        throw ScriptError{"unknown command " + std::string(command)};
      }
    } catch (const ScriptError& e) {
      std::cerr << R.Name << ":" << lineNumber << ": " << e.Message << '\n';
      throw ProgramExit{2};
    }
  }
  return false;
}

bool ScriptWaitEvent(InputEvent& ev, int64_t timeoutMs) {
  for (;;) {
    if (R.PendingWait > 0) {
      const int64_t step = timeoutMs < 0 ? R.PendingWait : std::min<int64_t>(R.PendingWait, timeoutMs);
      AdvanceVirtualClock(step);
      R.PendingWait -= step;
      return false;
    }
    if (R.Next >= R.Lines.size()) throw ProgramExit{0};  // the script has ended
    if (NextInput(ev)) return true;
    if (R.PendingWait > 0) continue;
    if (R.Next >= R.Lines.size()) throw ProgramExit{0};
  }
}

void ScriptPresent() { TakeDirtyRect(); }

// Lines before "start": the clock and the simulated box.
void Configure(size_t end) {
  double start = 0;
  for (size_t i = 0; i < end; ++i) {
    std::string_view rest = Trim(R.Lines[i]);
    if (rest.empty() || rest.front() == '#') continue;
    try {
      const std::string_view command = Word(rest);
      if (command == "date") {
        int y, mo, d, h, mi;
        char tail;
        const std::string text(rest);
        if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d%c", &y, &mo, &d, &h, &mi, &tail) != 5 ||
            mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59)
          throw ScriptError{"date takes YYYY-MM-DD HH:MM"};
        start = MakeDateTime(y, mo, d, h, mi, 0);
      } else if (command == "box") {
        std::string error;
        if (!SimBoxCommand(rest, error)) throw ScriptError{error};
      } else {
        throw ScriptError{"only date and box lines may stand before start"};
      }
    } catch (const ScriptError& e) {
      std::cerr << R.Name << ":" << i + 1 << ": " << e.Message << '\n';
      throw ProgramExit{2};
    }
  }
  UseVirtualClock(start);
}

}  // namespace

void SetScriptLimits(int64_t maxTotalWaitMs, bool writeScreenshots) {
  L.MaxTotalWaitMs = maxTotalWaitMs < 0 ? -1 : maxTotalWaitMs;
  L.WriteScreenshots = writeScreenshots;
}

int RunScript(const std::string& text, const std::string& name, std::ostream& out) {
  R = Runner{};
  L.WaitLeftMs = L.MaxTotalWaitMs;
  R.Name = name;
  R.Out = &out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) R.Lines.push_back(line);

  DisplayBackend backend;
  backend.WaitEvent = ScriptWaitEvent;
  backend.Present = ScriptPresent;
  SetDisplayBackend(backend);

  try {
    size_t startLine = R.Lines.size();
    for (size_t i = 0; i < R.Lines.size(); ++i) {
      if (Trim(R.Lines[i]) == "start") {
        startLine = i;
        break;
      }
    }
    if (startLine < R.Lines.size()) {
      Configure(startLine);
      R.Next = startLine + 1;
    } else {
      Configure(0);
      R.Next = 0;
    }
    Startup();
    RunEventLoop();
  } catch (const ProgramExit& e) {
    out.flush();
    return e.Status;
  }
  return 0;
}
