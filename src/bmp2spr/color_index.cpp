#include "bmp2spr/color_index.h"

#include <algorithm>
#include <cstring>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr TColor Low24(TColor color) { return color & 0xFFFFFF; }

int Channel(TColor color, int shift) { return static_cast<int>(color >> shift & 0xFF); }

int Distance(TColor one, TColor other) {
  const int red = Channel(one, 0) - Channel(other, 0), green = Channel(one, 8) - Channel(other, 8),
            blue = Channel(one, 16) - Channel(other, 16);
  return red * red + green * green + blue * blue;
}

// The least and the greatest distance of `color` from a color of the cell
// whose lowest red, green and blue are those of `low`, `levels` of each.
std::pair<int, int> DistancesFromCell(TColor color, TColor low, int levels) {
  int least = 0, greatest = 0;
  for (const int shift : {0, 8, 16}) {
    const int level = Channel(color, shift), from = Channel(low, shift), to = from + levels - 1;
    const int nearer = level < from ? from - level : level > to ? level - to : 0;
    const int farther = std::max(level - from, to - level);
    least += nearer * nearer;
    greatest += farther * farther;
  }
  return {least, greatest};
}

}  // namespace

ColorIndex::ColorIndex(std::span<const TColor, 256> colors)
    : Candidates(new std::uint8_t[std::size_t{255} * Cells]) {
  for (int index = 1; index < 256; ++index) {
    const TColor color = Low24(colors[index]);
    Colors[index] = color;
    std::size_t slot = SlotOf(color);
    while (Slots[slot] != 0 && Low24(Slots[slot]) != color) slot = (slot + 1) % Slots.size();
    // The first entry of a color keeps its slot: the lowest index is written.
    if (Slots[slot] == 0) Slots[slot] = color | static_cast<std::uint32_t>(index) << 24;
  }
}

void ColorIndex::MakeCell(std::size_t cell) const noexcept {
  // The nearest entry to a color of the cell is at most as far as the entry
  // whose farthest color of the cell is the nearest: an entry whose nearest
  // color of the cell is farther than that is never the nearest, nor as
  // near.
  const TColor low = static_cast<TColor>((cell & CellMask) * CellLevels | (cell >> CellBits & CellMask) * CellLevels << 8 |
                                         (cell >> 2 * CellBits) * CellLevels << 16);
  int most = 0;
  bool any = false;
  for (int index = 1; index < 256; ++index)
    if (Colors[index] != clFuchsia) {
      const int greatest = DistancesFromCell(Colors[index], low, CellLevels).second;
      most = any ? std::min(most, greatest) : greatest;
      any = true;
    }
  std::uint8_t* const candidates = Candidates.get() + 255 * cell;
  std::uint8_t count = 0;
  for (int index = 1; index < 256; ++index)
    if (Colors[index] != clFuchsia && DistancesFromCell(Colors[index], low, CellLevels).first <= most)
      candidates[count++] = static_cast<std::uint8_t>(index);
  Counts[cell] = count;
}

std::uint8_t ColorIndex::Nearest(TColor color) const {
  const std::size_t cell = CellOf(color);
  std::call_once(CellsMade[cell], [this, cell] { MakeCell(cell); });
  const std::uint8_t* const candidates = Candidates.get() + 255 * cell;
  std::uint8_t nearest = 0;
  int least = 0;
  for (int k = 0; k < Counts[cell]; ++k) {
    const std::uint8_t index = candidates[k];
    const int distance = Distance(color, Colors[index]);
    if (nearest == 0 || distance < least) {
      nearest = index;
      least = distance;
    }
  }
  return nearest;
}

#if defined(__x86_64__)

namespace {

const bool HasAvx2 = [] {
  __builtin_cpu_init();  // which may not have run yet, before main
  return __builtin_cpu_supports("avx2") != 0;
}();

}  // namespace

__attribute__((target("avx2"))) std::uint32_t ColorIndex::FindEightAtOnce(const std::uint8_t* pixels,
                                                                           std::uint8_t* indices) const {
  const __m256i words = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels));
  // Blue, green, red and the byte not read to red, green, blue and 0.
  const __m256i toColor = _mm256_setr_epi8(2, 1, 0, -1, 6, 5, 4, -1, 10, 9, 8, -1, 14, 13, 12, -1,  //
                                           2, 1, 0, -1, 6, 5, 4, -1, 10, 9, 8, -1, 14, 13, 12, -1);
  const __m256i colors = _mm256_shuffle_epi8(words, toColor);
  // The low 32 bits of the product, shifted right by 20, give 0 to 4095 as in SlotOf, so the
  // gather stays inside Slots.
  const __m256i slots =
      _mm256_srli_epi32(_mm256_mullo_epi32(colors, _mm256_set1_epi32(static_cast<int>(SlotFactor))), 32 - SlotBits);
  const __m256i entries = _mm256_i32gather_epi32(reinterpret_cast<const int*>(Slots.data()), slots, 4);
  // Fuchsia is background, even where an entry paints it.
  const __m256i fuchsia = _mm256_cmpeq_epi32(colors, _mm256_set1_epi32(clFuchsia));
  // A free slot's 0 would match black, so lanes with a zero entry are cleared along with fuchsia.
  const __m256i found = _mm256_andnot_si256(
      _mm256_or_si256(fuchsia, _mm256_cmpeq_epi32(entries, _mm256_setzero_si256())),
      _mm256_cmpeq_epi32(_mm256_and_si256(entries, _mm256_set1_epi32(0xFFFFFF)), colors));
  // The entries found, each half's four in its low four bytes.
  const __m256i topBytes = _mm256_setr_epi8(3, 7, 11, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  //
                                            3, 7, 11, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m256i found8 = _mm256_shuffle_epi8(_mm256_and_si256(entries, found), topBytes);
  const std::uint32_t low = static_cast<std::uint32_t>(_mm256_cvtsi256_si32(found8));
  const std::uint32_t high = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm256_extracti128_si256(found8, 1)));
  std::memcpy(indices, &low, 4);
  std::memcpy(indices + 4, &high, 4);
  // A lane's sign bit is set where its pixel is settled; inverted, a miss of pixel 2 alone gives
  // 4.
  return ~static_cast<std::uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_or_si256(found, fuchsia)))) & 0xFF;
}

#endif

std::uint32_t ColorIndex::FindEight(const std::uint8_t* pixels, std::uint8_t* indices) const {
#if defined(__x86_64__)
  if (HasAvx2) return FindEightAtOnce(pixels, indices);
#endif
  std::uint32_t missed = 0;
  for (int k = 0; k < 8; ++k) {
    std::uint32_t word;
    std::memcpy(&word, pixels + 4 * k, 4);
    const TColor color = ToColor(word);
    const std::uint32_t entry = Slots[SlotOf(color)];
    indices[k] = 0;
    if (color == clFuchsia) continue;
    if (entry != 0 && Low24(entry) == color)
      indices[k] = static_cast<std::uint8_t>(entry >> 24);
    else
      missed |= 1u << k;
  }
  return missed;
}
