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
#include "ui/ondokei.h"
#include "ui/ticks.h"

namespace {

std::string AskWithInputBox(std::string_view prompt, std::string_view title) {
  return InputBox(prompt, title);
}

void AddWindowTexts(const WindowDef& window, std::string& texts) {
  texts += window.Caption;
  for (int i = 0; i < window.ControlCount; ++i) texts += window.Controls[i].Caption;
}

}  // namespace

bool FontCoversOwnTexts() {
  std::string texts = std::string(PortDialogTitle) + PortDialogPrompt(1) + "もみろが接続されていません!" +
                      "基本数値設定中Kiatu.txt 読み込み中設定終了データが足りません！了解はいいえ";
  AddWindowTexts(MomiroWindow, texts);
  AddWindowTexts(FsetteiWindow, texts);
  const char32_t missing = FirstMissingGlyph(texts);
  if (missing == 0) return true;
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(missing));
  return Failed(std::string("the font has no glyph for ") + code + " (" + EncodeUtf8(missing) +
                "), which the program's texts need: install the Debian package unifont");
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
  CreateMainWindow();
  CreateSettingsWindow();
  ShowMainWindow();
}
