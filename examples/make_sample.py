#!/usr/bin/env python3
"""Writes the sample: walker.spr, a figure walking across a 64x64 canvas in
six frames (the last one partly off the canvas), and its palettes low.pal
and high.pal. The figure's skin and shirt come from the low palette, its
trousers and shoes from the high one."""

import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "src" / "sprite"))
import sprite_file  # noqa: E402

WIDTH, HEIGHT = 24, 40

# Palette levels are 6-bit (0 to 63).
low = [(0, 0, 0)] + [(min(63, 20 + k // 3), min(63, 12 + k // 4), 8 + k // 8) for k in range(1, 64)] \
    + [(k // 4, 20 + k // 3, 63 - k // 4) for k in range(64, 128)]
high = [(10 + k // 4, 6 + k // 5, k // 3) for k in range(128)]
SKIN, SHIRT, TROUSERS, SHOES = 40, 100, 128 + 90, 128 + 10


def figure(step):
    """One frame block: rows of color indices, 0 where the background shows."""
    pixels = [[0] * WIDTH for _ in range(HEIGHT)]

    def box(x0, y0, x1, y1, color):
        for y in range(max(y0, 0), min(y1, HEIGHT)):
            for x in range(max(x0, 0), min(x1, WIDTH)):
                pixels[y][x] = color

    for y in range(0, 10):  # head, a rough disc
        for x in range(7, 17):
            if (x - 11.5) ** 2 + (y - 4.5) ** 2 <= 22:
                pixels[y][x] = SKIN
    box(6, 10, 18, 24, SHIRT)
    swing = [-3, 0, 3, 0][step % 4]
    box(3, 11 + max(0, swing), 6, 22, SKIN)   # arms
    box(18, 11 + max(0, -swing), 21, 22, SKIN)
    box(7 + swing, 24, 11 + swing, 37, TROUSERS)  # legs
    box(13 - swing, 24, 17 - swing, 37, TROUSERS)
    box(6 + swing, 37, 12 + swing, 40, SHOES)
    box(12 - swing, 37, 18 - swing, 40, SHOES)
    return bytes(b for row in pixels for b in row)


def main():
    lefts = [0, 9, 18, 27, 36, 48]  # the last frame runs off the right edge
    frames = [(left, 12, WIDTH, HEIGHT, figure(step)) for step, left in enumerate(lefts)]
    (HERE / "walker.spr").write_bytes(sprite_file.sprite_file(64, 64, frames))
    (HERE / "low.pal").write_bytes(bytes(level for color in low for level in color))
    (HERE / "high.pal").write_bytes(bytes(level for color in high for level in color))


if __name__ == "__main__":
    main()
