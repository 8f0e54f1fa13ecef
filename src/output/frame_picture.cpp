/*
 * Draws a frame before creating its file, so a frame that fails to draw leaves no file.
 */
#include "output/frame_picture.h"

#include "output/bmp.h"
#include "output/naming.h"
#include "output/render.h"
#include "platform/os.h"

void WriteFramePicture(const SpriteFrames& sprite, std::size_t frame, TBitmap& canvas, TStream& blocks,
                       TFileMode mode) {
  RenderFrame(canvas, sprite.Directory[frame], sprite.Header.CanvasWidth, sprite.Header.CanvasHeight, sprite.Colors,
              blocks);
  const std::string name = FrameFileName(sprite.Name, static_cast<int>(frame));
  TFileStream file(name, mode);
  // Numbered before the picture is saved, as os::Close looks the number up by this handle.
  if (mode == fmCreateNew) os::NumberOutOfOrder(file.Handle(), frame, name);
  SavePicture(canvas, file);
}
