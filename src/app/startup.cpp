#include "app/startup.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "app/recovery.h"
#include "core/error_guard.h"
#include "core/link.h"
#include "core/link_watch.h"
#include "core/ondo.h"
#include "core/recording.h"
#include "core/recording_log.h"
#include "core/settings.h"
#include "core/tables.h"
#include "forms/forms.h"
#include "platform/os/errors.h"
#include "platform/os/inhibit.h"
#include "platform/os/serial.h"
#include "platform/screen/compose.h"
#include "platform/screen/font.h"
#include "platform/screen/graphics.h"
#include "platform/screen/text.h"
#include "platform/screen/textplane.h"
#include "platform/window/display.h"
#include "ui/fsettei.h"
#include "ui/keeping.h"
#include "ui/notes.h"
#include "ui/words.h"
#include "platform/os/errors.h"
#include "ui/ondokei.h"
#include "ui/ticks.h"

namespace {

// The prompt keeps the original's text; why the port failed is said beside it, in Japanese
// (standard error has had the English line).
std::string AskWithInputBox(std::string_view prompt, std::string_view title) {
  const std::string why = LastFailure();
  const std::string words = FatalInJapanese(why);
  ShowPortFailure("COM" + std::to_string(State.Port) + ": " +
                  (words.empty() ? std::string(PortFailedText) + " (" + why + ")" : words));
  return InputBox(prompt, title);
}

void AddWindowTexts(const WindowDef& window, std::string& texts) {
  texts += window.Caption;
  for (int i = 0; i < window.ControlCount; ++i) texts += window.Controls[i].Caption;
}

}  // namespace

bool FontCoversOwnTexts() {
  std::string texts = std::string(PortDialogTitle) + PortDialogPrompt(1) + NotConnectedLine + BoxBackNote + std::string(AllFailureWords()) +
                      "基本数値設定中Kiatu.txt 読み込み中設定終了データが足りません！了解はいいえ";
  AddWindowTexts(MomiroWindow, texts);
  AddWindowTexts(FsetteiWindow, texts);
  const char32_t missing = FirstMissingGlyph(texts);
  if (missing == 0) return true;
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(missing));
  return Failed(std::string("the font has no glyph for ") + code + " (" + EncodeUtf8(missing) +
                "), which the program's texts need: install the Debian package unifont");
}

// [SECTION] The records
// Every module's record, in one list: how ResetProgram gives it the value of a fresh start,
// and, for what stands outside the program and outlives a run, why it is left alone and what
// the system does to it when the program dies. A source file with a record of its own adds
// its row here, named by its path under src/ (the CTest entry `globals` finds every file that
// holds a variable and fails on one without a row).
namespace {

struct RecordRow {
  const char* Record;   // the module that holds it
  void (*Reset)();      // nullptr: deliberately not reset
  void (*AtDeath)();    // what the system does to it when the process dies; nullptr: nothing
  const char* Kept;     // why it is not reset, or what of it its reset keeps
};

void LetThePcSleep() { KeepAwake(false); }
void ShowBaseTitle() { SetWindowTitle(BaseWindowTitle); }

constexpr RecordRow Records[] = {
    // The program's own state, reset in the order start-up needs.
    {"core/state", ResetProgramState, nullptr, nullptr},
    {"core/error_guard", RemoveErrorGuard, nullptr, nullptr},
    {"core/recording", ResetRecording, nullptr, nullptr},
    {"forms/forms", ResetForms, nullptr, nullptr},
    {"platform/screen/textplane", nullptr, nullptr,
     "reset by ResetForms (the row above): the toolkit draws on it and registers its drawer again"},
    {"platform/screen/graphics", SetGraphicsMode, nullptr, "the shared screen's tap, which runs with the sharing"},
    {"platform/screen/compose", ClearScreenOverlay, nullptr,
     "the palettes' colours, made again whenever the palette differs; the overlay goes with the toolkit's input "
     "filter that takes it away"},
    {"core/link", ResetLinkTiming, nullptr, "the port prompt: set by start-up"},
    {"core/link_watch", ResetLinkWatch, nullptr, "its generation counts on, so a pending check of the old line is dropped"},
    {"ui/ondokei", ResetMainWindow, nullptr, nullptr},
    {"ui/fsettei", ResetSettingsWindow, nullptr, nullptr},
    {"ui/ticks", ResetSamplingTicks, nullptr, nullptr},
    {"ui/keeping", ResetKeeping, nullptr, "the picture scale: the command line's"},
    {"ui/notes", ResetScreenNotes, nullptr, nullptr},
    {"platform/os/errors", ClearFailure, nullptr, nullptr},
    {"platform/window/display", ShowBaseTitle, nullptr,
     "the title only: the backend is the window's, which outlives the run; a close a signal handler asked for "
     "is the event loop's to take"},
    // What stands outside the program: a fresh start finds it as the last run left it.
    {"core/log_writer", nullptr, AbandonRecordingLog,
     "the log file: ended on purpose by CloseRecordingLog; a dying program's file is closed by the system, and "
     "the next start offers it for recovery"},
    {"platform/os/serial", nullptr, SerialClose,
     "the port: closed by whoever ends the run; a dying program's port is closed by the system"},
    {"platform/os/posix/serial_termios", nullptr, nullptr, "the host's port: closed with platform/os/serial"},
    {"platform/os/win32/serial_win32", nullptr, nullptr, "the host's port: closed with platform/os/serial"},
    {"platform/os/web/serial_webserial", nullptr, nullptr, "the host's port: closed with platform/os/serial"},
    {"platform/os/inhibit", nullptr, LetThePcSleep,
     "keeping the PC awake follows the recording; the system lets go of a dying program's inhibitor, and "
     "the line that the PC may sleep is said once a process"},
    {"platform/os/posix/inhibit_posix", nullptr, nullptr, "the host's inhibitor: let go with platform/os/inhibit"},
    {"platform/os/win32/inhibit_win32", nullptr, nullptr, "the system call, which a test replaces"},
    {"platform/os/clock", nullptr, nullptr, "the clock: a script's virtual time goes on through a crash"},
    {"platform/os/appendfile", nullptr, nullptr, "the disk faults a script sets: the disk stays as full as it was"},
    {"platform/os/fatal", nullptr, nullptr, "whether the ending error may show a box: the command line's"},
    {"platform/os/web/libc_web", nullptr, nullptr, "the page's threads: the process's"},
    {"platform/os/posix/wait_posix", nullptr, nullptr,
     "the loop's wake-up pipe, made once a process: a signal handler and other threads write to it at any moment"},
    {"platform/os/win32/wait_win32", nullptr, nullptr, "the loop's wake-up event, made once a process"},
    {"platform/os/web/wait_web", nullptr, nullptr, "the page's wake-up, made once a process"},
    {"ui/share", nullptr, nullptr,
     "the sharing: the command line's address and port, and whether it runs, which the pupils' pages see; a "
     "script's crash leaves it running"},
    {"platform/net/share_feed", nullptr, nullptr, "the shared screen's feed, which runs with the sharing"},
    {"platform/net/share_server", nullptr, nullptr, "the sharing's server, which runs with the sharing"},
    {"ui/words", nullptr, nullptr, "the failures' words, a table made once"},
    {"sim/simbox", nullptr, nullptr, "the box: it goes on answering as it did"},
    {"platform/window/window_frame", nullptr, nullptr, "the window's scaler: the same window shows the next run"},
    {"platform/window/sdl/display_sdl", nullptr, nullptr, "the window: the same window shows the next run"},
    {"platform/window/x11/display_x11", nullptr, nullptr, "the window's X connections, kept with it"},
    {"platform/window/win32/display_win32", nullptr, nullptr, "the window: the same window shows the next run"},
    {"platform/window/canvas/display_canvas", nullptr, nullptr, "the page's canvas: it shows the next run"},
    {"platform/screen/font", nullptr, nullptr, "read by main before start-up; a glyph read stays"},
    {"forms/forms_loop", nullptr, nullptr, "the due time of the timer being fired, restored as its handler returns or unwinds"},
    {"app/recovery", nullptr, nullptr, "the recording --open names: read before start-up, taken by the first"},
    {"app/script", nullptr, nullptr, "the script's runner, which starts the program again after a crash"},
};

}  // namespace

void ResetProgram() {
  for (const RecordRow& row : Records)
    if (row.Reset) row.Reset();
}

void EndProcessAsTheSystemWould() {
  for (const RecordRow& row : Records)
    if (row.AtDeath) row.AtDeath();
}

void Startup() {
  ResetProgram();
  LoadBuiltinTables();
  LoadSettings();
  LoadTableFiles();
  SetGraphicsMode();
  ClearScreen();
  SetPortPrompt(AskWithInputBox);
  if (RecordingToOpenWaits()) DeferSensorLink();
  else ConnectSensorLink();
  // The box's identification is an exchange: the first steps of the loop complete it (the
  // window answers meanwhile) before the main window is made.
  while (ExchangeUnderWay()) RunLoopStep();
  CreateMainWindow();
  CreateSettingsWindow();
  ShowMainWindow();
  // The window's first readings are exchanges: the first steps of the loop complete them
  // before anything else of the start-up (a recovery question) comes on the screen.
  while (ExchangeUnderWay()) RunLoopStep();
}
