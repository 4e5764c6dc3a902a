// What the parts of the forms toolkit share: the one record of windows, controls, timers, the
// text screen and the cell plane. Only forms*.cpp include it.
#pragma once

#include <array>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "forms/forms.h"
#include "platform/screen/text.h"

constexpr int EventKinds = 7;  // members of Event

// A window is a control too: the one with the empty name, IsWindow set, Window == its own id.
struct Control {
  ControlKind Kind = ControlKind::Label;
  bool IsWindow = false;
  bool Dead = false;         // a closed dialog's slot that could not be given back
  // What the loop reads of every timer at every wake-up, side by side at the front: spread
  // over the record it was several cache lines per timer, each gone cold between wake-ups.
  bool Enabled = true;
  bool Busy = false;         // timers: its handler runs (a modal dialog inside it): not fired again
  unsigned Flags = 0;
  int32_t Interval = 0;      // ms, timers
  int64_t Due = 0;           // timers: ms of the clock at which the next Timer event is due
  std::string Name;
  ControlId Window = -1;     // the window the control belongs to
  ControlId Container = -1;  // its frame; -1 = the window's client area
  std::string ContainerName;
  int Row = 0, Col = 0, Rows = 0, Cols = 0;  // cells, relative to the container's inside
  std::string Caption;       // Caption, or Text of a text box
  int BackColor = 7;         // 0..15; -1 takes the container's
  int TabIndex = -1;         // -1: not a tab stop
  bool Visible = true;
  int32_t Value = 0;         // check box 0/1/2, option -1/0
  std::array<Handler, EventKinds> Handlers{};
  KeyHandler KeyPress = nullptr;

  // What drawing made of Caption, kept while Caption stays the same (the panel draws the same
  // texts again several times a second).
  mutable std::string DrawnFor;
  mutable int DrawnWidth = -2;  // -2: nothing kept yet; -1: one unbroken line
  mutable std::vector<std::u32string> DrawnLines;

  // Windows.
  int BorderStyle = 2;
  bool ControlBox = false;
  int ForeColor = 0;
  bool Loaded = false;       // Load has been raised
  bool Modal = false;        // a message or input box: stays on top and takes all input
  ControlId Focus = -1;      // the control that has (or gets back) the focus in this window
  ControlId DefaultButton = -1;  // pressed by Enter in a text box
  ControlId CancelButton = -1;   // pressed by Esc
};

struct CellRect {
  int Row = 0, Col = 0, Rows = 0, Cols = 0;  // absolute screen cells
  bool Empty() const { return Rows <= 0 || Cols <= 0; }
  bool Contains(int r, int c) const { return r >= Row && r < Row + Rows && c >= Col && c < Col + Cols; }
};

// A message or input box being answered (forms_dialogs.cpp).
struct OpenDialog {
  ControlId Window = -1;
  std::string Title, Text;  // what DialogDescription reports
  bool Done = false;
  int Answer = 0;
  ControlId Field = -1;  // the input box's text box
  std::string Input;
};

// All the toolkit holds; ResetForms assigns it {} (the text plane's cells beside it).
struct Toolkit {
  std::vector<Control> Controls;  // by ControlId, in creation order
  std::vector<ControlId> Shown;   // windows on the screen, bottom to top; the last is active
  bool PlaneStale = true;         // something changed since the plane was last drawn
  CellRect StaleCells;            // where it changed (the whole screen after TouchPlane)
  unsigned Generation = 0;        // changes whenever controls are added or removed
  char32_t DropTextInput = 0;     // a KeyDown acted as this character; drop its echo
  void (*CloseHandler)() = nullptr;
  void (*CloseButtonHandler)() = nullptr;
  void (*CommandKeyHandler)(int keyCode) = nullptr;
  bool (*InputFilter)(const InputEvent& event) = nullptr;
  std::vector<OpenDialog> Dialogs;  // innermost last

  // The loop (forms_loop.cpp).
  bool Exchanging = false;           // an exchange is under way (AwaitExchange)
  unsigned ExchangesStarted = 0;
  LoopExchange Exchange;
  ControlId ExchangeTimer = -1;      // the timer whose handler started it
  int64_t ExchangeFiredAt = 0;       // the moment its timer was fired for
  ControlId FiringTimer = -1;        // the timer whose handler runs now
  int64_t FiringNow = 0;             // the moment the timers being fired were due by
  std::vector<ControlId> TimerIds;   // the timers among the controls, as of TimerIdsGeneration
  unsigned TimerIdsGeneration = ~0u;
  std::vector<LoopSource> Sources;   // by id; a removed one is left empty
  std::vector<void (*)()> WakeHandlers;

  // Drawing (forms_draw.cpp).
  CellRect Region{0, 0, TextRows, TextColumns};  // the cells being drawn again
  std::array<std::array<TextCell, TextColumns>, TextRows> PlaneBefore{};  // those cells as they were
};
extern Toolkit Forms;

// Registry (forms.cpp; input in forms_input.cpp).
bool ValidControl(ControlId id);
Control& ControlRef(ControlId id);
ControlId ActiveWindow();             // -1 when no window is shown
bool WindowShown(ControlId window);
bool VisibleInWindow(ControlId id);     // the control and its frames are visible (not the window)
bool EffectivelyVisible(ControlId id);  // the control, its frame and its window are visible
bool EffectivelyEnabled(ControlId id);  // the control and its frame are enabled
int EffectiveBackColor(ControlId id);
bool Focusable(ControlId id);
void Raise(ControlId id, Event event);
void FocusControl(ControlId id);      // SetFocus for the toolkit's own uses
void PressButton(ControlId id);       // focus it, then Click
void ShowWindowById(ControlId window);
void HideWindowById(ControlId window);
void RemoveWindow(ControlId window);  // a dialog's window, after it closed
void TouchPlane();                    // the plane must be drawn again
void TouchCells(const CellRect& r);   // only these cells of the plane can have changed
ControlId NextTabStop(ControlId window, ControlId from, bool forward);  // -1: none
void SelectOption(ControlId id);      // and clears the others of its group

// The controls of a window are the slots right after it, up to the next window.
template <typename F>
inline void ForEachChild(ControlId window, F f) {
  for (ControlId id = window + 1; id < static_cast<ControlId>(Forms.Controls.size()); ++id) {
    const Control& c = Forms.Controls[id];
    if (c.IsWindow || c.Window != window) break;
    if (!c.Dead) f(id);
  }
}

// Geometry (forms_draw.cpp).
CellRect OuterRect(ControlId id);     // where the control lies, before clipping
CellRect InsideRect(ControlId id);    // a window's client area, a frame's inside
CellRect VisibleRect(ControlId id);   // OuterRect clipped by its containers

// Captions (forms_text.cpp).
// The caption without its '&' markers ("&&" shows one '&'); accessIndex is the position of
// the access-key character in the result, or -1.
std::u32string CaptionText(std::string_view caption, int* accessIndex = nullptr);
char32_t AccessKey(std::string_view caption);  // upper-cased ASCII letter, or 0

// Timers and the loop (forms_loop.cpp).
void RestartTimer(Control& timer);
void RunLoopStep();                   // one turn of the event loop
void DeliverCloseRequest(const InputEvent& event);

// The plane (forms_draw.cpp): draws the stale cells into the platform's text plane.
void DrawTextPlane();
