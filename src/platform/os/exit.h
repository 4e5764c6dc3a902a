// How the program ends from deep inside a handler or a modal dialog: the code that ends it
// throws ProgramExit, which unwinds to the program's entry point (or to a test) with the
// status. Every layer may end the program, so the type lives at the bottom.
#pragma once

struct ProgramExit {
  int Status = 0;
};
