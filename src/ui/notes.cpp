#include "ui/notes.h"

#include <string>

#include "platform/os/clock.h"
#include "platform/window/display.h"
#include "platform/screen/textplane.h"

namespace {

struct ScreenNotes {
  bool AbsenceShown = false;
  bool NoteShown = false;
  bool PortFailureShown = false;
  int64_t NoteUntilMs = 0;
};
ScreenNotes Notes;

}  // namespace

void ShowBoxAbsence(bool absent) {
  if (absent == Notes.AbsenceShown) return;
  Notes.AbsenceShown = absent;
  SetTextScreenSpan(ScreenNoteRow, 0, ScreenNoteColumn, absent ? NotConnectedLine : "");
}

void ShowScreenNote(std::string_view note) {
  Notes.NoteShown = !note.empty();
  Notes.NoteUntilMs = NowMs() + ScreenNoteMs;
  SetTextScreenSpan(ScreenNoteRow, ScreenNoteColumn, ScreenNoteCells, note);
}

void KeepScreenNotes() {
  if (Notes.NoteShown && NowMs() >= Notes.NoteUntilMs) ShowScreenNote("");
}

void ResetScreenNotes() { Notes = {}; }

void ShowPortFailure(std::string_view words) {
  Notes.PortFailureShown = true;
  SetTextScreenSpan(ScreenNoteRow, 0, TextColumns, words);
  SetWindowTitle(std::string(BaseWindowTitle) + " - " + std::string(words));
}

void EndPortFailure() {
  if (!Notes.PortFailureShown) return;
  Notes.PortFailureShown = false;
  SetTextScreenSpan(ScreenNoteRow, 0, TextColumns, "");
  SetWindowTitle(BaseWindowTitle);
}

void NoteStartupAbsence(bool printed) { Notes.AbsenceShown = printed; }
