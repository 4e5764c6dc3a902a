#pragma once

#include <string>

// Field table of ProgramState for the scenario scripts' "print state FIELD": returns false
// when the name (with [i] for arrays and .Field for alarm slots) names no field. Numbers are
// written in the shortest form that reads back as the same value; texts as UTF-8.
bool FormatStateField(const std::string& name, std::string& out);
