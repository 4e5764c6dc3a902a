// The settings window "Fsettei": control table, fill, text-box handlers, apply and cancel.
#pragma once

#include <string>

#include "forms/forms.h"

extern const WindowDef FsetteiWindow;
void CreateSettingsWindow();
// No control looked up, as before the window is made (ResetProgram).
void ResetSettingsWindow();
// Fills the window's controls from ProgramState (called by the main window's settings handler).
void FillSettingsWindow();
void ShowSettingsWindow();
// The controls the settings window's code names but the windows lack, as "Fsettei.Name ...";
// "" when every one was found at creation.
std::string MissingSettingsControls();
