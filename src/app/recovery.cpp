#include "app/recovery.h"

#include <iostream>
#include <optional>

#include "core/recording_log.h"
#include "display/geometry.h"
#include "forms/forms.h"
#include "platform/os/paths.h"
#include "ui/keeping.h"

namespace {

struct Opening {
  std::string Path;
  LoadedLog Log;
};
std::optional<Opening> ToOpen;

void SaySkipped(const std::string& path, int skipped) {
  if (skipped == 0) return;
  std::cerr << "momiro: " << NativePath(path) << ": " << skipped << " bad line" << (skipped == 1 ? "" : "s")
            << " skipped\n";
  ShowTitleNotice(std::to_string(skipped) + " 行を読み飛ばしました (" + NativePath(path) + ")");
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
    AdoptLoadedLog(opening.Log, "");  // Start goes on into a new log of its own
    SaySkipped(opening.Path, opening.Log.Skipped);
    return;
  }
  if (!RecordingLogEnabled()) return;
  for (const std::string& path : UnendedLogs()) {
    LoadedLog log;
    if (const std::string error = ReadRecordingLog(path, log); !error.empty()) {
      std::cerr << "momiro: " << NativePath(path) << ": " << error << "; not offered again\n";
      MarkLogSeen(path);
      continue;
    }
    DimPalette();
    const int answer = MessageBox(RecoveryQuestion(path, static_cast<int>(log.Times.size())), MbYesNo, RecoveryTitle);
    NormalPalette();
    if (answer == AnswerYes) {
      ShowLoadedRecording(log);
      AdoptLoadedLog(log, path);
      SaySkipped(path, log.Skipped);
      return;
    }
    MarkLogSeen(path);
  }
}
