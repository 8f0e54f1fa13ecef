#!/usr/bin/env python3
"""Writes the seeds of the picture fuzz target into picture_corpus/: small
BMP files in every form that bmp2spr reads (1, 4, 8, 24 and 32 bits, bit
fields after and inside the header, OS/2's, V4 and V5, top-down, with alpha,
partial alpha and none), one as spr2bmp writes it, pictures as wide and as
high as a canvas, and some that bmp2spr refuses: compressed, of 16 bits, cut
short, lying about their size or pointing past their color table; PNG
files of every color type, of 1 to 16 bits, with tRNS, interlaced and in
several IDAT chunks, and some that bmp2spr refuses; and sprite sheets,
their JSON and a 0 byte before their picture, in both forms of the layout,
and one refused."""

import json
import struct
import zlib
from pathlib import Path

HERE = Path(__file__).resolve().parent

# A 3 x 2 picture, 0xAARRGGBB from the top left: fuchsia, two colors of the
# target's palettes, and one in neither.
PIXELS = [[0xFFFF00FF, 0xFF2F1B34, 0xFF5E366C], [0x00123456, 0xFFFF00FF, 0xFF8D51A0]]
# The same with alpha between none and whole.
PARTIAL = [[0x80FF00FF, 0x012F1B34, 0xFE5E366C], [0x00123456, 0xFFFF00FF, 0x7F8D51A0]]
# Two colors, for a picture of 1 bit.
TWO = [[0xFFFF00FF, 0xFF2F1B34, 0xFFFF00FF], [0xFF2F1B34, 0xFFFF00FF, 0xFF2F1B34]]


def packed_row(bits, indices):
    """A row of color indices of 1, 4 or 8 bits, padded to 4 bytes."""
    value = 0
    for index in indices:
        value = value << bits | index
    row = (value << (-len(indices) * bits % 8)).to_bytes((len(indices) * bits + 7) // 8, "big")
    return row + bytes(-len(row) % 4)


def in_mask(level, mask):
    """A level of 0-255 scaled to the run of bits of `mask`, in its place."""
    if mask == 0:
        return 0
    shift = (mask & -mask).bit_length() - 1
    most = mask >> shift
    return level * most // 255 << shift


def bmp(bits, header_size=40, compression=0, top_down=False, masks=None, table=None, rows=None, resolution=2835,
        alpha=True, pixels=PIXELS):
    """Without `alpha`, the fourth byte of a pixel of 32 bits is 0."""
    width, height = len(pixels[0]), len(pixels)
    if rows is None:
        rows = b""
        order = pixels if top_down else pixels[::-1]
        for line in order:
            if bits < 8:
                rows += packed_row(bits, [table.index(pixel & 0xFFFFFF) for pixel in line])
                continue
            row = b""
            for pixel in line:
                blue, green, red, fourth = pixel & 0xFF, pixel >> 8 & 0xFF, pixel >> 16 & 0xFF, pixel >> 24
                fourth = fourth if alpha else 0
                if bits == 24:
                    row += bytes([blue, green, red])
                elif masks:
                    row += struct.pack("<I", sum(in_mask(level, mask) for level, mask in zip((red, green, blue, fourth), masks)))
                elif bits == 32:
                    row += bytes([blue, green, red, fourth])
                else:
                    row += bytes([table.index(pixel & 0xFFFFFF)])
            rows += row + bytes(-len(row) % 4)
    colors = b"".join(struct.pack("<I", color) for color in (table or []))
    extra = b""
    if header_size == 40 and masks:
        extra = struct.pack("<III", *masks[:3])
    info = struct.pack("<IiiHHIIiiII", header_size, width, -height if top_down else height, 1, bits, compression,
                       len(rows), resolution, resolution, len(table or []), 0)
    if header_size in (52, 56):
        info += struct.pack("<" + "I" * ((header_size - 40) // 4), *masks[: (header_size - 40) // 4])
    elif header_size > 40:
        info += struct.pack("<IIIII", *(masks or [0, 0, 0, 0]), 0x73524742) + bytes(48)
        if header_size == 124:
            info += struct.pack("<IIII", 4, 0, 0, 0)
    offset = 14 + len(info) + len(extra) + len(colors)
    return b"BM" + struct.pack("<IHHI", offset + len(rows), 0, 0, offset) + info + extra + colors + rows


def os2(bits, table):
    """OS/2's 12-byte header and a table of every color the bits tell apart,
    the picture's colors last in it."""
    width, height = len(PIXELS[0]), len(PIXELS)
    full = [0] * ((1 << bits) - len(table)) + table
    rows = b"".join(packed_row(bits, [full.index(pixel & 0xFFFFFF, len(full) - len(table)) for pixel in line])
                    for line in PIXELS[::-1])
    colors = b"".join(struct.pack("<I", color)[:3] for color in full)
    offset = 14 + 12 + len(colors)
    return (b"BM" + struct.pack("<IHHI", offset + len(rows), 0, 0, offset) + struct.pack("<IHHHH", 12, width, height, 1, bits)
            + colors + rows)


def sheet(picture, width, height, listed=False, more=None):
    """The 3 x 2 picture as a sheet of frames of width x height, row by row,
    the page's members with each, in a list or by name."""
    frames = [(f"a_{k}.png", {"frame": {"x": x, "y": y, "w": width, "h": height}, "rotated": False, "trimmed": False,
                              "spriteSourceSize": {"x": 0, "y": 0, "w": width, "h": height},
                              "sourceSize": {"w": width, "h": height}, **(more or {})})
              for k, (y, x) in enumerate((y, x) for y in range(0, 2, height) for x in range(0, 3, width))]
    layout = [{"filename": name, **frame} for name, frame in frames] if listed else dict(frames)
    image = "a_sheet.png" if picture.startswith(b"\x89PNG") else "a_sheet.bmp"
    text = json.dumps({"frames": layout, "meta": {"image": image, "size": {"w": 3, "h": 2}, "scale": "1"}})
    return text.encode() + b"\0" + picture


def png_rgba(pixels):
    """The pixels as a PNG of 8-bit RGBA, each row unfiltered."""
    rows = b"".join(b"\0" + b"".join(struct.pack(">I", (pixel & 0xFFFFFF) << 8 | pixel >> 24) for pixel in line)
                    for line in pixels)
    header = struct.pack(">IIBBBBB", len(pixels[0]), len(pixels), 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png(depth, color_type, rows, pixels=PIXELS, interlace=0, extra=(), pieces=1):
    """A PNG file of the picture's size whose rows (each after its filter
    byte, the passes one after another) are given."""
    width, height = len(pixels[0]), len(pixels)
    data = zlib.compress(rows, 9)
    step = -(-len(data) // pieces)
    idat = b"".join(chunk(b"IDAT", data[k:k + step]) for k in range(0, len(data), step))
    header = struct.pack(">IIBBBBB", width, height, depth, color_type, 0, 0, interlace)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + b"".join(extra) + idat + chunk(b"IEND", b"")


def png_rows(pixels, sample):
    """Each row's bytes (`sample` gives a pixel's), filtered by the filter
    of the row's number modulo 5."""
    rows, above = b"", None
    for y, line in enumerate(pixels):
        raw = b"".join(sample(pixel) for pixel in line)
        step = len(sample(line[0]))
        kind = y % 5
        out = bytearray()
        for k, value in enumerate(raw):
            a = raw[k - step] if k >= step else 0
            b = above[k] if above else 0
            c = above[k - step] if above and k >= step else 0
            p = a + b - c
            paeth = a if abs(p - a) <= abs(p - b) and abs(p - a) <= abs(p - c) else b if abs(p - b) <= abs(p - c) else c
            out.append((value - (0, a, b, (a + b) // 2, paeth)[kind]) & 0xFF)
        rows += bytes([kind]) + bytes(out)
        above = raw
    return rows


def png_seeds(table):
    rgb = lambda pixel: bytes([pixel >> 16 & 0xFF, pixel >> 8 & 0xFF, pixel & 0xFF])
    rgba = lambda pixel: rgb(pixel) + bytes([pixel >> 24])
    wide = lambda sample: lambda pixel: bytes(level for level in sample(pixel) for _ in (0, 1))
    grey = lambda pixel: bytes([pixel & 0xFF])
    index = lambda pixel: bytes([table.index(pixel & 0xFFFFFF)])
    palette = chunk(b"PLTE", b"".join(rgb(color) for color in table))
    hidden = chunk(b"tRNS", bytes(0 if color == 0x123456 else 255 for color in table))
    nibbles = b"".join(b"\x00" + packed_row(4, [table.index(p & 0xFFFFFF) for p in line])[:2] for line in PIXELS)
    # Adam7 of a 3 x 2 picture: passes 1 (x 0), 4 (x 2), 6 (x 1) and 7 (the
    # second row).
    passes = [[PIXELS[0][0]], [PIXELS[0][2]], [PIXELS[0][1]], PIXELS[1]]
    interlaced = b"".join(png_rows([line], rgba) for line in passes)
    good = png(8, 6, png_rows(PIXELS, rgba))
    return {
        "png_rgb8": png(8, 2, png_rows(PIXELS, rgb)),
        "png_rgba8": good,
        "png_rgb16": png(16, 2, png_rows(PIXELS, wide(rgb))),
        "png_rgba16": png(16, 6, png_rows(PIXELS, wide(rgba))),
        "png_grey8_key": png(8, 0, png_rows(PIXELS, grey), extra=[chunk(b"tRNS", b"\x00\x56")]),
        "png_grey_alpha16": png(16, 4, png_rows(PIXELS, wide(lambda pixel: grey(pixel) + bytes([pixel >> 24])))),
        "png_grey1": png(1, 0, b"\x00\xa0\x00\x40"),
        "png_palette8_trns": png(8, 3, png_rows(PIXELS, index), extra=[palette, hidden]),
        "png_palette4": png(4, 3, nibbles, extra=[palette]),
        "png_rgba8_interlaced": png(8, 6, interlaced, interlace=1),
        "png_rgba8_three_idat": png(8, 6, png_rows(PIXELS, rgba), pieces=3),
        "png_bad_crc": good[:29] + bytes(4) + good[33:],
        "png_bad_filter": png(8, 6, b"\x05" + png_rows(PIXELS, rgba)[1:]),
        "png_index_past_plte": png(8, 3, bytes([0, 0, 1, 9, 0, 2, 3, 0]), extra=[palette]),
        "png_cut_short": good[:60],
        "png_larger_than_a_canvas": png(8, 6, b"", pixels=[[0] * 300]),
    }


def main():
    table = sorted({pixel & 0xFFFFFF for line in PIXELS for pixel in line})
    rgba = [0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000]
    two = sorted({pixel & 0xFFFFFF for line in TWO for pixel in line})
    # As wide and as high as a canvas, in few bytes.
    wide = [[TWO[0][x % 3] for x in range(255)]]
    high = [[line[0]] for line in TWO * 128][:255]
    seeds = {
        "rgb24": bmp(24),
        "rgb24_top_down": bmp(24, top_down=True),
        "rgb32": bmp(32),
        "bitfields32": bmp(32, compression=3, masks=rgba),
        "v4_bitfields32": bmp(32, header_size=108, compression=3, masks=rgba),
        "v5_bitfields32_top_down": bmp(32, header_size=124, compression=3, masks=rgba, top_down=True),
        "indexed8": bmp(8, table=table),
        "rle8": bmp(8, compression=1, table=table, rows=bytes([3, 0, 0, 0, 3, 1, 0, 1])),
        "own32": bmp(32, resolution=0, alpha=False),
        "rgb32_fourth_byte_0": bmp(32, alpha=False),
        "rgb32_partial_alpha": bmp(32, pixels=PARTIAL),
        "bitfields32_fourth_byte_unmasked": bmp(32, compression=3, masks=rgba, pixels=PARTIAL),
        "bitfields32_in_52_byte_header": bmp(32, header_size=52, compression=3, masks=rgba),
        "bitfields32_in_56_byte_header": bmp(32, header_size=56, compression=3, masks=rgba, pixels=PARTIAL),
        "bitfields32_10_bits": bmp(32, compression=3, masks=[0x3FF, 0xFFC00, 0x3FF00000], alpha=False),
        "v4_bitfields32_no_alpha_mask": bmp(32, header_size=108, compression=3, masks=rgba[:3] + [0]),
        "indexed1": bmp(1, table=two, pixels=TWO),
        "indexed1_as_wide_as_a_canvas": bmp(1, table=two, pixels=wide),
        "indexed4": bmp(4, table=table),
        "indexed8_top_down": bmp(8, table=table, top_down=True),
        "rgb24_as_high_as_a_canvas": bmp(24, pixels=high),
        "rle4": bmp(4, compression=2, table=table, rows=bytes([3, 0x01, 0, 0, 3, 0x23, 0, 1])),
        "rgb16": bmp(16, rows=bytes(8 * 2)),
        "bitfields16": bmp(16, compression=3, masks=[0xF800, 0x07E0, 0x001F], rows=bytes(8 * 2)),
        "os2_indexed8": os2(8, table),
        "os2_indexed4": os2(4, table),
        "past_the_table": bmp(8, table=table)[:46] + struct.pack("<I", 2) + bmp(8, table=table)[50:],
        "compression_high_bit": bmp(24)[:30] + struct.pack("<I", 0x80000000) + bmp(24)[34:],
        "cut_short": bmp(24)[:60],
        "larger_than_a_canvas": bmp(24)[:18] + struct.pack("<i", 300) + bmp(24)[22:],
        "sheet_of_columns": sheet(bmp(24), 1, 2),
        "sheet_of_rows_listed": sheet(bmp(32, resolution=0, alpha=False), 3, 1, listed=True),
        "sheet_with_partial_alpha": sheet(bmp(32, pixels=PARTIAL), 1, 1),
        "sheet_indexed8_listed": sheet(bmp(8, table=table), 1, 2, listed=True),
        "sheet_rotated": sheet(bmp(24), 1, 2, more={"rotated": True}),
        "sheet_png": sheet(png_rgba(PARTIAL), 1, 2, listed=True),
        **png_seeds(table),
    }
    out = HERE / "picture_corpus"
    out.mkdir(exist_ok=True)
    for name, data in seeds.items():
        (out / name).write_bytes(data)


if __name__ == "__main__":
    main()
