#pragma once
// Reading a picture file: read whole through the tool's streams, then
// decoded from memory by stb_image, which knows the BMP files that editors
// save (24 and 32 bits with or without bit fields, 4 and 8 bits with a
// color table, the 40-byte, V4 and V5 headers, bottom-up and top-down).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

// The largest picture file read: 255 x 255 pixels of 32 bits take 260 KB,
// so a larger file is not a picture of a sprite file's size.
inline constexpr std::size_t MaxPictureFile = 1 << 20;

// Frees pixels that the decoder made.
struct DecodedPixelsFree {
  void operator()(std::uint8_t* pixels) const;
};

// A picture: its size, and unless it is larger than 255 x 255, its pixels,
// row y from the top starting at Top + y * Stride. The decoder gives each
// pixel as red, green, blue and alpha, with alpha 255 for a picture without
// an alpha channel; a picture as spr2bmp writes it is read as it lies,
// each pixel as blue, green, red and 0, from the bottom row up.
struct DecodedPicture {
  int Width = 0;
  int Height = 0;
  const std::uint8_t* Top = nullptr;
  std::ptrdiff_t Stride = 0;
  bool AsWritten = false;
  std::unique_ptr<std::uint8_t, DecodedPixelsFree> Decoded;  // what the decoder made, if it made them
};

// Decodes the bytes of the picture file `name`; no bytes give a picture of
// 0 x 0. EPictureFormatError if the decoder refuses them, EOutOfMemory.
void DecodePicture(std::span<const std::uint8_t> file, const std::string& name, DecodedPicture& picture);

// Opens the picture file `name` for reading (EFOpenError), reads it whole
// into `buffer`, which holds MaxPictureFile + 1 bytes and which a picture as
// spr2bmp writes it is then read from, and decodes it.
void ReadPicture(const std::string& name, std::span<std::uint8_t> buffer, DecodedPicture& picture);
