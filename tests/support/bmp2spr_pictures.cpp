#include "support/bmp2spr_pictures.h"

#include <random>
#include <vector>

namespace fs = std::filesystem;

Image EditedPicture(bool alpha) {
  Image image{5, 3, std::vector<std::uint32_t>(15, 0xFF000000 | Fuchsia)};
  image.At(1, 1) = 0xFF000000 | Paint(1);
  image.At(2, 1) = 0xFF000000 | Paint(130);
  image.At(1, 2) = 0xFF000000 | Paint(160);
  image.At(3, 2) = 0xFF000000 | Paint(7);
  if (alpha) {
    image.At(0, 0) = 0x00123456;
    image.At(2, 2) = 0x00ABCDEF;
  }
  return image;
}

Bytes PlainPicture(int width, int height, std::uint32_t color) {
  return BmpFile({width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height, color)},
                 BmpFormat::Rgb32);
}

void WritePictures(const fs::path& folder, std::initializer_list<int> frames) {
  for (const int frame : frames) WriteFile(folder / PictureName(frame), PlainPicture(5, 3));
}

void WriteLargePictures(const fs::path& folder, int count) {
  std::mt19937 random(7);
  for (int frame = 0; frame < count; ++frame) {
    Image image{255, 255, {}};
    for (int n = 0; n < 255 * 255; ++n) image.Pixels.push_back(0xFF000000 | Paint(1 + random() % 255));
    WriteFile(folder / PictureName(frame), BmpFile(image, BmpFormat::Indexed8));
  }
}
