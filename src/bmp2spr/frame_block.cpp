#include "bmp2spr/frame_block.h"

#include <algorithm>
#include <array>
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
  std::uint64_t first = 0x9E3779B97F4A7C15ull ^ (entry.Columns | entry.Rows << 8);
  std::uint64_t second = 0xC2B2AE3D27D4EB4Full ^ block.size();
  for (std::size_t at = 0; at < block.size(); at += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, block.data() + at, std::min<std::size_t>(8, block.size() - at));
    first = (first ^ word) * 0x100000001B3ull;
    first = first << 29 | first >> 35;
    second = Mix(second + word);
  }
  return {Mix(first), second};
}

}  // namespace

namespace {

// Maps the pixels to indices, row by row, and notes the rows and columns
// that hold any; returns the block's bounds as left, top, right, bottom,
// right < 0 for background only.
template <bool AsWritten>
std::array<int, 4> MapPixels(const DecodedPicture& picture, const ColorIndex& colors, bool nearest,
                             std::uint8_t* indices, PackedFrame& packed) {
  std::array<int, 4> bounds{picture.Width, picture.Height, -1, -1};
  for (int y = 0; y < picture.Height; ++y, indices += picture.Width) {
    const std::uint8_t* pixel = picture.Top + y * picture.Stride;
    int first = -1, final = -1;
    for (int x = 0; x < picture.Width; ++x, pixel += 4) {
      std::uint32_t word;
      std::memcpy(&word, pixel, 4);
      // Little-endian: blue, green, red and a byte not read as 0x??RRGGBB;
      // red, green, blue, alpha as 0xAABBGGRR.
      const TColor color = AsWritten ? ToColor(word) : word & 0xFFFFFF;
      if ((!AsWritten && word >> 24 == 0) || color == clFuchsia) continue;
      std::uint8_t index = colors.Find(color);
      if (index == 0 && nearest && (index = colors.Nearest(color)) != 0) ++packed.Nearest;
      if (index == 0) {
        if (!packed.Stray) packed.Stray = StrayPixel{x, y, color};
        continue;
      }
      indices[x] = index;
      if (first < 0) first = x;
      final = x;
    }
    if (first < 0) continue;
    bounds[0] = std::min(bounds[0], first), bounds[2] = std::max(bounds[2], final);
    bounds[1] = std::min(bounds[1], y), bounds[3] = y;
  }
  return bounds;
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

  const auto [left, top, right, bottom] =
      picture.AsWritten ? MapPixels<true>(picture, colors, nearest, indices.data(), packed)
                        : MapPixels<false>(picture, colors, nearest, indices.data(), packed);
  if (right >= 0) {
    packed.Entry.Left = static_cast<std::uint8_t>(left);
    packed.Entry.Top = static_cast<std::uint8_t>(top);
    packed.Entry.Columns = static_cast<std::uint8_t>(right - left + 1);
    packed.Entry.Rows = static_cast<std::uint8_t>(bottom - top + 1);
    for (int y = top; y <= bottom; ++y) {
      const auto row = indices.begin() + static_cast<std::ptrdiff_t>(y) * picture.Width;
      packed.Block.insert(packed.Block.end(), row + left, row + right + 1);
    }
  }
  packed.Key = KeyOf(packed.Entry, packed.Block);
}
