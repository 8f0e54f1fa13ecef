#include "base/bitmap.h"

void TBitmap::Resize(int width, int height) {
  if (width == PictureWidth && height == PictureHeight) return;
  // The size changes only once the pixels are there: a bitmap that could not
  // have them keeps the picture it holds, and can be used again.
  Pixels.assign(static_cast<std::size_t>(width) * height, ToPixel(Canvas.Brush.Color));
  PictureWidth = width;
  PictureHeight = height;
}
