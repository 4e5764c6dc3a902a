/*
 * Shares row 0 of the text screen between the absence line, a timed note and the port failure;
 * flags in N tell what there is to take away.
 */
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
ScreenNotes N;

}  // namespace

void ShowBoxAbsence(bool absent) {
  if (absent == N.AbsenceShown) return;
  N.AbsenceShown = absent;
  SetTextScreenSpan(ScreenNoteRow, 0, ScreenNoteColumn, absent ? NotConnectedLine : "");
}

void ShowScreenNote(std::string_view note) {
  N.NoteShown = !note.empty();
  // A new note restarts the time: shown at 1000 ms, it goes at the first check from 6000 ms on.
  N.NoteUntilMs = NowMs() + ScreenNoteMs;
  SetTextScreenSpan(ScreenNoteRow, ScreenNoteColumn, ScreenNoteCells, note);
}

void KeepScreenNotes() {
  if (N.NoteShown && NowMs() >= N.NoteUntilMs) ShowScreenNote("");
}

// Forgets the flags only; the row is not written.
void ResetScreenNotes() { N = {}; }

void ShowPortFailure(std::string_view words) {
  N.PortFailureShown = true;
  SetTextScreenSpan(ScreenNoteRow, 0, TextColumns, words);
  SetWindowTitle(std::string(BaseWindowTitle) + " - " + std::string(words));
}

void EndPortFailure() {
  // Without this, a call with no failure shown would blank the other notes.
  if (!N.PortFailureShown) return;
  N.PortFailureShown = false;
  SetTextScreenSpan(ScreenNoteRow, 0, TextColumns, "");
  SetWindowTitle(BaseWindowTitle);
}

// Draws nothing; if a printed line went unrecorded, ShowBoxAbsence(false) would return early and
// leave it.
void NoteStartupAbsence(bool printed) { N.AbsenceShown = printed; }
