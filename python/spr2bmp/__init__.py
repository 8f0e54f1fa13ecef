"""The frames of paletted sprite files as NumPy arrays, and sprite files
packed from arrays, by the C++ of the programs spr2bmp and bmp2spr.

    import spr2bmp
    with spr2bmp.open("HERO.SPR", "LOW.PAL", "HIGH.PAL") as sprite:
        first = sprite[0]           # height x width x 4, uint8, RGBA
        picture = sprite.bmp(0)     # the bytes of HERO_0.bmp as spr2bmp writes it
    spr2bmp.extract("HERO.SPR", "LOW.PAL", "HIGH.PAL")   # as the command line
    spr2bmp.pack([first, ...], "LOW.PAL", "HIGH.PAL", "HERO.SPR")   # as bmp2spr

Every failure is an exception of the kind that the programs report
(EFOpenError, EReadError, ...), a subclass of spr2bmp.Error. The C++ runs
with the GIL released; Ctrl+C ends a call with KeyboardInterrupt, leaving
the files as an interrupted run of the program leaves them.
"""

from __future__ import annotations

import os
import re
from typing import Any, Iterable, Iterator, NamedTuple, Optional, Union, overload

import numpy

from . import _spr2bmp

__all__ = ["open", "extract", "pack", "Sprite", "Record", "Packed", "Error"]

Path = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]


class Error(Exception):
    """A failure of the tool: the kind that the programs report
    (``kind``), its message as their report gives it (``message``, without
    the closing period), and what it filled in (``parts``, in the order of
    the message; each also an attribute named after its place in the
    message, lower case: ``name``, ``reason``, ``w``, ``h``, ``rrggbb``,
    ``x``, ``y``, the numbers as ints; a name repeated, as in a picture
    "not W x H as NAME", is the attribute of its first place only)."""

    kind: str
    message: str
    parts: tuple

    def __init__(self, message: str, parts: tuple = (), fills: Optional[dict] = None):
        super().__init__(message)
        self.kind = type(self).__name__
        self.message = message
        self.parts = parts
        for attribute, value in (fills or {}).items():
            setattr(self, attribute, value)


def _kind(name: str, doc: str) -> type:
    bases = (Error, MemoryError) if name == "EOutOfMemory" else (Error,)
    return type(name, bases, {"__doc__": doc, "__module__": __name__})


_NUMBERS = {"w", "h", "x", "y"}
_ROWS = _spr2bmp.FAILURES
_KINDS: dict = {}
for _kind_name, _message in _ROWS:
    if _kind_name not in _KINDS:
        _KINDS[_kind_name] = _kind(_kind_name, f"The tool's {_kind_name}: {_message.replace('{', '').replace('}', '')}.")
    else:
        _KINDS[_kind_name].__doc__ = _KINDS[_kind_name].__doc__[:-1] + f"; or {_message.replace('{', '').replace('}', '')}."
globals().update(_KINDS)
__all__ += list(_KINDS)


def _failure(kind: str, message: bytes, parts: list, row: Optional[int]) -> Error:
    """The exception of a failure that the module met (its translator calls this)."""
    texts = tuple(os.fsdecode(part) for part in parts)
    fills = {}
    if row is not None:
        for place, value in zip(re.findall(r"\{(\w+)\}", _ROWS[row][1]), texts):
            attribute = place.lower()
            if attribute not in fills:
                fills[attribute] = int(value) if attribute in _NUMBERS else value
    return _KINDS.get(kind, Error)(os.fsdecode(message), texts, fills)


def _name(path: Path) -> bytes:
    return os.fsencode(path)


class Record(NamedTuple):
    """A frame's record in the sprite file's directory: its block's place
    on the canvas, its size, and its position in the file."""

    left: int
    top: int
    columns: int
    rows: int
    offset: int


class Sprite:
    """A sprite file opened with its palettes (see open()). Frames are made
    on demand, so that any number of them holds only the pictures asked
    for; it may be read from several threads at once."""

    def __init__(self, sprite: Path, low: Path, high: Path):
        self._opened = _spr2bmp.OpenedSprite(_name(sprite), _name(low), _name(high))
        self.width, self.height = self._opened.canvas()

    width: int
    """The canvas's width, of every frame."""
    height: int
    """The canvas's height."""

    def __len__(self) -> int:
        """The number of frames."""
        return self._opened.count()

    @property
    def records(self) -> list:
        """The directory: a Record for each frame."""
        return [Record(*record) for record in self._opened.records()]

    def _frame(self, frame: int) -> int:
        count = len(self)
        index = frame + count if frame < 0 else frame
        if not 0 <= index < count:
            raise IndexError(f"frame {frame} of a sprite file of {count} frames")
        return index

    @overload
    def __getitem__(self, frame: int) -> numpy.ndarray: ...
    @overload
    def __getitem__(self, frame: slice) -> numpy.ndarray: ...

    def __getitem__(self, frame):
        """Frame N as an array of height x width x 4 (uint8): red, green,
        blue, alpha, the background (fuchsia, as spr2bmp paints it) with
        alpha 0 and every other pixel opaque. A slice of frames with a step
        of 1 gives them as one array of frames x height x width x 4, made by
        several threads."""
        if isinstance(frame, slice):
            start, stop, step = frame.indices(len(self))
            if step != 1:
                return numpy.stack([self[k] for k in range(start, stop, step)]) if start != stop else \
                    numpy.zeros((0, self.height, self.width, 4), numpy.uint8)
            return self._opened.rgba(start, max(0, stop - start))
        return self._opened.rgba(self._frame(frame), 1)[0]

    def __iter__(self) -> Iterator[numpy.ndarray]:
        return (self[k] for k in range(len(self)))

    def bmp(self, frame: int) -> bytes:
        """The picture of frame N, byte for byte the BMP file that spr2bmp
        writes (empty for a canvas without pixels)."""
        return self._opened.bmp(self._frame(frame))

    def close(self) -> None:
        """Closes the sprite file; the frames can no longer be read."""
        self._opened.close()

    def __enter__(self) -> "Sprite":
        return self

    def __exit__(self, *exception) -> None:
        self.close()


def open(sprite: Path, low: Path, high: Path) -> Sprite:  # noqa: A001 (as the module's users call it)
    """Opens the sprite file `sprite` with the palette files `low` (colors 0
    to 127) and `high` (128 to 255), as spr2bmp does: the palettes are read
    first, then the sprite file's header and directory."""
    return Sprite(sprite, low, high)


def extract(sprite: Path, low: Path, high: Path) -> None:
    """Does what ``spr2bmp SPRITE LOW HIGH`` does: writes every frame of
    the sprite file as a BMP picture beside it (HERO_0.bmp, ...), with the
    same rules, the same files left on a failure and the same exception."""
    _spr2bmp.extract(_name(sprite), _name(low), _name(high))


class Packed(NamedTuple):
    """What pack() did: the pictures packed, and of their pixels those given
    the nearest palette color, in how many pictures."""

    pictures: int
    nearest_pixels: int
    nearest_pictures: int


def _picture(frame: Any) -> numpy.ndarray:
    """A frame as an array of height x width x 3 or 4 bytes; a Pillow image
    as RGBA where it carries alpha or a transparent color, else as RGB."""
    if hasattr(frame, "getbands") and hasattr(frame, "convert"):
        alpha = "A" in frame.getbands() or "transparency" in frame.info
        frame = numpy.asarray(frame.convert("RGBA" if alpha else "RGB"))
    array = numpy.asarray(frame)
    if array.dtype != numpy.uint8 or array.ndim != 3 or array.shape[2] not in (3, 4):
        raise ValueError(f"a frame is an array of uint8 of height x width x 3 (RGB) or 4 (RGBA), "
                         f"not {array.dtype} of {array.shape}")
    return array


def pack(frames: Iterable[Any], low: Path, high: Path, path: Path, nearest: bool = False) -> Packed:
    """Writes the sprite file `path` of `frames`, in the colors of the
    palette files `low` and `high`: byte for byte what bmp2spr writes of
    the same pictures, by the same rules, and in place of the old file only
    once the new one is whole, as bmp2spr replaces it.

    A frame is an array of uint8 of height x width x 3 (red, green, blue)
    or x 4 (and alpha), or a Pillow image. Fuchsia is background, and so is
    every pixel of alpha 0; every other pixel must be a color of the
    palettes as spr2bmp paints it, or with `nearest` is given the nearest
    one. A failure names a frame as frames[N]."""
    arrays = [_picture(frame) for frame in frames]
    return Packed(*_spr2bmp.pack(arrays, _name(low), _name(high), _name(path), nearest))
