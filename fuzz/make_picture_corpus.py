#!/usr/bin/env python3
"""Writes the seeds of the picture fuzz target into picture_corpus/: small
BMP files in the formats that editors save, a compressed one, and a few
that are cut short or lie about their size."""

import struct
from pathlib import Path

HERE = Path(__file__).resolve().parent

# A 3 x 2 picture, 0xAARRGGBB from the top left: fuchsia, two colors of the
# target's palettes, and one in neither.
PIXELS = [[0xFFFF00FF, 0xFF2F1B34, 0xFF5E366C], [0x00123456, 0xFFFF00FF, 0xFF8D51A0]]


def bmp(bits, header_size=40, compression=0, top_down=False, masks=None, table=None, rows=None):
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
                    row += bytes([blue, green, red, alpha])
                else:
                    row += bytes([table.index(pixel & 0xFFFFFF)])
            rows += row + bytes(-len(row) % 4)
    colors = b"".join(struct.pack("<I", color) for color in (table or []))
    extra = b""
    if header_size == 40 and masks:
        extra = struct.pack("<III", *masks[:3])
    info = struct.pack("<IiiHHIIiiII", header_size, width, -height if top_down else height, 1, bits, compression,
                       len(rows), 2835, 2835, len(table or []), 0)
    if header_size > 40:
        info += struct.pack("<IIIII", *(masks or [0, 0, 0, 0]), 0x73524742) + bytes(48)
        if header_size == 124:
            info += struct.pack("<IIII", 4, 0, 0, 0)
    offset = 14 + len(info) + len(extra) + len(colors)
    return b"BM" + struct.pack("<IHHI", offset + len(rows), 0, 0, offset) + info + extra + colors + rows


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
        "cut_short": bmp(24)[:60],
        "larger_than_a_canvas": bmp(24)[:18] + struct.pack("<i", 300) + bmp(24)[22:],
    }
    out = HERE / "picture_corpus"
    out.mkdir(exist_ok=True)
    for name, data in seeds.items():
        (out / name).write_bytes(data)


if __name__ == "__main__":
    main()
