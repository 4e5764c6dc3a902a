// Where the program's own files are, and opening a file by a name in UTF-8 (Windows takes
// file names in UTF-16, and a folder may well be named in Japanese).
#pragma once

#include <cstdio>
#include <string>

// The folder of the running executable, with a separator at the end; "" when unknown.
std::string ExecutableFolder();
// The folder where the system keeps GNU Unifont's files, with a separator at the end; ""
// where the system has none (Windows).
std::string SystemFontFolder();
// A path as the user is shown it (the title, a question, an error line): the program builds
// its paths with '/', which Windows takes, but
// Explorer and a teacher write backslashes there.
std::string NativePath(const std::string& path);
// Opens a file for reading, in binary mode; nullptr when it cannot be opened.
std::FILE* OpenFileForReading(const std::string& path);
// Makes or empties a file and opens it for writing, in binary mode; nullptr when it cannot.
std::FILE* OpenFileForWriting(const std::string& path);
