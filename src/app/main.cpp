// momiro: the classroom temperature and pressure display.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "app/recovery.h"
#include "app/script.h"
#include "app/startup.h"
#include "core/ondo.h"
#include "core/recording_log.h"
#include "platform/os/arguments.h"
#include "platform/os/clock.h"
#include "platform/os/errors.h"
#include "platform/os/fatal.h"
#include "platform/os/paths.h"
#include "platform/os/textfile.h"
#include "platform/screen/compose.h"
#include "platform/screen/font.h"
#include "platform/window/display.h"
#include "forms/forms.h"
#include "platform/os/serial.h"
#include "sim/simbox.h"
#include "platform/net/share.h"
#include "ui/keeping.h"
#include "ui/words.h"
#include "ui/share.h"

namespace {

// An error that ends the program: the English line, and on Windows its box in Japanese.
void Fatal(const std::string& text) { ReportFatal(text, FatalInJapanese(text)); }

std::string Usage() {
  return std::string(
    "usage: momiro [--demo[=SCENARIO]] [--com N=PATH]... [--headless] [--script FILE]\n"
    "              [--scale N] [--fullscreen] [--open FILE] [--log-dir DIR] [--no-log]\n"
    "              [--share[=[ADDRESS:]PORT]] [--help] [--version] [FILE]\n"
    "\n"
    "  --demo[=SCENARIO]  use the simulated sensor box (") + SimBoxScenarioList() + "; default " +
    std::string(SimBoxScenarios[0]) + ")\n"
    "  --com N=PATH       serial port COMn is the device PATH (N is 1 to 4)\n"
    "  --headless         draw into memory only, no window\n"
    "  --script FILE      run a scenario script on the virtual clock, headless\n"
    "  --scale N          window scale of the 640 x 400 screen (1 to 8, default 2)\n"
    "  --fullscreen       start full-screen (F11 toggles)\n"
    "  --open FILE        show a saved recording (a log of momiro, or a CSV of the same columns)\n"
    "  --log-dir DIR      the folder of the recording logs and pictures (default kiroku)\n"
    "  --no-log           keep no recording log\n"
    "  --share[=[ADDRESS:]PORT]  show the screen to browsers on the network (F10 starts\n"
    "                     and stops it; default every interface, port 48620)\n"
    "  FILE               as --open FILE (a recording dropped on the program)\n"
    "\n"
    "Settings come from KIATU.TXT and the calibration files in the current directory.\n";
}

struct Options {
  bool Demo = false;
  std::string Scenario{SimBoxScenarios[0]};
  std::map<int, std::string> Com;
  bool Headless = false;
  std::string Script;
  int Scale = 2;
  bool Fullscreen = false;
  std::string Open;
  std::string LogDir = DefaultLogFolder;
  bool Log = true;
  bool Share = false;
  std::string ShareAddress;
  int SharePort = DefaultSharePort;
};

[[noreturn]] void BadOption(const std::string& message) {
  Fatal(message + " (see momiro --help)");
  std::exit(2);
}

// A script or a headless run has nobody to close a message box: its errors are lines only.
// Looked for before the options are read, since a bad one ends the program there.
bool RunsUnattended(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--headless" || arg == "--script" || arg.rfind("--script=", 0) == 0) return true;
  }
  return false;
}

// Shared by --open and the bare FILE argument, so naming a second recording in either form is
// refused: "--open a.csv b.csv" ends with status 2.
void TakeFileToOpen(Options& o, const std::string& path) {
  if (!o.Open.empty()) BadOption("one recording to open, not '" + o.Open + "' and '" + path + "'");
  o.Open = path;
}

// "--name=value" or "--name value".
bool TakeValue(int argc, char** argv, int& i, const char* name, std::string& value) {
  // The prefix match alone is not enough: the character after the name must be '=' or the end, so
  // "--scalex" is left for the unknown-option branch. "--scale=3" yields "3" from the same
  // argument, while "--scale 3" moves i on so that the loop in ParseOptions does not read the 3 as
  // a file.
  const size_t n = std::strlen(name);
  if (std::strncmp(argv[i], name, n) != 0) return false;
  if (argv[i][n] == '=') {
    value = argv[i] + n + 1;
    return true;
  }
  if (argv[i][n] != '\0') return false;
  if (i + 1 >= argc) BadOption(std::string(name) + " needs a value");
  value = argv[++i];
  return true;
}

Options ParseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    std::string value;
    if (arg == "--help" || arg == "-h") {
      ReportOutput(Usage());
      std::exit(0);
    } else if (arg == "--version") {
      ReportOutput("momiro " MOMIRO_VERSION "\n");
      std::exit(0);
    } else if (arg == "--demo") {
      o.Demo = true;
    } else if (arg.rfind("--demo=", 0) == 0) {
      o.Demo = true;
      o.Scenario = arg.substr(7);
      if (!SimBoxScenarioKnown(o.Scenario))
        BadOption("unknown scenario '" + o.Scenario + "' (" + SimBoxScenarioList() + ")");
    } else if (arg == "--headless") {
      o.Headless = true;
    } else if (arg == "--fullscreen") {
      o.Fullscreen = true;
    } else if (TakeValue(argc, argv, i, "--com", value)) {
      const size_t eq = value.find('=');
      if (eq != 1 || value[0] < '1' || value[0] > '4' || value.size() < 3)
        BadOption("--com takes N=PATH with N from 1 to 4");
      const int port = value[0] - '0';
      if (o.Com.count(port)) BadOption("--com gives COM" + std::to_string(port) + " twice");
      o.Com[port] = value.substr(2);
    } else if (arg == "--share" || arg.rfind("--share=", 0) == 0) {
      std::string why;
      if (!ParseShareOption(arg.size() > 8 ? arg.substr(8) : "", o.ShareAddress, o.SharePort, why)) BadOption(why);
      o.Share = true;
    } else if (arg == "--no-log") {
      o.Log = false;
    } else if (TakeValue(argc, argv, i, "--open", value)) {
      TakeFileToOpen(o, value);
    } else if (TakeValue(argc, argv, i, "--log-dir", value)) {
      if (value.empty()) BadOption("--log-dir needs a folder");
      o.LogDir = value;
    } else if (TakeValue(argc, argv, i, "--script", value)) {
      o.Script = value;
    } else if (TakeValue(argc, argv, i, "--scale", value)) {
      char* end = nullptr;
      const long s = std::strtol(value.c_str(), &end, 10);
      if (value.empty() || *end != '\0' || s < 1 || s > 8) BadOption("--scale takes a whole number from 1 to 8");
      o.Scale = static_cast<int>(s);
    } else if (!arg.empty() && arg[0] != '-') {
      // Explorer's drag and drop and a file manager's "open with" give the file alone.
      TakeFileToOpen(o, arg);
    } else {
      BadOption("unknown option '" + arg + "'");
    }
  }
  if (o.Demo && !o.Com.empty()) BadOption("--demo (the simulated box) and --com (a real port) exclude each other");
  return o;
}

// Runs in signal context, so whatever it calls must stay async-signal-safe.
void OnSignal(int) { RequestCloseFromSignal(); }

}  // namespace

int main(int argc, char** argv) {
  // In UTF-8 from here on, as every path the program opens.
  std::vector<std::string> arguments = ProgramArguments(argc, argv);
  std::vector<char*> pointers;
  for (std::string& a : arguments) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  argc = static_cast<int>(arguments.size());
  argv = pointers.data();
  SetFatalMessageBox(!RunsUnattended(argc, argv));
  const Options options = ParseOptions(argc, argv);

  if (!LoadFont() || !FontCoversOwnTexts()) {
    Fatal(LastFailure());
    return 1;
  }

  ConfigureRecordingLog(options.Log, options.LogDir);
  ConfigureSharing(options.ShareAddress, options.SharePort);
  SetPictureScale(options.Scale);
  if (!options.Open.empty()) {
    if (!ReadRecordingToOpen(options.Open)) {
      Fatal(NativePath(options.Open) + ": " + LastFailure());
      return 2;
    }
  }

  if (options.Demo || (!options.Script.empty() && options.Com.empty())) {
    UseSimulatedBox();
    ResetSimBox();
    SetSimBoxScenario(options.Scenario);
  } else {
    UseSerialDevices(options.Com);
  }

  int status = 0;
  if (!options.Script.empty()) {
    // A directory is no script, and a FIFO would wait for a writer (ReadWholeFile takes
    // regular files only); the name in UTF-8, as on the command line.
    std::string text;
    if (ReadWholeFile(options.Script, text) != 0) {
      Fatal("cannot read the script " + NativePath(options.Script) + ": no readable file");
      return 2;
    }
    SetScriptOnRealLine(!options.Com.empty());
    status = RunScript(text, options.Script, std::cout);
  } else {
    if (options.Headless) {
      UseHeadlessDisplay();
    } else if (!UseWindowDisplay(options.Scale, options.Fullscreen)) {
      Fatal(LastFailure());
      return 1;
    }
    // Installed here for both backends (SDL's own handlers are switched off), so a signal
    // ends the program also while it sleeps between timer ticks. Not before the display is
    // made: the window's making may wait without end for a window manager that never shows
    // it, and until then the system's own ending of the program, at once, loses nothing.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
#ifdef SIGHUP
    // The end of the session (a log-out) as well: the log synced and closed, at once.
    std::signal(SIGHUP, OnSignal);
#endif
    try {
      Startup();
      OpenOrOfferRecording();
      if (options.Share) StartSharingNow();
      RunEventLoop();
    } catch (const ProgramExit& e) {
      status = e.Status;
    }
  }
  // The window's close, SIGTERM and SIGINT end the loop with lines owed (up to a second of
  // them in the tenth-second mode): they go on the disk before the program ends.
  SyncRecordingLog();
  StopSharingNow();
  SerialClose();
  CloseDisplay();
  return status;
}
