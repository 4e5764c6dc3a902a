/*
 * Defines the one ProgramState that the program's code shares as State.
 */
#include "core/ondo.h"

ProgramState State;
