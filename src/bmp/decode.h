#pragma once
// BMP pictures decoded from memory, strictly, in the forms that editors
// save (24 and 32 bits with or without bit fields, 8, 4 and 1 bits with a
// color table, OS/2's 12-byte header, Windows' 40-byte, V4 and V5 headers,
// bottom-up and top-down; nothing compressed).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The largest picture file read: 255 x 255 pixels of 32 bits take 260 KB,
// so a larger file is not a picture of a sprite file's size.
inline constexpr std::size_t MaxPictureFile = 1 << 20;

// A picture: its size, and unless it is wider or higher than the decoder's
// bound, its pixels, row y from the top starting at Top + y * Stride. The
// decoder gives each pixel as red, green, blue and alpha, alpha 0 where the
// picture's own is 0 and 255 for any other pixel. A picture has alpha where
// its bit fields give an alpha mask, or, being of 32 bits without them,
// where a fourth byte of its pixels is other than 0; else it is opaque. A
// picture with the headers that spr2bmp writes is read as it lies in the
// file, each pixel as blue, green, red and a fourth byte that is not read,
// from the bottom row up. A picture 0 pixels wide or high is one of 0 x 0.
struct DecodedPicture {
  int Width = 0;
  int Height = 0;
  const std::uint8_t* Top = nullptr;
  std::ptrdiff_t Stride = 0;
  bool AsWritten = false;
  std::vector<std::uint8_t> Pixels;  // what the decoder made, kept for the next picture
  std::vector<std::uint8_t> Inflated;  // a PNG's rows, kept likewise

  // No picture yet, as a decoder starts: 0 x 0, nothing pointed at, the
  // buffers kept.
  void Clear() {
    Width = Height = 0;
    Top = nullptr;
    Stride = 0;
    AsWritten = false;
  }
};

// Decodes the bytes of the picture file `name`, which the picture may point
// into; no bytes give a picture of 0 x 0. Of a picture wider or higher than
// `maxSide` pixels only the size is read, for the caller to refuse. Refuses
// with EPictureFormatError, which gives the reason, what is not a whole
// uncompressed BMP file of a form above, holds a color index past its
// table, or has alpha that hides every color but fuchsia, which would leave
// an empty frame of a picture that holds others. EOutOfMemory.
void DecodePicture(std::span<const std::uint8_t> file, const std::string& name, int maxSide,
                   DecodedPicture& picture);

// Refuses, with EPictureFormatError, a picture of red, green, blue and
// alpha whose alpha leaves nothing but background while it holds another
// color than fuchsia under alpha 0: packed, it would be an empty frame that
// the programs that show it do not all show empty. For every picture that
// carries alpha, decoded or held in memory by a caller.
void RefuseHiddenFrame(const DecodedPicture& picture, const std::string& name);
