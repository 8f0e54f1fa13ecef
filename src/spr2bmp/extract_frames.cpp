#include "spr2bmp/extract_frames.h"

#include <cstddef>

#include "base/program.h"
#include "spr2bmp/parallel_frames.h"
#include "sprite/palette.h"

void WriteEveryFrame(OpenedSprite& sprite) {
  // Pictures under new names go first, by several threads where that pays;
  // the rest are written one by one, from the first that is left.
  const std::size_t first = WriteNewPicturesInParallel(sprite);
  for (std::size_t frame = first; frame < sprite.Frames.Directory.size(); ++frame) sprite.WriteFrame(frame);
}

void ExtractFrames() {
  LoadPalettes();
  OpenedSprite sprite(ParamStr(1), ColorTable);
  WriteEveryFrame(sprite);
}
