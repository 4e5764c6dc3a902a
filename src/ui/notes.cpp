#include "ui/notes.h"

#include <string>

#include "platform/os/clock.h"
#include "platform/screen/textplane.h"

namespace {

struct ScreenNotes {
  bool AbsenceShown = false;
  bool NoteShown = false;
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
  N.NoteUntilMs = NowMs() + ScreenNoteMs;
  SetTextScreenSpan(ScreenNoteRow, ScreenNoteColumn, ScreenNoteCells, note);
}

void KeepScreenNotes() {
  if (N.NoteShown && NowMs() >= N.NoteUntilMs) ShowScreenNote("");
}

void ResetScreenNotes() { N = {}; }

void NoteStartupAbsence(bool printed) { N.AbsenceShown = printed; }
