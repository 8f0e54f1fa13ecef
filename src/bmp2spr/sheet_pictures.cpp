#include "bmp2spr/sheet_pictures.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "base/errors.h"
#include "base/stream.h"
#include "base/text.h"
#include "bmp2spr/sheet_layout.h"
#include "os/os.h"
#include "png/decode.h"
#include "sprite/naming.h"

namespace {

// Reads the file `name` whole, or `most` + 1 bytes of it for the caller to
// refuse: into room for the size it had when opened and a byte more, so
// that a file found larger than it was is not taken for one that ends there.
FileBytes ReadWhole(const std::string& name, std::size_t most) {
  TFileStream file(name, fmOpenRead);
  const auto opened = static_cast<std::size_t>(std::min<std::uint64_t>(file.SizeAsOpened(), most));
  FileBytes read{std::unique_ptr<std::uint8_t[]>(new std::uint8_t[opened + 1]), 0};
  read.Size = os::ReadAt(file.Handle(), 0, read.Bytes.get(), opened + 1, opened);
  if (read.Size == os::ReadFailed) throw EReadError(RaiseSite());
  file.Close();
  return read;
}

std::string Folder(const std::string& name) {
  const std::size_t slash = FindLastOf(name, os::FolderSeparators(), NoLeadByte);
  return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

// What the frames are read from while the sprite file is packed.
struct Sheet {
  SheetLayout Layout;
  std::string PictureName;
  FileBytes File;  // kept where the picture points into it
  DecodedPicture Picture;
};

}  // namespace

PictureSource SheetFrames(const std::string& jsonName, SheetLayout layout, const std::string& pictureName,
                          FileBytes file) {
  auto sheet = std::make_shared<Sheet>(Sheet{std::move(layout), pictureName, std::move(file), {}});
  DecodedPicture& picture = sheet->Picture;
  const std::span<const std::uint8_t> bytes(sheet->File.Bytes.get(), sheet->File.Size);
  if (SheetPictureForm(pictureName) == PictureForm::Png) {
    // Its rows as large as a sheet's file may be; they are not kept.
    DecodePngWithin(bytes, sheet->PictureName, MaxSheetSide, MaxSheetFile, picture);
    std::vector<std::uint8_t>().swap(picture.Inflated);
  } else {
    DecodePicture(bytes, sheet->PictureName, MaxSheetSide, picture);
  }
  if (picture.Width != sheet->Layout.Width || picture.Height != sheet->Layout.Height)
    throw ESheetError(jsonName,
                      "its picture " + sheet->PictureName + " is " + IntToStr(picture.Width) + " x " +
                          IntToStr(picture.Height) + ", not the " + IntToStr(sheet->Layout.Width) + " x " +
                          IntToStr(sheet->Layout.Height) + " that \"meta\" gives",
                      RaiseSite());
  if (!picture.AsWritten) sheet->File = {};  // decoded into its own pixels

  return {sheet->Layout.Frames.size(),
          [sheet](std::size_t frame, DecodedPicture& cell, PictureRoom&) {
            const SheetFrame& at = sheet->Layout.Frames[frame];
            const DecodedPicture& whole = sheet->Picture;
            cell.Width = sheet->Layout.FrameWidth;
            cell.Height = sheet->Layout.FrameHeight;
            cell.Stride = whole.Stride;
            cell.AsWritten = whole.AsWritten;
            cell.Top = whole.Top + at.Y * whole.Stride + 4 * static_cast<std::ptrdiff_t>(at.X);
          },
          [sheet](std::size_t frame) { return sheet->Layout.Frames[frame].Name + " in " + sheet->PictureName; }};
}

PictureSource SheetPictures(const std::string& jsonName) {
  SheetLayout layout;
  {
    const FileBytes json = ReadWhole(jsonName, MaxSheetJson);
    if (json.Size > MaxSheetJson) throw ESheetError(jsonName, "its JSON is larger than 64 MiB", RaiseSite());
    layout = ReadSheetLayout({reinterpret_cast<const char*>(json.Bytes.get()), json.Size}, jsonName);
  }
  const std::string pictureName = Folder(jsonName) + layout.Image;
  FileBytes picture = ReadWhole(pictureName, MaxSheetFile);
  if (picture.Size > MaxSheetFile)
    throw EPictureFormatError(pictureName, "larger than 1 GiB, a sheet of 16384 x 16384 pixels of 32 bits",
                              RaiseSite());
  return SheetFrames(jsonName, std::move(layout), pictureName, std::move(picture));
}
