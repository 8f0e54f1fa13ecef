#include "array_pictures.h"

#include <algorithm>
#include <climits>

#include "base/errors.h"
#include "sprite/sprite.h"

namespace {

// Fills `picture` from `array`, in the form of spr2bmp's own pictures,
// which the packing maps 8 pixels at a time: blue, green, red and a byte
// not read, background (alpha 0) as fuchsia. An array with alpha is first
// held to the rule of alpha that hides every color, as it lies where its
// pixels are 4 bytes, red first, else copied so.
void Decode(const ArrayPicture& array, std::size_t frame, DecodedPicture& picture) {
  picture.AsWritten = true;
  picture.Width = static_cast<int>(std::min<std::size_t>(array.Width, MaxCanvas + 1));
  picture.Height = static_cast<int>(std::min<std::size_t>(array.Height, MaxCanvas + 1));
  // No pixels stand for an empty canvas, as an empty picture file does;
  // beyond a canvas the size is all there is to tell.
  if (picture.Width == 0 || picture.Height == 0) {
    picture.Width = picture.Height = 0;
    return;
  }
  if (picture.Width > MaxCanvas || picture.Height > MaxCanvas) {
    // A view that NumPy broadcasts may be wider than an int holds.
    picture.Width = static_cast<int>(std::min<std::size_t>(array.Width, INT_MAX));
    picture.Height = static_cast<int>(std::min<std::size_t>(array.Height, INT_MAX));
    return;
  }
  std::ptrdiff_t row = array.Strides[0], pixel = array.Strides[1], channel = array.Strides[2];
  const std::uint8_t* top = array.Data;
  picture.Pixels.resize(std::size_t{4} * array.Width * array.Height);
  if (array.Channels == 4) {
    if (pixel != 4 || channel != 1) {
      std::uint8_t* out = picture.Pixels.data();
      for (std::size_t y = 0; y < array.Height; ++y)
        for (std::size_t x = 0; x < array.Width; ++x, out += 4)
          for (std::size_t c = 0; c < 4; ++c) out[c] = array.Data[y * row + x * pixel + c * channel];
      top = picture.Pixels.data();
      row = 4 * static_cast<std::ptrdiff_t>(array.Width), pixel = 4, channel = 1;
    }
    DecodedPicture rgba;
    rgba.Width = picture.Width, rgba.Height = picture.Height, rgba.Top = top, rgba.Stride = row;
    RefuseHiddenFrame(rgba, ArrayPictureName(frame));
  }
  std::uint8_t* out = picture.Pixels.data();
  for (std::size_t y = 0; y < array.Height; ++y)
    for (std::size_t x = 0; x < array.Width; ++x, out += 4) {
      const std::uint8_t* in = top + y * row + x * pixel;
      const bool seen = array.Channels == 3 || in[3 * channel] != 0;
      const std::uint8_t red = in[0], green = in[channel], blue = in[2 * channel];
      out[0] = seen ? blue : 255, out[1] = seen ? green : 0, out[2] = seen ? red : 255, out[3] = 0;
    }
  picture.Top = picture.Pixels.data();
  picture.Stride = 4 * static_cast<std::ptrdiff_t>(array.Width);
}

}  // namespace

std::string ArrayPictureName(std::size_t frame) { return "frames[" + std::to_string(frame) + "]"; }

PictureSource ArrayPictures(const std::vector<ArrayPicture>& pictures) {
  if (pictures.empty()) throw EMissingPicture(ArrayPictureName(0), RaiseSite());
  if (pictures.size() > MaxFrames) throw ETooManyPictures(ArrayPictureName(MaxFrames), RaiseSite());
  return {pictures.size(),
          [&pictures](std::size_t frame, DecodedPicture& picture, PictureRoom&) {
            Decode(pictures[frame], frame, picture);
          },
          ArrayPictureName};
}
