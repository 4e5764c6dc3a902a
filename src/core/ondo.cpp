/*
 * Clears the screen and closes the port before throwing, since nothing after the throw runs.
 */
#include "core/ondo.h"

#include "platform/screen/graphics.h"
#include "platform/os/serial.h"

void EndProgram() {
  ClearScreen();
  SerialClose();
  throw ProgramExit{0};
}
