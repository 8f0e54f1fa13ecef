#pragma once
// A picture turned back into a frame: the smallest block that holds every
// pixel that is not background, as color indices.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <vector>

#include "bmp2spr/color_index.h"
#include "bmp2spr/read_picture.h"
#include "sprite/sprite.h"

// A pixel whose color no entry paints.
struct StrayPixel {
  int X, Y;  // from the top left
  TColor Color;
};

// Two independent 64-bit hashes of a block with its columns and rows: the
// blocks of a sprite file are told apart by them, so that each is stored
// once.
struct BlockKey {
  std::uint64_t First, Second;
  bool operator==(const BlockKey&) const = default;
};

struct PackedFrame {
  int Width = 0, Height = 0;  // of the picture
  FrameEntry Entry{};  // Left, Top, Columns and Rows; 0 x 0 for background only
  std::vector<std::uint8_t> Block;  // Rows x Columns indices, row by row from the top
  BlockKey Key{};
  std::size_t Nearest = 0;  // pixels given the nearest color
  std::optional<StrayPixel> Stray;  // the first, where colors are not taken for the nearest
  // What made the picture unreadable; the rest is then not filled in.
  std::exception_ptr Failure;
};

// Packs a picture of at most 255 x 255. A pixel of alpha 0 is background,
// whatever its color, and so is fuchsia; background inside the block is
// index 0. With `nearest` given, a color that no entry paints is given the
// nearest entry, looked up there first (a caller keeps it for the pictures
// it packs, which mostly hold the same colors); without, the first such
// pixel is noted as Stray. `indices` is room for the picture's indices,
// kept for the next picture.
void PackPicture(const DecodedPicture& picture, const ColorIndex& colors, ColorIndex::NearestCache* nearest,
                 std::vector<std::uint8_t>& indices, PackedFrame& packed);
