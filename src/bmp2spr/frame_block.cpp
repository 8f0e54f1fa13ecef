#include "bmp2spr/frame_block.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace {

constexpr std::uint64_t Mix(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  return h ^ (h >> 33);
}

// Each hash in four lanes, word k in lane k % 4, so that the multiplies of
// a word do not wait for those of the word before it; the lanes are mixed
// into the hash in turn, so that no two of them can trade words unseen.
// Every step is on 64 bits, so that a block has one key on every build,
// whatever the width of std::size_t.
BlockKey KeyOf(const FrameEntry& entry, const std::vector<std::uint8_t>& block) {
  constexpr std::size_t Lanes = 4;
  std::array<std::uint64_t, Lanes> first, second;
  for (std::size_t lane = 0; lane < Lanes; ++lane) {
    const std::uint64_t seed = lane;
    first[lane] = 0x9E3779B97F4A7C15ull ^ (entry.Columns | entry.Rows << 8) ^ seed << 16;
    second[lane] = 0xC2B2AE3D27D4EB4Full ^ block.size() ^ seed << 56;
  }
  const auto take = [&](std::size_t lane, std::uint64_t word) {
    first[lane] = (first[lane] ^ word) * 0x100000001B3ull;
    first[lane] = first[lane] << 29 | first[lane] >> 35;
    second[lane] = Mix(second[lane] + word);
  };
  std::size_t at = 0;
  for (; at + 8 * Lanes <= block.size(); at += 8 * Lanes)
    for (std::size_t lane = 0; lane < Lanes; ++lane) {
      std::uint64_t word;
      std::memcpy(&word, block.data() + at + 8 * lane, 8);
      take(lane, word);
    }
  // The last words, the last one filled up with zeros.
  for (std::size_t lane = 0; at < block.size(); at += 8, ++lane) {
    std::uint64_t word = 0;
    std::memcpy(&word, block.data() + at, std::min<std::size_t>(8, block.size() - at));
    take(lane, word);
  }
  BlockKey key{0, 0};
  for (std::size_t lane = 0; lane < Lanes; ++lane) {
    key.First = Mix(key.First ^ first[lane]);
    key.Second = Mix(key.Second + second[lane]);
  }
  return key;
}

}  // namespace

namespace {

// The index of the pixel at (x, y) as Find gives it, or as Nearest does
// where no entry paints it and the nearest colors are asked (`nearest`
// given), else noted as Stray if it is the first such; 0 for background.
std::uint8_t IndexOf(TColor color, bool background, int x, int y, const ColorIndex& colors,
                     ColorIndex::NearestCache* nearest, PackedFrame& packed) {
  if (background || color == clFuchsia) return 0;
  std::uint8_t index = colors.Find(color);
  if (index == 0 && nearest && (index = colors.Nearest(color, *nearest)) != 0) ++packed.Nearest;
  if (index == 0 && !packed.Stray) packed.Stray = StrayPixel{x, y, color};
  return index;
}

// Maps the pixels to indices, every one written, row by row, and notes the
// rows and columns that hold any; returns the block's bounds as left, top,
// right, bottom, right < 0 for background only.
template <bool AsWritten>
std::array<int, 4> MapPixels(const DecodedPicture& picture, const ColorIndex& colors,
                             ColorIndex::NearestCache* nearest, std::uint8_t* indices, PackedFrame& packed) {
  std::array<int, 4> bounds{picture.Width, picture.Height, -1, -1};
  for (int y = 0; y < picture.Height; ++y, indices += picture.Width) {
    const std::uint8_t* row = picture.Top + y * picture.Stride;
    // Little-endian: blue, green, red and a byte not read as 0x??RRGGBB;
    // red, green, blue, alpha as 0xAABBGGRR.
    const auto index = [&](int x) {
      std::uint32_t word;
      std::memcpy(&word, row + 4 * x, 4);
      const TColor color = AsWritten ? ToColor(word) : word & 0xFFFFFF;
      return IndexOf(color, !AsWritten && word >> 24 == 0, x, y, colors, nearest, packed);
    };
    int x = 0;
    if constexpr (AsWritten) {
      for (; x + 8 <= picture.Width; x += 8)
        for (std::uint32_t missed = colors.FindEight(row + 4 * x, indices + x); missed != 0; missed &= missed - 1) {
          const int k = x + std::countr_zero(missed);
          indices[k] = index(k);
        }
    }
    for (; x < picture.Width; ++x) indices[x] = index(x);
    int first = 0, final = picture.Width - 1;
    while (first < picture.Width && indices[first] == 0) ++first;
    if (first == picture.Width) continue;
    while (indices[final] == 0) --final;
    bounds[0] = std::min(bounds[0], first), bounds[2] = std::max(bounds[2], final);
    bounds[1] = std::min(bounds[1], y), bounds[3] = y;
  }
  return bounds;
}

}  // namespace

void PackPicture(const DecodedPicture& picture, const ColorIndex& colors, ColorIndex::NearestCache* nearest,
                 std::vector<std::uint8_t>& indices, PackedFrame& packed) {
  packed.Width = picture.Width;
  packed.Height = picture.Height;
  packed.Entry = {};
  packed.Block.clear();
  packed.Nearest = 0;
  packed.Stray.reset();
  indices.resize(static_cast<std::size_t>(picture.Width) * picture.Height);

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
