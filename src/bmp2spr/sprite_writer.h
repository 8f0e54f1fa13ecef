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
  // had. A block whose key an earlier one has is compared with it, read
  // back from the file where it has been written.
  void Add(std::size_t frame, PackedFrame& packed);
  // Writes the header and the directory, and puts the file in the sprite
  // file's place.
  void Finish(std::uint8_t canvasWidth, std::uint8_t canvasHeight);

 private:
  // Writes the batch up to its last multiple of BatchSize in the file, or
  // `whole`.
  void Flush(bool whole);
  std::vector<std::uint8_t> Room();
  // The bytes of Batch[k] not written yet; `gathered` is where they start in
  // Gathered, for the pieces before it that are gathered, and is moved past
  // it.
  os::Bytes Unwritten(std::size_t k, std::size_t& gathered) const;
  // Whether the file holds `block` at `position`, from there on, as written
  // or as it is to be written.
  bool Holds(std::uint32_t position, os::Bytes block);

  // A piece of the batch: a large block as it was packed, or small ones one
  // after another in Gathered.
  struct Piece {
    std::vector<std::uint8_t> Large;
    std::size_t Gathered = 0;  // the bytes in Gathered, where Large is empty
  };

  std::string SpriteName;  // as the user named it
  std::string Target;  // the file that it leads to
  SpriteEncoder Encoder;
  // The blocks not written yet, in file order. Of the first piece, if it is
  // large, FrontWritten bytes are written already; Gathered holds only the
  // bytes not written yet, so that it never holds more than a batch and a
  // block however many small blocks come.
  std::vector<Piece> Batch;
  std::vector<std::uint8_t> Gathered;
  std::size_t FrontWritten = 0;
  std::size_t BatchBytes = 0;  // not written yet
  std::vector<std::vector<std::uint8_t>> Written;  // the room of large blocks written, to be used again
  std::vector<os::Bytes> Pieces;
  std::vector<std::uint8_t> ReadBack;  // a block written before, to compare
  std::uint64_t BatchAt;  // the position of Batch in the file
  std::optional<TFileStream> File;
  std::optional<WriteOutBehind> WriteOut;  // ends before File is closed or discarded
};
