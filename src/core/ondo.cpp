#include "core/ondo.h"

#include "platform/graphics.h"
#include "platform/serial.h"

void EndProgram() {
  ClearScreen();
  SerialClose();
  throw ProgramExit{0};
}
