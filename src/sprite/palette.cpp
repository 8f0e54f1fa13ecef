/*
 * Fills the shared ColorTable from two palette files, one half each.
 */
#include "sprite/palette.h"

#include "base/program.h"

TColor ColorTable[256];

// Must follow LoadPalettes, which overwrites entry 0.
void MakeIndexZeroSeeThrough(std::span<TColor, 256> colors) { colors[0] = clFuchsia; }

void ReadPaletteRecords(TStream& file, std::span<TColor, PaletteColors> colors) {
  for (TColor& color : colors) {
    const TColor red = file.ReadByte();
    const TColor green = file.ReadByte();
    const TColor blue = file.ReadByte();
    // The factors are 4, 4 * 256 and 4 * 65536, red lowest: levels 63, 0, 1 give 252 + 262144 =
    // 262396.
    color = red * 4 + green * 1024 + blue * 262144;
  }
}

void LoadPalettes() {
  const std::span<TColor, 256> table(ColorTable);
  {
    TFileStream low(ParamStr(2), fmOpenRead);
    ReadPaletteRecords(low, table.first<PaletteColors>());
  }
  TFileStream high(ParamStr(3), fmOpenRead);
  ReadPaletteRecords(high, table.last<PaletteColors>());
}
