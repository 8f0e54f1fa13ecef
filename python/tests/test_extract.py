"""spr2bmp.extract against spr2bmp: the same pictures, byte for byte, by
one thread and by several, and over the pictures of an earlier run."""

import pytest

import spr2bmp
from conftest import SPR2BMP, palettes, random_sprite, run


@pytest.mark.parametrize("frames, width, height", [(40, 37, 23), (3000, 32, 32)], ids=["one thread", "threads"])
def test_extract_writes_the_pictures_that_spr2bmp_writes(tmp_path, frames, width, height):
    low, high = palettes(tmp_path)
    ours, theirs = tmp_path / "ours", tmp_path / "theirs"
    ours.mkdir(), theirs.mkdir()
    random_sprite(ours / "hero.spr", frames, width, height, seed=frames)
    (theirs / "hero.spr").write_bytes((ours / "hero.spr").read_bytes())
    assert run(SPR2BMP, theirs / "hero.spr", low, high) == (0, b"")
    for _ in range(2):  # anew, then over the pictures written
        assert spr2bmp.extract(ours / "hero.spr", low, high) is None
        assert sorted(p.name for p in ours.iterdir()) == sorted(p.name for p in theirs.iterdir())
        for picture in theirs.glob("*.bmp"):
            assert (ours / picture.name).read_bytes() == picture.read_bytes(), picture.name
