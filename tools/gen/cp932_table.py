#!/usr/bin/env python3
"""Makes the code page 932 tables of the web host (src/platform/os/web/codepage_table.cpp reads
them) from glibc's iconv "CP932", the conversion the Linux program uses, so that the page
converts every byte sequence exactly as the desktop does. The browser's C library (musl) has no
CP932. Before writing, every one- and two-byte sequence is converted both ways, through iconv
with the Linux program's rule for bad bytes and through the tables with the page's rule, and
the two must agree.

Usage: cp932_table.py OUTPUT.cpp   (runs with a Python on glibc)
"""
import ctypes
import ctypes.util
import sys

libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
libc.iconv_open.restype = ctypes.c_void_p
libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
libc.iconv.restype = ctypes.c_size_t
libc.iconv.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t),
                       ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t)]
E2BIG, EILSEQ, EINVAL = 7, 84, 22


def convert(cd, data, bad):
    """The Linux program's loop (codepage_iconv.cpp): a byte iconv cannot take becomes `bad`."""
    out = b""
    buf = ctypes.create_string_buffer(len(data) * 4 + 16)
    src = ctypes.c_char_p(data)
    base = ctypes.cast(src, ctypes.c_void_p).value
    left = ctypes.c_size_t(len(data))
    while left.value > 0:
        dst = ctypes.c_char_p(ctypes.addressof(buf))
        room = ctypes.c_size_t(len(buf))
        r = libc.iconv(cd, ctypes.byref(src), ctypes.byref(left), ctypes.byref(dst), ctypes.byref(room))
        out += buf.raw[: len(buf) - room.value]
        if r == ctypes.c_size_t(-1).value:
            if ctypes.get_errno() == E2BIG:
                continue
            out += bad
            src = ctypes.c_char_p(ctypes.cast(src, ctypes.c_void_p).value + 1)
            left.value -= 1
            libc.iconv(cd, None, None, None, None)
    del base
    return out


def main():
    to_utf8 = libc.iconv_open(b"UTF-8", b"CP932")
    to_cp932 = libc.iconv_open(b"CP932", b"UTF-8")
    fffd = "\ufffd".encode()

    def one(data):
        """The character of data when iconv takes all of it as one, else None."""
        text = convert(to_utf8, data, b"\0\0").decode("utf-8", "surrogatepass")
        return ord(text) if len(text) == 1 and "\0" not in text else None

    single = {b: one(bytes([b])) for b in range(0x80, 0x100)}
    leads = [b for b in range(0x81, 0x100) if single[b] is None]
    double = {}
    for lead in leads:
        for trail in range(0x40, 0x100):
            c = one(bytes([lead, trail]))
            if c is not None:
                double[(lead, trail)] = c
    leads = sorted({lead for lead, _ in double})
    trails = sorted({t for _, t in double})
    low, high = trails[0], trails[-1]

    def decode(data):  # the page's rule
        out, i = "", 0
        while i < len(data):
            b = data[i]
            if b < 0x80:
                out += chr(b); i += 1
            elif i + 1 < len(data) and (b, data[i + 1]) in double:
                out += chr(double[(b, data[i + 1])]); i += 2
            elif single.get(b) is not None:
                out += chr(single[b]); i += 1
            else:
                out += "\ufffd"; i += 1
        return out.encode("utf-8", "surrogatepass")

    for a in range(0x100):
        for b in range(0x100):
            data = bytes([a, b])
            if decode(data) != convert(to_utf8, data, fffd):
                sys.exit(f"cp932_table.py: the page's rule differs from iconv at {data.hex()}")
    encode = {}
    for c in range(0x80, 0x110000):
        if 0xD800 <= c <= 0xDFFF:
            continue
        got = convert(to_cp932, chr(c).encode(), b"")
        if got:
            encode[c] = got
    with open(sys.argv[1], "w") as f:
        f.write("// Made by tools/gen/cp932_table.py from glibc's iconv \"CP932\": do not edit.\n")
        f.write("#include <cstdint>\n\nnamespace cp932 {\n\n")
        f.write(f"extern const uint8_t Leads[] = {{{', '.join(str(x) for x in leads)}}};\n")
        f.write(f"extern const int LeadCount = {len(leads)};\n")
        f.write(f"extern const int TrailLow = {low}, TrailHigh = {high};\n")
        f.write("// Single bytes 0x80..0xFF (0: none, or a lead byte).\n")
        f.write("extern const uint16_t Singles[128] = {" +
                ", ".join(str(single[b] or 0) for b in range(0x80, 0x100)) + "};\n")
        f.write("// Pairs, lead by lead, trail TrailLow..TrailHigh (0: none).\n")
        f.write("extern const uint16_t Pairs[] = {\n")
        for lead in leads:
            f.write("  " + ", ".join(str(double.get((lead, t), 0)) for t in range(low, high + 1)) + ",\n")
        f.write("};\n")
        f.write("// Characters from U+0080 up with a form, in order, and their bytes (one byte: below 0x100).\n")
        f.write(f"extern const int EncodeCount = {len(encode)};\n")
        f.write("extern const uint32_t EncodeChars[] = {" + ", ".join(str(c) for c in sorted(encode)) + "};\n")
        f.write("extern const uint16_t EncodeBytes[] = {" +
                ", ".join(str(int.from_bytes(encode[c], "big")) for c in sorted(encode)) + "};\n")
        f.write("\n}  // namespace cp932\n")


main()
