#include "bmp/encode.h"

#include <bit>

namespace {

struct ByteCursor {
  std::uint8_t* At;
  void U8(std::uint32_t v) { *At++ = static_cast<std::uint8_t>(v); }
  void U16(std::uint32_t v) { U8(v), U8(v >> 8); }
  void U32(std::uint32_t v) { U16(v), U16(v >> 16); }
};

}  // namespace

BmpHeader EncodeBmpHeader(const TBitmap& bitmap) { return EncodeBmpHeader(bitmap.Width(), bitmap.Height()); }

BmpHeader EncodeBmpHeader(int width, int height) {
  // The rows are written from memory as they lie.
  static_assert(std::endian::native == std::endian::little);
  const auto imageSize = static_cast<std::uint32_t>(4 * width * height);
  BmpHeader header;
  ByteCursor out{header.data()};
  out.U8('B'), out.U8('M');             // file type
  out.U32(header.size() + imageSize);   // file size
  out.U16(0);                           // reserved
  out.U16(0);                           // reserved
  out.U32(header.size());               // offset of the pixel rows
  out.U32(40);                          // info header size
  out.U32(width);                       // width
  out.U32(height);                      // height, positive: bottom row first
  out.U16(1);                           // planes
  out.U16(32);                          // bits per pixel
  out.U32(0);                           // compression: none
  out.U32(imageSize);                   // image size
  out.U32(0);                           // horizontal resolution
  out.U32(0);                           // vertical resolution
  out.U32(0);                           // colors used
  out.U32(0);                           // colors important
  return header;
}

void SavePicture(const TBitmap& bitmap, TFileStream& file) {
  const BmpHeader header = EncodeBmpHeader(bitmap);
  if (!bitmap.Bits().empty()) file.WriteBuffer({header, bitmap.Bits()});
  file.Close();
}

void SaveToFile(const TBitmap& bitmap, const std::string& name, TFileMode mode) {
  TFileStream file(name, mode);
  SavePicture(bitmap, file);
}
