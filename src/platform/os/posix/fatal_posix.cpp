/*
 * Shows nothing: the line on standard error has to do.
 */
#include <string>

#include "platform/os/fatal.h"

void ShowFatalWhereUnseen(const std::string&) {}
