#!/usr/bin/env python3
"""Writes the seeds of the picture fuzz target into picture_corpus/: small
BMP files in the formats that editors save, one as spr2bmp writes it,
OS/2's, a compressed one, and a few that are cut short, lie about their
size or point past their color table."""

import struct
from pathlib import Path

HERE = Path(__file__).resolve().parent

# A 3 x 2 picture, 0xAARRGGBB from the top left: fuchsia, two colors of the
# target's palettes, and one in neither.
PIXELS = [[0xFFFF00FF, 0xFF2F1B34, 0xFF5E366C], [0x00123456, 0xFFFF00FF, 0xFF8D51A0]]


def bmp(bits, header_size=40, compression=0, top_down=False, masks=None, table=None, rows=None, resolution=2835):
    width, height = len(PIXELS[0]), len(PIXELS)
    if rows is None:
        rows = b""
        order = PIXELS if top_down else PIXELS[::-1]
        for line in order:
            row = b""
            for pixel in line:
                blue, green, red, alpha = pixel & 0xFF, pixel >> 8 & 0xFF, pixel >> 16 & 0xFF, pixel >> 24
                if bits == 24:
                    row += bytes([blue, green, red])
                elif masks:
                    row += struct.pack("<I", red | green << 8 | blue << 16 | alpha << 24)
                elif bits == 32:
                    row += bytes([blue, green, red, alpha if resolution else 0])
                else:
                    row += bytes([table.index(pixel & 0xFFFFFF)])
            rows += row + bytes(-len(row) % 4)
    colors = b"".join(struct.pack("<I", color) for color in (table or []))
    extra = b""
    if header_size == 40 and masks:
        extra = struct.pack("<III", *masks[:3])
    info = struct.pack("<IiiHHIIiiII", header_size, width, -height if top_down else height, 1, bits, compression,
                       len(rows), resolution, resolution, len(table or []), 0)
    if header_size > 40:
        info += struct.pack("<IIIII", *(masks or [0, 0, 0, 0]), 0x73524742) + bytes(48)
        if header_size == 124:
            info += struct.pack("<IIII", 4, 0, 0, 0)
    offset = 14 + len(info) + len(extra) + len(colors)
    return b"BM" + struct.pack("<IHHI", offset + len(rows), 0, 0, offset) + info + extra + colors + rows


def os2(bits, table):
    """OS/2's 12-byte header and a table of every color the bits tell apart,
    the picture's colors last in it."""
    width, height = len(PIXELS[0]), len(PIXELS)
    full = [0] * ((1 << bits) - len(table)) + table
    rows = b""
    for line in PIXELS[::-1]:
        value = 0
        for pixel in line:
            value = value << bits | full.index(pixel & 0xFFFFFF, len(full) - len(table))
        row = (value << (-width * bits % 8)).to_bytes((width * bits + 7) // 8, "big")
        rows += row + bytes(-len(row) % 4)
    colors = b"".join(struct.pack("<I", color)[:3] for color in full)
    offset = 14 + 12 + len(colors)
    return (b"BM" + struct.pack("<IHHI", offset + len(rows), 0, 0, offset) + struct.pack("<IHHHH", 12, width, height, 1, bits)
            + colors + rows)


def main():
    table = sorted({pixel & 0xFFFFFF for line in PIXELS for pixel in line})
    rgba = [0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000]
    seeds = {
        "rgb24": bmp(24),
        "rgb24_top_down": bmp(24, top_down=True),
        "rgb32": bmp(32),
        "bitfields32": bmp(32, compression=3, masks=rgba),
        "v4_bitfields32": bmp(32, header_size=108, compression=3, masks=rgba),
        "v5_bitfields32_top_down": bmp(32, header_size=124, compression=3, masks=rgba, top_down=True),
        "indexed8": bmp(8, table=table),
        "rle8": bmp(8, compression=1, table=table, rows=bytes([3, 0, 0, 0, 3, 1, 0, 1])),
        "own32": bmp(32, resolution=0),
        "os2_indexed8": os2(8, table),
        "os2_indexed4": os2(4, table),
        "past_the_table": bmp(8, table=table)[:46] + struct.pack("<I", 2) + bmp(8, table=table)[50:],
        "compression_high_bit": bmp(24)[:30] + struct.pack("<I", 0x80000000) + bmp(24)[34:],
        "cut_short": bmp(24)[:60],
        "larger_than_a_canvas": bmp(24)[:18] + struct.pack("<i", 300) + bmp(24)[22:],
    }
    out = HERE / "picture_corpus"
    out.mkdir(exist_ok=True)
    for name, data in seeds.items():
        (out / name).write_bytes(data)


if __name__ == "__main__":
    main()
