#!/usr/bin/env python3
"""Lays spr2bmp's pictures of a sprite file that bmp2spr made out as a
sprite sheet and checks that bmp2spr --sheet packs each into that sprite
file byte for byte: the page's own sheet export (web/workers/export_jobs.js
run under node, a PNG and its JSON), and the same layout written by
others, as spr2bmp writes pictures, by Pillow (BMP of 24 bits, BMP of 32
with alpha and background transparent black, PNG) and by ImageMagick's
montage (BMP of 24 bits, V5 BMP with alpha, PNG), each with the JSON by
name and as a list in another order. The frames are more than 10, so that
their order by number is not that of their names' text, and the last is
background only. Exit code 77, skipped, without node; a writer that is not
installed is skipped, saying so."""

import argparse
import json
import random
import shutil
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "src" / "sprite"))
import sprite_file  # noqa: E402

WIDTH, HEIGHT = 13, 9
FRAMES = 12
NAMES = ("hero.spr", "low.pal", "high.pal")
TIMEOUT = 60

# The page's sheet export as its worker makes it, of the pictures that
# spr2bmp wrote, given as the worker's frames.
NODE = """
import { readFileSync, writeFileSync } from 'node:fs';
const [folder, count, width, height, target] = process.argv.slice(2);
const { EXPORTS } = await import('./workers/export_jobs.js');
const frames = {
  background: () => 0xff00ff,
  async eachFrame(id, count, take) {
    for (let frame = 0; frame < count; frame++)
      await take(`hero_${frame}.bmp`, new Uint8Array(readFileSync(`${folder}/hero_${frame}.bmp`)), frame);
    return true;
  },
};
const made = await EXPORTS.sheet(frames, { id: 1, count: +count, width: +width, height: +height, image: 'hero_sheet.png' });
writeFileSync(`${target}/hero_sheet.png`, new Uint8Array(await made.blob.arrayBuffer()));
writeFileSync(`${target}/hero_sheet.json`, await made.json.text());
"""

# Pillow pastes the pictures into the sheet at each frame's rectangle.
PILLOW = """
import json, sys
from PIL import Image
mode, layout, folder, target = sys.argv[1:]
frames = json.loads(layout)
size = frames["meta"]["size"]
sheet = Image.new(mode, (size["w"], size["h"]), (255, 0, 255) if mode == "RGB" else (0, 0, 0, 0))
for name, frame in frames["frames"].items():
    picture = Image.open(f"{folder}/{name[:-4]}.bmp").convert(mode)
    if mode == "RGBA":
        picture.putdata([(0, 0, 0, 0) if pixel[:3] == (255, 0, 255) else pixel for pixel in picture.getdata()])
    sheet.paste(picture, (frame["frame"]["x"], frame["frame"]["y"]))
sheet.save(target)
"""


def inputs():
    rng = random.Random(34)
    levels = [(0, 0, 0)] + [(rng.randrange(64), rng.randrange(64), rng.randrange(64)) for _ in range(255)]
    palettes = [bytes(v for color in levels[half * 128:half * 128 + 128] for v in color) for half in (0, 1)]
    frames = []
    for frame in range(FRAMES - 1):
        left, top = rng.randrange(4), rng.randrange(3)
        columns, rows = rng.randrange(1, WIDTH - left + 1), rng.randrange(1, HEIGHT - top + 1)
        frames.append((left, top, columns, rows, bytes(rng.choice((0, 1 + rng.randrange(255)))
                                                       for _ in range(columns * rows))))
    frames.append((0, 0, 0, 0, b""))
    return sprite_file.sprite_file(WIDTH, HEIGHT, frames), palettes[0], palettes[1]


def call(command, **options):
    return subprocess.run(command, check=True, timeout=TIMEOUT, capture_output=True, **options)


def own_sheet(layout, pictures, target):
    """The sheet as spr2bmp writes a picture: 32 bits, bottom row first, its
    fourth byte 0, the 40-byte header; cells no frame fills fuchsia."""
    width, height = layout["meta"]["size"]["w"], layout["meta"]["size"]["h"]
    rows = [bytearray(b"\xff\x00\xff\x00" * width) for _ in range(height)]
    for name, frame in layout["frames"].items():
        picture = (pictures / f"{name[:-4]}.bmp").read_bytes()
        x, y = frame["frame"]["x"], frame["frame"]["y"]
        for row in range(HEIGHT):
            at = 54 + 4 * WIDTH * (HEIGHT - 1 - row)
            rows[y + row][4 * x:4 * (x + WIDTH)] = picture[at:at + 4 * WIDTH]
    size = 4 * width * height
    header = (b"BM" + (54 + size).to_bytes(4, "little") + bytes(4) + (54).to_bytes(4, "little") +
              (40).to_bytes(4, "little") + width.to_bytes(4, "little") + height.to_bytes(4, "little") +
              (1).to_bytes(2, "little") + (32).to_bytes(2, "little") + bytes(4) + size.to_bytes(4, "little") +
              bytes(16))
    target.write_bytes(header + b"".join(bytes(row) for row in reversed(rows)))


def page_export(node, web, pictures, work):
    """The page's PNG and JSON, its modules run from a copy marked as such."""
    copy = work / "page"
    for room in ("formats", "workers"):
        shutil.copytree(Path(web) / room, copy / room)
    (copy / "package.json").write_text('{"type": "module"}')
    (copy / "page_sheet.mjs").write_text(NODE)
    call([node, "page_sheet.mjs", str(pictures), str(FRAMES), str(WIDTH), str(HEIGHT), str(copy)], cwd=copy)
    return copy / "hero_sheet.png", json.loads((copy / "hero_sheet.json").read_text())


def pillow(python, mode):
    return lambda layout, pictures, target: call([python, "-c", PILLOW, mode, json.dumps(layout), str(pictures),
                                                  str(target)])


def montage(*options, prefix):
    def write(layout, pictures, target):
        columns = sum(1 for frame in layout["frames"].values() if frame["frame"]["y"] == 0)
        files = [str(pictures / f"{name[:-4]}.bmp") for name in layout["frames"]]
        call(["montage", *files, "-tile", f"{columns}x", "-geometry", "+0+0", *options, f"{prefix}:{target}"])
    return write


def have_pillow(python):
    return subprocess.run([python, "-c", "import PIL"], capture_output=True, timeout=TIMEOUT).returncode == 0


def listed(layout, rng):
    """The same layout with its frames in a list, in another order."""
    frames = [{"filename": name, **frame} for name, frame in layout["frames"].items()]
    rng.shuffle(frames)
    return {**layout, "frames": frames}


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--spr2bmp", required=True)
    parser.add_argument("--bmp2spr", required=True)
    parser.add_argument("--pillow-python", default=sys.executable)
    parser.add_argument("--web", required=True, help="the page's folder, web/")
    parser.add_argument("--work", required=True, type=Path)
    args = parser.parse_args()
    node = shutil.which("node") or shutil.which("nodejs")
    if not node:
        print("skipped: no node to run the page's layout")
        sys.exit(77)
    shutil.rmtree(args.work, ignore_errors=True)

    # The sprite file that bmp2spr makes, and spr2bmp's pictures of it.
    own = args.work / "own"
    own.mkdir(parents=True)
    for name, data in zip(NAMES, inputs()):
        (own / name).write_bytes(data)
    call([args.spr2bmp, *NAMES], cwd=own)
    call([args.bmp2spr, *NAMES], cwd=own)
    call([args.spr2bmp, *NAMES], cwd=own)
    expected = (own / "hero.spr").read_bytes()

    page_png, layout = page_export(node, args.web, own, args.work)
    pil, convert = have_pillow(args.pillow_python), shutil.which("montage")
    writers = [
        ("the page's export", True, lambda layout, pictures, target: shutil.copy(page_png, target), "png"),
        ("as spr2bmp writes pictures", True, own_sheet, "bmp"),
        ("Pillow BMP RGB", pil, pillow(args.pillow_python, "RGB"), "bmp"),
        ("Pillow BMP RGBA, background black with alpha 0", pil, pillow(args.pillow_python, "RGBA"), "bmp"),
        ("Pillow PNG RGBA", pil, pillow(args.pillow_python, "RGBA"), "png"),
        ("ImageMagick montage BMP3: of 24 bits", convert, montage("-background", "#FF00FF", prefix="BMP3"), "bmp"),
        ("ImageMagick montage BMP: V5, fuchsia transparent", convert,
         montage("-background", "none", "-transparent", "#FF00FF", prefix="BMP"), "bmp"),
        ("ImageMagick montage PNG, fuchsia transparent", convert,
         montage("-background", "none", "-transparent", "#FF00FF", prefix="PNG32"), "png"),
    ]
    rng = random.Random(35)
    failed = []
    for k, (what, available, write, extension) in enumerate(writers):
        if not available:
            print(f"skipped, the tool is not installed: {what}")
            continue
        named = {**layout, "meta": {**layout["meta"], "image": f"hero_sheet.{extension}"}}
        for form, frames in (("by name", named), ("listed", listed(named, rng))):
            folder = args.work / f"{k}-{form.replace(' ', '-')}"
            folder.mkdir()
            for name in NAMES[1:]:
                shutil.copy(own / name, folder)
            write(layout, own, folder / f"hero_sheet.{extension}")
            (folder / "hero_sheet.json").write_text(json.dumps(frames, indent=1))
            result = subprocess.run([args.bmp2spr, "--sheet", "hero_sheet.json", *NAMES], cwd=folder,
                                    capture_output=True, text=True, timeout=TIMEOUT)
            if result.returncode == 0 and (folder / "hero.spr").read_bytes() == expected:
                print(f"packed as its pictures: {what}, {form}")
            else:
                failed.append(f"{what}, {form}: exit code {result.returncode}, "
                              f"{result.stdout.strip() or 'another sprite file'}")
    if failed:
        sys.exit("FAILED:\n" + "\n".join(failed))


if __name__ == "__main__":
    main()
