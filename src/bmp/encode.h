#pragma once
// Pictures as uncompressed 32-bit BMP files.

#include <array>
#include <cstdint>
#include <string>

#include "base/bitmap.h"
#include "base/stream.h"

// The file header and info header in front of the pixel rows. The rows are
// the bitmap's own Bits(): each pixel blue, green, red, 0, from the bottom
// row up.
using BmpHeader = std::array<std::uint8_t, 14 + 40>;
BmpHeader EncodeBmpHeader(const TBitmap& bitmap);
// The same for a picture of that size, which bmp2spr takes to know the
// tool's own pictures.
BmpHeader EncodeBmpHeader(int width, int height);

// Writes the picture into `file`, just created, with one write: the
// header, then the rows, and closes it. A bitmap that holds no picture
// gives an empty file. A file that could not be written whole is removed.
void SavePicture(const TBitmap& bitmap, TFileStream& file);

// Creates the file as `mode` says (fmCreate replaces an existing one) and
// writes the picture into it as SavePicture does.
void SaveToFile(const TBitmap& bitmap, const std::string& name, TFileMode mode = fmCreate);
