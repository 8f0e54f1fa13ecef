/*
 * Saves small bitmaps through SaveToFile and compares the bytes that reach the disk: a 54-byte
 * header, then the rows from the bottom up at four bytes a pixel. Fuchsia makes each bitmap, the
 * tests change single pixels through ScanLine, and Saved writes the bitmap over an older file and
 * reads it back.
 */
#include "bmp/encode.h"

#include <gtest/gtest.h>

#include "support/fixtures.h"

namespace {

TBitmap Fuchsia(int width, int height) {
  TBitmap bitmap;
  bitmap.Canvas.Brush.Color = clFuchsia;
  bitmap.SetWidth(width);
  bitmap.SetHeight(height);
  return bitmap;
}

Bytes Saved(const TBitmap& bitmap) {
  TempFolder folder;
  const auto name = folder.Path() / "a_0.bmp";
  // At 100 bytes the old file is longer than the 70 (54 + 2 x 2 x 4) of the smallest full
  // comparison, so a tail left behind would show.
  WriteFile(name, Bytes(100, 0xAA));  // replaced whole
  SaveToFile(bitmap, name.string());
  return ReadFile(name);
}

TEST(SaveToFile, WritesTheTwoByTwoPictureByteForByte) {
  TBitmap bitmap = Fuchsia(2, 2);
  // ToPixel takes red in the low byte and blue in the third, while the file stores blue first: FC
  // 00 04 00.
  bitmap.ScanLine(0)[1] = ToPixel(4 + 252 * 65536);  // red 4, blue 252
  bitmap.ScanLine(1)[0] = ToPixel(4 * 256);          // green 4
  const Bytes expected = {
      0x42, 0x4D, 0x46, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x36, 0x00, 0x00, 0x00,  //
      0x28, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00,
      0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //
      0x00, 0x04, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00,                          // y = 1
      0xFF, 0x00, 0xFF, 0x00, 0xFC, 0x00, 0x04, 0x00};                         // y = 0
  EXPECT_EQ(Saved(bitmap), expected);
}

TEST(SaveToFile, HeaderFollowsTheSizeOfTheCanvas) {
  const Bytes file = Saved(Fuchsia(255, 3));
  const auto u32 = [&](std::size_t at) {
    return file.at(at) | file.at(at + 1) << 8 | file.at(at + 2) << 16 | file.at(at + 3) << 24;
  };
  ASSERT_EQ(file.size(), 54u + 4 * 255 * 3);
  EXPECT_EQ(u32(2), 54 + 4 * 255 * 3);
  EXPECT_EQ(u32(18), 255);
  EXPECT_EQ(u32(22), 3);
  EXPECT_EQ(u32(34), 4 * 255 * 3);
}

TEST(SaveToFile, PaintsOnlyTheLow24BitsOfAColor) {
  TBitmap bitmap = Fuchsia(1, 1);
  // The top byte 0xAB must vanish, leaving 0 as the fourth byte in the file.
  bitmap.ScanLine(0)[0] = ToPixel(0xAB123456);
  const Bytes file = Saved(bitmap);
  ASSERT_EQ(file.size(), 58u);
  EXPECT_EQ(Bytes(file.begin() + 54, file.end()), (Bytes{0x12, 0x34, 0x56, 0x00}));
}

TEST(SaveToFile, ABitmapWithoutPictureGivesAnEmptyFile) {
  for (const auto& [width, height] : {std::pair{0, 0}, {0, 5}, {5, 0}})
    EXPECT_TRUE(Saved(Fuchsia(width, height)).empty()) << width << "x" << height;
}

}  // namespace
