/*
 * Lays out the input files of a run and gives the colors expected from their palettes.
 */
#include "support/workspace.h"

namespace fs = std::filesystem;

std::uint32_t Paint(int index) {
  if (index == 0) return Fuchsia;
  // Byte 130 takes entry 2 of the high palette.
  return index < 128 ? RampColor(LowSeed, index) : RampColor(HighSeed, index - 128);
}

std::string LongName() {
  // 19 * 200 + 196 + 4 = 4,000 bytes.
  std::string name;
  for (int k = 0; k < 19; ++k) name.append(199, 'd').append("/");
  return name.append(196, 'h').append(".spr");
}

void WriteInputs(const fs::path& folder, const Bytes& sprite, const fs::path& spriteName) {
  fs::create_directories((folder / spriteName).parent_path());
  WriteFile(folder / "low.pal", RampPalette(LowSeed));
  WriteFile(folder / "high.pal", RampPalette(HighSeed));
  WriteFile(folder / spriteName, sprite);
}
