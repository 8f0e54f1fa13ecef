#include "sprite/sprite.h"

#include <array>

#include "base/stream.h"

SpriteHeader ReadHeader(TStream& sprite) {
  std::array<std::uint8_t, HeaderSize> bytes;
  sprite.Read(bytes);
  return DecodeHeader(bytes);
}

std::vector<FrameEntry> ReadDirectory(TStream& sprite, std::uint16_t frameCount) {
  std::vector<FrameEntry> directory(frameCount);
  for (FrameEntry& entry : directory) {
    std::array<std::uint8_t, RecordSize> bytes;
    sprite.Read(bytes);
    entry = DecodeRecord(bytes);
  }
  return directory;
}
