"""The layout of a sprite file, for the scripts that make them (the sample,
the fuzz corpus, the benchmark's workloads and the tests): the header, then
one record a frame, then the blocks. All integers little-endian.

After a change here, run fuzz/make_corpus.py and examples/make_sample.py
again: the seeds and the sample they write must come out unchanged."""

import struct

HEADER = struct.Struct("<HBB")  # FrameCount, CanvasWidth, CanvasHeight
RECORD = struct.Struct("<BBBBI")  # Left, Top, Columns, Rows, DataOffset


def directory_end(frames):
    """The position after the directory of `frames` records."""
    return HEADER.size + RECORD.size * frames


def directory(width, height, records, count=None):
    """The header and the directory: records are (left, top, columns, rows,
    offset), and count, where given, is the header's frame count instead of
    the number of records."""
    return HEADER.pack(len(records) if count is None else count, width, height) \
        + b"".join(RECORD.pack(*record) for record in records)


def sprite_file(width, height, frames):
    """A whole sprite file: frames are (left, top, columns, rows, block),
    the blocks laid out behind the directory in its order; a block given as
    a number is an offset instead, and nothing is stored for it."""
    records, blocks, offset = [], [], directory_end(len(frames))
    for *place, block in frames:
        if isinstance(block, int):
            records.append((*place, block))
        else:
            records.append((*place, offset))
            blocks.append(block)
            offset += len(block)
    return directory(width, height, records) + b"".join(blocks)
