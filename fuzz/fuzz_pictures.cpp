// Decodes arbitrary bytes as a picture file and packs it into a frame
// block over fixed palettes, with and without taking the nearest colors,
// checking what bmp2spr relies on: a picture is refused, or larger than a
// canvas, or decoded whole at most 255 x 255; and its block is the smallest rectangle of its
// pixels that are not background.

#include <array>
#include <cstdlib>
#include <new>
#include <vector>

#include "pack/color_index.h"
#include "pack/frame_block.h"
#include "pack/read_picture.h"
#include "platform/errors.h"

namespace {

void Require(bool holds) {
  if (!holds) std::abort();
}

// Colors 1 to 255 spread over the cube, some of them twice.
const ColorIndex& Colors() {
  static const ColorIndex colors = [] {
    std::array<TColor, 256> table{};
    for (std::uint32_t k = 1; k < 256; ++k) table[k] = (k * 0x2F1B37u) & 0xFCFCFC;
    table[200] = table[100];
    return ColorIndex(table);
  }();
  return colors;
}

bool RowHasPixel(const PackedFrame& packed, int row) {
  for (int x = 0; x < packed.Entry.Columns; ++x)
    if (packed.Block[static_cast<std::size_t>(row) * packed.Entry.Columns + x] != 0) return true;
  return false;
}

bool ColumnHasPixel(const PackedFrame& packed, int column) {
  for (int y = 0; y < packed.Entry.Rows; ++y)
    if (packed.Block[static_cast<std::size_t>(y) * packed.Entry.Columns + column] != 0) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > MaxPictureFile) return 0;
  DecodedPicture picture;
  try {
    DecodePicture({data, size}, "fuzz.bmp", picture);
  } catch (const Exception&) {
    return 0;
  } catch (const std::bad_alloc&) {
    return 0;
  }
  if (!picture.Top) {
    Require(size == 0 ? picture.Width == 0 && picture.Height == 0 : picture.Width > 255 || picture.Height > 255);
    return 0;
  }
  // A BMP file may hold no columns or no rows, a picture of no pixels.
  Require(picture.Width >= 0 && picture.Width <= 255 && picture.Height >= 0 && picture.Height <= 255);

  std::vector<std::uint8_t> indices;
  for (const bool nearest : {false, true}) {
    PackedFrame packed;
    PackPicture(picture, Colors(), nearest, indices, packed);
    const FrameEntry& entry = packed.Entry;
    Require(packed.Width == picture.Width && packed.Height == picture.Height);
    Require(packed.Block.size() == std::size_t{entry.Columns} * entry.Rows);
    Require(entry.Left + entry.Columns <= picture.Width && entry.Top + entry.Rows <= picture.Height);
    Require(!nearest || !packed.Stray);
    if (packed.Block.empty()) {
      Require(entry.Left == 0 && entry.Top == 0 && entry.Columns == 0 && entry.Rows == 0);
      continue;
    }
    Require(RowHasPixel(packed, 0) && RowHasPixel(packed, entry.Rows - 1));
    Require(ColumnHasPixel(packed, 0) && ColumnHasPixel(packed, entry.Columns - 1));
  }
  return 0;
}
