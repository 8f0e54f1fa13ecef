"""The benchmark's workloads: deterministic sprite files and palettes.

    many     20,000 frames on a 32x32 canvas, blocks up to 32x32 at random places
    large    1,500 frames on a 255x255 canvas, each block covering it whole
    repeated the same, the second 750 frames using the first 750's blocks
             again: bmp2spr compares each with the block it repeats, read
             back from the file it writes
    sparse   a sparse 4 GiB sprite file, 50 frames of 64x64 whose blocks lie
             in its last 100 KiB
and, for the memory rows: sparse1g (the same in 1 GiB), frames100 and
frames65535 (1x1 frames)."""

import random
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "src" / "sprite"))
import sprite_file  # noqa: E402

KiB, GiB = 1024, 1024 ** 3


def _write_sprite(path, width, height, frames, blob=b"", size=None):
    """frames: (left, top, columns, rows, offset); blob follows the directory
    unless size is given, in which case the file is made that size, sparse,
    and blob is placed at its end."""
    with open(path, "wb") as out:
        out.write(sprite_file.directory(width, height, frames))
        if size is None:
            out.write(blob)
        else:
            out.seek(size - len(blob))
            out.write(blob)


def _sequential(rng, width, height, count, block_size):
    frames, blob, offset = [], bytearray(), sprite_file.directory_end(count)
    for _ in range(count):
        left, top, columns, rows = block_size(rng)
        frames.append((left, top, columns, rows, offset))
        blob += rng.randbytes(columns * rows)
        offset += columns * rows
    return frames, bytes(blob)


def _sparse(rng, size, count=50, side=64, tail=100 * KiB):
    blob = rng.randbytes(tail)
    start = size - tail
    frames = [(0, 0, side, side, start + rng.randrange(tail - side * side + 1)) for _ in range(count)]
    return frames, blob


def make(name, folder, scale=1):
    """Writes NAME.spr, low.pal and high.pal into folder and returns the
    sprite file's path. scale < 1 shrinks the frame counts for a smoke run."""
    rng = random.Random(name)
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "low.pal").write_bytes(bytes(rng.randrange(64) for _ in range(384)))
    (folder / "high.pal").write_bytes(bytes(rng.randrange(64) for _ in range(384)))
    sprite = folder / f"{name}.spr"

    def count(n):
        return max(1, int(n * scale))

    if name == "many":
        frames, blob = _sequential(rng, 32, 32, count(20000), lambda r: (
            r.randrange(32), r.randrange(32), r.randint(1, 32), r.randint(1, 32)))
        _write_sprite(sprite, 32, 32, frames, blob)
    elif name == "large":
        frames, blob = _sequential(rng, 255, 255, count(1500), lambda r: (0, 0, 255, 255))
        _write_sprite(sprite, 255, 255, frames, blob)
    elif name == "repeated":
        frames = count(1500)
        first = frames - frames // 2
        records, blob = _sequential(rng, 255, 255, first, lambda r: (0, 0, 255, 255))
        # The blocks follow the directory of all the frames.
        shift = sprite_file.directory_end(frames) - sprite_file.directory_end(first)
        records = [(left, top, columns, rows, offset + shift) for left, top, columns, rows, offset in records]
        _write_sprite(sprite, 255, 255, records + records[:frames // 2], blob)
    elif name in ("sparse", "sparse1g"):
        size = 4 * GiB if name == "sparse" else 1 * GiB
        frames, blob = _sparse(rng, size)
        _write_sprite(sprite, 64, 64, frames, blob, size=size)
    elif name.startswith("frames"):
        frames, blob = _sequential(rng, 1, 1, int(name[len("frames"):]), lambda r: (0, 0, 1, 1))
        _write_sprite(sprite, 1, 1, frames, blob)
    else:
        raise ValueError(f"no workload {name}")
    return sprite


TIMED = ["many", "large", "repeated", "sparse"]
MEMORY_PAIRS = [("sparse1g", "sparse"), ("frames100", "frames65535")]
