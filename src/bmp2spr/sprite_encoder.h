#pragma once
// The bytes of a sprite file, as frames are added in order: the header and
// the directory, and the blocks in the order in which frames first use
// them, each distinct block once. The same frames always give the same
// bytes. The writer puts them into the file; the fuzz target keeps them in
// memory.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <unordered_map>
#include <vector>

#include "bmp2spr/frame_block.h"
#include "sprite/sprite.h"

// Whether the block added at `position` of the file holds exactly `block`'s
// bytes (its size is block.size()).
using SameBlock = std::function<bool(std::uint32_t position, std::span<const std::uint8_t> block)>;

class SpriteEncoder {
 public:
  explicit SpriteEncoder(std::size_t frames);

  // Fills frame `frame`'s record; true if its block is to follow the blocks
  // added before (which follow each other from the end of the directory
  // on), false if it is background only or the same block was added
  // before. A block is taken for an earlier one only once `same` has found
  // their bytes alike, as two blocks may share a key.
  bool Add(std::size_t frame, const PackedFrame& packed, const SameBlock& same);
  // The header and the directory, which the blocks follow.
  std::span<const std::uint8_t> Directory(std::uint8_t canvasWidth, std::uint8_t canvasHeight);
  std::size_t DirectorySize() const { return Bytes.size(); }

 private:
  struct KeyHash {
    std::size_t operator()(const BlockKey& key) const { return static_cast<std::size_t>(key.First); }
  };
  struct Stored {
    std::uint32_t Position, Size;
  };

  std::vector<std::uint8_t> Bytes;  // the header and the directory, as stored
  std::uint16_t Frames;
  std::unordered_multimap<BlockKey, Stored, KeyHash> Written;  // each block's place
  std::uint64_t End;  // the position after the blocks added
};
