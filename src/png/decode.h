#pragma once
// PNG pictures decoded from memory, strictly: every chunk's length against
// the file and its CRC, IHDR's fields, the chunks' order, and the size of
// the rows, which the inflating must give exactly, are checked by this
// reader; only the inflating is a library's (inflate.h).
//
// Read: grey of 1, 2, 4, 8 and 16 bits, grey with alpha and RGB and RGBA
// of 8 and 16, a palette of 1, 2, 4 and 8 bits, each interlaced or not,
// with tRNS where the form has one. A 16-bit sample is read exactly where
// it is a multiple of 257, the 8-bit level times 257 as tools widen 8-bit
// pictures, and refused otherwise; alpha, 16-bit or not, is 0 or seen.

#include <cstdint>
#include <span>
#include <string>

#include "bmp/decode.h"

// Decodes the PNG file `name` from its bytes into `picture`, as
// DecodePicture does a BMP file (its alpha as BMP's of bit fields): no
// bytes give a picture of 0 x 0; of a picture wider or higher than
// `maxSide` only the size is read. Refuses with EPictureFormatError, with
// the reason, what is not a whole PNG file of a form above, holds a
// palette index past its palette, or has alpha that hides every color but
// fuchsia. EOutOfMemory.
void DecodePng(std::span<const std::uint8_t> file, const std::string& name, int maxSide, DecodedPicture& picture);
// The same with the rows that IHDR gives bounded by `mostRows` bytes in
// place of MaxPictureFile, as for a sprite sheet.
void DecodePngWithin(std::span<const std::uint8_t> file, const std::string& name, int maxSide, std::uint64_t mostRows,
                     DecodedPicture& picture);
