#!/usr/bin/env python3
"""Saves spr2bmp's pictures of a small sprite file again as image editors
and converters save them, as BMP and as PNG (netpbm, ImageMagick, Pillow,
ffmpeg and GIMP, those of them that are installed) and checks what bmp2spr
makes of each set: the sprite file that it packs spr2bmp's own pictures into, or what the
writer's empty frame stands for. The frames have 2, 10 and 40 colors, so
that a converter that picks the fewest bits takes 1, 4 and 8 bits, and the
last is background only; black is in the palette but in no frame, so that
background saved as black with alpha 0 shows if it is taken for a color.
A writer that is not installed is skipped, saying so."""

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
FRAMES = 4
# Every tool a run, each well within the test's own limit.
TIMEOUT = 60


def inputs(empty_frame=(0, 0, 0, 0, 0)):
    rng = random.Random(23)
    # Entry 0 paints the background whatever it holds; entry 1 is black.
    levels = [(0, 0, 0)] * 2 + [(rng.randrange(1, 64), rng.randrange(64), rng.randrange(64)) for _ in range(254)]
    palettes = [bytes(v for color in levels[half * 128:half * 128 + 128] for v in color) for half in (0, 1)]
    frames = [(0, 0, WIDTH, HEIGHT, bytes(0 if rng.random() < 0.2 else 2 + rng.randrange(colors)
                                          for _ in range(WIDTH * HEIGHT)))
              for colors in (1, 9, 39)]  # and fuchsia
    frames.append(empty_frame)
    return sprite_file.sprite_file(WIDTH, HEIGHT, frames), palettes[0], palettes[1]


def call(command, **options):
    subprocess.run(command, check=True, timeout=TIMEOUT, stderr=subprocess.DEVNULL, **options)


def convert_each(convert, form="bmp"):
    """A writer of one picture at a time, for all the frames, in the form
    given, bmp or png."""
    def convert_all(source, target):
        for frame in range(FRAMES):
            convert(source / f"hero_{frame}.bmp", target / f"hero_{frame}.{form}")
    return convert_all


def pipe(*commands, form="bmp"):
    def convert(source, target):
        with open(target, "wb") as out:
            first = subprocess.Popen([*commands[0], str(source)], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            subprocess.run(commands[1], stdin=first.stdout, stdout=out, stderr=subprocess.DEVNULL, check=True,
                           timeout=TIMEOUT)
            first.stdout.close()
            if first.wait(timeout=TIMEOUT) != 0:
                raise subprocess.CalledProcessError(first.returncode, commands[0])
    return convert_each(convert, form)


def magick(*options, prefix):
    form = "png" if prefix.startswith("PNG") else "bmp"
    return convert_each(lambda source, target: call(["convert", str(source), *options, f"{prefix}:{target}"]), form)


def ffmpeg(*options, form="bmp"):
    return convert_each(lambda source, target: call(
        ["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", str(source), *options, str(target)]), form)


# Pillow runs in the Python that has it, which need not be this one.
PILLOW = """
import sys
from PIL import Image
mode, clear, source, target = sys.argv[1:]
image = Image.open(source).convert("RGB")
fuchsia = (255, 0, 255)
if mode == "RGBA":
    image = image.convert("RGBA")
    hidden = (0, 0, 0, 0) if clear == "black" else (*fuchsia, 0)
    image.putdata([hidden if pixel[:3] == fuchsia else pixel for pixel in image.getdata()])
    image.save(target)
elif mode == "P":
    image = image.convert("P", palette=Image.ADAPTIVE, colors=256)
    index = next((k for k, color in enumerate(image.getpalette()[k:k + 3] for k in range(0, 768, 3))
                  if tuple(color) == fuchsia), None)
    image.save(target, **({"transparency": index} if clear == "fuchsia" and index is not None else {}))
else:
    image.save(target)
"""


def pillow(python, mode, clear="", form="bmp"):
    """Pillow's BMP RGBA: the 40-byte header, the fourth byte alpha, and
    fuchsia saved as black with alpha 0; its RGB: 24 bits. In PNG also its
    palette, fuchsia transparent by tRNS where `clear` is fuchsia; RGBA
    with fuchsia kept or made black under alpha 0, as `clear` says."""
    return convert_each(lambda source, target: call([python, "-c", PILLOW, mode, clear, str(source), str(target)]),
                        form)


def have_pillow(python):
    return subprocess.run([python, "-c", "import PIL"], capture_output=True, timeout=TIMEOUT).returncode == 0


def gimp_batch(save, form, alpha):
    """GIMP's export in one batch run for all the frames, `save` giving the
    call that saves a picture under its name; with alpha, fuchsia is made
    transparent first. The script is GIMP 2.10's, so the program is looked
    for by that version's name."""
    def convert_all(source, target):
        steps = []
        for frame in range(FRAMES):
            given, made = source / f"hero_{frame}.bmp", target / f"hero_{frame}.{form}"
            clear = ("(gimp-layer-add-alpha layer)"
                     "(gimp-image-select-color image CHANNEL-OP-REPLACE layer '(255 0 255))"
                     "(gimp-drawable-edit-clear layer)") if alpha else ""
            steps += ["-b", f'(let* ((image (car (gimp-file-load RUN-NONINTERACTIVE "{given}" "{given}")))'
                            f" (layer (car (gimp-image-get-active-drawable image)))) {clear}"
                            f" {save(made)} (gimp-image-delete image))"]
        call(["gimp-console-2.10", "-i", "-d", "-f", "-n", *steps, "-b", "(gimp-quit 0)"],
             stdout=subprocess.DEVNULL)
        for frame in range(FRAMES):
            if not (target / f"hero_{frame}.{form}").exists():
                raise RuntimeError(f"GIMP wrote no hero_{frame}.{form}")
    return convert_all


def gimp(rgb_format, color_space, alpha):
    """GIMP's BMP: rgb_format 3 is 24 bits, 4 is 32 with alpha, 5 is 32 with
    the fourth byte unused; with color_space 0 the header is V5, with 1 of
    56 bytes (40 for 24 bits)."""
    return gimp_batch(lambda made: f'(file-bmp-save2 RUN-NONINTERACTIVE image layer "{made}" "{made}" 0 {color_space}'
                                   f" {rgb_format})", "bmp", alpha)


def gimp_png(interlace, alpha, keep_colors):
    """GIMP's PNG, interlaced or not; with alpha, the color of fuchsia kept
    under alpha 0 or not."""
    return gimp_batch(lambda made: f'(file-png-save2 RUN-NONINTERACTIVE image layer "{made}" "{made}" {interlace} 9'
                                   f" 0 0 0 0 0 0 {keep_colors})", "png", alpha)


def resolution_set(source, target):
    """spr2bmp's pictures with their resolution set to 72 dpi, as an editor
    that writes the header anew gives it, the pixels as they were."""
    for frame in range(FRAMES):
        picture = bytearray((source / f"hero_{frame}.bmp").read_bytes())
        picture[38:46] = (2835).to_bytes(4, "little") * 2
        (target / f"hero_{frame}.bmp").write_bytes(picture)


# What bmp2spr makes of the background-only frame as each writer saves it:
# background, as spr2bmp wrote it (also fuchsia under alpha 0); black,
# where it is saved as black with alpha 0 throughout and no alpha mask,
# which is no alpha; or a refusal, where an alpha mask hides black in
# every pixel.
BACKGROUND, BLACK = "background", "black"
HIDDEN = "Cannot read picture hero_3.bmp: its alpha 0 hides every color that is not fuchsia"
HIDDEN_PNG = HIDDEN.replace(".bmp", ".png")
# ffmpeg widens 8-bit levels to 16 bits inexactly (239 as 61431, not 239 x
# 257), which is refused, and its palette of 8 bits is one of its own that
# changes colors.
INEXACT = "Cannot read picture hero_0.png: a 16-bit sample of"
CHANGED = "is in neither palette"


def writers(pillow_python):
    ppmtobmp, convert, ffmpeg_there = shutil.which("ppmtobmp"), shutil.which("convert"), shutil.which("ffmpeg")
    gimp_there, pil = shutil.which("gimp-console-2.10"), have_pillow(pillow_python)
    pnmtopng = shutil.which("pnmtopng")
    transparent = ("-transparent", "#FF00FF")
    hidden_black = (*transparent, "-background", "black", "-alpha", "background")
    return [
        ("netpbm OS/2 (ppmtobmp -os2)", ppmtobmp, pipe(["bmptopnm"], ["ppmtobmp", "-os2"]), BACKGROUND),
        ("netpbm Windows (ppmtobmp -windows)", ppmtobmp, pipe(["bmptopnm"], ["ppmtobmp", "-windows"]), BACKGROUND),
        ("ImageMagick BMP2: with a color table", convert, magick("-type", "Palette", prefix="BMP2"), BACKGROUND),
        ("ImageMagick BMP3: of 24 bits", convert, magick("-type", "TrueColor", prefix="BMP3"), BACKGROUND),
        ("ImageMagick BMP3: 32 bits, fuchsia transparent", convert,
         magick(*transparent, "-define", "bmp3:alpha=true", prefix="BMP3"), BACKGROUND),
        ("ImageMagick BMP3: 32 bits, opaque", convert,
         magick("-alpha", "opaque", "-define", "bmp3:alpha=true", prefix="BMP3"), BACKGROUND),
        ("ImageMagick BMP: V5, 24 bits", convert, magick("-alpha", "off", prefix="BMP"), BACKGROUND),
        ("ImageMagick BMP: V5, opaque", convert, magick("-alpha", "opaque", prefix="BMP"), BACKGROUND),
        ("ImageMagick BMP: V5, fuchsia transparent", convert, magick(*transparent, prefix="BMP"), BACKGROUND),
        ("ImageMagick BMP: V5, fuchsia transparent as black", convert, magick(*hidden_black, prefix="BMP"), HIDDEN),
        ("Pillow RGB", pil, pillow(pillow_python, "RGB"), BACKGROUND),
        ("Pillow RGBA, background black with alpha 0", pil, pillow(pillow_python, "RGBA", "black"), BLACK),
        ("ffmpeg bgr24", ffmpeg_there, ffmpeg("-pix_fmt", "bgr24"), BACKGROUND),
        ("ffmpeg bgra", ffmpeg_there, ffmpeg("-pix_fmt", "bgra"), BACKGROUND),
        ("ffmpeg bgra, fuchsia transparent", ffmpeg_there,
         ffmpeg("-vf", "format=bgra,colorkey=0xFF00FF:0.01:0", "-pix_fmt", "bgra"), BACKGROUND),
        ("GIMP RGB888, V5", gimp_there, gimp(3, 0, False), BACKGROUND),
        ("GIMP RGBX8888, V5", gimp_there, gimp(5, 0, False), BACKGROUND),
        ("GIMP RGBX8888, 56-byte header", gimp_there, gimp(5, 1, False), BACKGROUND),
        ("GIMP RGBA8888, V5, fuchsia transparent", gimp_there, gimp(4, 0, True), BACKGROUND),
        ("GIMP RGBA8888, 56-byte header, fuchsia transparent", gimp_there, gimp(4, 1, True), BACKGROUND),
        ("spr2bmp's own with its resolution set", True, resolution_set, BACKGROUND),
        # PNG, in each form that the writers choose or are told to write.
        ("netpbm PNG (pnmtopng)", pnmtopng, pipe(["bmptopnm"], ["pnmtopng"], form="png"), BACKGROUND),
        ("netpbm PNG, fuchsia transparent, interlaced", pnmtopng,
         pipe(["bmptopnm"], ["pnmtopng", "-transparent", "=rgb:ff/00/ff", "-interlace"], form="png"), BACKGROUND),
        ("ImageMagick PNG: its own choice of form", convert, magick(prefix="PNG"), BACKGROUND),
        ("ImageMagick PNG8: a palette", convert, magick(prefix="PNG8"), BACKGROUND),
        ("ImageMagick PNG8: a palette, fuchsia transparent", convert, magick(*transparent, prefix="PNG8"), BACKGROUND),
        ("ImageMagick PNG24: RGB", convert, magick(prefix="PNG24"), BACKGROUND),
        ("ImageMagick PNG24: RGB, fuchsia transparent by tRNS", convert, magick(*transparent, prefix="PNG24"),
         BACKGROUND),
        ("ImageMagick PNG32: RGBA, fuchsia transparent", convert, magick(*transparent, prefix="PNG32"), BACKGROUND),
        ("ImageMagick PNG32: RGBA, fuchsia transparent as black", convert, magick(*hidden_black, prefix="PNG32"),
         HIDDEN_PNG),
        ("ImageMagick PNG48: RGB of 16 bits", convert, magick(prefix="PNG48"), BACKGROUND),
        ("ImageMagick PNG64: RGBA of 16 bits, fuchsia transparent", convert, magick(*transparent, prefix="PNG64"),
         BACKGROUND),
        ("ImageMagick PNG: interlaced", convert, magick("-interlace", "PNG", prefix="PNG"), BACKGROUND),
        ("ImageMagick PNG32: interlaced, fuchsia transparent", convert,
         magick(*transparent, "-interlace", "PNG", prefix="PNG32"), BACKGROUND),
        ("Pillow PNG RGB", pil, pillow(pillow_python, "RGB", form="png"), BACKGROUND),
        ("Pillow PNG RGBA, fuchsia under alpha 0", pil, pillow(pillow_python, "RGBA", "fuchsia", "png"), BACKGROUND),
        ("Pillow PNG RGBA, background black with alpha 0", pil, pillow(pillow_python, "RGBA", "black", "png"),
         HIDDEN_PNG),
        ("Pillow PNG palette", pil, pillow(pillow_python, "P", form="png"), BACKGROUND),
        ("Pillow PNG palette, fuchsia transparent by tRNS", pil, pillow(pillow_python, "P", "fuchsia", "png"),
         BACKGROUND),
        ("ffmpeg PNG rgb24", ffmpeg_there, ffmpeg("-pix_fmt", "rgb24", form="png"), BACKGROUND),
        ("ffmpeg PNG rgba, fuchsia transparent", ffmpeg_there,
         ffmpeg("-vf", "format=rgba,colorkey=0xFF00FF:0.01:0", "-pix_fmt", "rgba", form="png"), BACKGROUND),
        ("ffmpeg PNG pal8", ffmpeg_there, ffmpeg("-pix_fmt", "pal8", form="png"), CHANGED),
        ("ffmpeg PNG rgb48be", ffmpeg_there, ffmpeg("-pix_fmt", "rgb48be", form="png"), INEXACT),
        ("ffmpeg PNG rgba64be", ffmpeg_there, ffmpeg("-pix_fmt", "rgba64be", form="png"), INEXACT),
        ("GIMP PNG", gimp_there, gimp_png(0, False, 0), BACKGROUND),
        ("GIMP PNG, interlaced", gimp_there, gimp_png(1, False, 0), BACKGROUND),
        ("GIMP PNG, fuchsia transparent, its color kept", gimp_there, gimp_png(0, True, 1), BACKGROUND),
    ]


def run(tool, folder):
    return subprocess.run([tool, *NAMES], cwd=folder, capture_output=True, text=True, timeout=TIMEOUT)


def packed_own(spr2bmp, bmp2spr, folder, files):
    """The sprite file that bmp2spr packs spr2bmp's pictures of `files` into."""
    folder.mkdir(parents=True)
    for name, data in zip(NAMES, files):
        (folder / name).write_bytes(data)
    call([spr2bmp, *NAMES], cwd=folder)
    if run(bmp2spr, folder).returncode != 0:
        sys.exit("FAILED: bmp2spr refused spr2bmp's own pictures")
    return (folder / "hero.spr").read_bytes()


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--spr2bmp", required=True)
    parser.add_argument("--bmp2spr", required=True)
    parser.add_argument("--pillow-python", default=sys.executable)
    parser.add_argument("--work", required=True, type=Path)
    args = parser.parse_args()
    shutil.rmtree(args.work, ignore_errors=True)
    own = args.work / "own"
    expected = {
        BACKGROUND: packed_own(args.spr2bmp, args.bmp2spr, own, inputs()),
        BLACK: packed_own(args.spr2bmp, args.bmp2spr, args.work / "black",
                          inputs((0, 0, WIDTH, HEIGHT, bytes([1]) * (WIDTH * HEIGHT)))),
    }

    failed = []
    for k, (what, available, convert, outcome) in enumerate(writers(args.pillow_python)):
        if not available:
            print(f"skipped, the tool is not installed: {what}")
            continue
        folder = args.work / str(k)
        folder.mkdir()
        for name in NAMES:
            shutil.copy(own / name, folder)
        convert(own, folder)
        result = run(args.bmp2spr, folder)
        if outcome in expected:
            good = result.returncode == 0 and (folder / "hero.spr").read_bytes() == expected[outcome]
        else:
            good = result.returncode == 1 and outcome in result.stdout
        if good:
            print(f"as expected ({outcome if outcome in expected else 'refused'}): {what}")
        else:
            failed.append(f"{what}: exit code {result.returncode}, {result.stdout.strip() or 'another sprite file'}")
    if failed:
        sys.exit("FAILED:\n" + "\n".join(failed))


if __name__ == "__main__":
    main()
