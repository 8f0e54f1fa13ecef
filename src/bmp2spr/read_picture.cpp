#include "bmp2spr/read_picture.h"

#include "base/errors.h"
#include "base/stream.h"
#include "os/os.h"

void ReadPicture(const std::string& name, std::span<std::uint8_t> buffer, DecodedPicture& picture) {
  std::size_t size;
  {
    TFileStream file(name, fmOpenRead);
    size = os::ReadAt(file.Handle(), 0, buffer.data(), buffer.size());
    if (size == os::ReadFailed) throw EReadError(RaiseSite());
    file.Close();
  }
  if (size > MaxPictureFile) throw EPictureFormatError(name, "larger than 1 MiB", RaiseSite());
  DecodePicture(buffer.first(size), name, picture);
}
