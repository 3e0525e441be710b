#!/usr/bin/env python3
"""Makes the boot image's CP866 font table from a packaged console font.

Reads a PC Screen Font (PSF 1 or 2, gzipped or not) with a Unicode map, such
as Debian's console-setup-linux fonts, and writes a C++ source file that
defines zeltra::bios::kCp866Font: 256 characters of 16 scan lines, one byte
per line, in code page 866 order. Each character's Unicode value comes from
Python's cp866 codec; the control positions 00h-1Fh and 7Fh get the shapes
the PC's character generator has always shown there (smileys, arrows, the
house). A character the font lacks gets its replacement shape, or a blank.

Usage: make_cp866_font.py FONT OUTPUT
"""

import gzip
import struct
import sys

HEIGHT = 16

# The PC's shapes for the control positions (code page 437, which 866 shares
# there): 00h is blank.
CONTROL_SHAPES = (
    "\u0020\u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642\u2640\u266a\u266b\u263c"
    "\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8\u2191\u2193\u2192\u2190\u221f\u2194\u25b2\u25bc"
)
HOUSE = "\u2302"  # 7Fh
REPLACEMENTS = ("\ufffd", "?")


def read_font(path):
    data = open(path, "rb").read()
    if data[:2] == b"\x1f\x8b":
        data = gzip.decompress(data)
    if data[:2] == b"\x36\x04":
        mode, height = data[2], data[3]
        count = 512 if mode & 0x01 else 256
        if not mode & 0x02:
            sys.exit(f"{path}: the font has no Unicode map")
        width, size, start = 8, height, 4
        table = data[start + count * size:]
        mapping = {}
        glyph, in_sequence = 0, False
        for k in range(0, len(table) - 1, 2):
            value = table[k] | table[k + 1] << 8
            if value == 0xFFFF:
                glyph, in_sequence = glyph + 1, False
            elif value == 0xFFFE:
                in_sequence = True
            elif not in_sequence:
                mapping.setdefault(chr(value), glyph)
    elif data[:4] == b"\x72\xb5\x4a\x86":
        _, _, start, flags, count, size, height, width = struct.unpack("<8I", data[:32])
        if not flags & 0x01:
            sys.exit(f"{path}: the font has no Unicode map")
        table = data[start + count * size:]
        mapping = {}
        for glyph, entry in enumerate(table.split(b"\xff")[:count]):
            for character in entry.split(b"\xfe")[0].decode("utf-8"):
                mapping.setdefault(character, glyph)
    else:
        sys.exit(f"{path}: not a PC Screen Font")
    if width != 8 or height != HEIGHT:
        sys.exit(f"{path}: the font is {width}x{height}; the VGA text mode needs 8x{HEIGHT}")
    shapes = [data[start + g * size:start + (g + 1) * size] for g in range(count)]
    return shapes, mapping


def cp866_character(code):
    if code < 0x20:
        return CONTROL_SHAPES[code]
    if code == 0x7F:
        return HOUSE
    return bytes([code]).decode("cp866")


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    font, output = sys.argv[1], sys.argv[2]
    shapes, mapping = read_font(font)
    blank = bytes(HEIGHT)
    fallback = next((shapes[mapping[c]] for c in REPLACEMENTS if c in mapping), blank)
    table = []
    missing = []
    for code in range(256):
        character = cp866_character(code)
        if character in mapping:
            table.append(shapes[mapping[character]])
        else:
            missing.append(f"{code:02X}")
            table.append(blank if code == 0 else fallback)
    lines = [
        f"// Made by make_cp866_font.py from {font.rsplit('/', 1)[-1]}; not to be edited.",
        '#include "platform/bios/cp866_font.h"',
        "",
        "namespace zeltra::bios {",
        "",
        "const uint8_t kCp866Font[256 * 16] = {",
    ]
    for code, shape in enumerate(table):
        body = ", ".join(f"0x{b:02X}" for b in shape)
        lines.append(f"    {body},  // {code:02X}")
    lines += ["};", "", "}  // namespace zeltra::bios", ""]
    with open(output, "w") as out:
        out.write("\n".join(lines))
    printable = [code for code in missing if int(code, 16) >= 0x20]
    if printable:
        sys.exit(f"make_cp866_font: {font} has no shape for the CP866 characters "
                 f"{' '.join(printable)}; choose a font that covers code page 866")
    if missing:
        print(f"make_cp866_font: {font} has no shape for the control positions "
              f"{' '.join(missing)}; they show its replacement shape")


if __name__ == "__main__":
    main()
