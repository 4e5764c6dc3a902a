// The scenario-script runner: reading lines into commands and feeding them to the program
// as its display backend, on the virtual clock.
//
// Index of this file:
// - Words and numbers
// - Print
// - Reading a line into a command
// - Running: the display backend that feeds the program
// - Lines before start
// - The interface
#include "app/script.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string_view>
#include <vector>

#include "app/recovery.h"
#include "app/startup.h"
#include "core/link_watch.h"
#include "core/numtext.h"
#include "core/ondo.h"
#include "core/state_fields.h"
#include "core/recording_log.h"
#include "platform/os/appendfile.h"
#include "platform/os/clock.h"
#include "platform/os/errors.h"
#include "platform/os/inhibit.h"
#include "forms/forms.h"
#include "platform/screen/compose.h"
#include "platform/screen/picture.h"
#include "platform/window/display.h"
#include "platform/screen/graphics.h"
#include "platform/os/serial.h"
#include "platform/os/textfile.h"
#include "platform/os/wait.h"
#include "sim/simbox.h"

namespace {

struct ScriptError {
  std::string Message;
};

// "crash": the program ends at once, without any of its end steps, as a power cut ends it.
struct ScriptCrash {};

// Kept across scripts (RunScript resets the rest of the runner, not these).
struct Limits {
  int64_t WaitLeftMs = -1;  // virtual time the remaining waits may pass; -1 without bound
  int64_t MaxTotalWaitMs = -1;
  bool WriteScreenshots = true;
  bool RealLine = false;  // waits take real time too
  // A frame composed for a screenshot's hash or a screenshot not written, kept for the next:
  // a fuzzer's script may take one at every line.
  std::vector<uint32_t> Frame;
};

struct Runner {
  std::vector<std::string> Lines;
  size_t Next = 0;         // index of the next line to take
  // The clock time at which a "wait" ends. Measured on the clock, so it also ends when the
  // handlers' own waits (a box whose waits are timed) took the time.
  int64_t WaitUntil = 0;
  bool RealTime = false;  // the wait is a "sleep": real time passes with the virtual
  std::string Name;
  std::ostream* Out = nullptr;
  // A script never asks the system to keep the PC awake: "print awake" shows what the
  // program asked for last.
  bool AskedAwake = false;
  Limits Kept;
};
Runner Script;

void ComposeIntoFrame() {
  Script.Kept.Frame.resize(static_cast<size_t>(ScreenWidth) * ScreenHeight);
  ComposeFrame(Script.Kept.Frame.data(), DirtyRect{0, 0, ScreenWidth - 1, ScreenHeight - 1});
}
void RecordKeepAwake(bool on) { Script.AskedAwake = on; }

// [SECTION] Words and numbers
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

bool ParseScriptInt(std::string_view text, long long& value) {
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

// The reading functions below return what is wrong with a line, or nothing: most lines a
// fuzzer makes are wrong, and an exception for each made reading them slow.
std::string IntArgument(std::string_view text, const char* what, long long& value) {
  if (!ParseScriptInt(text, value)) return std::string("expected a whole number for ") + what;
  return {};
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

void PrintLine(const std::string& text) { *Script.Out << text << '\n' << std::flush; }

// [SECTION] Print
// The log's name, then its lines exactly: the byte-order mark as <BOM>, each line with its
// line end (written \r\n), so a torn last line shows without one. With last >= 0 only the
// number of lines and the last ones.
void PrintLogFile(const std::string& name, long long last) {
  std::string path = name.empty() ? RecordingLogPath() : RecordingLogFolder() + "/" + name;
  if (path.empty()) {
    // No log is open (after a crash, or before the first sample): the newest of the folder.
    for (const std::string& entry : FolderEntries(RecordingLogFolder()))
      if (entry.size() > 4 && entry.compare(entry.size() - 4, 4, ".csv") == 0) path = RecordingLogFolder() + "/" + entry;
  }
  if (path.empty()) {
    PrintLine("none");
    return;
  }
  std::string bytes;
  if (ReadWholeFile(path, bytes) != 0) throw ScriptError{"cannot read " + path};
  PrintLine(path);
  std::string_view rest = bytes;
  std::vector<std::string> lines;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    const std::string_view chunk = rest.substr(0, end == std::string_view::npos ? rest.size() : end + 1);
    lines.push_back(Printable(chunk));
    rest.remove_prefix(chunk.size());
  }
  if (!lines.empty() && lines[0].rfind("\xEF\xBB\xBF", 0) == 0) lines[0].replace(0, 3, "<BOM>");
  size_t from = 0;
  if (last >= 0) {
    PrintLine(std::to_string(lines.size()) + " lines");
    from = lines.size() - std::min<size_t>(lines.size(), static_cast<size_t>(last));
  }
  for (size_t i = from; i < lines.size(); ++i) PrintLine(lines[i]);
}

void RunPrint(const ScriptLine& line) {
  using W = ScriptLine::PrintWhat;
  switch (line.Print) {
    case W::State: {
      std::string value;
      if (!FormatStateField(line.Text, value)) throw ScriptError{"no state field " + line.Text};
      PrintLine(Printable(value));
      break;
    }
    case W::Pixel: PrintLine(std::to_string(PixelAt(static_cast<int>(line.X), static_cast<int>(line.Y)))); break;
    case W::Palette: {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "%03X", PaletteEntry(static_cast<int>(line.X)));
      PrintLine(buffer);
      break;
    }
    case W::Focus: {
      const ControlId id = FocusedControl();
      PrintLine(id < 0 ? "none" : ControlName(id));
      break;
    }
    case W::Dialog: PrintLine(Printable(DialogDescription())); break;
    case W::TextScreen:
      for (const std::string& text : TextScreenLines()) PrintLine(Printable(text));
      break;
    case W::Wire: PrintLine(TakeWireLog()); break;
    case W::Clock: PrintLine(std::to_string(NowMs())); break;
    case W::Title: PrintLine(Printable(WindowTitle())); break;
    case W::Frame: {
      // FNV-1a of the composed frame: two equal lines are two equal screens.
      ComposeIntoFrame();
      uint64_t hash = 14695981039346656037ULL;
      for (uint32_t pixel : Script.Kept.Frame) hash = (hash ^ pixel) * 1099511628211ULL;
      char buffer[20];
      std::snprintf(buffer, sizeof buffer, "%016llX", static_cast<unsigned long long>(hash));
      PrintLine(buffer);
      break;
    }
    case W::Log: PrintLogFile(line.Text, line.X); break;
    case W::Awake: PrintLine(Script.AskedAwake ? "on" : "off"); break;
    case W::Logs: {
      const std::vector<std::string> names = FolderEntries(RecordingLogFolder());
      if (names.empty()) PrintLine("none");
      for (const std::string& name : names) PrintLine(name);
      break;
    }
    case W::Property: {
      const std::string_view target = line.Text;
      const size_t dot = target.find('.');
      const std::string_view window = target.substr(0, dot);
      const std::string_view control = dot == std::string_view::npos ? std::string_view() : target.substr(dot + 1);
      const ControlId id = FindControl(window, control);
      if (id < 0) throw ScriptError{"no control " + line.Text};
      if (line.Property == Prop::Caption || line.Property == Prop::Text) PrintLine(Printable(GetText(id, line.Property)));
      else PrintLine(std::to_string(GetProperty(id, line.Property)));
      break;
    }
  }
}

// [SECTION] Reading a line into a command
bool ParseKey(std::string_view name, InputEvent& ev) {
  static const struct {
    const char* Name;
    int Code;
  } keys[] = {{"Enter", KeyEnter}, {"Tab", KeyTab},     {"Esc", KeyEsc},     {"Space", KeySpace},
              {"Backspace", KeyBackspace}, {"Left", KeyLeft}, {"Right", KeyRight}, {"Up", KeyUp},
              {"Down", KeyDown},   {"Home", KeyHome},   {"End", KeyEnd},     {"Delete", KeyDelete},
              {"F12", KeyF12},     {"F10", KeyF10}};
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

std::string ReadPrint(std::string_view rest, ScriptLine& line) {
  using W = ScriptLine::PrintWhat;
  const std::string_view what = Word(rest);
  // The prints that take nothing after their word.
  static constexpr struct {
    std::string_view Word;
    W What;
  } plain[] = {{"focus", W::Focus}, {"dialog", W::Dialog}, {"textscreen", W::TextScreen},
               {"wire", W::Wire},   {"clock", W::Clock},   {"title", W::Title},
               {"logs", W::Logs},   {"frame", W::Frame},   {"awake", W::Awake}};
  for (const auto& p : plain) {
    if (what == p.Word) {
      line.Print = p.What;
      return {};
    }
  }
  if (what == "state") {
    line.Print = W::State;
    line.Text = std::string(rest);
  } else if (what == "pixel") {
    line.Print = W::Pixel;
    if (std::string e = IntArgument(Word(rest), "x", line.X); !e.empty()) return e;
    if (std::string e = IntArgument(Word(rest), "y", line.Y); !e.empty()) return e;
  } else if (what == "palette") {
    line.Print = W::Palette;
    if (std::string e = IntArgument(Word(rest), "the palette entry", line.X); !e.empty()) return e;
    if (line.X < 0 || line.X > 15) return "palette entries are 0 to 15";
  } else if (what == "log") {
    // print log [NAME] [last N]
    line.Print = W::Log;
    std::string_view word = Word(rest);
    if (!word.empty() && word != "last") {
      line.Text = std::string(word);
      if (line.Text.find('/') != std::string::npos) return "print log takes a file name of the log folder";
      word = Word(rest);
    }
    line.X = -1;
    if (word == "last") {
      if (std::string e = IntArgument(Word(rest), "last", line.X); !e.empty()) return e;
      if (line.X < 0) return "print log last takes 0 lines or more";
    } else if (!word.empty()) {
      return "print log takes [NAME] [last N]";
    }
    if (!rest.empty()) return "print log takes [NAME] [last N]";
    return {};
  } else if (!what.empty() && rest.empty()) {
    // WINDOW.CONTROL.PROPERTY or WINDOW.PROPERTY
    const size_t last = what.rfind('.');
    if (last == std::string_view::npos) return "expected WINDOW.CONTROL.PROPERTY";
    if (!ParseProp(what.substr(last + 1), line.Property))
      return "unknown property " + std::string(what.substr(last + 1));
    line.Print = W::Property;
    line.Text = std::string(what.substr(0, last));
  } else {
    return "unknown print";
  }
  return {};
}

std::string ReadDate(std::string_view rest, double& date) {
  int y, mo, d, h, mi;
  char tail;
  const std::string text(rest);
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d%c", &y, &mo, &d, &h, &mi, &tail) != 5 || mo < 1 ||
      mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59)
    return "date takes YYYY-MM-DD HH:MM";
  date = MakeDateTime(y, mo, d, h, mi, 0);
  return {};
}

std::string ParseScriptLine(std::string_view text, ScriptLine& line) {
  using K = ScriptLine::Kind;
  line = ScriptLine{};
  std::string_view rest = Trim(text);
  if (rest.empty() || rest.front() == '#') return {};
  const std::string_view command = Word(rest);
  line.Command = std::string(command);
  if (command == "start" && rest.empty()) {
    line.What = K::Start;
  } else if (command == "date") {
    line.What = K::Date;
    return ReadDate(rest, line.Date);
  } else if (command == "box") {
    line.What = K::Box;
    line.Text = std::string(rest);
  } else if (command == "wait" || command == "sleep") {
    line.What = K::Wait;
    line.Sleep = command == "sleep";
    long long ms = 0;
    if (std::string e = IntArgument(rest, "wait", ms); !e.empty()) return e;
    if (ms < 0) return "wait takes a time of 0 ms or more";
    line.Ms = ms;
  } else if (command == "click") {
    if (rest.find('.') == std::string_view::npos) return "click takes WINDOW.CONTROL";
    line.What = K::Click;
    line.Text = std::string(rest);
  } else if (command == "mouse") {
    line.What = K::Mouse;
    line.Event.Type = InputEvent::MouseDown;
    long long x = 0, y = 0;
    if (std::string e = IntArgument(Word(rest), "x", x); !e.empty()) return e;
    if (std::string e = IntArgument(Word(rest), "y", y); !e.empty()) return e;
    line.Event.X = static_cast<int>(x);
    line.Event.Y = static_cast<int>(y);
  } else if (command == "key") {
    if (!ParseKey(rest, line.Event)) return "unknown key " + std::string(rest);
    line.What = K::Key;
  } else if (command == "type") {
    line.What = K::Type;
    line.Event.Type = InputEvent::TextInput;
    line.Event.Text = std::string(rest);
  } else if (command == "print") {
    line.What = K::Print;
    return ReadPrint(rest, line);
  } else if (command == "close" && rest.empty()) {
    // The window's close request, as the window manager's close button sends it.
    line.What = K::Close;
    line.Event.Type = InputEvent::CloseRequest;
    line.Event.ByUser = true;
  } else if (command == "crash" && rest.empty()) {
    line.What = K::Crash;
  } else if (command == "restart" && rest.empty()) {
    line.What = K::Restart;
  } else if (command == "cut") {
    line.What = K::Cut;
    if (Word(rest) != "log") return "cut takes log and a number of bytes";
    long long bytes = 0;
    if (std::string e = IntArgument(rest, "cut log", bytes); !e.empty()) return e;
    if (bytes < 0) return "cut log takes 0 bytes or more";
    line.Ms = bytes;
  } else if (command == "disk") {
    line.What = K::Disk;
    line.Text = std::string(rest);
    if (line.Text != "readonly" && line.Text != "full" && line.Text != "ok") return "disk takes readonly, full or ok";
  } else if (command == "screenshot") {
    if (rest.empty()) return "screenshot takes a file name";
    line.What = K::Screenshot;
    line.Text = std::string(rest);
  } else {
    return "unknown command " + std::string(command);
  }
  return {};
}

[[noreturn]] void LineFailed(size_t lineNumber, const std::string& message) {
  WriteErrorLine(Script.Name + ":" + std::to_string(lineNumber) + ": " + message);
  throw ProgramExit{2};
}

// [SECTION] Running: the display backend that feeds the program
// A wait of the script, cut to what is left of the bound on all waits together (when set).
int64_t BoundedWaitMs(int64_t ms) {
  if (Script.Kept.WaitLeftMs < 0) return ms;
  ms = std::min<int64_t>(ms, Script.Kept.WaitLeftMs);
  Script.Kept.WaitLeftMs -= ms;
  return ms;
}

void RunBoxLine(const std::string& command) {
  if (!SimBoxCommand(command)) throw ScriptError{LastFailure()};
}

// Takes commands until one of them is input for the program; returns false when the script
// has ended or a wait begins.
bool NextInput(InputEvent& ev) {
  using K = ScriptLine::Kind;
  ScriptLine line;
  while (Script.Next < Script.Lines.size()) {
    const size_t lineNumber = Script.Next + 1;
    try {
      if (std::string e = ParseScriptLine(Script.Lines[Script.Next++], line); !e.empty()) throw ScriptError{e};
      switch (line.What) {
        case K::Blank: break;
        case K::Wait:
          // A sleep takes real time as well; bounded scripts (the fuzzer's) never sleep.
          Script.RealTime = line.Sleep && Script.Kept.WaitLeftMs < 0;
          Script.WaitUntil = NowMs() + BoundedWaitMs(line.Ms);
          return false;
        case K::Click:
          if (!ClickOn(line.Text, ev)) throw ScriptError{"no control " + line.Text + " on screen"};
          return true;
        case K::Mouse:
        case K::Key:
        case K::Type:
        case K::Close:
          ev = line.Event;
          return true;
        case K::Print: RunPrint(line); break;
        case K::Screenshot:
          if (!Script.Kept.WriteScreenshots) {
            ComposeIntoFrame();  // composed all the same
          } else if (!SaveScreenshot(line.Text)) {
            throw ScriptError{"cannot write " + line.Text};
          }
          break;
        case K::Box: RunBoxLine(line.Text); break;
        case K::Disk: SetFileFault(line.Text); break;
        case K::Crash: throw ScriptCrash{};
        case K::Cut: throw ScriptError{"cut log follows a crash"};
        case K::Restart: throw ScriptError{"restart follows a crash"};
        case K::Start:
        case K::Date: throw ScriptError{"unknown command " + line.Command};
      }
    } catch (const ScriptError& e) {
      LineFailed(lineNumber, e.Message);
    }
  }
  return false;
}

// Real time passing with the virtual clock, in the host's one wait (no source, only its
// time), to its end: a signal that cuts the wait short does not shorten it.
void TakeRealTime(int64_t ms) {
  const int64_t until = MonotonicMs() + ms;
  for (int64_t left = ms; left > 0; left = until - MonotonicMs()) WaitForSources(nullptr, 0, left);
}

bool ScriptWaitEvent(InputEvent& ev, int64_t timeoutMs) {
  for (;;) {
    if (const int64_t left = Script.WaitUntil - NowMs(); left > 0) {
      const int64_t step = timeoutMs < 0 ? left : std::min<int64_t>(left, timeoutMs);
      if (Script.Kept.RealLine || Script.RealTime) TakeRealTime(step);
      AdvanceVirtualClock(step);
      return false;
    }
    if (Script.Next >= Script.Lines.size()) throw ProgramExit{0};  // the script has ended
    if (NextInput(ev)) return true;
    if (Script.WaitUntil > NowMs()) continue;
    if (Script.Next >= Script.Lines.size()) throw ProgramExit{0};
  }
}

void ScriptPresent() { TakeDirtyRect(); }

// [SECTION] Lines before start
// Lines before "start": the clock and the simulated box.
void Configure(size_t end) {
  using K = ScriptLine::Kind;
  double start = 0;
  ScriptLine line;
  for (size_t i = 0; i < end; ++i) {
    try {
      // Blank lines and comments leave the command empty. A misplaced line is named as such
      // before anything else that is wrong with it.
      const std::string e = ParseScriptLine(Script.Lines[i], line);
      if (!line.Command.empty() && line.Command != "date" && line.Command != "box" && line.Command != "disk")
        throw ScriptError{"only date, box and disk lines may stand before start"};
      if (!e.empty()) throw ScriptError{e};
      if (line.What == K::Date) {
        start = line.Date;
      } else if (line.What == K::Box) {
        RunBoxLine(line.Text);
      } else if (line.What == K::Disk) {
        SetFileFault(line.Text);
      }
    } catch (const ScriptError& e) {
      LineFailed(i + 1, e.Message);
    }
  }
  UseVirtualClock(start);
}

// [SECTION] Crash and restart
// A power cut in the middle of a write: the newest log loses its last bytes.
void CutNewestLog(int64_t bytes) {
  std::string path;
  for (const std::string& entry : FolderEntries(RecordingLogFolder()))
    if (entry.size() > 4 && entry.compare(entry.size() - 4, 4, ".csv") == 0) path = RecordingLogFolder() + "/" + entry;
  std::string data;
  if (path.empty() || ReadWholeFile(path, data) != 0) throw ScriptError{"no log to cut"};
  data.resize(data.size() - std::min<size_t>(data.size(), static_cast<size_t>(bytes)));
  RemoveFile(path);
  if (!WriteSmallFile(path, data)) throw ScriptError{"cannot cut " + path + ": " + LastFailure()};
}

// After a crash, until "restart": only what needs no running program (the box, time passing,
// the disk, the files left behind). False when the script ends first.
bool RunWhileDown() {
  using K = ScriptLine::Kind;
  ScriptLine line;
  while (Script.Next < Script.Lines.size()) {
    const size_t lineNumber = Script.Next + 1;
    try {
      if (std::string e = ParseScriptLine(Script.Lines[Script.Next++], line); !e.empty()) throw ScriptError{e};
      switch (line.What) {
        case K::Blank: break;
        case K::Restart: return true;
        case K::Wait: AdvanceVirtualClock(BoundedWaitMs(line.Ms)); break;
        case K::Box: RunBoxLine(line.Text); break;
        case K::Disk: SetFileFault(line.Text); break;
        case K::Cut: CutNewestLog(line.Ms); break;
        case K::Print:
          if (line.Print != ScriptLine::PrintWhat::Log && line.Print != ScriptLine::PrintWhat::Logs)
            throw ScriptError{"the program has crashed: only box, wait, disk, print log and restart until restart"};
          RunPrint(line);
          break;
        default: throw ScriptError{"the program has crashed: only box, wait, disk, print log and restart until restart"};
      }
    } catch (const ScriptError& e) {
      LineFailed(lineNumber, e.Message);
    }
  }
  return false;
}

// One run of the program, from its start-up to its end or a crash. True when it crashed and
// the script starts it again.
bool RunProgram() {
  try {
    Startup();
    OpenOrOfferRecording();
    RunEventLoop();
  } catch (const ScriptCrash&) {
    EndProcessAsTheSystemWould();
    ResetProgram();
    if (!RunWhileDown()) throw ProgramExit{0};
    return true;
  }
  return false;
}

}  // namespace

// [SECTION] The interface
bool ReadScriptLine(std::string_view text, ScriptLine& out, std::string& error) {
  error = ParseScriptLine(text, out);
  if (error.empty()) return true;
  out = ScriptLine{};
  return false;
}

void SetScriptOnRealLine(bool on) { Script.Kept.RealLine = on; }

void SetScriptLimits(int64_t maxTotalWaitMs, bool writeScreenshots) {
  Script.Kept.MaxTotalWaitMs = maxTotalWaitMs < 0 ? -1 : maxTotalWaitMs;
  Script.Kept.WriteScreenshots = writeScreenshots;
}

int RunScript(const std::string& text, const std::string& name, std::ostream& out) {
  Limits kept = std::move(Script.Kept);
  Script = Runner{};
  Script.Kept = std::move(kept);
  Script.Kept.WaitLeftMs = Script.Kept.MaxTotalWaitMs;
  Script.Name = name;
  Script.Out = &out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) Script.Lines.push_back(line);

  SetKeepAwakeDouble(RecordKeepAwake);
  DisplayBackend backend;
  backend.WaitEvent = ScriptWaitEvent;
  backend.Present = ScriptPresent;
  SetDisplayBackend(backend);

  try {
    size_t startLine = Script.Lines.size();
    for (size_t i = 0; i < Script.Lines.size(); ++i) {
      if (Trim(Script.Lines[i]) == "start") {
        startLine = i;
        break;
      }
    }
    if (startLine < Script.Lines.size()) {
      Configure(startLine);
      Script.Next = startLine + 1;
    } else {
      Configure(0);
      Script.Next = 0;
    }
    while (RunProgram()) {
    }
  } catch (const ProgramExit& e) {
    out.flush();
    return e.Status;
  }
  return 0;
}
