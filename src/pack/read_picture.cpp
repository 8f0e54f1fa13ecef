#include "pack/read_picture.h"

#include <algorithm>

#include "output/bmp.h"
#include "pack/pack_errors.h"
#include "platform/os.h"
#include "platform/stream.h"

namespace {

// Whether the file is a picture as spr2bmp writes it: the header that the
// tool writes for its size, then every pixel with 0 in its fourth byte. Such
// a picture is read as it lies, which is several times faster than
// decoding; any other goes to the decoder, which gives the same colors.
bool IsAsWritten(std::span<const std::uint8_t> file, int& width, int& height) {
  constexpr std::size_t headerSize = std::tuple_size_v<BmpHeader>;
  if (file.size() < headerSize) return false;
  width = file[18] | file[19] << 8;
  height = file[22] | file[23] << 8;
  if (width < 1 || width > 255 || height < 1 || height > 255) return false;
  const BmpHeader header = EncodeBmpHeader(width, height);
  if (file.size() != headerSize + 4u * width * height || !std::equal(header.begin(), header.end(), file.begin()))
    return false;
  std::uint8_t fourth = 0;
  for (std::size_t at = headerSize + 3; at < file.size(); at += 4) fourth |= file[at];
  return fourth == 0;
}

}  // namespace

void ReadPicture(const std::string& name, std::span<std::uint8_t> buffer, DecodedPicture& picture) {
  std::size_t size;
  {
    TFileStream file(name, fmOpenRead);
    size = os::ReadAt(file.Handle(), 0, buffer.data(), buffer.size());
    if (size == os::ReadFailed) throw EReadError(RaiseSite());
    file.Close();
  }
  if (size > MaxPictureFile) throw EPictureFormatError(name, "larger than 1 MiB", RaiseSite());
  int width, height;
  if (!IsAsWritten(buffer.first(size), width, height)) {
    DecodePicture(buffer.first(size), name, picture);
    return;
  }
  picture = {};
  picture.Width = width;
  picture.Height = height;
  picture.Stride = -4 * static_cast<std::ptrdiff_t>(width);
  picture.Top = buffer.data() + std::tuple_size_v<BmpHeader> + 4u * width * (height - 1);
  picture.AsWritten = true;
}
