// The modal message box and input box: real windows built for each call, answered inside a
// nested event loop, so timers keep firing and scripts click their buttons by name.
#include <algorithm>
#include <string>
#include <vector>

#include "forms/forms.h"
#include "forms/forms_internal.h"

namespace {

// Lays out a box from its wrapped text, builds it as a modal window and runs loop steps until a
// button's Click handler marks it done. Each open box has an entry in Forms.Dialogs, which links
// the handler to the waiting call: the handler stores the answer there and the call reads it. A
// box opened by a handler during the wait runs its loop inside the outer one, so entries are added
// and dropped in stack order. The entry must exist before the window is shown, and DialogRun
// removes both at the end.
constexpr int MessageWidth = 60;  // cells a message line may take before it wraps
constexpr int PromptWidth = 64;
constexpr int DialogBack = 7, DialogFore = 0;

struct ButtonSpec {
  const char* Name;
  const char* Caption;
  int Cols;
  int Answer;
};
// The names carry meaning: AnswerClick and InputClick tell the buttons apart by them, and scripts
// address them. The captions can change freely.
constexpr ButtonSpec OkButton{"OK", "了解", 10, AnswerOk};
constexpr ButtonSpec YesButton{"Yes", "&Y/はい", 12, AnswerYes};
constexpr ButtonSpec NoButton{"No", "&N/いいえ", 12, AnswerNo};
constexpr ButtonSpec InputOkButton{"OK", "OK", 10, 1};
constexpr ButtonSpec InputCancelButton{"Cancel", "キャンセル", 14, 0};

// Null for a control outside the open boxes. The pointer leads into Forms.Dialogs, so use it at
// once and do not keep it while another box may open or close.
OpenDialog* DialogOf(ControlId control) {
  if (!ValidControl(control)) return nullptr;
  const ControlId window = ControlRef(control).Window;
  for (OpenDialog& d : Forms.Dialogs)
    if (d.Window == window) return &d;
  return nullptr;
}

void AnswerClick(ControlId self) {
  OpenDialog* d = DialogOf(self);
  // The first answer stands; clicks that arrive before the loop notices Done change nothing.
  if (!d || d->Done) return;
  const std::string& name = ControlRef(self).Name;
  d->Answer = name == "Yes" ? AnswerYes : name == "No" ? AnswerNo : AnswerOk;
  d->Done = true;
}

void InputClick(ControlId self) {
  OpenDialog* d = DialogOf(self);
  if (!d || d->Done) return;
  // Copied while the field still exists. Cancel skips this and leaves Input as it was.
  if (ControlRef(self).Name == "OK") d->Input = GetText(d->Field, Prop::Text);
  d->Done = true;
}

// Rounds down and does not go below 0: a size of 10 in 25 starts at 7, and a size larger than the
// span starts at 0.
int Centre(int span, int size) { return std::max(0, (span - size) / 2); }

// Builds the dialog's window from its rows, makes it modal, shows it and waits for the answer.
// The window goes away however the wait ends.
struct DialogRun {
  // An index, not a pointer, because a nested box can make Forms.Dialogs grow and move its
  // entries.
  size_t Index;
  // Runs on a normal return and also when an exception, such as the ProgramExit of a close
  // request, unwinds the loop. The window goes first, since its id is read from the entry that is
  // then dropped.
  ~DialogRun() {
    if (Index >= Forms.Dialogs.size()) return;  // the toolkit was reset meanwhile
    if (ValidControl(Forms.Dialogs[Index].Window)) RemoveWindow(Forms.Dialogs[Index].Window);
    Forms.Dialogs.resize(Index);
  }
};

ControlId Build(const std::string& name, const std::string& title, int rows, int cols,
                const std::vector<ControlDef>& controls) {
  rows = std::min(rows, TextRows);
  cols = std::min(cols, TextColumns);
  // The definition only borrows its strings and table, so they must live until CreateWindow has
  // copied them. 3 is the double border, and false leaves out the close box.
  const WindowDef def{name.c_str(), title.c_str(), Centre(TextRows, rows), Centre(TextColumns, cols),
                      rows, cols, 3, false, DialogBack, DialogFore,
                      controls.data(), static_cast<int>(controls.size())};
  // Read before CreateWindow, which places the new window at exactly this index.
  const ControlId window = static_cast<ControlId>(Forms.Controls.size());
  CreateWindow(def);
  // Must be set before the window is shown, as ShowWindowById uses it to place dialogs above
  // ordinary windows.
  ControlRef(window).Modal = true;
  return window;
}

// Gives empty text one row and cuts long text to what fits. With 25 rows and 7 reserved, 30 lines
// get 18 rows.
int LinesShown(const std::vector<std::u32string>& lines, int reserved) {
  return std::clamp(static_cast<int>(lines.size()), 1, TextRows - reserved);
}

int WidestLine(const std::vector<std::u32string>& lines) {
  int widest = 1;
  for (const auto& line : lines) widest = std::max(widest, TextCells(line));
  return widest;
}

}  // namespace

int MessageBox(std::string_view text, int buttons, std::string_view title) {
  const bool yesNo = buttons == MbYesNo;
  const std::vector<std::u32string> lines = WrapText(text, MessageWidth);
  // The 7 are two border rows, an empty row above the text, one below it and three button rows.
  // They match the window height of clientRows + 2 = shown + 7.
  const int shown = LinesShown(lines, 7);
  const int textCols = WidestLine(lines);
  const int buttonCols = yesNo ? YesButton.Cols + 2 + NoButton.Cols : OkButton.Cols;
  // Owned copies, because the control table needs null-terminated text and a string_view need not
  // end in one.
  const std::string titleText(title), bodyText(text);
  // For a Yes/No box with 20 cells of text and a short title this is max(24, 30) = 30. The buttons
  // take 12 + 2 + 12 = 26 cells, so Yes starts at column 2 and No at 16.
  const int clientCols = std::max({textCols + 4, buttonCols + 4, TextCells(CaptionText(titleText)) + 4});
  const int clientRows = shown + 5;
  const int buttonRow = shown + 2;
  const int first = Centre(clientCols, buttonCols);
  std::vector<ControlDef> controls{
      {ControlKind::Label, "Text", "", 1, 2, shown, clientCols - 4, bodyText.c_str(), -1, -1, FlagDisabled}};
  if (yesNo) {
    controls.push_back({ControlKind::CommandButton, YesButton.Name, "", buttonRow, first, 3, YesButton.Cols,
                        YesButton.Caption, -1, 0, FlagNone});
    controls.push_back({ControlKind::CommandButton, NoButton.Name, "", buttonRow, first + YesButton.Cols + 2, 3,
                        NoButton.Cols, NoButton.Caption, -1, 1, FlagNone});
  } else {
    controls.push_back({ControlKind::CommandButton, OkButton.Name, "", buttonRow, first, 3, OkButton.Cols,
                        OkButton.Caption, -1, 0, FlagNone});
  }
  const ControlId window = Build("MsgBox", titleText, clientRows + 2, clientCols + 2, controls);
  // The new window is the last in the array, so the slots behind it are its own controls.
  for (ControlId id = window + 1; id < static_cast<ControlId>(Forms.Controls.size()); ++id)
    if (ControlRef(id).Kind == ControlKind::CommandButton) OnEvent(id, Event::Click, AnswerClick);
  ControlRef(window).CancelButton = FindControl("MsgBox", yesNo ? "No" : "OK");

  OpenDialog dialog;
  dialog.Window = window;
  dialog.Title = titleText;
  dialog.Text = bodyText;
  Forms.Dialogs.push_back(dialog);
  // Created right after the entry is added, so its index is that of this box and cleanup covers
  // all that follows.
  const DialogRun run{Forms.Dialogs.size() - 1};
  ShowWindowById(window);
  while (run.Index < Forms.Dialogs.size() && !Forms.Dialogs[run.Index].Done) RunLoopStep();
  // After a reset the entry is gone and the result is No, even for a box that offers just OK. The
  // answer is copied out before run drops the entry.
  return run.Index < Forms.Dialogs.size() ? Forms.Dialogs[run.Index].Answer : AnswerNo;
}

std::string InputBox(std::string_view prompt, std::string_view title) {
  const std::vector<std::u32string> lines = WrapText(prompt, PromptWidth);
  // The 10 are those of the message box plus three rows for the bordered field.
  const int shown = LinesShown(lines, 10);
  const std::string titleText(title), promptText(prompt);
  const int clientCols =
      std::max({WidestLine(lines) + 4, InputOkButton.Cols + InputCancelButton.Cols + 6, TextCells(CaptionText(titleText)) + 4});
  const int fieldRow = shown + 2, buttonRow = shown + 5;
  // The buttons are placed from the right edge. At the smallest width of 10 + 14 + 6 = 30, Cancel
  // starts at column 14 and OK at column 2.
  const int cancelCol = clientCols - 2 - InputCancelButton.Cols;
  const int okCol = cancelCol - 2 - InputOkButton.Cols;
  const std::vector<ControlDef> controls{
      {ControlKind::Label, "Prompt", "", 1, 2, shown, clientCols - 4, promptText.c_str(), -1, -1, FlagDisabled},
      {ControlKind::TextBox, "Text", "", fieldRow, 2, 3, clientCols - 4, "", -1, 0, FlagSingleBorder},
      {ControlKind::CommandButton, InputOkButton.Name, "", buttonRow, okCol, 3, InputOkButton.Cols,
       InputOkButton.Caption, -1, 1, FlagNone},
      {ControlKind::CommandButton, InputCancelButton.Name, "", buttonRow, cancelCol, 3, InputCancelButton.Cols,
       InputCancelButton.Caption, -1, 2, FlagNone},
  };
  const ControlId window = Build("InputBox", titleText, shown + 10, clientCols + 2, controls);
  const ControlId ok = FindControl("InputBox", "OK"), cancel = FindControl("InputBox", "Cancel");
  OnEvent(ok, Event::Click, InputClick);
  OnEvent(cancel, Event::Click, InputClick);
  ControlRef(window).DefaultButton = ok;
  ControlRef(window).CancelButton = cancel;

  OpenDialog dialog;
  dialog.Window = window;
  dialog.Title = titleText;
  dialog.Text = promptText;
  // InputClick reads the typed text through this id. The field also has the lowest tab index, so
  // it receives the focus when the box is shown.
  dialog.Field = FindControl("InputBox", "Text");
  Forms.Dialogs.push_back(dialog);
  const DialogRun run{Forms.Dialogs.size() - 1};
  ShowWindowById(window);
  while (run.Index < Forms.Dialogs.size() && !Forms.Dialogs[run.Index].Done) RunLoopStep();
  // A reset during the wait gives the empty text, which the caller cannot tell from Cancel.
  return run.Index < Forms.Dialogs.size() ? Forms.Dialogs[run.Index].Input : std::string();
}

std::string DialogDescription() {
  if (Forms.Dialogs.empty()) return "none";
  // The last entry is the innermost open box. The text is given as passed in, without the
  // wrapping.
  return Forms.Dialogs.back().Title + " | " + Forms.Dialogs.back().Text;
}

