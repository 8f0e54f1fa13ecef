/*
 * Turns a decoded picture into palette indices, cuts them to the smallest rectangle around the
 * pixels that got a color, and keys that block with two 64-bit hashes. Pixels left out keep index
 * 0.
 */
#include "pack/frame_block.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint64_t Mix(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  return h ^ (h >> 33);
}

BlockKey KeyOf(const FrameEntry& entry, const std::vector<std::uint8_t>& block) {
  // The shape is part of the key, so the same six bytes as 2 x 3 and as 3 x 2 differ. Left and Top
  // are not, so a block keeps its key wherever it sits.
  std::uint64_t first = 0x9E3779B97F4A7C15ull ^ (entry.Columns | entry.Rows << 8);
  std::uint64_t second = 0xC2B2AE3D27D4EB4Full ^ block.size();
  for (std::size_t at = 0; at < block.size(); at += 8) {
    std::uint64_t word = 0;
    // The last word may be short and is padded with zeros; the size that seeds `second` tells
    // padding from real zeros.
    std::memcpy(&word, block.data() + at, std::min<std::size_t>(8, block.size() - at));
    first = (first ^ word) * 0x100000001B3ull;
    first = first << 29 | first >> 35;
    second = Mix(second + word);
  }
  return {Mix(first), second};
}

}  // namespace

void PackPicture(const DecodedPicture& picture, const ColorIndex& colors, bool nearest,
                 std::vector<std::uint8_t>& indices, PackedFrame& packed) {
  packed.Width = picture.Width;
  packed.Height = picture.Height;
  packed.Entry = {};
  packed.Block.clear();
  packed.Nearest = 0;
  packed.Stray.reset();
  indices.assign(static_cast<std::size_t>(picture.Width) * picture.Height, 0);

  int left = picture.Width, top = picture.Height, right = -1, bottom = -1;
  const std::uint8_t* pixel = picture.Rgba.get();
  for (int y = 0; y < picture.Height; ++y) {
    for (int x = 0; x < picture.Width; ++x, pixel += 4) {
      const TColor color = pixel[0] | pixel[1] << 8 | pixel[2] << 16;
      if (pixel[3] == 0 || color == clFuchsia) continue;
      std::uint8_t index = colors.Find(color);
      if (index == 0 && nearest && (index = colors.Nearest(color)) != 0) ++packed.Nearest;
      // Only the first stray in reading order is kept, and strays do not widen the rectangle.
      if (index == 0) {
        if (!packed.Stray) packed.Stray = StrayPixel{x, y, color};
        continue;
      }
      indices[static_cast<std::size_t>(y) * picture.Width + x] = index;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  // No pixel got a color: the entry stays zero and the block empty, so such frames share one key.
  if (right < 0) {
    packed.Key = KeyOf(packed.Entry, packed.Block);
    return;
  }
  // These fit a byte, as Packer::Pack passes on only pictures up to 255 x 255.
  packed.Entry.Left = static_cast<std::uint8_t>(left);
  packed.Entry.Top = static_cast<std::uint8_t>(top);
  packed.Entry.Columns = static_cast<std::uint8_t>(right - left + 1);
  packed.Entry.Rows = static_cast<std::uint8_t>(bottom - top + 1);
  for (int y = top; y <= bottom; ++y) {
    const auto row = indices.begin() + static_cast<std::ptrdiff_t>(y) * picture.Width;
    packed.Block.insert(packed.Block.end(), row + left, row + right + 1);
  }
  packed.Key = KeyOf(packed.Entry, packed.Block);
}
