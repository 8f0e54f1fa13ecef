#pragma once
// What the tests of bmp2spr make: pictures in the BMP formats that editors
// save, written by code of the tests' own, and random sprite files with
// their palettes.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/fixtures.h"

// A picture, row by row from the top, each pixel 0xAARRGGBB.
struct Image {
  int Width, Height;
  std::vector<std::uint32_t> Pixels;
  std::uint32_t& At(int x, int y) { return Pixels[static_cast<std::size_t>(y) * Width + x]; }
};

enum class BmpFormat {
  Rgb24,  // 40-byte header, bottom-up
  Rgb24TopDown,
  Rgb32,  // as spr2bmp writes: its 40-byte header, the fourth byte 0
  Rgba32,  // 40-byte header, the fourth byte alpha
  Bitfields32,  // 40-byte header with three masks, red in the low byte
  V4Bitfields32,  // V4 header with four masks, alpha among them
  Bitfields56,  // the 56-byte header, which ends with the four masks
  V5Rgb24,
  V5Bitfields32TopDown,
  Indexed8,  // with a color table
  Indexed4,
  Indexed1,
  // OS/2's 12-byte header, whose table has every entry the bits tell apart:
  // the picture's colors come last in it.
  Os2Indexed8,
  Os2Indexed4,
  Os2Indexed1,
  Rle8,  // compressed, which the decoder refuses
};

// Whether the format keeps each pixel's alpha.
bool HasAlpha(BmpFormat format);
const char* FormatName(BmpFormat format);
// The image as a BMP file of that format. An indexed format takes at most
// as many colors as its bits tell apart.
Bytes BmpFile(const Image& image, BmpFormat format);

// A sprite file and its palettes, random from `seed`: odd canvas sizes,
// blocks that run off the canvas, blocks shared by frames, blocks past the
// end of the file, index 0 inside blocks, and palettes with repeated
// colors and levels over 63.
struct SpriteInputs {
  Bytes Sprite, Low, High;
};
SpriteInputs RandomSpriteInputs(unsigned seed);

// Every regular file in the folder, by name, with its bytes.
std::map<std::string, Bytes> FolderFiles(const std::filesystem::path& folder);
