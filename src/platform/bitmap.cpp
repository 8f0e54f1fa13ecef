/*
 * A change of size drops the old drawing and repaints everything in the brush color.
 */
#include "platform/bitmap.h"

void TBitmap::Resize(int width, int height) {
  if (width == PictureWidth && height == PictureHeight) return;
  PictureWidth = width;
  PictureHeight = height;
  Pixels.assign(static_cast<std::size_t>(width) * height, ToPixel(Canvas.Brush.Color));
}
