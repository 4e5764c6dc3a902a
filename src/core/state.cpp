/*
 * Holds the program's shared state and its reset.
 */
#include "core/ondo.h"

ProgramState State;

// Assigns in place, so references to State stay valid.
void ResetProgramState() { State = ProgramState{}; }
