#include "input/sprite.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/frame_entry.h"

void PrintTo(const FrameEntry& e, std::ostream* out) {
  *out << "{Left " << +e.Left << ", Top " << +e.Top << ", Columns " << +e.Columns << ", Rows " << +e.Rows
       << ", DataOffset " << e.DataOffset << "}";
}

namespace {

TEST(SpriteFile, ReadsTheHeaderAndDirectoryInFileOrder) {
  const std::vector<std::uint8_t> file = {
      0x02, 0x01, 200, 100,                       // 258 frames of 200 x 100
      1, 2, 3, 4, 0x78, 0x56, 0x34, 0x12,         // Left, Top, Columns, Rows, DataOffset
      5, 6, 7, 8, 0x01, 0x00, 0x00, 0xF0};        // offsets of 2^31 and more are positions too
  TMemoryStream stream(file);
  const SpriteHeader header = ReadHeader(stream);
  EXPECT_EQ(header.FrameCount, 258);
  EXPECT_EQ(header.CanvasWidth, 200);
  EXPECT_EQ(header.CanvasHeight, 100);

  const auto directory = ReadDirectory(stream, 2);
  ASSERT_EQ(directory.size(), 2u);
  EXPECT_EQ(directory[0], Entry(1, 2, 3, 4, 0x12345678));
  EXPECT_EQ(directory[1], Entry(5, 6, 7, 8, 0xF0000001));
}

TEST(SpriteFile, BytesThatAShortFileDoesNotHoldAreZero) {
  // The second record is cut off after its Left and Top; the third is missing.
  const std::vector<std::uint8_t> file = {3, 0, 16, 16, 1, 2, 3, 4, 9, 0, 0, 0, 7, 8};
  TMemoryStream stream(file);
  const SpriteHeader header = ReadHeader(stream);
  const auto directory = ReadDirectory(stream, header.FrameCount);
  ASSERT_EQ(directory.size(), 3u);
  EXPECT_EQ(directory[0], Entry(1, 2, 3, 4, 9));
  EXPECT_EQ(directory[1], Entry(7, 8, 0, 0, 0));
  EXPECT_EQ(directory[2], Entry(0, 0, 0, 0, 0));

  TMemoryStream empty({});
  const SpriteHeader none = ReadHeader(empty);
  EXPECT_EQ(none.FrameCount, 0);
  EXPECT_EQ(none.CanvasWidth, 0);
  EXPECT_EQ(none.CanvasHeight, 0);
}

}  // namespace
