#!/usr/bin/env python3
"""Writes the fuzzer's seeds into corpus/: the sample of examples/ and a few
tiny inputs, each a sprite file, a low and a high palette, then two bytes
giving the palettes' lengths in 3-byte records."""

import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "src" / "sprite"))
import sprite_file  # noqa: E402


def seed(sprite, low=b"", high=b""):
    return sprite + low + high + bytes([len(low) // 3, len(high) // 3])


def sprite(width, height, records, count=None, blocks=b""):
    """records: (left, top, columns, rows, offset) tuples."""
    return sprite_file.directory(width, height, records, count) + blocks


def main():
    examples = HERE.parent / "examples"
    seeds = {
        "walker": seed(*((examples / name).read_bytes() for name in ("walker.spr", "low.pal", "high.pal"))),
        "nothing": seed(b""),
        # A 2 x 2 frame through levels above 63, which carry into the next channel.
        "two_by_two": seed(sprite(2, 2, [(0, 0, 2, 2, 12)], blocks=bytes([0, 1, 129, 2])),
                           bytes([63, 63, 63, 64, 0, 200, 1, 2, 3]), bytes([0, 0, 63, 255, 255, 255])),
        # A block one column from the right edge, three columns wide, and one off the bottom.
        "off_the_edge": seed(sprite(3, 2, [(2, 0, 3, 2, 20), (0, 1, 1, 4, 20)], blocks=bytes(range(1, 7)))),
        # The directory ends inside the second of five records.
        "short_directory": seed(sprite(4, 4, [(0, 0, 2, 2, 12)], count=5) + b"\x01\x01"),
        # Blocks near and past 4 GiB, and two frames sharing one.
        "far_blocks": seed(sprite(5, 5, [(0, 0, 5, 5, 0xFFFFFFF0), (1, 1, 2, 2, 20), (0, 0, 2, 2, 20)],
                                  blocks=bytes([7, 8, 9, 10]))),
        "empty_canvas": seed(sprite(0, 9, [(0, 0, 3, 3, 0)])),
        "many_frames": seed(sprite(1, 1, [(0, 0, 1, 1, 3)], count=65535)),
        "largest_canvas": seed(sprite(255, 255, [(254, 254, 255, 255, 0)])),
    }
    corpus = HERE / "corpus"
    corpus.mkdir(exist_ok=True)
    for name, data in seeds.items():
        (corpus / name).write_bytes(data)


if __name__ == "__main__":
    main()
