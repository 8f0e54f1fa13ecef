#pragma once
// The failures that end a run. Each knows the name of its kind, its message
// and the code position that raised it, which the failure report prints.
// The kinds and their messages are those of base/failure_table.h.

#include <string>
#include <vector>

#include "base/failure_table.h"
#include "base/text.h"

// A part that a failure's message fills in, by its name in the failure
// table ("NAME" of "Cannot open file {NAME}").
struct FailurePart {
  std::string_view Name;
  std::string Value;
};

class Exception {
 public:
  Exception(const char* kind, std::string message, const void* raisedAt)
      : Kind(kind), Message(std::move(message)), RaisedAt(raisedAt) {}
  Exception(Failure failure, std::initializer_list<std::string_view> parts, const void* raisedAt);
  const char* Kind;
  std::string Message;
  // What the message filled in, in its order, for a caller that reads the
  // failure by its parts and not as text.
  std::vector<FailurePart> Parts;
  const void* RaisedAt;
  // The row of the failure table, for a caller that hands the failure on
  // as data (the Python package); null for a failure made of its text.
  const FailureKind* Row = nullptr;
};

struct EFOpenError : Exception {
  EFOpenError(const std::string& name, const void* at) : Exception(Failure::FOpen, {name}, at) {}
};

struct EFCreateError : Exception {
  EFCreateError(const std::string& name, const void* at) : Exception(Failure::FCreate, {name}, at) {}
};

struct EReadError : Exception {
  explicit EReadError(const void* at) : Exception(Failure::Read, {}, at) {}
};

struct EWriteError : Exception {
  explicit EWriteError(const void* at) : Exception(Failure::Write, {}, at) {}
};

struct EOutOfMemory : Exception {
  explicit EOutOfMemory(const void* at) : Exception(Failure::OutOfMemory, {}, at) {}
};

// The failures that only packing pictures into a sprite file meets. Each
// message names the picture.

struct EMissingPicture : Exception {
  EMissingPicture(const std::string& name, const void* at) : Exception(Failure::MissingPicture, {name}, at) {}
};

struct ETooManyPictures : Exception {
  ETooManyPictures(const std::string& name, const void* at) : Exception(Failure::TooManyPictures, {name}, at) {}
};

// Pictures of the one sprite file in both forms: `bmp` and `png`.
struct EMixedPictures : Exception {
  EMixedPictures(const std::string& bmp, const std::string& png, const void* at)
      : Exception(Failure::MixedPictures, {bmp, png}, at) {}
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

// A sprite sheet's layout of frames, from its JSON `name`, that cannot be
// packed, for `reason`.
struct ESheetError : Exception {
  ESheetError(const std::string& name, const std::string& reason, const void* at)
      : Exception(Failure::Sheet, {name, reason}, at) {}
};

// The code address in the function that calls it: `throw EWriteError(RaiseSite());`
// records where the failure was raised.
[[gnu::noinline]] const void* RaiseSite();
