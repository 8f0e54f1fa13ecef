#pragma once
// Pictures as uncompressed 32-bit BMP files.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/bitmap.h"

inline constexpr std::size_t BmpHeaderSize = 14 + 40;

// The whole file for `bitmap`, into `file`: empty for a bitmap that holds
// no picture. Each pixel is stored as blue, green, red, 0 from the low 24
// bits of its color.
void EncodeBmp(const TBitmap& bitmap, std::vector<std::uint8_t>& file);

// Encodes the picture in memory, then creates the file (or empties an
// existing one) and writes it with one write. A file that could not be
// written whole is removed.
void SaveToFile(const TBitmap& bitmap, const std::string& name);
