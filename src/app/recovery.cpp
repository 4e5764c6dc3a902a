#include "app/recovery.h"

#include <optional>
#include <string>

#include "core/recording_log.h"
#include "display/geometry.h"
#include "forms/forms.h"
#include "platform/os/errors.h"
#include "platform/os/paths.h"
#include "ui/keeping.h"
#include "ui/words.h"

namespace {

struct Opening {
  std::string Path;
  LoadedLog Log;
};
std::optional<Opening> ToOpen;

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
  Opening opening{path, {}};
  const std::string error = ReadRecordingLog(path, opening.Log);
  if (!error.empty()) return error;
  ToOpen = std::move(opening);
  return {};
}

bool RecordingToOpenWaits() { return ToOpen.has_value(); }

void OpenOrOfferRecording() {
  if (ToOpen) {
    const Opening opening = std::move(*ToOpen);
    ToOpen.reset();
    ShowLoadedRecording(opening.Log);
    NameShownRecording(opening.Path);
    AdoptLoadedLog(opening.Log, "");  // Start goes on into a new log of its own
    SaySkipped(opening.Path, opening.Log.Skipped);
    return;
  }
  if (!RecordingLogEnabled()) return;
  // One question at most: the newest recording that can be read. Older ones are closed, so
  // a folder of many unended logs does not ask again and again at every start.
  bool offered = false;
  for (const std::string& path : UnendedLogs()) {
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
      NameShownRecording(path);
      AdoptLoadedLog(log, path);
      SaySkipped(path, log.Skipped);
      continue;
    }
    if (const std::string error = MarkLogSeen(path); !error.empty()) {
      WriteErrorLine("momiro: cannot remove the marker of " + path + " (" + error +
                     "); it is offered again next time");
      ShowTitleNotice("記録の印を消せません (" + MarkerOf(path) + ": " + FailureInJapanese(error) + ")");
    }
  }
}
