/*
 * Assigns each distinct block its position in the file and fills the records that point there,
 * keeping no block bytes itself.
 */
#include "bmp2spr/sprite_encoder.h"

SpriteEncoder::SpriteEncoder(std::size_t frames)
    : Bytes(DirectoryEnd(frames)), Frames(static_cast<std::uint16_t>(frames)), End(Bytes.size()) {}

bool SpriteEncoder::Add(std::size_t frame, const PackedFrame& packed) {
  // A frame of background only keeps a record of zeros.
  if (packed.Block.empty()) return false;
  // For a key already present, try_emplace changes nothing, so the record takes the earlier
  // block's position and End stays put.
  const auto [block, added] = Written.try_emplace(packed.Key, static_cast<std::uint32_t>(End));
  if (added) End += packed.Block.size();
  FrameEntry entry = packed.Entry;
  entry.DataOffset = block->second;
  EncodeRecord(entry, std::span(Bytes).subspan(DirectoryEnd(frame)).first<RecordSize>());
  return added;
}

std::span<const std::uint8_t> SpriteEncoder::Directory(std::uint8_t canvasWidth, std::uint8_t canvasHeight) {
  // Until this call the header's bytes are zeros, as the canvas size is given only here.
  EncodeHeader({Frames, canvasWidth, canvasHeight}, std::span(Bytes).first<HeaderSize>());
  return Bytes;
}
