#include "bmp2spr/sprite_encoder.h"

namespace {

constexpr std::size_t HeaderSize = 4, RecordSize = 8;

}  // namespace

SpriteEncoder::SpriteEncoder(std::size_t frames) : Bytes(HeaderSize + RecordSize * frames), End(Bytes.size()) {
  Bytes[0] = static_cast<std::uint8_t>(frames);
  Bytes[1] = static_cast<std::uint8_t>(frames >> 8);
}

void SpriteEncoder::Add(std::size_t frame, const PackedFrame& packed, std::vector<std::uint8_t>& blocks) {
  std::uint8_t* record = Bytes.data() + HeaderSize + RecordSize * frame;
  // A frame of background only keeps a record of zeros.
  if (packed.Block.empty()) return;
  const auto [block, added] = Written.try_emplace(packed.Key, static_cast<std::uint32_t>(End));
  if (added) {
    blocks.insert(blocks.end(), packed.Block.begin(), packed.Block.end());
    End += packed.Block.size();
  }
  const std::uint32_t position = block->second;
  record[0] = packed.Entry.Left;
  record[1] = packed.Entry.Top;
  record[2] = packed.Entry.Columns;
  record[3] = packed.Entry.Rows;
  record[4] = static_cast<std::uint8_t>(position);
  record[5] = static_cast<std::uint8_t>(position >> 8);
  record[6] = static_cast<std::uint8_t>(position >> 16);
  record[7] = static_cast<std::uint8_t>(position >> 24);
}

std::span<const std::uint8_t> SpriteEncoder::Directory(std::uint8_t canvasWidth, std::uint8_t canvasHeight) {
  Bytes[2] = canvasWidth;
  Bytes[3] = canvasHeight;
  return Bytes;
}
