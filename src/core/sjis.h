// Shift-JIS (code page 932) bytes from the settings file shown through the UTF-8 toolkit.
#pragma once

#include <string>
#include <string_view>

// Converts Shift-JIS bytes to UTF-8. Bytes that are not valid Shift-JIS become U+FFFD, one
// per bad byte, so a damaged file shows as damaged but never breaks the display.
std::string SjisToUtf8(std::string_view sjis);
// UTF-8 to Shift-JIS; characters that have no Shift-JIS form become "?".
std::string Utf8ToSjis(std::string_view utf8);
