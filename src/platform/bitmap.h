#pragma once
// The frame canvas: a picture held as a plain array of colors, with the few
// drawing operations the tool uses.

#include <cstdint>
#include <vector>

// 0x00BBGGRR: red in the low byte, then green, then blue.
using TColor = std::uint32_t;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clFuchsia = 0xFF00FF;

struct TBrush {
  TColor Color = 0xFFFFFF;
};

struct TPen {
  TColor Color = clBlack;  // 1 pixel wide, solid
};

class TBitmap;

class TCanvas {
 public:
  TBrush Brush;
  TPen Pen;

  // Outlines x1..x2-1 by y1..y2-1 with the pen and fills the inside with the
  // brush; whatever falls outside the picture is left out.
  void Rectangle(int x1, int y1, int x2, int y2);

  // Sets one pixel; a pixel outside the picture is dropped.
  void SetPixel(int x, int y, TColor color) {
    if (static_cast<unsigned>(x) < static_cast<unsigned>(Width) &&
        static_cast<unsigned>(y) < static_cast<unsigned>(Height))
      Pixels[static_cast<std::size_t>(y) * Width + x] = color;
  }

 private:
  friend class TBitmap;
  void Fill(int x1, int y1, int x2, int y2, TColor color);
  int Width = 0;
  int Height = 0;
  std::vector<TColor> Pixels;  // row by row from the top
};

// A new bitmap holds no picture. Once both its width and height are non-zero
// it holds one of that size, painted all over with the brush color.
class TBitmap {
 public:
  TCanvas Canvas;

  int Width() const { return Canvas.Width; }
  int Height() const { return Canvas.Height; }
  void SetWidth(int width);
  void SetHeight(int height);

  // The color at (x, y), which must lie inside the picture.
  TColor Pixel(int x, int y) const { return Canvas.Pixels[static_cast<std::size_t>(y) * Canvas.Width + x]; }

 private:
  void Resize(int width, int height);
};
