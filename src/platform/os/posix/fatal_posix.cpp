/*
 * Shows no box: on POSIX the text stays on its stream.
 */
#include <string>

#include "platform/os/fatal.h"

void ShowFatalWhereUnseen(const std::string&) {}

void ShowOutputWhereUnseen(const std::string&) {}
