#pragma once
// The frames of a sprite sheet as the pictures of a sprite file: its JSON
// read, then its picture, whole, before the sprite file is made; each frame
// is then its rectangle of the sheet's pixels, read in place.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "bmp2spr/picture_source.h"
#include "bmp2spr/sheet_layout.h"

// The largest JSON of a sheet read: the page's of the most frames that a
// sprite file holds, 65,535, takes about 18 MB, and tools that indent
// deeper write about twice that.
inline constexpr std::size_t MaxSheetJson = std::size_t{64} << 20;
// The largest picture of a sheet read: one of MaxSheetSide x MaxSheetSide
// pixels of 32 bits takes 1 GiB, and the rest of its file less than a MiB.
inline constexpr std::size_t MaxSheetFile = (std::size_t{1} << 30) + (std::size_t{1} << 20);

// A file's bytes, read whole.
struct FileBytes {
  std::unique_ptr<std::uint8_t[]> Bytes;
  std::size_t Size = 0;
};

// The frames of `layout`, the layout of the JSON `jsonName`, in the bytes
// of its picture `pictureName`, decoded here: refused with ESheetError
// where the picture is not of the layout's size.
PictureSource SheetFrames(const std::string& jsonName, SheetLayout layout, const std::string& pictureName,
                          FileBytes picture);

// The frames of the sheet whose JSON is `jsonName` (ReadSheetLayout), in
// the picture that the JSON names beside it, which must be of the size
// that the JSON gives it. A frame's failure names it as "NAME in PICTURE".
// Refuses with ESheetError a JSON larger than MaxSheetJson or that cannot
// be packed, and with EPictureFormatError a picture larger than
// MaxSheetFile or that cannot be decoded; EFOpenError, EReadError.
PictureSource SheetPictures(const std::string& jsonName);
