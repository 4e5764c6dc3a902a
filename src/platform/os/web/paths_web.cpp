// The page's files are those of its own storage (web_files.js puts them in the program's
// current folder); there is no executable's folder and no system font.
#include "platform/os/paths.h"

std::string ExecutableFolder() { return ""; }

std::string SystemFontFolder() { return ""; }

std::string NativePath(const std::string& path) { return path; }

std::FILE* OpenFileForReading(const std::string& path) { return std::fopen(path.c_str(), "rb"); }
std::FILE* OpenFileForWriting(const std::string& path) { return std::fopen(path.c_str(), "wb"); }
