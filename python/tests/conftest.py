"""What the package's tests share: the programs that they compare it with
(SPR2BMP and BMP2SPR in the environment, as CTest gives them), and the
sprite files and palettes that they make."""

import os
import random
import subprocess
import sys
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "src" / "sprite"))
import sprite_file  # noqa: E402

SPR2BMP = os.path.abspath(os.environ["SPR2BMP"])
BMP2SPR = os.path.abspath(os.environ["BMP2SPR"])


def run(program, *arguments, cwd=None):
    """Runs a program to its end; its exit code and standard output."""
    done = subprocess.run([program, *map(str, arguments)], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                          cwd=cwd, timeout=120)
    return done.returncode, done.stdout


def python(code, folder, limit=None):
    """Runs `code` in a Python of its own, in `folder`, with `limit` called
    before it starts, that finds what this one finds; its standard output."""
    return subprocess.run([sys.executable, "-c", code], stdout=subprocess.PIPE, cwd=folder, preexec_fn=limit,
                          env={**os.environ, "PYTHONPATH": os.pathsep.join(sys.path)}, timeout=240,
                          check=True).stdout


def report_message(output):
    """The kind and the message of a program's failure report."""
    first, second = output.split(b"\n", 1)
    return first.split(b" ")[1].decode(), second.removesuffix(b"\r\n").removesuffix(b".")


def palettes(folder, seed=0):
    """low.pal and high.pal of random levels in `folder`."""
    rng = random.Random(seed)
    low, high = Path(folder) / "low.pal", Path(folder) / "high.pal"
    low.write_bytes(bytes(rng.randrange(64) for _ in range(384)))
    high.write_bytes(bytes(rng.randrange(64) for _ in range(384)))
    return low, high


def random_sprite(path, frames, width, height, seed=0):
    """A sprite file of random blocks at random places, some running off the
    canvas, some of them repeated; returns its path."""
    rng = random.Random(seed)
    made = []
    for k in range(frames):
        if made and rng.random() < 0.2:
            made.append(made[rng.randrange(len(made))])
            continue
        columns, rows = rng.randint(0, max(1, width)), rng.randint(0, max(1, height))
        block = bytes(rng.choice((0, rng.randrange(256))) for _ in range(columns * rows))
        made.append((rng.randrange(width + 2), rng.randrange(height + 2), columns, rows, block))
    Path(path).write_bytes(sprite_file.sprite_file(width, height, made))
    return Path(path)


@pytest.fixture
def sample(tmp_path):
    """A sprite file of 40 frames of 37 x 23 with its palettes, and the
    pictures that spr2bmp writes of it in the folder `programs`."""
    low, high = palettes(tmp_path)
    sprite = random_sprite(tmp_path / "hero.spr", 40, 37, 23)
    programs = tmp_path / "programs"
    programs.mkdir()
    (programs / "hero.spr").write_bytes(sprite.read_bytes())
    assert run(SPR2BMP, programs / "hero.spr", low, high) == (0, b"")
    return sprite, low, high, programs
