#!/usr/bin/env python3
"""Saves spr2bmp's pictures of a small sprite file again as image editors
and converters save them (netpbm, ImageMagick, Pillow, those of them that
are installed) and checks that bmp2spr packs each set into the sprite file
that it packs spr2bmp's own pictures into. The frames have 2, 10 and 40
colors, so that a converter that picks the fewest bits takes 1, 4 and 8
bits, and the last is background only; black is in the palette but in no
frame, so that background saved as black with alpha 0 shows if it is taken
for a color. Exits 77 where none of
the tools is there."""

import argparse
import random
import shutil
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "src" / "sprite"))
import sprite_file  # noqa: E402

WIDTH, HEIGHT = 9, 7
NAMES = ("hero.spr", "low.pal", "high.pal")


def inputs():
    rng = random.Random(23)
    # Entry 0 paints the background whatever it holds; entry 1 is black.
    levels = [(0, 0, 0)] * 2 + [(rng.randrange(1, 64), rng.randrange(64), rng.randrange(64)) for _ in range(254)]
    palettes = [bytes(v for color in levels[half * 128:half * 128 + 128] for v in color) for half in (0, 1)]
    frames = [(0, 0, WIDTH, HEIGHT, bytes(0 if rng.random() < 0.2 else 2 + rng.randrange(colors)
                                          for _ in range(WIDTH * HEIGHT)))
              for colors in (1, 9, 39)]  # and fuchsia
    frames.append((0, 0, 0, 0, 0))
    return sprite_file.sprite_file(WIDTH, HEIGHT, frames), palettes[0], palettes[1]


def pillow_rgba(source, target):
    """As Pillow saves RGBA: the 40-byte header, the fourth byte alpha, and
    background as black with alpha 0."""
    from PIL import Image
    image = Image.open(source).convert("RGBA")
    image.putdata([(0, 0, 0, 0) if pixel[:3] == (255, 0, 255) else pixel for pixel in image.getdata()])
    image.save(target)


def pipe(*commands):
    def convert(source, target):
        with open(target, "wb") as out:
            first = subprocess.Popen([*commands[0], str(source)], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            subprocess.run(commands[1], stdin=first.stdout, stdout=out, stderr=subprocess.DEVNULL, check=True)
            first.stdout.close()
            if first.wait() != 0:
                raise subprocess.CalledProcessError(first.returncode, commands[0])
    return convert


def magick(*options, prefix):
    def convert(source, target):
        subprocess.run(["convert", str(source), *options, f"{prefix}:{target}"], check=True)
    return convert


def have_pillow():
    try:
        import PIL  # noqa: F401
        return True
    except ImportError:
        return False


CONVERTERS = {
    "netpbm OS/2 (ppmtobmp -os2)": (shutil.which("ppmtobmp"), pipe(["bmptopnm"], ["ppmtobmp", "-os2"])),
    "netpbm Windows (ppmtobmp -windows)": (shutil.which("ppmtobmp"), pipe(["bmptopnm"], ["ppmtobmp", "-windows"])),
    "ImageMagick BMP2: with a color table": (shutil.which("convert"), magick("-type", "Palette", prefix="BMP2")),
    "ImageMagick BMP3: of 24 bits": (shutil.which("convert"), magick("-type", "TrueColor", prefix="BMP3")),
    "ImageMagick BMP: V5 with fuchsia transparent": (shutil.which("convert"), magick("-transparent", "#FF00FF", prefix="BMP")),
    "Pillow RGBA, background black with alpha 0": (have_pillow(), pillow_rgba),
}


def run(tool, folder):
    return subprocess.run([tool, *NAMES], cwd=folder, capture_output=True, text=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--spr2bmp", required=True)
    parser.add_argument("--bmp2spr", required=True)
    parser.add_argument("--work", required=True, type=Path)
    args = parser.parse_args()
    shutil.rmtree(args.work, ignore_errors=True)
    own = args.work / "own"
    own.mkdir(parents=True)
    for name, data in zip(NAMES, inputs()):
        (own / name).write_bytes(data)
    subprocess.run([args.spr2bmp, *NAMES], cwd=own, check=True)
    if run(args.bmp2spr, own).returncode != 0:
        sys.exit("FAILED: bmp2spr refused spr2bmp's own pictures")
    expected = (own / "hero.spr").read_bytes()

    failed, ran = [], 0
    for k, (what, (available, convert)) in enumerate(CONVERTERS.items()):
        if not available:
            print(f"skipped, the tool is not installed: {what}")
            continue
        ran += 1
        folder = args.work / str(k)
        folder.mkdir()
        for name in NAMES:
            shutil.copy(own / name, folder)
        for frame in range(4):
            convert(own / f"hero_{frame}.bmp", folder / f"hero_{frame}.bmp")
        result = run(args.bmp2spr, folder)
        if result.returncode != 0 or (folder / "hero.spr").read_bytes() != expected:
            failed.append(f"{what}: exit code {result.returncode}, {result.stdout.strip() or 'another sprite file'}")
        else:
            print(f"packed as spr2bmp's own: {what}")
    if failed:
        sys.exit("FAILED:\n" + "\n".join(failed))
    if ran == 0:
        sys.exit(77)


if __name__ == "__main__":
    main()
