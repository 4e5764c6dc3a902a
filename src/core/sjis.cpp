/*
 * Both directions pass straight through to the platform's code page 932 converters.
 */
#include "core/sjis.h"

#include "platform/os/codepage.h"

std::string SjisToUtf8(std::string_view sjis) { return Cp932ToUtf8(sjis); }

std::string Utf8ToSjis(std::string_view utf8) { return Utf8ToCp932(utf8); }
