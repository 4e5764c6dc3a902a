#!/usr/bin/env python3
"""Makes the font table a program carries inside it (src/platform/screen/font_builtin.h) from
GNU Unifont's hex file: ASCII and Latin-1, every character that code page 932 encodes (all that a
Shift-JIS settings file can hold), the JIS forms of the few characters that Windows maps
otherwise, arrows, box drawing and shapes (the toolkit's frames), and the replacement character.

Usage: font_table.py unifont_jp.hex OUTPUT.cpp
"""
import sys


def wanted():
    codes = set(range(0x20, 0x100)) | {0xFFFD}
    # The JIS forms where Microsoft's code page 932 differs (wave dash, double vertical
    # line, minus, cent, pound, not), which UTF-8 texts may well hold.
    codes |= {0x301C, 0x2016, 0x2212, 0x00A2, 0x00A3, 0x00AC, 0x2014, 0x2015}
    # Arrows, box drawing, blocks and shapes whole: the toolkit frames its dialogs with the
    # double lines, which code page 932 lacks.
    codes |= set(range(0x2190, 0x2200)) | set(range(0x2500, 0x2600))
    for byte in range(0x100):
        try:
            codes.update(ord(c) for c in bytes([byte]).decode("cp932"))
        except UnicodeDecodeError:
            pass
    for lead in list(range(0x81, 0xA0)) + list(range(0xE0, 0xFD)):
        for trail in range(0x40, 0xFD):
            try:
                codes.update(ord(c) for c in bytes([lead, trail]).decode("cp932"))
            except UnicodeDecodeError:
                pass
    return {c for c in codes if c >= 0x20}


def main():
    source, output = sys.argv[1], sys.argv[2]
    want = wanted()
    glyphs = {}
    with open(source, encoding="ascii") as f:
        for line in f:
            code, _, hexdigits = line.strip().partition(":")
            if len(hexdigits) not in (32, 64):
                continue
            cp = int(code, 16)
            if cp in want:
                glyphs[cp] = hexdigits  # a later line counts, as when the program reads the file
    if 0x6E29 not in glyphs or 0x41 not in glyphs:
        sys.exit(f"{source} has no Japanese glyphs")
    codes = sorted(glyphs)
    assert codes[-1] <= 0xFFFF
    out = ["// Made by tools/gen/font_table.py from " + source.rsplit("/", 1)[-1] + "; do not edit.",
           '#include "platform/screen/font_builtin.h"', "", "namespace {", "",
           "const uint16_t Codes[] = {"]
    for i in range(0, len(codes), 12):
        out.append("  " + ", ".join(f"0x{c:04X}" for c in codes[i:i + 12]) + ",")
    out += ["};", "const uint8_t Wide[] = {"]
    for i in range(0, len(codes), 32):
        out.append("  " + ",".join("1" if len(glyphs[c]) == 64 else "0" for c in codes[i:i + 32]) + ",")
    out += ["};", "const uint16_t Rows[] = {"]
    for c in codes:
        h = glyphs[c]
        per = len(h) // 16
        rows = [int(h[r * per:(r + 1) * per], 16) << (0 if per == 4 else 8) for r in range(16)]
        out.append("  " + ",".join(f"0x{v:04X}" for v in rows) + ",")
    out += ["};", "", "}  // namespace", "",
            f"extern const BuiltinGlyphs BuiltinFont = {{{len(codes)}, Codes, Wide, Rows}};", ""]
    with open(output, "w", encoding="ascii") as f:
        f.write("\n".join(out))


if __name__ == "__main__":
    main()
