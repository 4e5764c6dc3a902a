#include "app/recovery.h"

#include <optional>
#include <string>
#include <vector>

#include "core/recording_log.h"
#include "display/geometry.h"
#include "forms/forms.h"
#include "platform/os/appendfile.h"
#include "platform/os/errors.h"
#include "platform/os/exit.h"
#include "platform/os/fatal.h"
#include "platform/os/paths.h"
#include "platform/window/display.h"
#include "ui/keeping.h"
#include "ui/words.h"

namespace {

std::optional<std::string> ToOpen;  // the file to show, checked but not read yet

// The screen as start-up left it, before a long log is read: a window never stays black
// while the program reads.
void ShowTheScreenNow() {
  const DisplayBackend& backend = CurrentDisplayBackend();
  if (backend.Present) backend.Present();
}

// Silent at zero; otherwise told twice, on standard error and in the title. A count of 1 gives "1
// bad line skipped", 2 gives "2 bad lines skipped".
void SaySkipped(const std::string& path, int skipped) {
  if (skipped == 0) return;
  WriteErrorLine("momiro: " + NativePath(path) + ": " + std::to_string(skipped) + " bad line" + (skipped == 1 ? "" : "s") +
                 " skipped");
  ShowTitleNotice(std::to_string(skipped) + " 行を読み飛ばしました (" + NativePath(path) + ")");
}

// The log's file held while it is read and asked about; closed however the question ends
// (a script's crash unwinds through it), unless the writer took it over.
struct HeldLog {
  AppendFile File;
  HeldLog() = default;
  HeldLog(const HeldLog&) = delete;
  HeldLog& operator=(const HeldLog&) = delete;
  ~HeldLog() { CloseFile(File); }
};

// A torn marker is said once: the recording is shown with the settings in force.
void SayTornMarker(const std::string& path, const LoadedLog& log) {
  if (!log.Settings.Torn) return;
  const std::string marker = NativePath(MarkerOf(path));
  WriteErrorLine("momiro: " + marker + ": a torn record of the settings; the settings in force are used");
  ShowTitleNotice("記録の設定が壊れています。いまの設定で表示します (" + marker + ")");
}

// An unended log another program holds (one that recovers it, or goes on writing it): not
// asked about, said once; the program starts as usual.
void SayInUse(const std::string& path) {
  WriteErrorLine("momiro: " + NativePath(path) + ": " + InUseText + "; not offered");
  ShowTitleNotice("前回の記録はほかのプログラムが使っています (" + NativePath(path) + ")");
}

// Not to be offered again: its marker goes, its file stays.
void CloseUnended(const std::string& path, const std::string& why, AppendFile* held = nullptr) {
  const bool seen = MarkLogSeen(path, held);
  const std::string said = "momiro: " + NativePath(path) + ": " + why;
  if (seen) WriteErrorLine(said + "; not offered again (" + NativePath(MarkerOf(path)) + " removed)");
  else WriteErrorLine(said + "; its marker " + NativePath(MarkerOf(path)) + " cannot be removed (" + LastFailure() + ")");
}

}  // namespace

std::string RecoveryQuestion(const std::string& path, int samples) {
  return "前回の記録が終わっていません。\r" + NativePath(path) + " (" + std::to_string(samples) +
         " 件)\r読み込みますか？";
}

bool ReadRecordingToOpen(const std::string& path) {
  if (!CheckRecordingLog(path)) return false;
  ToOpen = path;
  return true;
}

bool RecordingToOpenWaits() { return ToOpen.has_value(); }

void OpenOrOfferRecording() {
  if (ToOpen) {
    const std::string path = std::move(*ToOpen);
    ToOpen.reset();
    ShowTheScreenNow();
    LoadedLog log;
    if (!ReadRecordingLog(path, log)) {
      const std::string text = NativePath(path) + ": " + LastFailure();
      ReportFatal(text, FatalInJapanese(text));
      throw ProgramExit{2};
    }
    ShowLoadedRecording(log);
    NameShownRecording(path);
    AdoptLoadedLog(log, "");  // Start goes on into a new log of its own
    SaySkipped(path, log.Skipped);
    SayTornMarker(path, log);
    return;
  }
  if (!RecordingLogEnabled()) return;
  std::vector<std::string> inUse;
  const std::vector<std::string> unended = UnendedLogs(&inUse);
  if (!unended.empty()) ShowTheScreenNow();
  // One question at most: the newest recording that can be read. Older ones are closed, so
  // a folder of many unended logs does not ask again and again at every start.
  bool offered = false;
  bool saidInUse = false;
  for (const std::string& path : inUse) {
    if (!saidInUse) SayInUse(path);
    saidInUse = true;
  }
  for (const std::string& path : unended) {
    if (offered) {
      CloseUnended(path, "an older unended recording, not offered");
      continue;
    }
    // The log is taken before anything is read or asked: of two programs started together
    // in the folder, one recovers it and the other asks nothing about it. A log that cannot
    // be taken for another reason (a read-only disk) is asked about as before, and taken at
    // its first sample.
    HeldLog held;
    const bool taken = OpenAppend(held.File, path, -1);
    const std::string why = taken ? std::string() : LastFailure();
    if (!taken && (why == InUseText || why == LinkedText)) {
      if (why == LinkedText) WriteErrorLine("momiro: " + NativePath(path) + ": " + LinkedText + "; not offered, left alone");
      else if (!saidInUse) SayInUse(path);
      saidInUse = saidInUse || why == InUseText;
      continue;
    }
    LoadedLog log;
    if (!ReadRecordingLog(path, log, true)) {
      const std::string unreadable = LastFailure();  // closing it may fail with a reason of its own
      CloseUnended(path, unreadable, &held.File);
      continue;
    }
    offered = true;
    DimPalette();
    const int answer = MessageBox(RecoveryQuestion(path, static_cast<int>(log.Lines)), MbYesNo, RecoveryTitle);
    NormalPalette();
    if (answer == AnswerYes) {
      ShowLoadedRecording(log);
      NameShownRecording(path);
      AdoptLoadedLog(log, path, &held.File);
      SaySkipped(path, log.Skipped);
      SayTornMarker(path, log);
      continue;
    }
    const bool seen = MarkLogSeen(path, &held.File);
    CloseFile(held.File);  // the lock goes once the marker is removed
    if (!seen) {
      const std::string error = LastFailure();
      WriteErrorLine("momiro: cannot remove the marker of " + path + " (" + error +
                     "); it is offered again next time");
      ShowTitleNotice("記録の印を消せません (" + MarkerOf(path) + ": " + FailureInJapanese(error) + ")");
    }
  }
}
