"""A sprite file of 65,535 frames opens, and gives every frame, in about
the memory of one picture: the frames are made as they are asked for."""

import sprite_file
from conftest import palettes, python

MEASURE = """
import resource, sys
import numpy, spr2bmp

def peak():
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024

numpy.zeros((64, 64, 4), numpy.uint8).sum()  # numpy's own first allocations
before = peak()
with spr2bmp.open("many.spr", "low.pal", "high.pal") as opened:
    assert len(opened) == 65535
    for frame in range(0, 65535, 3):
        opened[frame]
        opened.bmp(frame)
    opened[65000:65535]
print(peak() - before)
"""


def test_65535_frames_in_the_memory_of_a_few_pictures(tmp_path):
    palettes(tmp_path)
    # 64 x 64, 16 KiB a picture: all of them would take 1 GiB. Every frame
    # takes one of a hundred blocks.
    blob, stored = b"", []
    for k in range(100):
        stored.append((k % 50, k % 40, 13, 24, sprite_file.directory_end(65535) + len(blob)))
        blob += bytes((k + j) % 256 for j in range(13 * 24))
    records = [stored[k % 100] for k in range(65535)]
    (tmp_path / "many.spr").write_bytes(sprite_file.directory(64, 64, records) + blob)
    grown = python(MEASURE, tmp_path)
    # The directory (512 KiB), a picture, the slice of 535 pictures (8.4 MiB)
    # and the stream's buffer, with room for the allocator's rounding.
    assert int(grown) < 16 << 20
