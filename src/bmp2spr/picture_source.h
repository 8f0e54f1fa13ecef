#pragma once
// Where the pictures of a sprite file come from: picture files, a sprite
// sheet's cells, or pictures that a caller holds in memory, all packed by
// the same code.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "bmp/decode.h"

// What a packing thread keeps from one picture to the next for a source to
// fill its pictures in.
struct PictureRoom {
  // A picture file's bytes, MaxPictureFile + 1 of them once one is read;
  // left as it comes, so that only what a read fills is the process's.
  std::unique_ptr<std::uint8_t[]> File;
};

struct PictureSource {
  std::size_t Frames = 0;  // at most MaxFrames, as a sprite file holds
  // Fills `picture` with that of `frame`, or raises what reading it meets.
  // Called from several packing threads at once, each with its own picture
  // and room; a picture may point into the room or into the source.
  std::function<void(std::size_t frame, DecodedPicture& picture, PictureRoom& room)> Fill;
  // The name that a failure of the picture of `frame` gives.
  std::function<std::string(std::size_t frame)> Name;
};

// The picture files of the sprite file `spriteName`, named as spr2bmp names
// them, all BMP or all PNG (CountPictures, which this lists the folder for,
// and ReadPicture).
PictureSource PictureFiles(const std::string& spriteName);
