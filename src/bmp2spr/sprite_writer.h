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
#include "bmp2spr/write_out_behind.h"

class SpriteWriter {
 public:
  // Creates the new file; EFCreateError naming `spriteName`.
  SpriteWriter(const std::string& spriteName, std::size_t frames);

  // Frame `frame`, the frames given in order. Blocks are written as they
  // come, in batches. A large block is written from where it was packed: it
  // is taken from `packed`, which is given room that a block written before
  // had.
  void Add(std::size_t frame, PackedFrame& packed);
  // Writes the header and the directory, and puts the file in the sprite
  // file's place.
  void Finish(std::uint8_t canvasWidth, std::uint8_t canvasHeight);

 private:
  // Writes the batch up to its last multiple of BatchSize in the file, or
  // `whole`.
  void Flush(bool whole);
  std::vector<std::uint8_t> Room();

  std::string SpriteName;  // as the user named it
  std::string Target;  // the file that it leads to
  SpriteEncoder Encoder;
  // The blocks not written yet, in file order: large ones each as it was
  // packed, small ones gathered into one, the last if GatheringLast; of the
  // first, FrontWritten bytes are written already.
  std::vector<std::vector<std::uint8_t>> Batch;
  std::size_t FrontWritten = 0;
  std::size_t BatchBytes = 0;  // not written yet
  bool GatheringLast = false;
  std::vector<std::vector<std::uint8_t>> Written;  // their room, to be used again
  std::vector<os::Bytes> Pieces;
  std::uint64_t BatchAt;  // the position of Batch in the file
  std::optional<TFileStream> File;
  std::optional<WriteOutBehind> WriteOut;  // ends before File is closed or discarded
};
