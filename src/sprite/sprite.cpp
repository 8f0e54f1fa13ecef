#include "sprite/sprite.h"

#include <algorithm>
#include <array>

#include "base/stream.h"

SpriteHeader ReadHeader(TStream& sprite) {
  std::array<std::uint8_t, HeaderSize> bytes;
  sprite.Read(bytes);
  return DecodeHeader(bytes);
}

std::vector<FrameEntry> ReadDirectory(TStream& sprite, std::uint16_t frameCount) {
  std::vector<FrameEntry> directory(frameCount);
  // A batch of records at a time: read byte by byte, or record by record,
  // 65,535 records took two to three times as long.
  constexpr std::size_t Records = 256;
  std::array<std::uint8_t, Records * RecordSize> bytes;
  for (std::size_t first = 0; first < directory.size(); first += Records) {
    const std::size_t count = std::min(Records, directory.size() - first);
    sprite.Read(std::span(bytes).first(count * RecordSize));
    for (std::size_t k = 0; k < count; ++k)
      directory[first + k] = DecodeRecord(std::span(bytes).subspan(k * RecordSize).first<RecordSize>());
  }
  return directory;
}
