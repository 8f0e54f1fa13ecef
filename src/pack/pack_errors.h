#pragma once
// The failures that only packing pictures into a sprite file meets. Each
// message names the picture.

#include <string>

#include "platform/errors.h"
#include "platform/text.h"

struct EMissingPicture : Exception {
  EMissingPicture(const std::string& name, const void* at) : Exception(Failure::MissingPicture, {name}, at) {}
};

struct ETooManyPictures : Exception {
  ETooManyPictures(const std::string& name, const void* at) : Exception(Failure::TooManyPictures, {name}, at) {}
};

struct EPictureFormatError : Exception {
  EPictureFormatError(const std::string& name, const std::string& reason, const void* at)
      : Exception(Failure::PictureFormat, {name, reason}, at) {}
};

// A picture of `width` x `height`: larger than a canvas, or not of the size
// of the first picture, `first`.
struct EPictureSizeError : Exception {
  EPictureSizeError(const std::string& name, int width, int height, const void* at)
      : Exception(Failure::PictureTooLarge, {name, IntToStr(width), IntToStr(height)}, at) {}
  EPictureSizeError(const std::string& name, int width, int height, const std::string& first, int firstWidth,
                    int firstHeight, const void* at)
      : Exception(Failure::PictureNotFirstSize,
                  {name, IntToStr(width), IntToStr(height), IntToStr(firstWidth), IntToStr(firstHeight), first}, at) {}
};

// A pixel at `x`, `y` from the top left whose color `rrggbb` neither palette
// holds.
struct EPictureColorError : Exception {
  EPictureColorError(const std::string& rrggbb, int x, int y, const std::string& name, const void* at)
      : Exception(Failure::PictureColor, {rrggbb, IntToStr(x), IntToStr(y), name}, at) {}
};
