#pragma once
// From the colors of a picture back to the indices of a frame block.

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>

#include "base/bitmap.h"

// The colors that spr2bmp paints: entries 1 to 255 of the color table, each
// by its low 24 bits. Built once, before any picture is read, and only read
// afterwards, by every thread (but for the cells that Nearest fills in as it
// is asked).
class ColorIndex {
  static constexpr int SlotBits = 12;

 public:
  explicit ColorIndex(std::span<const TColor, 256> colors);

  // What Nearest gave for the colors asked so far, for one thread and one
  // index: a picture holds few colors, each of them many times, and Nearest
  // measures the distance to several entries. A color takes over the slot
  // of another.
  class NearestCache {
    friend class ColorIndex;
    static constexpr std::uint32_t Free = ~0u;  // which no color is
    std::array<std::uint32_t, 1 << SlotBits> Colors;
    std::array<std::uint8_t, 1 << SlotBits> Entries;

   public:
    NearestCache() { Colors.fill(Free); }
  };

  // The lowest entry 1-255 that paints `color` (0x00BBGGRR), or 0 if none
  // does. Inline, as it is asked for every pixel; few slots are taken, so
  // the first slot looked at is nearly always the one.
  std::uint8_t Find(TColor color) const {
    for (std::size_t slot = SlotOf(color);; slot = (slot + 1) % Slots.size()) {
      if ((Slots[slot] & 0xFFFFFF) == color && Slots[slot] != 0) return static_cast<std::uint8_t>(Slots[slot] >> 24);
      if (Slots[slot] == 0) return 0;
    }
  }
  // The entry 1-255, other than those that paint fuchsia, at the least
  // squared distance over red, green and blue, the lowest of those at the
  // same distance; 0 if every entry paints fuchsia.
  std::uint8_t Nearest(TColor color) const;
  // The same, looked up in `cache` first.
  std::uint8_t Nearest(TColor color, NearestCache& cache) const {
    const std::size_t slot = SlotOf(color);
    if (cache.Colors[slot] != color) {
      cache.Colors[slot] = color;
      cache.Entries[slot] = Nearest(color);
    }
    return cache.Entries[slot];
  }

  // The entries of 8 pixels as spr2bmp writes them (blue, green, red and a
  // byte not read, 32 bytes), as Find gives them, into `indices`, 0 for
  // fuchsia, from one look at the table each: with AVX2, all 8 at once, as
  // that look is most of what packing a large picture costs. Returns the
  // mask (bit k for pixel k) of those that one look did not find, a color
  // that no entry paints among them, whose index it leaves 0.
  std::uint32_t FindEight(const std::uint8_t* pixels, std::uint8_t* indices) const;

 private:
  // Open addressing by the color: each slot holds a color with its entry
  // in the top byte, or 0 where it is free (no entry is 0).
  static constexpr std::uint32_t SlotFactor = 0x9E3779B1u;
  static std::size_t SlotOf(TColor color) { return (color * SlotFactor) >> (32 - SlotBits); }
#if defined(__x86_64__)
  std::uint32_t FindEightAtOnce(const std::uint8_t* pixels, std::uint8_t* indices) const;
#endif
  std::array<std::uint32_t, 1 << SlotBits> Slots{};
  // For Nearest, the cube cut into cells of CellLevels levels of each of
  // red, green and blue, and the entries that may be the nearest to a color
  // of each, by index: cell k's Counts[k] from Candidates + 255 k.
  static constexpr int CellBits = 4, CellLevels = 256 >> CellBits, Cells = 1 << 3 * CellBits;
  static constexpr std::uint32_t CellMask = (1u << CellBits) - 1;
  static std::size_t CellOf(TColor color) {
    return (color >> (8 - CellBits) & CellMask) | (color >> (16 - CellBits) & CellMask) << CellBits |
           (color >> (24 - CellBits) & CellMask) << 2 * CellBits;
  }
  // A cell's entries are found by the first Nearest of any thread in it,
  // as they take a few microseconds and most runs ask for no nearest color
  // or few; into room for every entry in every cell, allocated with the
  // index but not filled in, so that finding them cannot fail.
  void MakeCell(std::size_t cell) const noexcept;
  std::array<TColor, 256> Colors{};
  mutable std::array<std::once_flag, Cells> CellsMade;
  mutable std::array<std::uint8_t, Cells> Counts{};
  std::unique_ptr<std::uint8_t[]> Candidates;
};
