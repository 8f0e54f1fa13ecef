#include "bmp2spr/sprite_encoder.h"

SpriteEncoder::SpriteEncoder(std::size_t frames)
    : Bytes(DirectoryEnd(frames)), Frames(static_cast<std::uint16_t>(frames)), End(Bytes.size()) {}

bool SpriteEncoder::Add(std::size_t frame, const PackedFrame& packed, const SameBlock& same) {
  // A frame of background only keeps a record of zeros.
  if (packed.Block.empty()) return false;
  const auto size = static_cast<std::uint32_t>(packed.Block.size());
  const auto [first, last] = Written.equal_range(packed.Key);
  auto block = first;
  while (block != last && !(block->second.Size == size && same(block->second.Position, packed.Block)))
    ++block;
  const bool added = block == last;
  if (added) {
    block = Written.emplace(packed.Key, Stored{static_cast<std::uint32_t>(End), size});
    End += size;
  }
  FrameEntry entry = packed.Entry;
  entry.DataOffset = block->second.Position;
  EncodeRecord(entry, std::span(Bytes).subspan(DirectoryEnd(frame)).first<RecordSize>());
  return added;
}

std::span<const std::uint8_t> SpriteEncoder::Directory(std::uint8_t canvasWidth, std::uint8_t canvasHeight) {
  // Until this call the header's bytes are zeros, as the canvas size is given only here.
  EncodeHeader({Frames, canvasWidth, canvasHeight}, std::span(Bytes).first<HeaderSize>());
  return Bytes;
}
