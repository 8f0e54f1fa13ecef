#include "output/bmp.h"

#include <gtest/gtest.h>

namespace {

TBitmap Fuchsia(int width, int height) {
  TBitmap bitmap;
  bitmap.Canvas.Brush.Color = clFuchsia;
  bitmap.SetWidth(width);
  bitmap.SetHeight(height);
  return bitmap;
}

TEST(EncodeBmp, WritesTheTwoByTwoPictureByteForByte) {
  TBitmap bitmap = Fuchsia(2, 2);
  bitmap.Canvas.SetPixel(1, 0, 4 + 252 * 65536);  // red 4, blue 252
  bitmap.Canvas.SetPixel(0, 1, 4 * 256);          // green 4
  std::vector<std::uint8_t> file;
  EncodeBmp(bitmap, file);

  const std::vector<std::uint8_t> expected = {
      0x42, 0x4D, 0x46, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x36, 0x00, 0x00, 0x00,  //
      0x28, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00,
      0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //
      0x00, 0x04, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00,                          // y = 1
      0xFF, 0x00, 0xFF, 0x00, 0xFC, 0x00, 0x04, 0x00};                         // y = 0
  EXPECT_EQ(file, expected);
}

TEST(EncodeBmp, HeaderFollowsTheSizeOfTheLargestCanvas) {
  TBitmap bitmap = Fuchsia(255, 3);
  std::vector<std::uint8_t> file;
  EncodeBmp(bitmap, file);
  const auto u32 = [&](std::size_t at) {
    return file[at] | file[at + 1] << 8 | file[at + 2] << 16 | file[at + 3] << 24;
  };
  ASSERT_EQ(file.size(), 54u + 4 * 255 * 3);
  EXPECT_EQ(u32(2), 54 + 4 * 255 * 3);
  EXPECT_EQ(u32(18), 255);
  EXPECT_EQ(u32(22), 3);
  EXPECT_EQ(u32(34), 4 * 255 * 3);
}

TEST(EncodeBmp, PaintsOnlyTheLow24BitsOfAColor) {
  TBitmap bitmap = Fuchsia(1, 1);
  bitmap.Canvas.SetPixel(0, 0, 0xAB123456);
  std::vector<std::uint8_t> file;
  EncodeBmp(bitmap, file);
  ASSERT_EQ(file.size(), 58u);
  EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 54, file.end()),
            (std::vector<std::uint8_t>{0x12, 0x34, 0x56, 0x00}));
}

TEST(EncodeBmp, ABitmapWithoutPictureGivesAnEmptyFile) {
  for (const auto& [width, height] : {std::pair{0, 0}, {0, 5}, {5, 0}}) {
    TBitmap bitmap = Fuchsia(width, height);
    std::vector<std::uint8_t> file{1, 2, 3};
    EncodeBmp(bitmap, file);
    EXPECT_TRUE(file.empty()) << width << "x" << height;
  }
}

}  // namespace
