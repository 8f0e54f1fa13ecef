#pragma once
// The failures that only packing pictures into a sprite file meets. Each
// message names the picture.

#include <string>

#include "platform/errors.h"

struct EMissingPicture : Exception {
  EMissingPicture(const std::string& name, const void* at)
      : Exception("EMissingPicture", "Missing picture " + name, at) {}
};

struct ETooManyPictures : Exception {
  ETooManyPictures(const std::string& name, const void* at)
      : Exception("ETooManyPictures", "Too many pictures: " + name + " is past the last frame a sprite file holds, 65534",
                  at) {}
};

struct EPictureFormatError : Exception {
  EPictureFormatError(const std::string& name, const std::string& reason, const void* at)
      : Exception("EPictureFormatError", "Cannot read picture " + name + ": " + reason, at) {}
};

struct EPictureSizeError : Exception {
  EPictureSizeError(const std::string& message, const void* at) : Exception("EPictureSizeError", message, at) {}
};

struct EPictureColorError : Exception {
  EPictureColorError(const std::string& message, const void* at) : Exception("EPictureColorError", message, at) {}
};
