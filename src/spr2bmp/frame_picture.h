#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "base/bitmap.h"
#include "base/stream.h"
#include "sprite/sprite.h"

// What every picture of a run is made from, read before the first one is
// written and only read afterwards, so that any thread may share it.
struct SpriteFrames {
  SpriteHeader Header;
  std::vector<FrameEntry> Directory;
  std::array<TColor, 256> Colors;  // as the pictures paint them, index 0 see-through
  std::string Name;  // of the sprite file, which the pictures are named after
};

// Composes frame `frame` on `canvas`, reading its block through `blocks`,
// and writes it as the frame's picture, created as `mode` says. The one step
// of every picture, whichever thread writes it: that is what keeps the
// pictures of several threads those of a one-by-one run. A picture of
// fmCreateNew is one of those that the threads write out of frame order,
// and is numbered by its frame for an interrupt (os::NumberOutOfOrder).
void WriteFramePicture(const SpriteFrames& sprite, std::size_t frame, TBitmap& canvas, TStream& blocks,
                       TFileMode mode);
