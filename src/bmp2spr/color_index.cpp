#include "bmp2spr/color_index.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr TColor Low24(TColor color) { return color & 0xFFFFFF; }

int Channel(TColor color, int shift) { return static_cast<int>(color >> shift & 0xFF); }

// An entry as ByGreen holds it, and its parts.
std::uint32_t ByGreenEntry(TColor color, int index) {
  return static_cast<std::uint32_t>(Channel(color, 8) << 24 | index << 16 | Channel(color, 0) << 8 | Channel(color, 16));
}
int GreenOf(std::uint32_t entry) { return static_cast<int>(entry >> 24); }
int IndexOfEntry(std::uint32_t entry) { return static_cast<int>(entry >> 16 & 0xFF); }

}  // namespace

ColorIndex::ColorIndex(std::span<const TColor, 256> colors) {
  for (int index = 1; index < 256; ++index) {
    const TColor color = Low24(colors[index]);
    if (color != clFuchsia) ByGreen[Painted++] = ByGreenEntry(color, index);
    std::size_t slot = SlotOf(color);
    while (Slots[slot] != 0 && Low24(Slots[slot]) != color) slot = (slot + 1) % Slots.size();
    // The first entry of a color keeps its slot: the lowest index is written.
    if (Slots[slot] == 0) Slots[slot] = color | static_cast<std::uint32_t>(index) << 24;
  }
  std::sort(ByGreen.begin(), ByGreen.begin() + static_cast<std::ptrdiff_t>(Painted));
}

// From the entries of the color's green outwards, one side and the other,
// each side until its green alone is farther than the nearest so far: of
// the entries not looked at, none is nearer, nor as near with a lower index.
std::uint8_t ColorIndex::Nearest(TColor color) const {
  const int red = Channel(color, 0), green = Channel(color, 8), blue = Channel(color, 16);
  const auto begin = ByGreen.begin(), end = begin + static_cast<std::ptrdiff_t>(Painted);
  auto up = std::lower_bound(begin, end, ByGreenEntry(0, 0) | static_cast<std::uint32_t>(green) << 24), down = up;
  int nearest = 0, least = 0;
  const auto take = [&](std::uint32_t entry) {
    const int r = red - Channel(entry, 8), g = green - GreenOf(entry), b = blue - Channel(entry, 0);
    const int distance = r * r + g * g + b * b, index = IndexOfEntry(entry);
    if (nearest == 0 || distance < least || (distance == least && index < nearest)) nearest = index, least = distance;
  };
  const auto farther = [&](std::uint32_t entry) {
    const int g = green - GreenOf(entry);
    return nearest != 0 && g * g > least;
  };
  for (bool upward = true, downward = true; upward || downward;) {
    upward = up != end && !farther(*up);
    if (upward) take(*up++);
    downward = down != begin && !farther(*(down - 1));
    if (downward) take(*--down);
  }
  return static_cast<std::uint8_t>(nearest);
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
  const __m256i slots =
      _mm256_srli_epi32(_mm256_mullo_epi32(colors, _mm256_set1_epi32(static_cast<int>(SlotFactor))), 32 - SlotBits);
  const __m256i entries = _mm256_i32gather_epi32(reinterpret_cast<const int*>(Slots.data()), slots, 4);
  // Fuchsia is background, even where an entry paints it.
  const __m256i fuchsia = _mm256_cmpeq_epi32(colors, _mm256_set1_epi32(clFuchsia));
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
