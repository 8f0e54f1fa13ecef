#pragma once
// The frame canvas: a picture held as a plain array of pixels, stored the way
// a 32-bit BMP file stores them, so that a picture is written straight from
// memory.

#include <cstdint>
#include <span>
#include <vector>

// 0x00BBGGRR: red in the low byte, then green, then blue.
using TColor = std::uint32_t;
inline constexpr TColor clFuchsia = 0xFF00FF;

// A pixel as the bitmap stores it: blue, green and red in memory order, then
// 0 (on a little-endian machine). Only the low 24 bits of a color are kept.
using TPixel = std::uint32_t;
constexpr TPixel ToPixel(TColor color) { return (color & 0xFF) << 16 | (color & 0xFF00) | (color >> 16 & 0xFF); }
// Swapping red and blue undoes itself, so the same swap turns a pixel back.
constexpr TColor ToColor(TPixel pixel) { return ToPixel(pixel); }

struct TBrush {
  TColor Color = 0xFFFFFF;
};

struct TCanvas {
  TBrush Brush;
};

// A new bitmap holds no picture. Once both its width and height are non-zero
// it holds one of that size. A change of size paints the whole picture with
// the brush color; setting the size it has already leaves the picture as it
// is.
class TBitmap {
 public:
  TCanvas Canvas;

  int Width() const { return PictureWidth; }
  int Height() const { return PictureHeight; }
  void SetWidth(int width) { Resize(width, PictureHeight); }
  void SetHeight(int height) { Resize(PictureWidth, height); }

  // Row y of the picture, counted from the top, Width() pixels from the left.
  TPixel* ScanLine(int y) { return Pixels.data() + RowStart(y); }

  // The color at (x, y), which must lie inside the picture.
  TColor Pixel(int x, int y) const { return ToColor(Pixels[RowStart(y) + x]); }

  // The pixel rows from the bottom one up: the pixel data of a BMP file.
  std::span<const std::uint8_t> Bits() const {
    return {reinterpret_cast<const std::uint8_t*>(Pixels.data()), Pixels.size() * sizeof(TPixel)};
  }

 private:
  void Resize(int width, int height);
  std::size_t RowStart(int y) const { return static_cast<std::size_t>(PictureHeight - 1 - y) * PictureWidth; }

  int PictureWidth = 0;
  int PictureHeight = 0;
  std::vector<TPixel> Pixels;  // row by row from the bottom
};
