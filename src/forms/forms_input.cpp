// Input from the display backend: keys, typed text and clicks, delivered to the active window.
#include <string>

#include "forms/forms.h"
#include "forms/forms_internal.h"
#include "platform/os/utf8.h"

namespace {

// ValidControl comes first, so an id that no longer names a control gives false and is not used as
// an index. Callers ask again after a KeyPress handler has run.
bool IsTextBox(ControlId id) {
  return ValidControl(id) && !Forms.Controls[id].IsWindow && Forms.Controls[id].Kind == ControlKind::TextBox;
}

// Callers go by the code that comes back, not by the key typed: 0 stops Enter and Backspace, and
// DeliverText adds whatever character is returned. Without a handler the code comes back
// unchanged.
int KeyPressOn(ControlId id, int code) {
  if (KeyHandler h = Forms.Controls[id].KeyPress) h(id, code);
  return code;
}

bool ContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

void DeleteLastCharacter(ControlId box) {
  std::string& text = Forms.Controls[box].Caption;
  if (text.empty()) return;
  const size_t n = text.size();
  // Steps back over at most four bytes to the start of the last character. For "a€" (61 E2 82 AC)
  // at goes 3, 2, 1; the three bytes decoded there match n - at, so the erase leaves "a".
  size_t at = n - 1;
  while (at > 0 && n - at < 4 && ContinuationByte(text[at])) --at;
  char32_t ch = 0;
  if (DecodeUtf8At(text, at, ch) != n - at) at = n - 1;  // not one whole character: a stray byte goes alone
  text.erase(at);
  TouchPlane();
}

// The first match in ForEachChild's order wins, and -1 means none. The comparison is exact, so
// callers pass the key through UpperAscii first.
ControlId ButtonWithAccessKey(ControlId window, char32_t key) {
  ControlId found = -1;
  ForEachChild(window, [&](ControlId id) {
    const Control& c = Forms.Controls[id];
    if (found < 0 && c.Kind == ControlKind::CommandButton && AccessKey(c.Caption) == key &&
        EffectivelyVisible(id) && EffectivelyEnabled(id))
      found = id;
  });
  return found;
}

char32_t UpperAscii(char32_t ch) { return ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch; }

void ToggleCheckBox(ControlId id) {
  Control& c = Forms.Controls[id];
  // Both 1 and the third state, 2, go to 0. Click is left to the callers, which raise it after the
  // change so that a handler sees the new value.
  c.Value = c.Value == 0 ? 1 : 0;
  TouchPlane();
}

// A character acting as a key outside a text box. Returns true when it did something.
bool ActAsKey(ControlId window, char32_t ch) {
  const ControlId focus = Forms.Controls[window].Focus;
  if (ch == ' ') {
    // Space acts on the focused control alone and is never looked up as an access key.
    if (focus < 0 || !Focusable(focus)) return false;
    switch (Forms.Controls[focus].Kind) {
      case ControlKind::CommandButton: PressButton(focus); return true;
      case ControlKind::CheckBox: ToggleCheckBox(focus); Raise(focus, Event::Click); return true;
      case ControlKind::OptionButton: SelectOption(focus); Raise(focus, Event::Click); return true;
      default: return false;
    }
  }
  const ControlId button = ButtonWithAccessKey(window, UpperAscii(ch));
  if (button < 0) return false;
  PressButton(button);
  return true;
}

void PressDefaultButton(ControlId window) {
  // A KeyPress handler may have run between finding the window and getting here, so the id is
  // checked again.
  if (!ValidControl(window)) return;
  const ControlId button = Forms.Controls[window].DefaultButton;
  if (ValidControl(button) && EffectivelyVisible(button) && EffectivelyEnabled(button)) PressButton(button);
}

void DeliverKeyDown(const InputEvent& ev) {
  // Handled before the active window is looked up, so these two keys reach the handler even when
  // no window is active, and go no further.
  if (ev.KeyCode == KeyF12 || ev.KeyCode == KeyF10) {
    if (Forms.CommandKeyHandler) Forms.CommandKeyHandler(ev.KeyCode);
    return;
  }
  const ControlId window = ActiveWindow();
  if (window < 0) return;
  const ControlId focus = Forms.Controls[window].Focus;
  const bool inTextBox = IsTextBox(focus) && Focusable(focus);
  const int code = ev.KeyCode;
  if (ev.Alt && code > ' ' && code < 127) {
    // Set even when no button matches, so that Alt with a letter does not also type that letter
    // into a text box.
    Forms.DropTextInput = static_cast<char32_t>(code);
    const ControlId button = ButtonWithAccessKey(window, UpperAscii(static_cast<char32_t>(code)));
    if (button >= 0) PressButton(button);
    return;
  }
  switch (code) {
    case KeyTab: {
      const ControlId next = NextTabStop(window, focus, !ev.Shift);
      if (next >= 0) FocusControl(next);
      return;
    }
    case KeyEnter:
      if (inTextBox) {
        if (KeyPressOn(focus, KeyEnter) != 0) PressDefaultButton(window);
      } else if (focus >= 0 && Focusable(focus) && Forms.Controls[focus].Kind == ControlKind::CommandButton) {
        PressButton(focus);
      } else {
        PressDefaultButton(window);
      }
      return;
    case KeyEsc: {
      const ControlId button = Forms.Controls[window].CancelButton;
      if (ValidControl(button) && EffectivelyVisible(button) && EffectivelyEnabled(button)) PressButton(button);
      return;
    }
    case KeyBackspace:
      // The handler may have removed the box, hence the second IsTextBox. Any code but 0 deletes.
      if (inTextBox && KeyPressOn(focus, KeyBackspace) != 0 && IsTextBox(focus)) DeleteLastCharacter(focus);
      return;
    default:
      break;
  }
  // In a text box, characters wait for the TextInput event. Elsewhere the key acts now, and the
  // drop keeps its text from acting a second time.
  if (code >= ' ' && code < 127 && !inTextBox) {
    Forms.DropTextInput = static_cast<char32_t>(code);
    ActAsKey(window, static_cast<char32_t>(code));
  }
}

void DeliverText(const std::string& text) {
  for (char32_t ch : DecodeUtf8(text)) {
    // Looked up afresh for each character, since a handler or a pressed button can change the
    // active window or the focus midway through the text.
    const ControlId window = ActiveWindow();
    if (window < 0) return;
    const ControlId focus = Forms.Controls[window].Focus;
    if (!(IsTextBox(focus) && Focusable(focus))) {
      ActAsKey(window, ch);
      continue;
    }
    const int code = KeyPressOn(focus, static_cast<int>(ch));
    if (!IsTextBox(focus)) continue;
    if (code == KeyBackspace) {
      DeleteLastCharacter(focus);
    } else if (code == KeyEnter) {
      PressDefaultButton(window);
    } else if (code >= ' ' && code != 0x7F && code <= 0x10FFFF) {
      Forms.Controls[focus].Caption += EncodeUtf8(static_cast<char32_t>(code));
      TouchPlane();
    }
  }
}

void DeliverClick(int x, int y) {
  // Tested before dividing, because division truncates toward zero and a slightly negative x would
  // land in column 0.
  if (x < 0 || y < 0 || x >= TextColumns * CellWidth || y >= TextRows * CellHeight) return;
  const int row = y / CellHeight, col = x / CellWidth;
  ControlId window = -1;
  // Shown is drawn from front to back of the list, so the search from its end meets the uppermost
  // window first.
  for (auto it = Forms.Shown.rbegin(); it != Forms.Shown.rend(); ++it) {
    if (OuterRect(*it).Contains(row, col)) {
      window = *it;
      break;
    }
  }
  if (window < 0) return;
  const ControlId top = Forms.Shown.back();
  if (window != top) {
    if (Forms.Controls[top].Modal) return;  // a dialog takes all input
    ShowWindowById(window);
  }
  const Control& w = Forms.Controls[window];
  const CellRect outer = OuterRect(window);
  if (row == outer.Row) {
    // The three cells where DrawWindow puts its close mark: for a window at column 10, columns 11
    // to 13. The rest of the caption row takes the click without effect.
    if (w.ControlBox && col >= outer.Col + 1 && col <= outer.Col + 3) Raise(window, Event::Close);
    return;
  }
  // The topmost control under the cell that reacts to a click; labels and frames let it
  // through to what lies beneath.
  ControlId target = -1;
  ForEachChild(window, [&](ControlId id) {
    const Control& c = Forms.Controls[id];
    if (c.Kind == ControlKind::Label || c.Kind == ControlKind::Frame || c.Kind == ControlKind::Timer) return;
    // Later children overwrite earlier ones, matching the drawing order, in which later controls
    // cover earlier ones.
    if (EffectivelyVisible(id) && VisibleRect(id).Contains(row, col)) target = id;
  });
  // A disabled control still takes the click; it does not pass to a control beneath.
  if (target < 0 || !EffectivelyEnabled(target)) return;
  switch (Forms.Controls[target].Kind) {
    case ControlKind::CommandButton:
      PressButton(target);
      break;
    case ControlKind::CheckBox:
      FocusControl(target);
      if (!ValidControl(target)) return;
      ToggleCheckBox(target);
      Raise(target, Event::Click);
      break;
    case ControlKind::OptionButton:
      FocusControl(target);
      if (!ValidControl(target)) return;
      SelectOption(target);
      Raise(target, Event::Click);
      break;
    case ControlKind::TextBox:
      FocusControl(target);
      break;
    default:
      break;
  }
}

}  // namespace

void SetCommandKeyHandler(void (*handler)(int keyCode)) { Forms.CommandKeyHandler = handler; }
void SetInputFilter(bool (*filter)(const InputEvent& event)) { Forms.InputFilter = filter; }

void DeliverInput(const InputEvent& ev) {
  const char32_t drop = Forms.DropTextInput;
  // A drop lasts for one event: whatever arrives next uses it up, even None or a click.
  Forms.DropTextInput = 0;
  // Close requests bypass the filter, so it cannot hold them back.
  if (Forms.InputFilter && ev.Type != InputEvent::CloseRequest && ev.Type != InputEvent::None &&
      Forms.InputFilter(ev)) {
    // The character a key taken here also sends is taken with it.
    if (ev.Type == InputEvent::KeyDown && ev.KeyCode > ' ' && ev.KeyCode < 127) Forms.DropTextInput = static_cast<char32_t>(ev.KeyCode);
    if (ev.Type == InputEvent::KeyDown && ev.KeyCode == KeySpace) Forms.DropTextInput = U' ';
    return;
  }
  switch (ev.Type) {
    case InputEvent::None:
      return;
    case InputEvent::CloseRequest:
      DeliverCloseRequest(ev);
      return;
    case InputEvent::MouseDown:
      DeliverClick(ev.X, ev.Y);
      return;
    case InputEvent::KeyDown:
      DeliverKeyDown(ev);
      return;
    case InputEvent::TextInput: {
      if (drop != 0) {
        const std::u32string chars = DecodeUtf8(ev.Text);
        // Case is ignored because the key code and the text may differ in it: a drop of 'A' also
        // takes "a". Text of several characters is delivered whole.
        if (chars.size() == 1 && UpperAscii(chars[0]) == UpperAscii(drop)) return;
      }
      DeliverText(ev.Text);
      return;
    }
  }
}
