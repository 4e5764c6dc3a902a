/*
 * Copies argv into strings unchanged, the program's name included.
 */
#include "platform/os/arguments.h"

std::vector<std::string> ProgramArguments(int argc, char** argv) { return {argv, argv + argc}; }
