#include "sprite/sprite.h"

static std::uint16_t ReadU16(TStream& stream) {
  const std::uint16_t low = stream.ReadByte();
  return static_cast<std::uint16_t>(low | stream.ReadByte() << 8);
}

static std::uint32_t ReadU32(TStream& stream) {
  const std::uint32_t low = ReadU16(stream);
  return low | static_cast<std::uint32_t>(ReadU16(stream)) << 16;
}

SpriteHeader ReadHeader(TStream& sprite) {
  SpriteHeader header;
  header.FrameCount = ReadU16(sprite);
  header.CanvasWidth = sprite.ReadByte();
  header.CanvasHeight = sprite.ReadByte();
  return header;
}

std::vector<FrameEntry> ReadDirectory(TStream& sprite, std::uint16_t frameCount) {
  std::vector<FrameEntry> directory(frameCount);
  for (FrameEntry& entry : directory) {
    entry.Left = sprite.ReadByte();
    entry.Top = sprite.ReadByte();
    entry.Columns = sprite.ReadByte();
    entry.Rows = sprite.ReadByte();
    entry.DataOffset = ReadU32(sprite);
  }
  return directory;
}
