#include "app/recovery.h"

#include <optional>
#include <string>
#include <vector>

#include "core/recording_log.h"
#include "display/geometry.h"
#include "forms/forms.h"
#include "platform/os/errors.h"
#include "platform/os/exit.h"
#include "platform/os/fatal.h"
#include "platform/os/paths.h"
#include "platform/window/display.h"
#include "ui/keeping.h"

namespace {

std::optional<std::string> ToOpen;  // the file to show, checked but not read yet

// The screen as start-up left it, before a long log is read: a window never stays black
// while the program reads.
void ShowTheScreenNow() {
  const DisplayBackend& backend = CurrentDisplayBackend();
  if (backend.Present) backend.Present();
}

void SaySkipped(const std::string& path, int skipped) {
  if (skipped == 0) return;
  WriteErrorLine("momiro: " + NativePath(path) + ": " + std::to_string(skipped) + " bad line" + (skipped == 1 ? "" : "s") +
                 " skipped");
  ShowTitleNotice(std::to_string(skipped) + " 行を読み飛ばしました (" + NativePath(path) + ")");
}

// Not to be offered again: its marker goes, its file stays.
void CloseUnended(const std::string& path, const std::string& why) {
  const std::string error = MarkLogSeen(path);
  const std::string said = "momiro: " + NativePath(path) + ": " + why;
  if (error.empty()) WriteErrorLine(said + "; not offered again (" + NativePath(MarkerOf(path)) + " removed)");
  else WriteErrorLine(said + "; its marker " + NativePath(MarkerOf(path)) + " cannot be removed (" + error + ")");
}

}  // namespace

std::string RecoveryQuestion(const std::string& path, int samples) {
  return "前回の記録が終わっていません。\r" + NativePath(path) + " (" + std::to_string(samples) +
         " 件)\r読み込みますか？";
}

std::string ReadRecordingToOpen(const std::string& path) {
  const std::string error = CheckRecordingLog(path);
  if (!error.empty()) return error;
  ToOpen = path;
  return {};
}

bool RecordingToOpenWaits() { return ToOpen.has_value(); }

void OpenOrOfferRecording() {
  if (ToOpen) {
    const std::string path = std::move(*ToOpen);
    ToOpen.reset();
    ShowTheScreenNow();
    LoadedLog log;
    if (const std::string error = ReadRecordingLog(path, log); !error.empty()) {
      ReportFatal(NativePath(path) + ": " + error);
      throw ProgramExit{2};
    }
    ShowLoadedRecording(log);
    AdoptLoadedLog(log, "");  // Start goes on into a new log of its own
    SaySkipped(path, log.Skipped);
    return;
  }
  if (!RecordingLogEnabled()) return;
  const std::vector<std::string> unended = UnendedLogs();
  if (!unended.empty()) ShowTheScreenNow();
  // One question at most: the newest recording that can be read. Older ones are closed, so
  // a folder of many unended logs does not ask again and again at every start.
  bool offered = false;
  for (const std::string& path : unended) {
    if (offered) {
      CloseUnended(path, "an older unended recording, not offered");
      continue;
    }
    LoadedLog log;
    if (const std::string error = ReadRecordingLog(path, log, true); !error.empty()) {
      CloseUnended(path, error);
      continue;
    }
    offered = true;
    DimPalette();
    const int answer = MessageBox(RecoveryQuestion(path, static_cast<int>(log.Lines)), MbYesNo, RecoveryTitle);
    NormalPalette();
    if (answer == AnswerYes) {
      ShowLoadedRecording(log);
      AdoptLoadedLog(log, path);
      SaySkipped(path, log.Skipped);
      continue;
    }
    if (const std::string error = MarkLogSeen(path); !error.empty()) {
      WriteErrorLine("momiro: cannot remove the marker of " + path + " (" + error +
                     "); it is offered again next time");
      ShowTitleNotice("記録の印を消せません (" + MarkerOf(path) + ": " + error + ")");
    }
  }
}
