"""Threads calling the package at once, each call with the GIL released:
every result is what the programs write, byte for byte."""

import threading
from concurrent.futures import ThreadPoolExecutor

import numpy

import spr2bmp
from conftest import BMP2SPR, SPR2BMP, palettes, random_sprite, run

THREADS = 8


def test_threads_calling_at_once(tmp_path):
    low, high = palettes(tmp_path)
    programs = tmp_path / "programs"
    programs.mkdir()
    sprite = random_sprite(programs / "hero.spr", 400, 40, 30, seed=9)
    assert run(SPR2BMP, sprite, low, high) == (0, b"")
    pictures = [(programs / f"hero_{k}.bmp").read_bytes() for k in range(400)]
    assert run(BMP2SPR, sprite, low, high) == (0, b"")
    packed = sprite.read_bytes()

    shared = spr2bmp.open(sprite, low, high)
    frames = shared[:]
    start = threading.Barrier(THREADS)

    def work(thread):
        start.wait(timeout=60)
        folder = tmp_path / f"thread{thread}"
        folder.mkdir()
        (folder / "hero.spr").write_bytes(packed)
        spr2bmp.extract(folder / "hero.spr", low, high)
        written = [(folder / f"hero_{k}.bmp").read_bytes() for k in range(400)]
        spr2bmp.pack(list(frames), low, high, folder / "packed.spr")
        # The shared sprite, a frame at a time on its one canvas, and in
        # slices on canvases of their own.
        single = [shared.bmp(k) for k in range(thread, 400, THREADS)]
        arrays = [shared[k] for k in range(thread, 400, THREADS)]
        return written, (folder / "packed.spr").read_bytes(), single, arrays, shared[thread:]

    with ThreadPoolExecutor(THREADS) as pool:
        results = list(pool.map(work, range(THREADS)))
    for thread, (written, sprite_file, single, arrays, sliced) in enumerate(results):
        assert written == pictures
        assert sprite_file == packed
        assert single == pictures[thread::THREADS]
        assert all(numpy.array_equal(a, frames[k]) for a, k in zip(arrays, range(thread, 400, THREADS)))
        assert numpy.array_equal(sliced, frames[thread:])
    shared.close()
