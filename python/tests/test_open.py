"""spr2bmp.open: every frame, as BMP bytes and as RGBA arrays, against the
pictures that spr2bmp writes of the same sprite file."""

import numpy
import pytest

import spr2bmp
import sprite_file
from conftest import SPR2BMP, random_sprite, run


def rgba_of(bmp, width, height):
    """The RGBA of a picture that spr2bmp wrote, as the page's exports give
    it: top row first, fuchsia background of alpha 0, all else opaque."""
    rows = numpy.frombuffer(bmp, numpy.uint8, offset=54).reshape(height, width, 4)[::-1]
    rgba = numpy.empty_like(rows)
    rgba[..., 0], rgba[..., 1], rgba[..., 2] = rows[..., 2], rows[..., 1], rows[..., 0]
    fuchsia = (rgba[..., 0] == 255) & (rgba[..., 1] == 0) & (rgba[..., 2] == 255)
    rgba[..., 3] = numpy.where(fuchsia, 0, 255)
    return rgba


def test_frames_are_the_pictures_that_spr2bmp_writes(sample):
    sprite, low, high, programs = sample
    with spr2bmp.open(sprite, low, high) as opened:
        assert len(opened) == 40
        assert (opened.width, opened.height) == (37, 23)
        all_frames = opened[:]
        assert all_frames.shape == (40, 23, 37, 4) and all_frames.dtype == numpy.uint8
        for frame in range(40):
            written = (programs / f"hero_{frame}.bmp").read_bytes()
            assert opened.bmp(frame) == written
            assert numpy.array_equal(opened[frame], rgba_of(written, 37, 23))
            assert numpy.array_equal(all_frames[frame], opened[frame])
        assert numpy.array_equal(opened[-1], opened[39])
        assert numpy.array_equal(opened[5:30:3], all_frames[5:30:3])
        assert numpy.array_equal(numpy.stack(list(opened)), all_frames)
        assert opened[7:7].shape == (0, 23, 37, 4)


def test_records_are_the_directory(sample):
    sprite, low, high, _ = sample
    data = sprite.read_bytes()
    records = [spr2bmp.Record(*sprite_file.RECORD.unpack_from(data, sprite_file.directory_end(k)))
               for k in range(40)]
    with spr2bmp.open(sprite, low, high) as opened:
        assert opened.records == records


@pytest.mark.parametrize("width, height", [(0, 0), (5, 0), (0, 5)])
def test_a_canvas_without_pixels_gives_empty_pictures(tmp_path, width, height):
    low, high = (tmp_path / "low.pal"), (tmp_path / "high.pal")
    low.write_bytes(bytes(384)), high.write_bytes(bytes(384))
    sprite = tmp_path / "empty.spr"
    sprite.write_bytes(sprite_file.sprite_file(width, height, [(0, 0, 2, 2, b"\x01\x02\x03\x04")] * 3))
    assert run(SPR2BMP, sprite, low, high) == (0, b"")
    with spr2bmp.open(sprite, low, high) as opened:
        assert opened.bmp(2) == (tmp_path / "empty_2.bmp").read_bytes() == b""
        assert opened[2].shape == (height, width, 4)
        assert opened[:].shape == (3, height, width, 4)


def test_a_file_cut_short_reads_as_zeros_past_its_end(tmp_path):
    low, high = (tmp_path / "low.pal"), (tmp_path / "high.pal")
    low.write_bytes(bytes(range(128)) * 3), high.write_bytes(bytes(range(128, 256)) * 3)
    sprite = random_sprite(tmp_path / "cut.spr", 30, 40, 40, seed=5)
    sprite.write_bytes(sprite.read_bytes()[:-3000])
    assert run(SPR2BMP, sprite, low, high) == (0, b"")
    with spr2bmp.open(sprite, low, high) as opened:
        for frame in range(30):
            assert opened.bmp(frame) == (tmp_path / f"cut_{frame}.bmp").read_bytes()


def test_frames_out_of_range_and_a_closed_sprite(sample):
    sprite, low, high, _ = sample
    opened = spr2bmp.open(sprite, low, high)
    with pytest.raises(IndexError):
        opened[40]
    with pytest.raises(IndexError):
        opened.bmp(-41)
    opened.close()
    with pytest.raises(ValueError):
        opened[0]
