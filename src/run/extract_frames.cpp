#include "run/extract_frames.h"

#include "input/palette.h"
#include "input/sprite.h"
#include "output/bmp.h"
#include "output/naming.h"
#include "output/render.h"
#include "platform/program.h"

void ExtractFrames() {
  TBitmap canvas;  // every frame is composed on this one canvas
  LoadPalettes();
  MakeIndexZeroSeeThrough(ColorTable);

  const std::string spriteName = ParamStr(1);
  TFileStream sprite(spriteName, fmOpenRead);
  const SpriteHeader header = ReadHeader(sprite);
  const std::vector<FrameEntry> directory = ReadDirectory(sprite, header.FrameCount);

  canvas.Canvas.Brush.Color = clFuchsia;
  for (std::size_t frame = 0; frame < directory.size(); ++frame) {
    RenderFrame(canvas, directory[frame], header.CanvasWidth, header.CanvasHeight, ColorTable, sprite);
    SaveToFile(canvas, FrameFileName(spriteName, static_cast<int>(frame)));
  }
}
