#!/usr/bin/python3
# Writes the engine's built-in 8x8 and 4x6 font tables (source/strux/src/fonttables.cpp).
import sys
from PIL import Image, ImageDraw, ImageFont

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"

def glyphs8():
    font = ImageFont.truetype(FONT, 9)
    table = [[0] * 8 for _ in range(256)]
    for code in range(33, 127):
        # Glyphs that fall below the cell (the underscore) are drawn higher.
        for top in (-1, -3):
            img = Image.new("L", (8, 8), 0)
            d = ImageDraw.Draw(img)
            l, t, r, b = font.getbbox(chr(code))
            d.text(((8 - (r - l)) // 2 - l, top), chr(code), fill=255, font=font)
            for y in range(8):
                row = 0
                for x in range(8):
                    if img.getpixel((x, y)) >= 100:
                        row |= 0x80 >> x
                table[code][y] = row
            if any(table[code]):
                break
    return table

# 3 x 5 glyphs, drawn in bits 5..3 of rows 0..4.
SMALL = {
    '0': "111 101 101 101 111", '1': "010 110 010 010 111", '2': "111 001 111 100 111",
    '3': "111 001 011 001 111", '4': "101 101 111 001 001", '5': "111 100 111 001 111",
    '6': "111 100 111 101 111", '7': "111 001 010 010 010", '8': "111 101 111 101 111",
    '9': "111 101 111 001 111", 'A': "010 101 111 101 101", 'B': "110 101 110 101 110",
    'C': "011 100 100 100 011", 'D': "110 101 101 101 110", 'E': "111 100 110 100 111",
    'F': "111 100 110 100 100", 'G': "011 100 101 101 011", 'H': "101 101 111 101 101",
    'I': "111 010 010 010 111", 'J': "001 001 001 101 010", 'K': "101 101 110 101 101",
    'L': "100 100 100 100 111", 'M': "101 111 111 101 101", 'N': "110 101 101 101 101",
    'O': "010 101 101 101 010", 'P': "110 101 110 100 100", 'Q': "010 101 101 110 011",
    'R': "110 101 110 101 101", 'S': "011 100 010 001 110", 'T': "111 010 010 010 010",
    'U': "101 101 101 101 111", 'V': "101 101 101 101 010", 'W': "101 101 111 111 101",
    'X': "101 101 010 101 101", 'Y': "101 101 010 010 010", 'Z': "111 001 010 100 111",
    '.': "000 000 000 000 010", ',': "000 000 000 010 100", ':': "000 010 000 010 000",
    ';': "000 010 000 010 100", '!': "010 010 010 000 010", '?': "110 001 010 000 010",
    '-': "000 000 111 000 000", '+': "000 010 111 010 000", '=': "000 111 000 111 000",
    '/': "001 001 010 100 100", '(': "001 010 010 010 001", ')': "100 010 010 010 100",
    '[': "011 010 010 010 011", ']': "110 010 010 010 110", '%': "101 001 010 100 101",
    '*': "000 101 010 101 000", '<': "001 010 100 010 001", '>': "100 010 001 010 100",
    '_': "000 000 000 000 111", "'": "010 010 000 000 000", '"': "101 101 000 000 000",
    '#': "101 111 101 111 101", '^': "010 101 000 000 000", '&': "010 101 010 101 011",
}

def glyphs4():
    table = [[0] * 8 for _ in range(256)]
    for code in range(33, 127):
        ch = chr(code)
        rows = SMALL.get(ch.upper())
        if not rows:
            continue
        for y, bits in enumerate(rows.split()):
            table[code][y] = int(bits, 2) << 3
    return table

def emit(name, table):
    out = ["const uint8_t %s[2048] = {" % name]
    for code in range(256):
        out.append("    " + ", ".join("0x%02X" % b for b in table[code]) + ",")
    out.append("};")
    return "\n".join(out)

# One glyph per line: the formatter would pack the rows.
body = ["// The built-in fonts' glyph tables (written by tools/fontgen.py).",
        '#include "render2d.h"', "", "// clang-format off", emit("fontTable8x8", glyphs8()), "",
        emit("fontTable4x6", glyphs4()), "// clang-format on", ""]
open(sys.argv[1], "w").write("\n".join(body))
