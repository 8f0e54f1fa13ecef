/*
 * Checks how a stream of three-byte red, green, blue records becomes palette colours, with red in
 * the lowest byte. Each test passes raw bytes through Load and compares the resulting array.
 */
#include "sprite/palette.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

std::array<TColor, PaletteColors> Load(const std::vector<std::uint8_t>& file) {
  std::array<TColor, PaletteColors> colors;
  // A nonzero filler, so that an entry the reader leaves unwritten cannot pass for a zero one.
  colors.fill(0xDEADBEEF);
  TMemoryStream stream(file);
  ReadPaletteRecords(stream, colors);
  return colors;
}

TEST(ReadPaletteRecords, ScalesSixBitLevelsByFourAndAddsTheChannels) {
  const struct {
    std::uint8_t red, green, blue;
    TColor color;
  } cases[] = {
      {63, 63, 63, 0xFCFCFC},
      {63, 0, 0, 0x0000FC},
      {0, 0, 63, 0xFC0000},
      {1, 2, 3, 0x0C0804},
      {0, 0, 0, 0x000000},
      {64, 0, 0, 0x000100},     // a level above 63 carries into the next channel
      {0, 0, 64, 0x01000000},   // and blue into the top byte
  };
  std::vector<std::uint8_t> file;
  for (const auto& c : cases) file.insert(file.end(), {c.red, c.green, c.blue});
  const auto colors = Load(file);
  for (std::size_t k = 0; k < std::size(cases); ++k) EXPECT_EQ(colors[k], cases[k].color) << "record " << k;
}

TEST(ReadPaletteRecords, ReadsOnlyTheFirst128Records) {
  std::vector<std::uint8_t> file(384 + 30);
  // The bytes past 384 start at 18, 19, 20 where the file starts at 0, 1, 2, so wrapping round to
  // the first entries would change them.
  for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<std::uint8_t>(i % 61);
  const std::vector<std::uint8_t> first384(file.begin(), file.begin() + 384);
  EXPECT_EQ(Load(file), Load(first384));
}

TEST(ReadPaletteRecords, LevelsThatAShortFileDoesNotHoldAreZero) {
  const auto colors = Load({10, 20, 30, 40});
  EXPECT_EQ(colors[0], TColor{10 * 4 + 20 * 1024 + 30 * 262144});
  // The fourth byte is the red of record 1, whose green and blue are missing: 40 * 4 = 160.
  EXPECT_EQ(colors[1], TColor{40 * 4});
  for (int k = 2; k < PaletteColors; ++k) ASSERT_EQ(colors[k], 0u) << "record " << k;
  for (TColor color : Load({})) ASSERT_EQ(color, 0u);
}

}  // namespace
