"""spr2bmp.pack against bmp2spr: from the same pictures, given as arrays
in each layout or as Pillow images, the same sprite file byte for byte."""

import numpy
import pytest
from PIL import Image

import spr2bmp
from conftest import BMP2SPR, SPR2BMP, palettes, random_sprite, run


def frames_of(sprite, low, high):
    with spr2bmp.open(sprite, low, high) as opened:
        return list(opened)


LAYOUTS = {
    "rgba": lambda frame: frame,
    "rgb": lambda frame: numpy.ascontiguousarray(frame[..., :3]),
    "strided": lambda frame: numpy.asfortranarray(frame),
    "flipped views": lambda frame: frame[::-1, ::-1][::-1, ::-1],
    "pillow": lambda frame: Image.fromarray(frame, "RGBA"),
    "pillow rgb": lambda frame: Image.fromarray(frame[..., :3].copy(), "RGB"),
}


@pytest.mark.parametrize("layout", LAYOUTS)
@pytest.mark.parametrize("count", [40, 300], ids=["one thread", "threads"])
def test_pack_writes_what_bmp2spr_writes(tmp_path, layout, count):
    low, high = palettes(tmp_path)
    sprite = random_sprite(tmp_path / "hero.spr", count, 37, 23, seed=count)
    assert run(SPR2BMP, sprite, low, high) == (0, b"")
    frames = frames_of(sprite, low, high)
    assert run(BMP2SPR, sprite, low, high) == (0, b"")
    packed = spr2bmp.pack([LAYOUTS[layout](frame) for frame in frames], low, high, tmp_path / "ours.spr")
    assert packed == spr2bmp.Packed(count, 0, 0)
    assert (tmp_path / "ours.spr").read_bytes() == sprite.read_bytes()


def test_alpha_as_bmp2spr_reads_it(tmp_path):
    """Alpha 0 is background whatever the color; any other alpha is seen."""
    low, high = palettes(tmp_path)
    sprite = random_sprite(tmp_path / "hero.spr", 6, 20, 20, seed=3)
    frames = frames_of(sprite, low, high)
    rng = numpy.random.default_rng(1)
    for frame in frames:
        seen = frame[..., 3] != 0
        frame[..., 3] = numpy.where(seen, rng.integers(1, 256, seen.shape), 0)
        if seen.any():  # else only fuchsia may lie under alpha 0
            frame[~seen, :3] = rng.integers(0, 256, (int((~seen).sum()), 3))
        frame[0, 0] = (255, 0, 255, 255)  # fuchsia, seen, is background all the same
    for k, frame in enumerate(frames):
        Image.fromarray(frame, "RGBA").save(tmp_path / f"hero_{k}.bmp")
    assert run(BMP2SPR, sprite, low, high) == (0, b"")
    spr2bmp.pack(frames, low, high, tmp_path / "ours.spr")
    assert (tmp_path / "ours.spr").read_bytes() == sprite.read_bytes()


def test_nearest_colors_as_bmp2spr_gives_them(tmp_path):
    low, high = palettes(tmp_path)
    sprite = random_sprite(tmp_path / "hero.spr", 8, 20, 20, seed=4)
    frames = [frame[..., :3].copy() for frame in frames_of(sprite, low, high)]
    for frame in frames[::2]:
        frame[3:9, 2:7] = (1, 2, 3)
    for k, frame in enumerate(frames):
        Image.fromarray(frame, "RGB").save(tmp_path / f"hero_{k}.bmp")
    assert run(BMP2SPR, "--nearest", sprite, low, high) == (0, b"")
    assert spr2bmp.pack(frames, low, high, tmp_path / "ours.spr", nearest=True) == spr2bmp.Packed(8, 4 * 30, 4)
    assert (tmp_path / "ours.spr").read_bytes() == sprite.read_bytes()


def test_the_old_file_replaced_with_its_mode(tmp_path):
    low, high = palettes(tmp_path)
    sprite = random_sprite(tmp_path / "hero.spr", 5, 9, 9)
    frames = frames_of(sprite, low, high)
    target = tmp_path / "old.spr"
    target.write_bytes(b"old")
    target.chmod(0o640)
    spr2bmp.pack(frames, low, high, target)
    assert target.stat().st_mode & 0o7777 == 0o640
    assert sorted(p.name for p in tmp_path.iterdir()) == ["hero.spr", "high.pal", "low.pal", "old.spr"]


@pytest.mark.parametrize("frame", [numpy.zeros((4, 4), numpy.uint8), numpy.zeros((4, 4, 2), numpy.uint8),
                                   numpy.zeros((4, 4, 4), numpy.int32)], ids=["2 dimensions", "2 channels", "int32"])
def test_what_is_no_picture_is_refused_before_anything_is_read(tmp_path, frame):
    with pytest.raises(ValueError):
        spr2bmp.pack([frame], tmp_path / "none.pal", tmp_path / "none.pal", tmp_path / "x.spr")
