// The display: the input events the window delivers, the backend interface the forms
// toolkit's event loop calls, and the two backends, an SDL2 window or headless (drawing into
// memory only). The backends know nothing of the toolkit: they deliver events and present
// the composed frame.
#pragma once

#include <cstdint>
#include <string>

#include "platform/os/errors.h"
#include "platform/os/wait.h"

// Input, as the display backend delivers it.
//
// Typing: printable characters come as TextInput (UTF-8, one or more characters); only
// TextInput types into a text box. Outside an enabled, focused text box each character of a
// TextInput acts as its key: Space presses the focused button, ticks the focused check box or
// selects the focused option; a letter presses the visible button whose caption has that
// access key (&Y). KeyDown carries the other keys (Enter, Tab, Esc, Backspace, arrows), Space,
// and Alt+letter (an access key, also from inside a text box). A KeyDown with a printable
// code and no Alt acts as that key but never types; when a backend sends such a KeyDown and
// then the same character as TextInput, the TextInput is dropped, so one key acts once.
// Text-box editing keeps the cursor at the end: Backspace deletes the last (whole UTF-8)
// character. KeyPress is raised on the focused text box for every typed character (its code
// point), for Enter (13) and for Backspace (8), before the box changes; a handler that sets
// the code to 0 swallows the key. Enter then presses the window's default button, if any
// (the input box's OK).
enum Key : int {
  KeyBackspace = 8, KeyTab = 9, KeyEnter = 13, KeyEsc = 27, KeySpace = 32,
  KeyLeft = 0x1000, KeyRight, KeyUp, KeyDown, KeyHome, KeyEnd, KeyDelete, KeyF11,
  KeyF12, KeyF10,
};
struct InputEvent {
  enum Kind { None, KeyDown, TextInput, MouseDown, CloseRequest } Type = None;
  int KeyCode = 0;      // KeyDown: a Key above or a printable ASCII character
  bool Shift = false;   // KeyDown
  bool Alt = false;     // KeyDown
  std::string Text;     // TextInput: UTF-8 characters typed
  int X = 0, Y = 0;     // MouseDown: pixel of the 640 x 400 screen
  // CloseRequest: the user's close button of the window (which a question may answer),
  // not a signal or the end of the session (which end the program at once).
  bool ByUser = false;
};

// The display backend: where input comes from and where frames go. One is chosen at
// start-up; the forms toolkit's event loop uses it.
struct DisplayBackend {
  // Waits at most timeoutMs (a negative timeout waits without limit) for one input event.
  // Returns false when none came. The scripted backend advances the virtual clock here.
  bool (*WaitEvent)(InputEvent& event, int64_t timeoutMs) = nullptr;
  // Presents what changed since the last call: UpdateTextPlane(), then TakeDirtyRect();
  // nothing when nothing did. A backend that shows nothing only empties the dirty rectangle.
  void (*Present)() = nullptr;
  // Takes one input event that has already come, without waiting, while an exchange is under
  // way on the virtual clock (the loop moves the clock on and looks at the input between).
  // Unset: no input is looked at then; a scripted backend leaves it so, since its input is
  // the program's waiting.
  bool (*PollEvent)(InputEvent& event) = nullptr;
  // WaitEvent that also returns (false, their Readable set) as soon as one of the count
  // sources is readable (the loop's wake-up, the serial port's descriptor or its read's
  // event). Unset: the backend cannot wait on anything but its input, and the loop waits on
  // the sources itself (WaitForSources) in short slices between looks at the input.
  bool (*WaitEventOr)(InputEvent& event, int64_t timeoutMs, WaitOn* sources, int count) = nullptr;
  // Shows the title on the window (nullptr: a backend without one).
  void (*ShowTitle)(const std::string& title) = nullptr;
  // The whole-number scale the window shows the screen at now (nullptr: no window).
  int (*CurrentScale)() = nullptr;
};
void SetDisplayBackend(const DisplayBackend& backend);
const DisplayBackend& CurrentDisplayBackend();

// The window's title ("温度と気圧" until changed). Kept here for every backend, so a headless
// run and the scripts see it too; a backend with a window shows it.
void SetWindowTitle(const std::string& title);
const std::string& WindowTitle();
constexpr const char* BaseWindowTitle = "温度と気圧";

// Opens the window at an integer scale of the 640 x 400 screen, resizable (the picture kept
// crisp and centred), optionally full-screen; F11 toggles full-screen. Returns false with the
// message in LastFailure when no window can be opened.
bool UseWindowDisplay(int scale, bool fullscreen);
// Draws into memory only; input never comes; SIGINT and SIGTERM end the program.
void UseHeadlessDisplay();
void CloseDisplay();
// Set by SIGINT / SIGTERM (the handler main installs for both backends); the backends turn
// it into a close request, and the loop's wait is woken for it. Safe to call from a signal
// handler.
void RequestCloseFromSignal();
bool SignalCloseRequested();
