#pragma once
// Pictures that the caller holds in memory as arrays of height x width x 3
// (red, green, blue) or x 4 (and alpha) bytes, packed as bmp2spr packs
// picture files: an array of 3 as a picture without alpha, an array of 4
// as one whose alpha is given (alpha 0 background, any other seen).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bmp2spr/picture_source.h"

struct ArrayPicture {
  const std::uint8_t* Data;
  std::size_t Height, Width, Channels;  // Channels 3 or 4
  std::ptrdiff_t Strides[3];  // in bytes: a row, a pixel, a channel
};

// The name that a failure of the picture of `frame` gives: frames[N].
std::string ArrayPictureName(std::size_t frame);

// The pictures as a source to pack, each read from its array as it is
// packed, so the arrays must stay as they are until the packing ends.
// EMissingPicture for no pictures, ETooManyPictures for more than a sprite
// file holds, as bmp2spr reports them of picture files.
PictureSource ArrayPictures(const std::vector<ArrayPicture>& pictures);
