#include "app/startup.h"

#include <string>
#include <string_view>

#include "core/link.h"
#include "core/link_watch.h"
#include "core/ondo.h"
#include "core/settings.h"
#include "core/tables.h"
#include "forms/forms.h"
#include "platform/graphics.h"
#include "platform/textplane.h"
#include "ui/fsettei.h"
#include "ui/ondokei.h"

namespace {

std::string AskWithInputBox(std::string_view prompt, std::string_view title) {
  return InputBox(prompt, title);
}

}  // namespace

void Startup() {
  State = ProgramState{};
  LoadBuiltinTables();
  LoadSettings();
  LoadTableFiles();
  SetGraphicsMode();
  ClearScreen();
  SetPortPrompt(AskWithInputBox);
  ResetLinkWatch();
  OpenSensorLink();
  if (State.NotConnected != 0) PrintStatusLine("もみろが接続されていません!");
  CreateMainWindow();
  CreateSettingsWindow();
  ShowWindow("Momiro");
}
