"""Ctrl+C (SIGINT) while the package works: the call ends with
KeyboardInterrupt, leaving what an interrupted run of the program leaves,
whenever it comes: extract, pictures 0 to N-1 whole and none after; pack,
the old sprite file as it was and nothing else. A later call works."""

from pathlib import Path

from conftest import SPR2BMP, palettes, python, random_sprite, run

# The interrupt comes once the first picture is there, or the new sprite
# file is open, unnamed (or under a temporary name) in the folder.
INTERRUPT = """
import os, signal, sys, threading, time
import numpy, spr2bmp

def new_file_open():
    for fd in os.listdir("/proc/self/fd"):
        try:
            target = os.readlink(f"/proc/self/fd/{fd}")
        except OSError:
            continue
        if target.startswith(os.getcwd() + "/") and not target.endswith((".spr", ".pal")):
            return True
    return False

def interrupt_once(sign):
    deadline = time.monotonic() + 60
    while not sign() and time.monotonic() < deadline:
        time.sleep(0.001)
    os.kill(os.getpid(), signal.SIGINT)

def interrupted(call, sign):
    threading.Thread(target=interrupt_once, args=(sign,)).start()
    try:
        call()
        threading.Event().wait(60)  # an interrupt that comes after the call ends this
    except KeyboardInterrupt:
        return True
    return False

assert interrupted(lambda: spr2bmp.extract("hero.spr", "low.pal", "high.pal"), lambda: os.path.exists("hero_0.bmp"))
with spr2bmp.open("hero.spr", "low.pal", "high.pal") as opened:
    frame = opened[7]
frames = [frame] * 65535
assert interrupted(lambda: spr2bmp.pack(frames, "low.pal", "high.pal", "hero.spr"), new_file_open)
print(len([name for name in os.listdir() if name.endswith(".bmp")]))
spr2bmp.pack(frames[:3], "low.pal", "high.pal", "again.spr")
"""


def test_an_interrupt_leaves_what_the_program_leaves(tmp_path):
    ours, theirs = tmp_path / "ours", tmp_path / "theirs"
    ours.mkdir(), theirs.mkdir()
    low, high = palettes(ours)
    palettes(theirs)
    random_sprite(ours / "hero.spr", 20000, 16, 16, seed=11)
    old = (ours / "hero.spr").read_bytes()
    (theirs / "hero.spr").write_bytes(old)
    assert run(SPR2BMP, theirs / "hero.spr", low, high) == (0, b"")

    written = int(python(INTERRUPT, ours))
    for frame in range(written):
        assert (ours / f"hero_{frame}.bmp").read_bytes() == (theirs / f"hero_{frame}.bmp").read_bytes()
    assert (ours / "hero.spr").read_bytes() == old
    assert sorted(p.name for p in Path(ours).iterdir()) == sorted(
        ["again.spr", "hero.spr", "low.pal", "high.pal"] + [f"hero_{frame}.bmp" for frame in range(written)])
