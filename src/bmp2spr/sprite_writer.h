#pragma once
// Writing the sprite file that a SpriteEncoder makes.
//
// The file is written in the sprite file's folder (the folder of a symbolic
// link's target), unnamed where the system can, and put in its place only
// once it is whole, so the sprite file is either as it was or the new one.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/stream.h"
#include "bmp2spr/frame_block.h"
#include "bmp2spr/sprite_encoder.h"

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
  void Flush();

  std::string SpriteName;  // as the user named it
  std::string Target;  // the file that it leads to
  SpriteEncoder Encoder;
  std::vector<std::uint8_t> Batch;  // blocks not written yet
  std::uint64_t BatchAt;  // the position of Batch in the file
  std::optional<TFileStream> File;
};
