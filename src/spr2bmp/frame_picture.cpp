/*
 * Turns one directory entry into a picture file, through a canvas and stream that the caller
 * lends.
 */
#include "spr2bmp/frame_picture.h"

#include "bmp/encode.h"
#include "os/os.h"
#include "spr2bmp/render.h"
#include "sprite/naming.h"

void WriteFramePicture(const SpriteFrames& sprite, std::size_t frame, TBitmap& canvas, TStream& blocks,
                       TFileMode mode) {
  // Rendered before the file is opened, so a failed read leaves no picture created or emptied.
  RenderFrame(canvas, sprite.Directory[frame], sprite.Header.CanvasWidth, sprite.Header.CanvasHeight, sprite.Colors,
              blocks);
  const std::string name = FrameFileName(sprite.Name, static_cast<int>(frame));
  TFileStream file(name, mode);
  if (mode == fmCreateNew) os::NumberOutOfOrder(file.Handle(), frame, name);
  SavePicture(canvas, file);
}
