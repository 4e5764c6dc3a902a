// The error that ends the program, said where the user sees it. Started with a double click
// a Windows program has no console: its standard error goes nowhere, and a teacher would see
// nothing at all of "the font is missing" or "not a recording".
#pragma once

#include <string>

// Writes "momiro: TEXT" as one line on standard error. On Windows, when that line would go
// unseen (no console to write to, standard error neither a file nor a pipe), the same text
// also comes up in a message box, and this returns when it is closed.
// words, when given, are what the box says instead (the line, in English, below them).
void ReportFatal(const std::string& text, const std::string& words = "");
// false: the line only, never a box (a script or a headless run: nobody to close it).
void SetFatalMessageBox(bool allowed);
// Writes what the user asked for (--help, --version) on standard output. On Windows, where
// it would go unseen (no console, standard output neither a file nor a pipe: a double click,
// a shortcut), the same text also comes up in a message box (not with SetFatalMessageBox
// false), and this returns when it is closed.
void ReportOutput(const std::string& text);

// The host's box (win32/fatal_win32.cpp; none on POSIX, where a desktop's launcher or a
// terminal keeps the line).
void ShowFatalWhereUnseen(const std::string& line);
void ShowOutputWhereUnseen(const std::string& text);
