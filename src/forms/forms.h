// The text-mode forms toolkit drawn over the graphics screen: an 80 x 25 plane of 8 x 16
// cells, windows with a caption line in the top border, controls declared as data, focus by
// tab index, modal message and input boxes, timers and the event loop.
//
// Texts given to and returned by the toolkit are UTF-8. Full-width characters take two cells.
// Controls are addressed by window and control name; the window itself is the control with
// the empty name. The toolkit's colours are the 16 colours of the normal palette, fixed:
// dimming the graphics palette does not dim the windows.
//
// Dialogs are real windows while they are open, so scripts and tests address them like any
// other: the message box is window "MsgBox" with buttons "OK", "Yes", "No" and label "Text";
// the input box is window "InputBox" with label "Prompt", text box "Text" and buttons "OK",
// "Cancel".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window/display.h"
#include "platform/screen/textplane.h"

enum class ControlKind { CommandButton, Label, TextBox, CheckBox, OptionButton, Frame, Timer };

enum ControlFlag : unsigned {
  FlagNone = 0,
  FlagDisabled = 1,      // created with Enabled off
  FlagHidden = 2,        // created with Visible off
  FlagSingleBorder = 4,  // text box drawn with a single-line border
  FlagMultiLine = 8,     // text box wraps its text over several lines
  // A timer whose handler leaves a wait to the loop (AwaitExchange): while an exchange is
  // under way it is not fired but stays due, and fires as soon as the exchange has ended.
  FlagTimerWaits = 16,
};

// One row of a window's control table. Positions are (row, column) cells relative to the
// client area of the window, or to the inside of the border of the frame named in Container.
struct ControlDef {
  ControlKind Kind;
  const char* Name;
  const char* Container;  // "" = the window; otherwise the name of a frame of the window
  int Row, Col, Rows, Cols;
  const char* Caption;    // Caption, or the initial Text of a text box
  int BackColor;          // 0..15; -1 takes the container's
  int TabIndex;           // -1: not a tab stop
  unsigned Flags;         // ControlFlag bits
};

struct WindowDef {
  const char* Name;
  const char* Caption;
  int Row, Col, Rows, Cols;  // outer size, border and caption line included
  int BorderStyle;           // 2 single line, 3 double line
  bool ControlBox;           // a close box at the left of the caption line
  int BackColor;
  int ForeColor;             // text colour of the window and every control
  const ControlDef* Controls;
  int ControlCount;
};

using ControlId = int;  // -1: none

// Creates the window hidden, with its controls in table order (later rows lie on top).
void CreateWindow(const WindowDef& window);
// The control, or -1. FindControl(window, "") is the window itself.
ControlId FindControl(std::string_view window, std::string_view control);
// As FindControl, but a missing control is a programming mistake (asserts with its name).
ControlId Ctl(std::string_view window, std::string_view control);
std::string ControlName(ControlId id);  // "WINDOW.CONTROL" (or "WINDOW" for a window)

enum class Prop { Caption, Text, Enabled, Visible, BackColor, Value, Interval };
// Yes/no properties take and give -1 / 0. Value: a check box 0 or 1 (2 greyed), an option
// button -1 or 0; selecting an option button clears the other options of its frame (or of the
// window, for options outside any frame). Setting Interval or Enabled of a timer restarts its
// count. Every change shows at once.
void SetProperty(ControlId id, Prop prop, int32_t value);
void SetProperty(ControlId id, Prop prop, std::string_view text);  // Caption or Text
int32_t GetProperty(ControlId id, Prop prop);
std::string GetText(ControlId id, Prop prop);  // Caption or Text

// Puts the window on the screen (raising its Load event the first time) and makes it the
// active window, or takes it off; a hidden window keeps its controls and values.
// By id (the program's windows, looked up at their creation: an id of -1 does nothing), or
// by name (scripts and tests: a name that is no window is a programming mistake).
void ShowWindow(ControlId window);
void HideWindow(ControlId window);
void ShowWindow(std::string_view window);
void HideWindow(std::string_view window);
void SetFocus(ControlId id);
ControlId FocusedControl();

enum class Event { Click, Timer, Load, GotFocus, KeyPress, LostFocus, Close };
// Click is raised by the user's actions only (a click, Enter or Space on a button, an access
// key), after the check box or option has changed; setting Value raises nothing.
// GotFocus / LostFocus are raised when the focus moves inside the active window (SetFocus,
// Tab, a click, the focused control hidden or disabled): LostFocus of the old control first.
// Showing or hiding a window, or a dialog covering it, moves no focus and raises neither; a
// window that is shown again keeps its focused control (or takes its first tab stop).
// Handlers run one at a time on the program's thread. For KeyPress the handler gets the key
// code (13 Enter) and may change it; 0 swallows the key. Close is raised on a window when its
// control box is clicked.
using Handler = void (*)(ControlId self);
using KeyHandler = void (*)(ControlId self, int& keyCode);
void OnEvent(ControlId id, Event event, Handler handler);
void OnKeyPress(ControlId id, KeyHandler handler);

// Modal boxes: they run the event loop until answered (timers keep firing meanwhile).
constexpr int MbOkOnly = 0;
constexpr int MbYesNo = 4;
constexpr int AnswerOk = 1, AnswerYes = 6, AnswerNo = 7;
// Carriage returns (and line feeds) in text break lines. Captions "了解", "&Y/はい",
// "&N/いいえ"; Y and N (with or without Alt) answer a Yes/No box, Enter presses the focused
// button, Esc answers No (or OK).
int MessageBox(std::string_view text, int buttons, std::string_view title);
// Centred, one empty text field, OK and Cancel; returns the typed text, or the empty text
// when cancelled.
std::string InputBox(std::string_view prompt, std::string_view title);

// The non-blank lines of the text screen outside windows, top to bottom.
std::vector<std::string> TextScreenLines();

// What a close request (window closed, SIGINT, SIGTERM) does; by default it throws
// ProgramExit{0} from the event loop.
void SetCloseHandler(void (*handler)());
// What the window's close button does (a CloseRequest by the user), instead of the close
// handler: it may ask, and ends the program itself when it should. While a handler waits
// for the line the request is held until the handler has returned, so a question never
// opens over a handler that is waiting.
void SetCloseButtonHandler(void (*handler)());
// Keys that belong to no window (F12) go to this handler, whichever window is active.
void SetCommandKeyHandler(void (*handler)(int keyCode));
// While set, a key, a character or a click goes here first, and no further when it returns
// true (a picture over the screen that the next key or click takes away).
void SetInputFilter(bool (*filter)(const InputEvent& event));

// Runs the event loop until the program ends (the close handler or EndProgram unwinds it):
// RunDueWork, then the one wait, at most until the next thing is due, for the input, the
// wait sources and the wake-up. The timers are the only reader of the clock (NowMs) in the
// toolkit.
void RunEventLoop();
// One turn of that loop: RunDueWork and the one wait after it (modal dialogs run it inside
// their handler until answered; nothing else nests a loop).
void RunLoopStep();
// The loop's step that never blocks, for a host that waits in its own way (a browser's
// event loop): completes an exchange whose time has come, fires the due timers and presents; returns how long until the next thing is due (ms;
// 0: at once; -1: nothing but input and the sources). The host delivers input with
// DeliverInput and calls it again by then.
int64_t RunDueWork();
// Delivers one input event as if it came from the backend (tests).
void DeliverInput(const InputEvent& event);
// Fires the timers that are due now, in due order.
void FireDueTimers();
// ms until the next enabled timer falls due; -1 when none runs.
int64_t MsUntilNextTimer();
// Within a timer's Timer event: when that tick was due (NowMs's clock) on the timer's grid,
// which does not drift however late the tick runs; -1 outside a timer's tick.
int64_t TickDueMs();

// Waiting for something outside the program (a reply on the serial line) belongs to the
// loop. A timer's handler that has started such a thing (a command sent) hands the rest to
// the loop (AwaitExchange) and returns. The loop calls Look, which never waits, when Source
// has become readable, when ReplyDueMs has come (a source that is a time only: the simulated
// box) and once DeadlineMs has come (both asked anew after each look); Look completes the exchange (the rest of the handler's
// work) and returns true, or false while it is still under way. Meanwhile the handler's
// timer stays busy and fires next on its grid after the end; the other timers flagged
// FlagTimerWaits are held (and fire once, right after); the other timers fire at their
// times; the window is presented and its input delivered as it comes (a dialog it opens runs
// the loop, and the exchange ends there). One exchange at a time.
struct LoopExchange {
  WaitOn (*Source)() = nullptr;       // what to wait on now (nullptr or none: the times only)
  int64_t (*ReplyDueMs)() = nullptr;  // when a reply comes, where that is known (-1: not)
  int64_t (*DeadlineMs)() = nullptr;  // on NowMs's clock
  bool (*Look)() = nullptr;
};
void AwaitExchange(const LoopExchange& exchange);
bool ExchangeUnderWay();

// Any number of other things the loop waits on along with its input: On gives what to wait
// on now (none: nothing this time), and is asked only where the loop waits on descriptors or
// events (a real clock); Ready is called when the wait saw it readable. Sources are not
// waited on while an exchange is under way (the exchange's own source is).
struct LoopSource {
  WaitOn (*On)() = nullptr;
  void (*Ready)() = nullptr;
};
int AddLoopSource(const LoopSource& source);  // an id for RemoveLoopSource
void RemoveLoopSource(int id);
// What another thread's WakeLoop (platform/os/wait.h) runs on the loop's thread: each handler
// added once, run at every wake-up.
void OnLoopWake(void (*handler)());

// For scripts and tests.
bool ControlOnScreen(ControlId id);                 // its window and it are visible
bool ControlCentre(ControlId id, int& x, int& y);   // pixel at the middle of the control
// A mouse click at the middle of the control, as a user makes it; false when the control is
// not on the screen. "WINDOW.CONTROL" names it as scripts do.
bool ClickOn(std::string_view windowDotControl, InputEvent& event);
std::string DialogDescription();  // "none", or "TITLE | TEXT" of the open message/input box
void ResetForms();                // drops every window, timer and the text screen (ResetProgram, tests)
// Hangs the toolkit's drawing on the text plane: start-up calls it (and ResetForms).
void StartToolkit();
