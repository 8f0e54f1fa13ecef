#pragma once
// Sprite files. All integers little-endian:
//   0  u16  FrameCount
//   2  u8   CanvasWidth
//   3  u8   CanvasHeight
//   4       FrameCount directory records of 8 bytes:
//             Left u8, Top u8, Columns u8, Rows u8, DataOffset u32
// A frame block is Rows x Columns color indices, row by row from the top,
// at the absolute position DataOffset. Bytes beyond the end of the file read
// as 0, so a short file is not an error.

#include <cstdint>
#include <vector>

#include "base/stream.h"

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

// Read from the start of the file, the directory directly after the header.
SpriteHeader ReadHeader(TStream& sprite);
std::vector<FrameEntry> ReadDirectory(TStream& sprite, std::uint16_t frameCount);
