#pragma once
// The bytes of a sprite file, as frames are added in order: the header and
// the directory, and the blocks in the order in which frames first use
// them, each distinct block once. The same frames always give the same
// bytes. The writer puts them into the file; the fuzz target keeps them in
// memory.

#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "bmp2spr/frame_block.h"
#include "sprite/sprite.h"

class SpriteEncoder {
 public:
  explicit SpriteEncoder(std::size_t frames);

  // Fills frame `frame`'s record; true if its block is to follow the blocks
  // added before (which follow each other from the end of the directory
  // on), false if it is background only or an alike block was added before.
  bool Add(std::size_t frame, const PackedFrame& packed);
  // The header and the directory, which the blocks follow.
  std::span<const std::uint8_t> Directory(std::uint8_t canvasWidth, std::uint8_t canvasHeight);
  std::size_t DirectorySize() const { return Bytes.size(); }

 private:
  struct KeyHash {
    std::size_t operator()(const BlockKey& key) const { return static_cast<std::size_t>(key.First); }
  };

  std::vector<std::uint8_t> Bytes;  // the header and the directory, as stored
  std::uint16_t Frames;
  std::unordered_map<BlockKey, std::uint32_t, KeyHash> Written;  // each block's position
  std::uint64_t End;  // the position after the blocks added
};
