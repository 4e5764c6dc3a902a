#include "app/startup.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "app/recovery.h"
#include "core/link.h"
#include "core/link_watch.h"
#include "core/error_guard.h"
#include "core/ondo.h"
#include "core/recording.h"
#include "core/settings.h"
#include "core/tables.h"
#include "forms/forms.h"
#include "platform/screen/font.h"
#include "platform/screen/graphics.h"
#include "platform/screen/text.h"
#include "platform/screen/textplane.h"
#include "ui/fsettei.h"
#include "ui/keeping.h"
#include "ui/notes.h"
#include "ui/words.h"
#include "platform/os/errors.h"
#include "ui/ondokei.h"
#include "ui/ticks.h"

namespace {

// The prompt keeps the original's text; why the port failed is said beside it, in Japanese
// (standard error has had the English line).
std::string AskWithInputBox(std::string_view prompt, std::string_view title) {
  const std::string why = LastFailure();
  const std::string words = FatalInJapanese(why);
  ShowPortFailure("COM" + std::to_string(State.Port) + ": " +
                  (words.empty() ? std::string(PortFailedText) + " (" + why + ")" : words));
  return InputBox(prompt, title);
}

void AddWindowTexts(const WindowDef& window, std::string& texts) {
  texts += window.Caption;
  for (int i = 0; i < window.ControlCount; ++i) texts += window.Controls[i].Caption;
}

}  // namespace

bool FontCoversOwnTexts(std::string& error) {
  std::string texts = std::string(PortDialogTitle) + PortDialogPrompt(1) + NotConnectedLine + BoxBackNote + std::string(AllFailureWords()) +
                      "基本数値設定中Kiatu.txt 読み込み中設定終了データが足りません！了解はいいえ";
  AddWindowTexts(MomiroWindow, texts);
  AddWindowTexts(FsetteiWindow, texts);
  const char32_t missing = FirstMissingGlyph(texts);
  if (missing == 0) return true;
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(missing));
  error = std::string("the font has no glyph for ") + code + " (" + EncodeUtf8(missing) +
          "), which the program's texts need: install the Debian package unifont";
  return false;
}

void ResetProgram() {
  State = ProgramState{};
  RemoveErrorGuard();
  ResetRecording();
  ResetForms();
  SetGraphicsMode();
  ResetLinkTiming();
  ResetLinkWatch();
  ResetKeeping();
  ResetScreenNotes();
}

void Startup() {
  ResetProgram();
  LoadBuiltinTables();
  LoadSettings();
  LoadTableFiles();
  SetGraphicsMode();
  ClearScreen();
  SetPortPrompt(AskWithInputBox);
  if (RecordingToOpenWaits()) DeferSensorLink();
  else ConnectSensorLink();
  // The box's identification is an exchange: the first steps of the loop complete it (the
  // window answers meanwhile) before the main window is made.
  while (ExchangeUnderWay()) RunLoopStep();
  CreateMainWindow();
  CreateSettingsWindow();
  ShowMainWindow();
  // The window's first readings are exchanges: the first steps of the loop complete them
  // before anything else of the start-up (a recovery question) comes on the screen.
  while (ExchangeUnderWay()) RunLoopStep();
}
