#include "core/ondo.h"

#include "core/link.h"
#include "core/settings.h"
#include "core/tables.h"
#include "platform/forms.h"
#include "platform/graphics.h"
#include "platform/serial.h"
#include "ui/fsettei.h"
#include "ui/ondokei.h"

void Startup() {
  State = ProgramState{};
  LoadBuiltinTables();
  LoadSettings();
  LoadTableFiles();
  SetGraphicsMode();
  ClearScreen();
  OpenSensorLink();
  if (State.NotConnected != 0) PrintStatusLine("もみろが接続されていません!");
  CreateMainWindow();
  CreateSettingsWindow();
  ShowWindow("Momiro");
}

void EndProgram() {
  ClearScreen();
  SerialClose();
  throw ProgramExit{0};
}
