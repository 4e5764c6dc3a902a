// MS-DOS text files of the current directory, read into memory whole and then parsed from
// bytes, so tests and fuzzers feed the parsers directly.
//
// Rules of the original platform: a line ends at LF, a CR before it is dropped; a last line
// without a line end is a line; a 0x1A byte ends the file. Reads past the end fail with 62.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/os/errors.h"


// Reads the whole file. Returns 0, or 53 when it does not exist or is no regular file (a
// FIFO, a device, a directory), 75 when it cannot be read or is above 64 MiB. As on MS-DOS, the name matches a file whose name differs only in letter case.
int ReadWholeFile(const std::string& path, std::string& contents);

struct TextReader {
  std::string_view Data;  // contents, cut at the first 0x1A
  size_t Pos = 0;
};
TextReader OpenText(std::string_view contents);
bool AtEnd(const TextReader& reader);
// Reads one line without its line end. Returns 0 or 62 past the end (line unchanged).
int ReadTextLine(TextReader& reader, std::string& line);
// Reads the next comma- or line-separated item, blanks around it dropped. Returns 0 or 62.
int ReadTextItem(TextReader& reader, std::string& item);
