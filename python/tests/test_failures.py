"""Each failure kind of the programs, met by the package as by the program
on the same files: the exception of its kind, with the program's message
and its parts, and the same files left (a pack leaves the sprite file as
it was and nothing else). The package names a frame given to pack as
frames[N] where bmp2spr names its picture hero_N.bmp."""

import re
import resource
import subprocess
from pathlib import Path

import numpy
import pytest
from PIL import Image

import spr2bmp
import sprite_file
from conftest import BMP2SPR, SPR2BMP, palettes, python, random_sprite, report_message, run

MEM = "/proc/self/mem"  # a regular file whose reads from its start fail


def files(folder):
    return {p.name: p.read_bytes() for p in sorted(Path(folder).iterdir()) if p.is_file()}


def sample(folder):
    palettes(folder)
    random_sprite(folder / "hero.spr", 30, 30, 30, seed=2)


def limited(limit, kind):
    """Limits `kind` (resource.RLIMIT_...) of the process to `limit` bytes."""
    return lambda: resource.setrlimit(kind, (limit, resource.RLIM_INFINITY))


# spr2bmp's failures: the arguments of spr2bmp and extract, and what the
# folder holds before.
EXTRACT_CASES = {
    "EFOpenError, the low palette": (["hero.spr", "none.pal", "high.pal"], sample),
    "EFOpenError, the high palette": (["hero.spr", "low.pal", "none.pal"], sample),
    "EFOpenError, the sprite file": (["none.spr", "low.pal", "high.pal"], sample),
    "EFOpenError, a folder": (["folder", "low.pal", "high.pal"], lambda f: (sample(f), (f / "folder").mkdir())),
    "EFCreateError, a folder of a picture's name":
        (["hero.spr", "low.pal", "high.pal"], lambda f: (sample(f), (f / "hero_4.bmp").mkdir())),
    "EReadError, the sprite file": ([MEM, "low.pal", "high.pal"], sample),
    "EReadError, a palette": (["hero.spr", MEM, "high.pal"], sample),
}


@pytest.mark.parametrize("case", EXTRACT_CASES)
def test_extract_fails_as_spr2bmp(tmp_path, monkeypatch, case):
    arguments, prepare = EXTRACT_CASES[case]
    ours, theirs = tmp_path / "ours", tmp_path / "theirs"
    for folder in (ours, theirs):
        folder.mkdir()
        prepare(folder)
    code, output = run(SPR2BMP, *arguments, cwd=theirs)
    assert code == 1
    kind, message = report_message(output)
    monkeypatch.chdir(ours)
    with pytest.raises(spr2bmp.Error) as raised:
        spr2bmp.extract(*arguments)
    assert (type(raised.value).__name__, raised.value.kind) == (kind, kind) == (case.split(",")[0],) * 2
    assert raised.value.message.encode() == message
    assert files(ours) == files(theirs)
    if kind in ("EFOpenError", "EFCreateError"):
        assert raised.value.name == raised.value.parts[0] and raised.value.name in message.decode()
    if kind != "EFCreateError":  # open() meets the same, but creates no picture
        with pytest.raises(type(raised.value), match=re.escape(message.decode())):
            spr2bmp.open(*arguments)


def picture(width, height, color=(0, 0, 0), alpha=None):
    frame = numpy.empty((height, width, 3 if alpha is None else 4), numpy.uint8)
    frame[...] = color if alpha is None else (*color, alpha)
    return frame


def paint(frame, low):
    """The frame in color 1 of the low palette, as spr2bmp paints it."""
    level = Path(low).read_bytes()[3:6]
    frame[..., :3] = tuple(4 * v for v in level)
    return frame


def hidden(frame):
    """The frame with fuchsia seen at its top left, so that its BMP file
    carries alpha, as bmp2spr reads the fourth byte once one is not 0."""
    frame[0, 0] = (255, 0, 255, 255)
    return frame


# bmp2spr's failures: the frames given (each also saved as hero_N.bmp for
# bmp2spr) and the palettes' names.
PACK_CASES = {
    "EMissingPicture": (lambda low: [], "low.pal"),
    "EPictureFormatError, alpha hiding every color":
        (lambda low: [paint(picture(4, 4, alpha=255), low), hidden(picture(4, 4, (1, 2, 3), 0))], "low.pal"),
    "EPictureSizeError, larger than a canvas": (lambda low: [picture(256, 3, (255, 0, 255))], "low.pal"),
    "EPictureSizeError, not the first's size":
        (lambda low: [picture(5, 4, (255, 0, 255)), picture(5, 5, (255, 0, 255))], "low.pal"),
    "EPictureColorError": (lambda low: [paint(picture(3, 3), low), picture(3, 3, (1, 2, 3))], "low.pal"),
    "EFOpenError": (lambda low: [picture(3, 3)], "none.pal"),
    "EReadError": (lambda low: [picture(3, 3)], MEM),
    "EFCreateError, a folder of the sprite file's name": (lambda low: [picture(3, 3, (255, 0, 255))], "low.pal"),
}


@pytest.mark.parametrize("case", PACK_CASES)
def test_pack_fails_as_bmp2spr(tmp_path, monkeypatch, case):
    make, low = PACK_CASES[case]
    palettes(tmp_path)
    frames = make(tmp_path / "low.pal")
    for k, frame in enumerate(frames):
        Image.fromarray(frame).save(tmp_path / f"hero_{k}.bmp")
    if case.startswith("EFCreateError"):
        (tmp_path / "hero.spr").mkdir()
    else:
        (tmp_path / "hero.spr").write_bytes(b"the old sprite file")
    before = files(tmp_path)
    code, output = run(BMP2SPR, "hero.spr", low, "high.pal", cwd=tmp_path)
    assert code == 1
    kind, message = report_message(output)
    monkeypatch.chdir(tmp_path)
    with pytest.raises(spr2bmp.Error) as raised:
        spr2bmp.pack(frames, low, "high.pal", "hero.spr")
    assert type(raised.value).__name__ == kind == case.split(",")[0]
    assert raised.value.message.encode() == re.sub(rb"hero_(\d+)\.bmp", rb"frames[\1]", message)
    assert files(tmp_path) == before


def test_the_parts_of_a_failure_are_its_attributes(tmp_path):
    palettes(tmp_path)
    with pytest.raises(spr2bmp.EPictureSizeError) as raised:
        spr2bmp.pack([picture(5, 4, (255, 0, 255)), picture(6, 7)], tmp_path / "low.pal", tmp_path / "high.pal", tmp_path / "x.spr")
    failure = raised.value
    assert failure.parts == ("frames[1]", "6", "7", "5", "4", "frames[0]")
    assert (failure.name, failure.w, failure.h) == ("frames[1]", 6, 7)
    with pytest.raises(spr2bmp.EPictureColorError) as raised:
        spr2bmp.pack([picture(5, 4, (1, 2, 3))], tmp_path / "low.pal", tmp_path / "high.pal", tmp_path / "x.spr")
    assert (raised.value.rrggbb, raised.value.x, raised.value.y, raised.value.name) == ("010203", 0, 0, "frames[0]")
    assert isinstance(raised.value, spr2bmp.Error) and str(raised.value) == raised.value.message


def test_too_many_frames(tmp_path):
    palettes(tmp_path)
    (tmp_path / "hero_65535.bmp").write_bytes(b"")
    code, output = run(BMP2SPR, "hero.spr", "low.pal", "high.pal", cwd=tmp_path)
    assert report_message(output) == ("ETooManyPictures", b"Too many pictures: hero_65535.bmp is past the last "
                                      b"frame a sprite file holds, 65534")
    with pytest.raises(spr2bmp.ETooManyPictures, match=r"frames\[65535\] is past") as raised:
        spr2bmp.pack([picture(0, 0)] * 65536, tmp_path / "low.pal", tmp_path / "high.pal", tmp_path / "x.spr")
    assert raised.value.name == "frames[65535]"
    assert not (tmp_path / "x.spr").exists()


CATCH = """
import spr2bmp
try:
    {call}
except spr2bmp.Error as failure:
    print(type(failure).__name__, failure.message, sep="\\n", end="")
"""


def test_a_full_disk_is_a_write_error(tmp_path):
    """A file-size limit counts as a full disk: the picture that failed is
    removed, those before it stay; a sprite file stays as it was."""
    ours, theirs = tmp_path / "ours", tmp_path / "theirs"
    for folder in (ours, theirs):
        folder.mkdir()
        sample(folder)
    full = limited(3000, resource.RLIMIT_FSIZE)
    done = subprocess.run([SPR2BMP, "hero.spr", "low.pal", "high.pal"], stdout=subprocess.PIPE, cwd=theirs,
                          preexec_fn=full, timeout=120)
    assert report_message(done.stdout) == ("EWriteError", b"Stream write error")
    call = "spr2bmp.extract('hero.spr', 'low.pal', 'high.pal')"
    assert python(CATCH.format(call=call), ours, full) == b"EWriteError\nStream write error"
    assert files(ours) == files(theirs)

    frames = "[numpy.full((200, 200, 3), (255, 0, 255), numpy.uint8)] * 3"
    call = f"import numpy; spr2bmp.pack({frames}, 'low.pal', 'high.pal', 'hero.spr')"
    before = files(ours)
    assert python(CATCH.format(call=call), ours, limited(20, resource.RLIMIT_FSIZE)) == \
        b"EWriteError\nStream write error"
    assert files(ours) == before


def test_memory_that_runs_out_is_out_of_memory(tmp_path):
    """No more address space than the process holds: the directory of
    65,535 frames cannot be allocated, and open() raises EOutOfMemory, a
    MemoryError, as the programs report it."""
    palettes(tmp_path)
    (tmp_path / "many.spr").write_bytes(sprite_file.directory(1, 1, [(0, 0, 0, 0, 0)] * 65535))
    call = """
import resource
status = open("/proc/self/status").read()
size = int(status.split("VmSize:")[1].split()[0]) * 1024
resource.setrlimit(resource.RLIMIT_AS, (size, resource.RLIM_INFINITY))
try:
    spr2bmp.open('many.spr', 'low.pal', 'high.pal')
finally:
    resource.setrlimit(resource.RLIMIT_AS, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))
"""
    code = CATCH.format(call=call.replace("\n", "\n    ")) + "\n    print('', isinstance(failure, MemoryError))"
    assert python(code, tmp_path) == b"EOutOfMemory\nOut of memory True\n"


def test_a_frame_wider_than_an_int_is_larger_than_a_canvas(tmp_path):
    """A view that NumPy broadcasts holds no bytes of its own, whatever its
    size: its width is told as the most an int holds, as a BMP file's."""
    palettes(tmp_path)
    wide = numpy.broadcast_to(numpy.zeros(3, numpy.uint8), (1, 2 ** 32, 3))
    with pytest.raises(spr2bmp.EPictureSizeError) as raised:
        spr2bmp.pack([wide], tmp_path / "low.pal", tmp_path / "high.pal", tmp_path / "x.spr")
    assert (raised.value.w, raised.value.h) == (2 ** 31 - 1, 1)
    assert not (tmp_path / "x.spr").exists()
