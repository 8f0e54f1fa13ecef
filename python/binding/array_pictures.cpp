#include "array_pictures.h"

#include <algorithm>

#include "base/errors.h"
#include "sprite/sprite.h"

namespace {

// Fills `picture` from `array`: pointing into it where its rows are laid
// out as a decoded picture's (4 bytes a pixel, red first), else copied.
void Decode(const ArrayPicture& array, std::size_t frame, DecodedPicture& picture) {
  picture.AsWritten = false;
  picture.Width = static_cast<int>(std::min<std::size_t>(array.Width, MaxCanvas + 1));
  picture.Height = static_cast<int>(std::min<std::size_t>(array.Height, MaxCanvas + 1));
  // No pixels stand for an empty canvas, as an empty picture file does;
  // beyond a canvas the size is all there is to tell.
  if (picture.Width == 0 || picture.Height == 0) {
    picture.Width = picture.Height = 0;
    return;
  }
  if (picture.Width > MaxCanvas || picture.Height > MaxCanvas) {
    picture.Width = static_cast<int>(array.Width), picture.Height = static_cast<int>(array.Height);
    return;
  }
  const auto [row, pixel, channel] = array.Strides;
  if (array.Channels == 4 && pixel == 4 && channel == 1) {
    picture.Top = array.Data;
    picture.Stride = row;
  } else {
    picture.Pixels.resize(std::size_t{4} * array.Width * array.Height);
    std::uint8_t* out = picture.Pixels.data();
    for (std::size_t y = 0; y < array.Height; ++y)
      for (std::size_t x = 0; x < array.Width; ++x, out += 4) {
        const std::uint8_t* in = array.Data + y * row + x * pixel;
        out[0] = in[0], out[1] = in[channel], out[2] = in[2 * channel];
        out[3] = array.Channels == 4 ? in[3 * channel] : 255;
      }
    picture.Top = picture.Pixels.data();
    picture.Stride = 4 * static_cast<std::ptrdiff_t>(array.Width);
  }
  if (array.Channels == 4) RefuseHiddenFrame(picture, ArrayPictureName(frame));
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
