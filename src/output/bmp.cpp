#include "output/bmp.h"

#include "platform/stream.h"

namespace {

struct ByteCursor {
  std::uint8_t* At;
  void U8(std::uint32_t v) { *At++ = static_cast<std::uint8_t>(v); }
  void U16(std::uint32_t v) { U8(v), U8(v >> 8); }
  void U32(std::uint32_t v) { U16(v), U16(v >> 16); }
};

// One picture is written at a time, so one buffer serves every frame.
std::vector<std::uint8_t> Encoded;

}  // namespace

void EncodeBmp(const TBitmap& bitmap, std::vector<std::uint8_t>& file) {
  const int width = bitmap.Width();
  const int height = bitmap.Height();
  if (width == 0 || height == 0) {
    file.clear();
    return;
  }
  const auto imageSize = static_cast<std::uint32_t>(4 * width * height);
  file.resize(BmpHeaderSize + imageSize);
  ByteCursor out{file.data()};

  out.U8('B'), out.U8('M');         // file type
  out.U32(BmpHeaderSize + imageSize);  // file size
  out.U16(0);                       // reserved
  out.U16(0);                       // reserved
  out.U32(BmpHeaderSize);           // offset of the pixel data
  out.U32(40);                      // info header size
  out.U32(width);                   // width
  out.U32(height);                  // height, positive: bottom row first
  out.U16(1);                       // planes
  out.U16(32);                      // bits per pixel
  out.U32(0);                       // compression: none
  out.U32(imageSize);               // image size
  out.U32(0);                       // horizontal resolution
  out.U32(0);                       // vertical resolution
  out.U32(0);                       // colors used
  out.U32(0);                       // colors important

  for (int y = height - 1; y >= 0; --y)
    for (int x = 0; x < width; ++x) {
      const TColor color = bitmap.Pixel(x, y);
      out.U8(color >> 16), out.U8(color >> 8), out.U8(color), out.U8(0);
    }
}

void SaveToFile(const TBitmap& bitmap, const std::string& name) {
  EncodeBmp(bitmap, Encoded);
  TFileStream file(name, fmCreate);
  file.WriteBuffer(Encoded);
  file.Close();
}
