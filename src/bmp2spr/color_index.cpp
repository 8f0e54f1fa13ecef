#include "bmp2spr/color_index.h"

namespace {

constexpr TColor Low24(TColor color) { return color & 0xFFFFFF; }

int Channel(TColor color, int shift) { return static_cast<int>(color >> shift & 0xFF); }

}  // namespace

ColorIndex::ColorIndex(std::span<const TColor, 256> colors) {
  for (int index = 1; index < 256; ++index) {
    const TColor color = Low24(colors[index]);
    Colors[index] = color;
    std::size_t slot = SlotOf(color);
    while (Slots[slot] != 0 && Low24(Slots[slot]) != color) slot = (slot + 1) % Slots.size();
    // The first entry of a color keeps its slot: the lowest index is written.
    if (Slots[slot] == 0) Slots[slot] = color | static_cast<std::uint32_t>(index) << 24;
  }
}

std::uint8_t ColorIndex::Nearest(TColor color) const {
  std::uint8_t nearest = 0;
  int least = 0;
  for (int index = 1; index < 256; ++index) {
    if (Colors[index] == clFuchsia) continue;
    int distance = 0;
    for (const int shift : {0, 8, 16}) {
      const int step = Channel(color, shift) - Channel(Colors[index], shift);
      distance += step * step;
    }
    if (nearest == 0 || distance < least) {
      nearest = static_cast<std::uint8_t>(index);
      least = distance;
    }
  }
  return nearest;
}
