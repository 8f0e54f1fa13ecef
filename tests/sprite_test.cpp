#include "sprite/sprite.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/stream.h"

void PrintTo(const SpriteHeader& h, std::ostream* out) {
  *out << "{FrameCount " << h.FrameCount << ", CanvasWidth " << +h.CanvasWidth << ", CanvasHeight " << +h.CanvasHeight
       << "}";
}

void PrintTo(const FrameEntry& e, std::ostream* out) {
  *out << "{Left " << +e.Left << ", Top " << +e.Top << ", Columns " << +e.Columns << ", Rows " << +e.Rows
       << ", DataOffset " << e.DataOffset << "}";
}

namespace {

// Read from a file and encoded in memory, the same bytes.
TEST(SpriteFile, ReadsAndEncodesTheHeaderAndDirectoryInFileOrder) {
  std::vector<std::uint8_t> file = {
      0x02, 0x01, 200, 100,                       // 258 frames of 200 x 100
      1, 2, 3, 4, 0x78, 0x56, 0x34, 0x12,         // Left, Top, Columns, Rows, DataOffset
      5, 6, 7, 8, 0x01, 0x00, 0x00, 0xF0};        // offsets of 2^31 and more are positions too
  // Records of zeros, and the last one past the first batch that is read.
  file.resize(4 + 8 * 257);
  file.insert(file.end(), {9, 10, 11, 12, 0x04, 0x03, 0x02, 0x01});
  const SpriteHeader header{258, 200, 100};
  std::vector<FrameEntry> entries(258, FrameEntry{0, 0, 0, 0, 0});
  entries[0] = {1, 2, 3, 4, 0x12345678};
  entries[1] = {5, 6, 7, 8, 0xF0000001};
  entries[257] = {9, 10, 11, 12, 0x01020304};

  TMemoryStream stream(file);
  EXPECT_EQ(ReadHeader(stream), header);
  EXPECT_EQ(ReadDirectory(stream, 258), entries);
  EXPECT_EQ(EncodeDirectory(header, entries), file);
  EXPECT_EQ(DirectoryEnd(entries.size()), file.size());
}

TEST(SpriteFile, BytesThatAShortFileDoesNotHoldAreZero) {
  // The second record is cut off after its Left and Top; the third is missing.
  const std::vector<std::uint8_t> file = {3, 0, 16, 16, 1, 2, 3, 4, 9, 0, 0, 0, 7, 8};
  TMemoryStream stream(file);
  const SpriteHeader header = ReadHeader(stream);
  const auto directory = ReadDirectory(stream, header.FrameCount);
  ASSERT_EQ(directory.size(), 3u);
  EXPECT_EQ(directory[0], (FrameEntry{1, 2, 3, 4, 9}));
  EXPECT_EQ(directory[1], (FrameEntry{7, 8, 0, 0, 0}));
  EXPECT_EQ(directory[2], (FrameEntry{0, 0, 0, 0, 0}));

  TMemoryStream empty({});
  EXPECT_EQ(ReadHeader(empty), (SpriteHeader{0, 0, 0}));
}

}  // namespace
