#!/usr/bin/env python3
"""Runs the tool on the sample and examples/make_picture.py on its pictures,
and checks that the picture which the README shows is what they make now.
The images are compared, not the compressed bytes, which may differ from
one zlib to another."""

import argparse
import shutil
import struct
import subprocess
import sys
import zlib
from pathlib import Path


def image(png):
    """The header and the uncompressed rows of a PNG file."""
    data = png.read_bytes()
    at, header, rows = 8, None, b""
    while at < len(data):
        length, kind = struct.unpack_from(">I4s", data, at)
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = body
        elif kind == b"IDAT":
            rows += body
        at += 12 + length
    return header, zlib.decompress(rows)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--tool", required=True)
    parser.add_argument("--examples", required=True, type=Path)
    parser.add_argument("--work", required=True, type=Path)
    args = parser.parse_args()
    shutil.rmtree(args.work, ignore_errors=True)
    args.work.mkdir(parents=True)
    for name in ("walker.spr", "low.pal", "high.pal"):
        shutil.copy(args.examples / name, args.work)
    subprocess.run([args.tool, "walker.spr", "low.pal", "high.pal"], check=True, cwd=args.work)
    made = args.work / "walker.png"
    subprocess.run([sys.executable, str(args.examples / "make_picture.py"), str(args.work), str(made)], check=True)
    if image(made) != image(args.examples / "walker.png"):
        sys.exit("FAILED: examples/walker.png is not the picture of the sample as the tool writes it now;"
                 " remake it with examples/make_picture.py from the demo's pictures")


if __name__ == "__main__":
    main()
