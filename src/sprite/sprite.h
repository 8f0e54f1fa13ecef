#pragma once
// Sprite files: their layout, the limits it sets, and the header and the
// records encoded and decoded in memory and read from a stream. All
// integers little-endian:
//   0  u16  FrameCount
//   2  u8   CanvasWidth
//   3  u8   CanvasHeight
//   4       FrameCount directory records of 8 bytes:
//             Left u8, Top u8, Columns u8, Rows u8, DataOffset u32
// A frame block is Rows x Columns color indices, row by row from the top,
// at the absolute position DataOffset. Bytes beyond the end of the file read
// as 0, so a short file is not an error. Index 0 is see-through: it paints
// clFuchsia, the background around the block (MakeIndexZeroSeeThrough), and
// bmp2spr reads clFuchsia back as background.
//
// Inline but for the reading, so that the tests that run the programs make
// their sprite files with this layout without linking the tool's code.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class TStream;

inline constexpr std::size_t HeaderSize = 4, RecordSize = 8;

// The canvas's width and height are a byte each.
inline constexpr int MaxCanvas = 255;
// FrameCount is 16 bits: a file holds at most MaxFrames frames, numbered 0
// to LastFrame.
inline constexpr int MaxFrames = 65535, LastFrame = MaxFrames - 1;

struct SpriteHeader {
  std::uint16_t FrameCount;
  std::uint8_t CanvasWidth;
  std::uint8_t CanvasHeight;
  friend bool operator==(const SpriteHeader&, const SpriteHeader&) = default;
};

// The fields in the order in which a record stores them.
struct FrameEntry {
  std::uint8_t Left;
  std::uint8_t Top;
  std::uint8_t Columns;
  std::uint8_t Rows;
  std::uint32_t DataOffset;
  friend bool operator==(const FrameEntry&, const FrameEntry&) = default;
};

// The position after the header and `frames` records, where blocks laid
// out behind the directory begin.
constexpr std::size_t DirectoryEnd(std::size_t frames) { return HeaderSize + RecordSize * frames; }

constexpr void EncodeHeader(const SpriteHeader& header, std::span<std::uint8_t, HeaderSize> bytes) {
  bytes[0] = static_cast<std::uint8_t>(header.FrameCount);
  bytes[1] = static_cast<std::uint8_t>(header.FrameCount >> 8);
  bytes[2] = header.CanvasWidth;
  bytes[3] = header.CanvasHeight;
}

constexpr SpriteHeader DecodeHeader(std::span<const std::uint8_t, HeaderSize> bytes) {
  return {static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8), bytes[2], bytes[3]};
}

constexpr void EncodeRecord(const FrameEntry& entry, std::span<std::uint8_t, RecordSize> bytes) {
  bytes[0] = entry.Left;
  bytes[1] = entry.Top;
  bytes[2] = entry.Columns;
  bytes[3] = entry.Rows;
  for (int k = 0; k < 4; ++k) bytes[4 + k] = static_cast<std::uint8_t>(entry.DataOffset >> 8 * k);
}

constexpr FrameEntry DecodeRecord(std::span<const std::uint8_t, RecordSize> bytes) {
  std::uint32_t offset = 0;
  for (int k = 3; k >= 0; --k) offset = offset << 8 | bytes[4 + k];
  return {bytes[0], bytes[1], bytes[2], bytes[3], offset};
}

// The header and the directory, as a sprite file begins.
inline std::vector<std::uint8_t> EncodeDirectory(const SpriteHeader& header, std::span<const FrameEntry> directory) {
  std::vector<std::uint8_t> bytes(DirectoryEnd(directory.size()));
  EncodeHeader(header, std::span(bytes).first<HeaderSize>());
  for (std::size_t k = 0; k < directory.size(); ++k)
    EncodeRecord(directory[k], std::span(bytes).subspan(DirectoryEnd(k)).first<RecordSize>());
  return bytes;
}

// Read from the start of the file, the directory directly after the header.
SpriteHeader ReadHeader(TStream& sprite);
std::vector<FrameEntry> ReadDirectory(TStream& sprite, std::uint16_t frameCount);
