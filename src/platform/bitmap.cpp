#include "platform/bitmap.h"

#include <algorithm>

void TCanvas::Fill(int x1, int y1, int x2, int y2, TColor color) {
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, Width);
  y2 = std::min(y2, Height);
  if (x1 >= x2) return;
  for (int y = y1; y < y2; ++y) {
    const auto row = Pixels.begin() + static_cast<std::ptrdiff_t>(y) * Width;
    std::fill(row + x1, row + x2, color);
  }
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  if (x2 <= x1 || y2 <= y1) return;
  Fill(x1, y1, x2, y1 + 1, Pen.Color);
  Fill(x1, y2 - 1, x2, y2, Pen.Color);
  Fill(x1, y1, x1 + 1, y2, Pen.Color);
  Fill(x2 - 1, y1, x2, y2, Pen.Color);
  Fill(x1 + 1, y1 + 1, x2 - 1, y2 - 1, Brush.Color);
}

void TBitmap::SetWidth(int width) { Resize(width, Canvas.Height); }

void TBitmap::SetHeight(int height) { Resize(Canvas.Width, height); }

void TBitmap::Resize(int width, int height) {
  if (width == Canvas.Width && height == Canvas.Height) return;
  Canvas.Width = width;
  Canvas.Height = height;
  Canvas.Pixels.assign(static_cast<std::size_t>(width) * height, Canvas.Brush.Color);
}
