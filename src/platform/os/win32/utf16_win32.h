// UTF-8 <-> UTF-16 for the Win32 calls of the platform layer (file names, window texts).
#pragma once

#include <string>
#include <string_view>

std::wstring Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::wstring_view utf16);
