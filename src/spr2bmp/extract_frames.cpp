#include "spr2bmp/extract_frames.h"

#include <string>
#include <utility>

#include "base/program.h"
#include "spr2bmp/frame_picture.h"
#include "spr2bmp/parallel_frames.h"
#include "sprite/palette.h"
#include "sprite/sprite.h"

void ExtractFrames() {
  TBitmap canvas;  // every frame written one by one is composed on this canvas
  LoadPalettes();
  MakeIndexZeroSeeThrough(ColorTable);

  std::string spriteName = ParamStr(1);
  TFileStream blocks(spriteName, fmOpenRead);
  const SpriteHeader header = ReadHeader(blocks);
  const SpriteFrames sprite{header, ReadDirectory(blocks, header.FrameCount), ColorTable, std::move(spriteName)};

  canvas.Canvas.Brush.Color = clFuchsia;
  // Pictures under new names go first, by several threads where that pays;
  // the rest are written one by one, from the first that is left.
  const std::size_t first = WriteNewPicturesInParallel(sprite, canvas, blocks);
  for (std::size_t frame = first; frame < sprite.Directory.size(); ++frame)
    WriteFramePicture(sprite, frame, canvas, blocks, fmCreate);
}
