#!/usr/bin/env python3
"""Writes the picture that the README shows: the pictures walker_0.bmp to
walker_5.bmp, which the demo writes, side by side in one PNG file, each
pixel drawn as a square so that the pixels show.

    python3 examples/make_picture.py build/release/demo examples/walker.png
"""

import struct
import sys
import zlib
from pathlib import Path

FRAMES = 6
SCALE = 2  # output pixels per picture pixel, each way
GAP = 8  # output pixels between two pictures
GAP_COLOR = (255, 255, 255)


def read_bmp(path):
    """The rows of a 32-bit BMP file, top row first, as (red, green, blue) tuples."""
    data = Path(path).read_bytes()
    if data[:2] != b"BM":
        raise ValueError(f"{path}: not a BMP file")
    pixels_at, = struct.unpack_from("<I", data, 10)
    width, height, _, bits = struct.unpack_from("<iiHH", data, 18)
    if bits != 32 or height <= 0:
        raise ValueError(f"{path}: not a bottom-up BMP of 32 bits per pixel")
    rows = []
    for y in range(height):
        at = pixels_at + 4 * width * (height - 1 - y)
        rows.append([(data[at + 4 * x + 2], data[at + 4 * x + 1], data[at + 4 * x]) for x in range(width)])
    return rows


def side_by_side(pictures):
    """One image of the pictures in a row, scaled up, with gaps between them.
    All pictures of one sprite file have the same size."""
    image = []
    for y in range(len(pictures[0]) * SCALE):
        line = []
        for k, rows in enumerate(pictures):
            if k:
                line += [GAP_COLOR] * GAP
            line += [color for color in rows[y // SCALE] for _ in range(SCALE)]
        image.append(line)
    return image


def png(image):
    """The bytes of a PNG file of 8-bit RGB holding the image."""
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    header = struct.pack(">IIBBBBB", len(image[0]), len(image), 8, 2, 0, 0, 0)
    # Each row starts with filter type 0: its bytes as they are.
    raw = b"".join(b"\0" + bytes(level for color in line for level in color) for line in image)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: make_picture.py DEMO_FOLDER OUTPUT.png")
    folder, output = Path(sys.argv[1]), Path(sys.argv[2])
    pictures = [read_bmp(folder / f"walker_{k}.bmp") for k in range(FRAMES)]
    output.write_bytes(png(side_by_side(pictures)))


if __name__ == "__main__":
    main()
