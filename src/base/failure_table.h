#pragma once
// Every kind of failure that ends a run of spr2bmp or bmp2spr, with its
// message. In a message, a part in braces stands for what the failure fills
// in, in order; the README, the manual pages and the page name every kind
// and show its message with the braces dropped
// (tests/failure_table_test.cpp holds them to this table).

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

enum class Failure {
  FOpen,
  FCreate,
  Read,
  Write,
  OutOfMemory,
  MissingPicture,
  TooManyPictures,
  MixedPictures,
  PictureFormat,
  PictureTooLarge,
  PictureNotFirstSize,
  PictureColor,
  Sheet,
};

// The programs that meet a kind. The page runs spr2bmp's opening over files
// in memory and makes each picture there, so it meets only the failures of
// opening and reading its files; it runs bmp2spr on pictures it is given
// and writes the sprite file in memory, so it meets every failure of the
// pictures, but none of creating or writing a file.
enum : unsigned { InSpr2bmp = 1, InBmp2spr = 2, InPage = 4 };

struct FailureKind {
  Failure Id;
  const char* Kind;
  const char* Message;
  unsigned Programs;
};

inline constexpr FailureKind FailureTable[] = {
    {Failure::FOpen, "EFOpenError", "Cannot open file {NAME}", InSpr2bmp | InBmp2spr | InPage},
    {Failure::FCreate, "EFCreateError", "Cannot create file {NAME}", InSpr2bmp | InBmp2spr},
    {Failure::Read, "EReadError", "Stream read error", InSpr2bmp | InBmp2spr | InPage},
    {Failure::Write, "EWriteError", "Stream write error", InSpr2bmp | InBmp2spr},
    {Failure::OutOfMemory, "EOutOfMemory", "Out of memory", InSpr2bmp | InBmp2spr | InPage},
    {Failure::MissingPicture, "EMissingPicture", "Missing picture {NAME}", InBmp2spr | InPage},
    {Failure::TooManyPictures, "ETooManyPictures",
     "Too many pictures: {NAME} is past the last frame a sprite file holds, 65534", InBmp2spr | InPage},
    {Failure::MixedPictures, "EMixedPictures",
     "Pictures {NAME} and {NAME} are of two forms: save every frame as BMP or every frame as PNG", InBmp2spr | InPage},
    {Failure::PictureFormat, "EPictureFormatError", "Cannot read picture {NAME}: {REASON}", InBmp2spr | InPage},
    {Failure::PictureTooLarge, "EPictureSizeError", "Picture {NAME} is {W} x {H}, larger than 255 x 255",
     InBmp2spr | InPage},
    {Failure::PictureNotFirstSize, "EPictureSizeError", "Picture {NAME} is {W} x {H}, not {W} x {H} as {NAME}",
     InBmp2spr | InPage},
    {Failure::PictureColor, "EPictureColorError", "Color {RRGGBB} at x {X}, y {Y} of {NAME} is in neither palette",
     InBmp2spr | InPage},
    {Failure::Sheet, "ESheetError", "Cannot read sprite sheet {NAME}: {REASON}", InBmp2spr | InPage},
};

// Each row stands at its own place, so that a failure finds its row by its
// number.
static_assert([] {
  for (std::size_t row = 0; row < std::size(FailureTable); ++row)
    if (static_cast<std::size_t>(FailureTable[row].Id) != row) return false;
  return true;
}());

constexpr const FailureKind& RowOf(Failure failure) { return FailureTable[static_cast<std::size_t>(failure)]; }

// The message of `failure` with its parts in braces replaced by `parts`, in
// order.
std::string FailureMessage(Failure failure, std::initializer_list<std::string_view> parts);

// The names of the parts in braces of the message of `failure`, in order
// ("NAME", "W", ...), a name as often as the message has it.
std::vector<std::string_view> FailurePartNames(Failure failure);
