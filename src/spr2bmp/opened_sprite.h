#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "base/bitmap.h"
#include "base/stream.h"
#include "spr2bmp/frame_picture.h"

// A sprite file opened for its pictures, held open, as a run holds it, from
// before the first picture to after the last: the file that the blocks are
// read through, what every picture is made from, and the canvas that the
// pictures written one by one are composed on.
struct OpenedSprite {
  // Opens the sprite file `name` and reads its header and directory. Its
  // frames are painted in `palettes`, the colors of its two palette files,
  // but for index 0, which is see-through.
  OpenedSprite(std::string name, std::span<const TColor, 256> palettes);

  // Writes the picture of frame `frame` beside the sprite file, in place of
  // one of that name.
  void WriteFrame(std::size_t frame);

  TFileStream Blocks;
  SpriteFrames Frames;
  TBitmap Canvas;
};
