// Windows and controls as data, their properties, showing and hiding, and the focus.
//
// Index of this file:
// - Tab order, focus and option groups
// - Looking up windows and controls
// - Shared with the other parts of the toolkit
// - Creating windows, properties and events
// - For scripts and tests
#include "forms/forms.h"

#include <algorithm>
#include <cstdlib>

#include "forms/forms_internal.h"
#include "platform/os/errors.h"
#include "platform/screen/graphics.h"

// Keeps windows and their controls in one vector, Forms.Controls, where a ControlId is an index:
// CreateWindow appends a window followed directly by its controls, and RemoveWindow relies on that
// block. Forms.Shown lists the windows on screen from bottom to top, with the active one last.
// Setters change a control, mark cells stale through TouchCells for the next drawing of the text
// plane, and move the focus when its holder drops out. Events reach program handlers through
// Raise, and a handler may create or remove windows, so references into the vector must not
// outlive such a call.
Toolkit Forms;

namespace {

// [SECTION] Tab order, focus and option groups
bool FocusableKind(ControlKind kind) {
  return kind == ControlKind::CommandButton || kind == ControlKind::TextBox ||
         kind == ControlKind::CheckBox || kind == ControlKind::OptionButton;
}

bool IsTimer(const Control& c) { return !c.IsWindow && c.Kind == ControlKind::Timer; }

[[noreturn]] void Mistake(const std::string& message) {
  WriteErrorLine("forms: " + message);
  std::abort();
}


// Tab stops of the window in tab order (tab index, then creation order).
std::vector<ControlId> TabOrder(ControlId window) {
  std::vector<ControlId> order;
  ForEachChild(window, [&](ControlId id) {
    if (Forms.Controls[id].TabIndex >= 0 && Focusable(id)) order.push_back(id);
  });
  // Stops with equal tab indexes keep the order in which ForEachChild gave them, which a plain
  // sort would not guarantee.
  std::stable_sort(order.begin(), order.end(), [](ControlId a, ControlId b) {
    return Forms.Controls[a].TabIndex < Forms.Controls[b].TabIndex;
  });
  return order;
}

}  // namespace

// Wraps round at both ends of the tab order; -1 means that the window has no tab stop at all.
ControlId NextTabStop(ControlId window, ControlId from, bool forward) {
  const std::vector<ControlId> order = TabOrder(window);
  if (order.empty()) return -1;
  const auto at = std::find(order.begin(), order.end(), from);
  if (at == order.end()) {
    // Not a tab stop (or none): continue from where its tab index would stand.
    if (ValidControl(from) && Forms.Controls[from].TabIndex >= 0) {
      // With stops left at tab indexes 1 and 5 and from hidden at 3, forward finds 5 and backward
      // finds 1. When nothing lies beyond the index, the search wraps to the other end.
      const int index = Forms.Controls[from].TabIndex;
      if (forward) {
        for (ControlId id : order)
          if (Forms.Controls[id].TabIndex > index) return id;
        return order.front();
      }
      for (auto it = order.rbegin(); it != order.rend(); ++it)
        if (Forms.Controls[*it].TabIndex < index) return *it;
      return order.back();
    }
    return forward ? order.front() : order.back();
  }
  const size_t i = static_cast<size_t>(at - order.begin());
  const size_t n = order.size();
  // Adding n before subtracting keeps the unsigned index from wrapping below zero: backwards from
  // the first of three stops gives (0 + 3 - 1) % 3 = 2, the last.
  return order[forward ? (i + 1) % n : (i + n - 1) % n];
}

namespace {

// Called after a control may have stopped being focusable: the focus moves on.
void RefocusIfNeeded(ControlId window) {
  if (!ValidControl(window)) return;
  const ControlId focus = Forms.Controls[window].Focus;
  if (focus < 0 || Focusable(focus)) return;
  const ControlId next = NextTabStop(window, focus, true);
  if (next >= 0 && next != focus) {
    FocusControl(next);
  } else {
    // With no other stop to go to, the focus is given up here, as FocusControl ignores an id that
    // cannot take it. LostFocus follows the same rule as there: a window that is not shown raises
    // nothing.
    Forms.Controls[window].Focus = -1;
    if (WindowShown(window)) Raise(focus, Event::LostFocus);
  }
}

}  // namespace

// Clears the whole group, this option included, and then sets the one. Options outside a frame
// share the same unset Container, so they form one group of their own.
void SelectOption(ControlId id) {
  const Control& option = Forms.Controls[id];
  const ControlId window = option.Window, container = option.Container;
  ForEachChild(window, [&](ControlId other) {
    Control& c = Forms.Controls[other];
    if (c.Kind == ControlKind::OptionButton && c.Container == container) c.Value = 0;
  });
  Forms.Controls[id].Value = -1;
  TouchPlane();
}

namespace {

// [SECTION] Looking up windows and controls
ControlId WindowNamed(std::string_view window) {
  const ControlId id = FindControl(window, "");
  if (id < 0) Mistake("no window \"" + std::string(window) + "\": create it (CreateWindow) before showing it");
  return id;
}

}  // namespace

// [SECTION] Shared with the other parts of the toolkit


[[gnu::hot]] bool ValidControl(ControlId id) {
  // Being in range is not enough: a window removed from the middle of the vector leaves dead slots
  // behind.
  return id >= 0 && id < static_cast<ControlId>(Forms.Controls.size()) && !Forms.Controls[id].Dead;
}

// Does no check of its own, so the id must already be known to be valid. The reference is lost as
// soon as the vector grows or shrinks.
[[gnu::hot]] Control& ControlRef(ControlId id) { return Forms.Controls[static_cast<size_t>(id)]; }

[[gnu::hot]] ControlId ActiveWindow() { return Forms.Shown.empty() ? -1 : Forms.Shown.back(); }

bool WindowShown(ControlId window) {
  return std::find(Forms.Shown.begin(), Forms.Shown.end(), window) != Forms.Shown.end();
}

namespace {

// The flag is set on the control and on every frame around it, up to its window.
bool SetUpToWindow(ControlId id, bool Control::*flag) {
  // The walk stops at the window without reading its flags, so an id that is itself a window gives
  // true at once.
  for (ControlId at = id; at >= 0; at = Forms.Controls[at].Container) {
    const Control& c = Forms.Controls[at];
    if (c.IsWindow) break;
    if (!(c.*flag)) return false;
  }
  return true;
}

}  // namespace

[[gnu::hot]] bool VisibleInWindow(ControlId id) { return SetUpToWindow(id, &Control::Visible); }

bool EffectivelyVisible(ControlId id) {
  if (!ValidControl(id)) return false;
  return VisibleInWindow(id) && WindowShown(Forms.Controls[id].Window);
}

[[gnu::hot]] bool EffectivelyEnabled(ControlId id) { return SetUpToWindow(id, &Control::Enabled); }

[[gnu::hot]] int EffectiveBackColor(ControlId id) {
  // A colour of -1 defers to the frame around the control, and outside a frame to the window: a
  // label at -1 in a frame at -1 in a window of colour 1 comes out as 1.
  for (ControlId at = id; at >= 0;) {
    const Control& c = Forms.Controls[at];
    if (c.BackColor >= 0 || c.IsWindow) return c.BackColor & 15;
    at = c.Container >= 0 ? c.Container : c.Window;
  }
  return 7;
}

[[gnu::hot]] bool Focusable(ControlId id) {
  if (!ValidControl(id)) return false;
  const Control& c = Forms.Controls[id];
  return !c.IsWindow && FocusableKind(c.Kind) && VisibleInWindow(id) && EffectivelyEnabled(id);
}

// The handler may remove this very control, so callers check their ids again before going on.
[[gnu::hot]] void Raise(ControlId id, Event event) {
  if (!ValidControl(id)) return;
  if (Handler h = Forms.Controls[id].Handlers[static_cast<size_t>(event)]) h(id);
}

void FocusControl(ControlId id) {
  if (!Focusable(id)) return;
  const ControlId window = Forms.Controls[id].Window;
  const ControlId old = Forms.Controls[window].Focus;
  if (old == id) return;
  // The new focus is stored before any handler runs, so a LostFocus handler already sees it and
  // can redirect it.
  Forms.Controls[window].Focus = id;
  TouchPlane();
  // In a window that is off the screen the focus is just recorded, and ShowWindowById keeps it
  // when the window appears.
  if (!WindowShown(window)) return;
  if (ValidControl(old)) Raise(old, Event::LostFocus);
  // A LostFocus handler may have sent the focus elsewhere already.
  if (ValidControl(window) && Forms.Controls[window].Focus == id) Raise(id, Event::GotFocus);
}

void PressButton(ControlId id) {
  FocusControl(id);
  // The focus handlers may have hidden, disabled or removed the button, so its state is tested
  // after them. EffectivelyVisible has to come first because it checks the id, which
  // EffectivelyEnabled does not.
  if (EffectivelyVisible(id) && EffectivelyEnabled(id)) Raise(id, Event::Click);
}

void ShowWindowById(ControlId window) {
  Control& w = Forms.Controls[window];
  if (!w.Loaded) {
    // Set before the handler runs, so a Load handler that shows its own window does not raise Load
    // again. The flag survives hiding, which keeps Load to the first showing.
    w.Loaded = true;
    Raise(window, Event::Load);
    if (!ValidControl(window)) return;
  }
  auto& shown = Forms.Shown;
  // Taking the window out first keeps it from being listed twice and lets a second call bring it
  // to the front.
  shown.erase(std::remove(shown.begin(), shown.end(), window), shown.end());
  if (Forms.Controls[window].Modal) {
    shown.push_back(window);
  } else {
    // Dialogs stay above every ordinary window.
    auto firstModal = std::find_if(shown.begin(), shown.end(), [](ControlId id) { return Forms.Controls[id].Modal; });
    // Showing A when the list is A, B, dialog gives B, A, dialog: A rises above B, but the dialog
    // stays active. Without a dialog firstModal is the end, and the window becomes the active one.
    shown.insert(firstModal, window);
  }
  // Looked up afresh, because w may dangle if the Load handler created or removed windows.
  Control& again = Forms.Controls[window];
  if (!Focusable(again.Focus)) {
    const std::vector<ControlId> order = TabOrder(window);
    again.Focus = order.empty() ? -1 : order.front();
  }
  TouchPlane();
}

// The window's Focus is left alone, so showing it again restores the same focused control.
void HideWindowById(ControlId window) {
  auto& shown = Forms.Shown;
  shown.erase(std::remove(shown.begin(), shown.end(), window), shown.end());
  TouchPlane();
}

// Relies on the window's controls following it directly in the vector. A block at the end is cut
// off and its ids are used again by the next window; a block further in stays as dead slots,
// because erasing it would shift the ids of every later window.
void RemoveWindow(ControlId window) {
  HideWindowById(window);
  ControlId end = window + 1;
  while (end < static_cast<ControlId>(Forms.Controls.size()) && !Forms.Controls[end].IsWindow &&
         Forms.Controls[end].Window == window)
    ++end;
  if (end == static_cast<ControlId>(Forms.Controls.size())) {
    Forms.Controls.resize(static_cast<size_t>(window));
    ++Forms.Generation;
  } else {
    for (ControlId id = window; id < end; ++id) {
      Forms.Controls[id].Dead = true;
      // The handlers go as well, so nothing in a dead slot still points into the program's code.
      Forms.Controls[id].Handlers = {};
      Forms.Controls[id].KeyPress = nullptr;
    }
  }
}

[[gnu::hot]] void TouchPlane() { TouchCells(CellRect{0, 0, TextRows, TextColumns}); }

// Keeps one bounding rectangle for all changes since the last drawing, so it may cover cells that
// did not change.
void TouchCells(const CellRect& r) {
  if (r.Empty()) return;
  CellRect& s = Forms.StaleCells;
  // The stored rectangle counts only while PlaneStale is set; otherwise it is a leftover and is
  // replaced.
  if (!Forms.PlaneStale || s.Empty()) {
    s = r;
  } else {
    const int r0 = std::min(s.Row, r.Row), c0 = std::min(s.Col, r.Col);
    const int r1 = std::max(s.Row + s.Rows, r.Row + r.Rows), c1 = std::max(s.Col + s.Cols, r.Col + r.Cols);
    // One row of 10 cells at (2, 3) joined with 2 rows of 4 at (5, 1) spans rows 2 to 6 and
    // columns 1 to 12: 5 rows by 12 columns at (2, 1).
    s = CellRect{r0, c0, r1 - r0, c1 - c0};
  }
  Forms.PlaneStale = true;
}

// [SECTION] Creating windows, properties and events


void CreateWindow(const WindowDef& def) {
  // The size before the push is the index the window is about to get. Its own Window field holds
  // the same id, so lookups through Window work for windows and controls alike.
  const ControlId window = static_cast<ControlId>(Forms.Controls.size());
  Control w;
  w.IsWindow = true;
  w.Kind = ControlKind::Frame;
  w.Name = def.Name ? def.Name : "";
  w.Window = window;
  w.Caption = def.Caption ? def.Caption : "";
  w.Row = def.Row;
  w.Col = def.Col;
  w.Rows = def.Rows;
  w.Cols = def.Cols;
  w.BorderStyle = def.BorderStyle;
  w.ControlBox = def.ControlBox;
  w.BackColor = def.BackColor & 15;
  w.ForeColor = def.ForeColor & 15;
  Forms.Controls.push_back(std::move(w));
  ++Forms.Generation;
  for (int i = 0; i < def.ControlCount; ++i) {
    const ControlDef& d = def.Controls[i];
    Control c;
    c.Kind = d.Kind;
    c.Name = d.Name ? d.Name : "";
    c.Window = window;
    c.ContainerName = d.Container ? d.Container : "";
    c.Row = d.Row;
    c.Col = d.Col;
    c.Rows = d.Rows;
    c.Cols = d.Cols;
    c.Caption = d.Caption ? d.Caption : "";
    // Any negative colour is stored as -1, the mark for inheriting; masking it would turn it into
    // colour 15.
    c.BackColor = d.BackColor < 0 ? -1 : d.BackColor & 15;
    c.TabIndex = d.TabIndex;
    c.Flags = d.Flags;
    c.Enabled = (d.Flags & FlagDisabled) == 0;
    c.Visible = (d.Flags & FlagHidden) == 0;
    Forms.Controls.push_back(std::move(c));
    ++Forms.Generation;
  }
  // Containers by name, once every control exists.
  ForEachChild(window, [&](ControlId id) {
    Control& c = Forms.Controls[id];
    if (c.ContainerName.empty()) return;
    // A control may name a frame that comes later in the table, hence this second pass. The search
    // by name finds this window even if an older one shares the name, since the newest is tried
    // first.
    const ControlId frame = FindControl(def.Name ? def.Name : "", c.ContainerName);
    if (frame < 0 || Forms.Controls[frame].Kind != ControlKind::Frame)
      Mistake("control " + c.Name + " of window " + Forms.Controls[window].Name + " names \"" +
              c.ContainerName + "\" as its container, which is no frame of the window");
    c.Container = frame;
  });
  TouchPlane();
}

ControlId FindControl(std::string_view window, std::string_view control) {
  // The newest window of the name: a dialog opened inside another one hides the outer.
  for (ControlId id = static_cast<ControlId>(Forms.Controls.size()) - 1; id >= 0; --id) {
    const Control& w = Forms.Controls[id];
    if (!w.IsWindow || w.Dead || w.Name != window) continue;
    if (control.empty()) return id;
    // The first control of the name in the window wins. If there is none the answer is -1, and
    // older windows of the same name are not searched.
    ControlId found = -1;
    ForEachChild(id, [&](ControlId child) {
      if (found < 0 && Forms.Controls[child].Name == control) found = child;
    });
    return found;
  }
  return -1;
}

ControlId Ctl(std::string_view window, std::string_view control) {
  const ControlId id = FindControl(window, control);
  if (id < 0)
    Mistake("no control \"" + std::string(window) + "." + std::string(control) +
            "\": add it to the window's control table or correct the name");
  return id;
}

std::string ControlName(ControlId id) {
  if (!ValidControl(id)) return "";
  const Control& c = Forms.Controls[id];
  if (c.IsWindow) return c.Name;
  return Forms.Controls[c.Window].Name + "." + c.Name;
}

// Caption and Text are ignored here, as they belong to the overload that takes text.
[[gnu::hot]] void SetProperty(ControlId id, Prop prop, int32_t value) {
  if (!ValidControl(id)) return;
  Control& c = Forms.Controls[id];
  // Copied out because RefocusIfNeeded can run handlers that move the vector, after which c must
  // not be used.
  const ControlId window = c.Window;
  switch (prop) {
    case Prop::Caption:
    case Prop::Text:
      break;
    case Prop::Enabled:
      c.Enabled = value != 0;
      // A timer has nothing to draw and cannot hold the focus, so it is just restarted.
      if (IsTimer(c)) {
        RestartTimer(c);
      } else {
        TouchPlane();
        RefocusIfNeeded(window);
      }
      break;
    case Prop::Visible:
      if (c.IsWindow) {
        if (value != 0) ShowWindowById(id);
        else HideWindowById(id);
      } else {
        c.Visible = value != 0;
        TouchPlane();
        RefocusIfNeeded(window);
      }
      break;
    case Prop::BackColor:
      c.BackColor = (value == -1 && !c.IsWindow) ? -1 : (value & 15);
      TouchPlane();
      break;
    case Prop::Value:
      if (c.Kind == ControlKind::OptionButton && !c.IsWindow) {
        if (value != 0) {
          SelectOption(id);
        } else {
          c.Value = 0;
          TouchPlane();
        }
      } else {
        // Anything other than 0 and 2 counts as checked, so a yes value of -1 is stored as 1.
        c.Value = value == 0 ? 0 : value == 2 ? 2 : 1;
        TouchPlane();
      }
      break;
    case Prop::Interval:
      c.Interval = std::max<int32_t>(0, value);
      if (IsTimer(c)) RestartTimer(c);
      break;
  }
}

[[gnu::hot]] void SetProperty(ControlId id, Prop prop, std::string_view text) {
  if (!ValidControl(id) || (prop != Prop::Caption && prop != Prop::Text)) return;
  Control& c = Forms.Controls[id];
  // Setting the same text again marks no cells, so a handler may write a label on every tick
  // without causing a redraw.
  if (c.Caption == text) return;
  c.Caption = std::string(text);
  // A new caption or text changes only the cells of the control (a window: its caption line).
  if (c.Kind == ControlKind::Timer && !c.IsWindow) return;
  TouchCells(OuterRect(id));
}

[[gnu::hot]] int32_t GetProperty(ControlId id, Prop prop) {
  if (!ValidControl(id)) return 0;
  const Control& c = Forms.Controls[id];
  switch (prop) {
    case Prop::Enabled: return c.Enabled ? -1 : 0;
    // For a control this is its own flag, which can be -1 inside a hidden frame or window;
    // EffectivelyVisible gives the combined answer. BackColor, in contrast, is returned with
    // inheritance resolved.
    case Prop::Visible: return (c.IsWindow ? WindowShown(id) : c.Visible) ? -1 : 0;
    case Prop::BackColor: return EffectiveBackColor(id);
    case Prop::Value: return c.Value;
    case Prop::Interval: return c.Interval;
    case Prop::Caption:
    case Prop::Text: break;
  }
  return 0;
}

[[gnu::hot]] std::string GetText(ControlId id, Prop prop) {
  if (!ValidControl(id) || (prop != Prop::Caption && prop != Prop::Text)) return "";
  return Forms.Controls[id].Caption;
}

void ShowWindow(ControlId window) {
  if (ValidControl(window) && Forms.Controls[window].IsWindow) ShowWindowById(window);
}
void HideWindow(ControlId window) {
  if (ValidControl(window) && Forms.Controls[window].IsWindow) HideWindowById(window);
}
void ShowWindow(std::string_view window) { ShowWindowById(WindowNamed(window)); }
void HideWindow(std::string_view window) { HideWindowById(WindowNamed(window)); }

void SetFocus(ControlId id) { FocusControl(id); }

ControlId FocusedControl() {
  const ControlId window = ActiveWindow();
  if (window < 0) return -1;
  const ControlId focus = Forms.Controls[window].Focus;
  // The stored focus may have become unusable without being moved, for instance when a frame was
  // changed directly, so it is tested again here.
  return Focusable(focus) ? focus : -1;
}

void OnEvent(ControlId id, Event event, Handler handler) {
  if (!ValidControl(id)) Mistake("OnEvent on a control that does not exist: look it up with Ctl");
  // The event's numeric value is the slot, so a second handler for the same event replaces the
  // first, and nullptr removes it.
  Forms.Controls[id].Handlers[static_cast<size_t>(event)] = handler;
}

void OnKeyPress(ControlId id, KeyHandler handler) {
  if (!ValidControl(id)) Mistake("OnKeyPress on a control that does not exist: look it up with Ctl");
  Forms.Controls[id].KeyPress = handler;
}

// [SECTION] For scripts and tests
bool ControlOnScreen(ControlId id) {
  if (!EffectivelyVisible(id) || IsTimer(Forms.Controls[id])) return false;
  return !VisibleRect(id).Empty();
}

bool ControlCentre(ControlId id, int& x, int& y) {
  if (!ControlOnScreen(id)) return false;
  const CellRect r = VisibleRect(id);
  // With cells of 8 x 16 pixels, a rectangle at row 5, column 10, 1 row by 6 columns, gives x = 80
  // + 24 = 104 and y = 80 + 8 = 88.
  x = r.Col * CellWidth + r.Cols * CellWidth / 2;
  y = r.Row * CellHeight + r.Rows * CellHeight / 2;
  return true;
}

// Splits at the first dot; a name without one is refused, while a dot with nothing after it means
// the window itself. It just fills in the event, which the caller has to deliver, and leaves it
// untouched on failure.
bool ClickOn(std::string_view windowDotControl, InputEvent& event) {
  const size_t dot = windowDotControl.find('.');
  if (dot == std::string_view::npos) return false;
  const ControlId id = FindControl(windowDotControl.substr(0, dot), windowDotControl.substr(dot + 1));
  int x = 0, y = 0;
  if (id < 0 || !ControlOnScreen(id) || !ControlCentre(id, x, y)) return false;
  event = InputEvent{};
  event.Type = InputEvent::MouseDown;
  event.X = x;
  event.Y = y;
  return true;
}

// The toolkit draws its windows into the platform's text plane whenever a frame is composed.
void StartToolkit() { SetTextPlaneDrawer({DrawTextPlane, TouchPlane}); }

void ResetForms() {
  // The state is replaced first, so that the TouchPlane below marks the new toolkit's plane as
  // stale. All earlier ids and handlers are gone after this.
  Forms = Toolkit{};
  ResetTextPlane();
  StartToolkit();
  TouchPlane();
  MarkDirty(0, 0, ScreenWidth - 1, ScreenHeight - 1);
}
