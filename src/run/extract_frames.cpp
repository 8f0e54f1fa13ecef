#include "run/extract_frames.h"

#include "input/palette.h"
#include "input/sprite.h"
#include "output/bmp.h"
#include "output/naming.h"
#include "output/parallel_frames.h"
#include "output/render.h"
#include "platform/program.h"

void ExtractFrames() {
  TBitmap canvas;  // every frame written one by one is composed on this canvas
  LoadPalettes();
  MakeIndexZeroSeeThrough(ColorTable);

  const std::string spriteName = ParamStr(1);
  TFileStream sprite(spriteName, fmOpenRead);
  const SpriteHeader header = ReadHeader(sprite);
  const std::vector<FrameEntry> directory = ReadDirectory(sprite, header.FrameCount);

  canvas.Canvas.Brush.Color = clFuchsia;
  // Pictures under new names go first, by several threads where that pays;
  // the rest are written one by one, from the first that is left.
  const std::size_t first = WriteNewPicturesInParallel(canvas, sprite, header, directory, ColorTable, spriteName);
  for (std::size_t frame = first; frame < directory.size(); ++frame) {
    RenderFrame(canvas, directory[frame], header.CanvasWidth, header.CanvasHeight, ColorTable, sprite);
    SaveToFile(canvas, FrameFileName(spriteName, static_cast<int>(frame)));
  }
}
