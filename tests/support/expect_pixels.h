#pragma once
// A decoded picture against the image it should be, pixel for pixel.

#include <gtest/gtest.h>

#include <cstdint>

#include "bmp/decode.h"
#include "support/pack_fixtures.h"

// The pixel at (x, y) from the top left as 0xAARRGGBB, alpha 0 or 0xFF.
inline std::uint32_t PixelAt(const DecodedPicture& picture, int x, int y) {
  const std::uint8_t* pixel = picture.Top + y * picture.Stride + 4 * x;
  if (picture.AsWritten) return 0xFF000000 | pixel[2] << 16 | pixel[1] << 8 | pixel[0];
  return (pixel[3] ? 0xFF000000 : 0) | pixel[0] << 16 | pixel[1] << 8 | pixel[2];
}

inline void ExpectPixels(const DecodedPicture& picture, const Image& image) {
  ASSERT_EQ(picture.Width, image.Width);
  ASSERT_EQ(picture.Height, image.Height);
  for (int y = 0; y < image.Height; ++y)
    for (int x = 0; x < image.Width; ++x)
      ASSERT_EQ(PixelAt(picture, x, y), image.Pixels[static_cast<std::size_t>(y) * image.Width + x])
          << "x " << x << ", y " << y;
}
