// The program's command-line arguments, in UTF-8 as every text of the program.
#pragma once

#include <string>
#include <vector>

// argv as main() got it, in UTF-8: on POSIX the bytes as they are (a file name's bytes name
// the file); on Windows the wide command line's, since main() gets them in the ANSI code page,
// which garbles 記録 or 理科 on a Japanese PC too and cannot name them at all on others.
std::vector<std::string> ProgramArguments(int argc, char** argv);
