// Conversion between code page 932 (the Shift-JIS of the system's files, with the vendor
// extensions of that code page) and UTF-8. Three realisations that give the same text for
// every byte sequence: iconv on POSIX (codepage_iconv.cpp), the Windows code page tables
// on Windows (codepage_win32.cpp), tables made from glibc's on the page (codepage_table.cpp),
// the last two a character at a time (codepage_chars.h).
#pragma once

#include <string>
#include <string_view>

// Each byte that does not start a valid character becomes U+FFFD, and the conversion goes on
// with the next byte: a damaged file shows as damaged, and every byte is accounted for.
std::string Cp932ToUtf8(std::string_view bytes);
// A character without a form in the code page becomes one "?" per byte of its UTF-8 form, as
// does each byte that is not valid UTF-8.
std::string Utf8ToCp932(std::string_view utf8);
