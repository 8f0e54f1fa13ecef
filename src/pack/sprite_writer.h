#pragma once
// Writing the sprite file: header, directory, then the blocks in the order
// in which frames first use them, each distinct block once. The same
// frames always give the same bytes.
//
// The file is written in the sprite file's folder (the folder of a symbolic
// link's target), unnamed where the system can, and put in its place only
// once it is whole, so the sprite file is either as it was or the new one.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "pack/frame_block.h"
#include "platform/stream.h"

class SpriteWriter {
 public:
  SpriteWriter(const std::string& spriteName, std::size_t frames);

  // Frame `frame`, the frames given in order. Blocks are written as they
  // come, in batches; the new file is created with the first batch.
  void Add(std::size_t frame, const PackedFrame& packed);
  // Writes the header and the directory, and puts the file in the sprite
  // file's place.
  void Finish(std::uint8_t canvasWidth, std::uint8_t canvasHeight);

 private:
  struct KeyHash {
    std::size_t operator()(const BlockKey& key) const { return static_cast<std::size_t>(key.First); }
  };
  void Flush();

  std::string SpriteName;  // as the user named it
  std::string Target;  // the file that it leads to
  std::vector<std::uint8_t> Directory;  // the header and the directory, as stored
  std::unordered_map<BlockKey, std::uint32_t, KeyHash> Written;  // each block's position
  std::vector<std::uint8_t> Batch;  // blocks not written yet
  std::uint64_t BatchAt;  // the position of Batch in the file
  std::optional<TFileStream> File;
};
