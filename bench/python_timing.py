"""Times the Python package on one workload in a process of its own, for
run.py, and prints the seconds of the part timed, within the process (not
the interpreter's start nor its imports):

    read SPRITE LOW HIGH        opens the sprite file and reads all its
                                frames into one array
    pack SPRITE LOW HIGH OUT    reads them so (untimed), then packs them
                                into the sprite file OUT, from the arrays"""

import sys
import time

import spr2bmp


def main(action, sprite, low, high, out=None):
    start = time.perf_counter()
    with spr2bmp.open(sprite, low, high) as opened:
        frames = opened[:]
    if action == "pack":
        arrays = list(frames)
        start = time.perf_counter()
        spr2bmp.pack(arrays, low, high, out)
    print(time.perf_counter() - start)


if __name__ == "__main__":
    main(*sys.argv[1:])
