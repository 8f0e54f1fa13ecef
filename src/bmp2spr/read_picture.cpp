#include "bmp2spr/read_picture.h"

#include <algorithm>

#include "base/errors.h"
#include "base/stream.h"
#include "os/os.h"
#include "png/decode.h"
#include "sprite/sprite.h"

void ReadPicture(const std::string& name, PictureForm form, std::span<std::uint8_t> buffer, DecodedPicture& picture) {
  std::size_t size;
  {
    TFileStream file(name, fmOpenRead);
    // The whole buffer asked for, so that a file that grew since it was
    // opened is read on to its end, or found larger than 1 MiB.
    size = os::ReadAt(file.Handle(), 0, buffer.data(), buffer.size(),
                      static_cast<std::size_t>(std::min<std::uint64_t>(file.SizeAsOpened(), buffer.size())));
    if (size == os::ReadFailed) throw EReadError(RaiseSite());
    file.Close();
  }
  if (size > MaxPictureFile) throw EPictureFormatError(name, "larger than 1 MiB", RaiseSite());
  (form == PictureForm::Png ? DecodePng : DecodePicture)(buffer.first(size), name, MaxCanvas, picture);
}
