#include "support/pack_fixtures.h"

#include <algorithm>
#include <random>
#include <stdexcept>

#include "sprite/sprite.h"

namespace fs = std::filesystem;

namespace {

void Put16(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(Bytes& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

struct Layout {
  int Bits, HeaderSize;
  std::uint32_t Compression;
  bool TopDown;
};

Layout LayoutOf(BmpFormat format) {
  switch (format) {
    case BmpFormat::Rgb24: return {24, 40, 0, false};
    case BmpFormat::Rgb24TopDown: return {24, 40, 0, true};
    case BmpFormat::Rgb32: return {32, 40, 0, false};
    case BmpFormat::Rgba32: return {32, 40, 0, false};
    case BmpFormat::Bitfields32: return {32, 40, 3, false};
    case BmpFormat::V4Bitfields32: return {32, 108, 3, false};
    case BmpFormat::Bitfields56: return {32, 56, 3, false};
    case BmpFormat::V5Rgb24: return {24, 124, 0, false};
    case BmpFormat::V5Bitfields32TopDown: return {32, 124, 3, true};
    case BmpFormat::Indexed8: return {8, 40, 0, false};
    case BmpFormat::Indexed4: return {4, 40, 0, false};
    case BmpFormat::Indexed1: return {1, 40, 0, false};
    case BmpFormat::Os2Indexed8: return {8, 12, 0, false};
    case BmpFormat::Os2Indexed4: return {4, 12, 0, false};
    case BmpFormat::Os2Indexed1: return {1, 12, 0, false};
    case BmpFormat::Rle8: return {8, 40, 1, false};
  }
  throw std::invalid_argument("format");
}

// The masks of the bit-field formats: red in the low byte, unlike the
// blue, green, red order of the plain formats, so that a decoder that
// ignored them would get other colors.
constexpr std::uint32_t Masks[] = {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000};

std::uint8_t Channel(std::uint32_t pixel, int shift) { return static_cast<std::uint8_t>(pixel >> shift); }

}  // namespace

bool HasAlpha(BmpFormat format) {
  return format == BmpFormat::Rgba32 || format == BmpFormat::V4Bitfields32 || format == BmpFormat::Bitfields56 ||
         format == BmpFormat::V5Bitfields32TopDown;
}

const char* FormatName(BmpFormat format) {
  constexpr const char* names[] = {"Rgb24", "Rgb24TopDown", "Rgb32", "Rgba32", "Bitfields32", "V4Bitfields32",
                                   "Bitfields56", "V5Rgb24", "V5Bitfields32TopDown", "Indexed8", "Indexed4", "Indexed1",
                                   "Os2Indexed8",  "Os2Indexed4", "Os2Indexed1", "Rle8"};
  return names[static_cast<int>(format)];
}

Bytes BmpFile(const Image& image, BmpFormat format) {
  const Layout layout = LayoutOf(format);
  std::vector<std::uint32_t> table;
  if (layout.Bits <= 8) {
    for (const std::uint32_t pixel : image.Pixels)
      if (std::find(table.begin(), table.end(), pixel & 0xFFFFFF) == table.end()) table.push_back(pixel & 0xFFFFFF);
    if (table.size() > (1u << layout.Bits)) throw std::invalid_argument("too many colors for an indexed picture");
  }
  const bool os2 = layout.HeaderSize == 12;
  if (os2) table.insert(table.begin(), (1u << layout.Bits) - table.size(), 0x000000);
  const auto indexOf = [&](std::uint32_t pixel) {
    return static_cast<std::uint8_t>(std::find(table.rbegin(), table.rend(), pixel & 0xFFFFFF).base() - table.begin() - 1);
  };

  Bytes rows;
  for (int r = 0; r < image.Height; ++r) {
    const int y = layout.TopDown ? r : image.Height - 1 - r;
    const std::size_t start = rows.size();
    for (int x = 0; x < image.Width; ++x) {
      const std::uint32_t pixel = image.Pixels[static_cast<std::size_t>(y) * image.Width + x];
      const std::uint8_t red = Channel(pixel, 16), green = Channel(pixel, 8), blue = Channel(pixel, 0);
      if (format == BmpFormat::Rle8) {
        rows.insert(rows.end(), {1, indexOf(pixel)});  // a run of one pixel
      } else if (layout.Bits < 8) {  // the first pixel in the high bits
        const int perByte = 8 / layout.Bits;
        if (x % perByte == 0) rows.push_back(0);
        rows.back() |= static_cast<std::uint8_t>(indexOf(pixel) << (8 - layout.Bits * (x % perByte + 1)));
      } else if (layout.Bits == 8) {
        rows.push_back(indexOf(pixel));
      } else if (layout.Compression == 3) {
        Put32(rows, red | green << 8 | blue << 16 | (pixel >> 24) << 24);
      } else {
        rows.insert(rows.end(), {blue, green, red});
        if (layout.Bits == 32) rows.push_back(format == BmpFormat::Rgba32 ? Channel(pixel, 24) : 0);
      }
    }
    if (format == BmpFormat::Rle8)
      rows.insert(rows.end(), {0, 0});  // end of the row
    else
      while ((rows.size() - start) % 4 != 0) rows.push_back(0);
  }
  if (format == BmpFormat::Rle8) rows.insert(rows.end(), {0, 1});  // end of the picture

  const bool separateMasks = layout.HeaderSize == 40 && layout.Compression == 3;
  const std::uint32_t entrySize = os2 ? 3 : 4;
  const std::uint32_t offset =
      14 + layout.HeaderSize + (separateMasks ? 12 : 0) + entrySize * static_cast<std::uint32_t>(table.size());
  Bytes file{'B', 'M'};
  Put32(file, offset + static_cast<std::uint32_t>(rows.size()));  // file size
  Put32(file, 0);  // reserved
  Put32(file, offset);
  Put32(file, layout.HeaderSize);
  if (os2) {
    Put16(file, image.Width);
    Put16(file, image.Height);
    Put16(file, 1);  // planes
    Put16(file, layout.Bits);
    for (const std::uint32_t color : table) Put32(file, color), file.pop_back();
    file.insert(file.end(), rows.begin(), rows.end());
    return file;
  }
  Put32(file, image.Width);
  Put32(file, static_cast<std::uint32_t>(layout.TopDown ? -image.Height : image.Height));
  Put16(file, 1);  // planes
  Put16(file, layout.Bits);
  Put32(file, layout.Compression);
  Put32(file, static_cast<std::uint32_t>(rows.size()));
  // 72 dpi, as editors write; spr2bmp gives none.
  const std::uint32_t resolution = format == BmpFormat::Rgb32 ? 0 : 2835;
  Put32(file, resolution);
  Put32(file, resolution);
  Put32(file, static_cast<std::uint32_t>(table.size()));
  Put32(file, 0);  // colors important
  if (separateMasks)
    for (int k = 0; k < 3; ++k) Put32(file, Masks[k]);
  if (layout.HeaderSize > 40) {
    for (const std::uint32_t mask : Masks) Put32(file, layout.Compression == 3 ? mask : 0);
  }
  if (layout.HeaderSize >= 108) {
    Put32(file, 0x73524742);  // color space "sRGB"
    file.resize(file.size() + 36 + 12);  // end points and gamma, unused for sRGB
    if (layout.HeaderSize == 124) {
      Put32(file, 4);  // intent: perceptual
      Put32(file, 0), Put32(file, 0), Put32(file, 0);  // no profile
    }
  }
  for (const std::uint32_t color : table) Put32(file, color);
  file.insert(file.end(), rows.begin(), rows.end());
  return file;
}

SpriteInputs RandomSpriteInputs(unsigned seed) {
  // The engine alone, whose numbers the standard fixes; the distributions'
  // are each library's own.
  std::mt19937 random(seed);
  // Gives 0 to n - 1; for n = 0 it gives 0 without a draw.
  const auto below = [&](std::uint32_t n) { return n == 0 ? 0u : static_cast<std::uint32_t>(random() % n); };

  SpriteInputs inputs;
  for (Bytes* palette : {&inputs.Low, &inputs.High}) {
    for (int record = 0; record < 128; ++record) {
      // The first record has none before it to repeat; later ones copy any earlier record.
      if (record > 0 && below(6) == 0) {  // a color repeated
        const std::size_t from = 3 * below(record);
        for (int c = 0; c < 3; ++c) palette->push_back((*palette)[from + c]);
        continue;
      }
      // About one level in eight is 64 to 255, the others 0 to 63.
      for (int c = 0; c < 3; ++c) palette->push_back(static_cast<std::uint8_t>(below(8) == 0 ? 64 + below(192) : below(64)));
    }
  }

  const std::uint8_t width = static_cast<std::uint8_t>(below(10) == 0 ? 0 : 1 + below(37));
  const std::uint8_t height = static_cast<std::uint8_t>(below(10) == 0 ? 0 : 1 + below(29));
  const std::size_t frames = 1 + below(100);
  std::vector<Frame> list;
  std::vector<std::uint32_t> placed;  // the positions of the blocks laid out so far
  // Follows the offsets that SpriteFile will give to the blocks without At, so that shared
  // positions hit the start of a real block.
  auto end = static_cast<std::uint32_t>(DirectoryEnd(frames));
  for (std::size_t k = 0; k < frames; ++k) {
    // On a canvas 10 wide, Left is 0 to 12 and Columns 0 to 11, so a frame may be empty, overhang
    // or start off the canvas. Braces fix the order of the four draws.
    Frame frame{static_cast<std::uint8_t>(below(width + 3u)), static_cast<std::uint8_t>(below(height + 3u)),
                static_cast<std::uint8_t>(below(width + 2u)), static_cast<std::uint8_t>(below(height + 2u)), {}};
    const std::uint32_t choice = below(8);
    if (choice == 0 && !placed.empty()) {
      // The frame keeps its own size, which may differ from that of the block it shares.
      frame.At = placed[below(static_cast<std::uint32_t>(placed.size()))];  // shared
    } else if (choice == 1) {
      // The blocks laid out total at most 100 * 38 * 30 = 114000 bytes, far below this. The
      // highest value, 0xFFFFFFFE, is so near the top that adding a block's size in 32 bits would
      // wrap.
      frame.At = 0xFFFF0000u + below(0xFFFF);  // past the end of the file
    } else {
      for (int n = 0; n < frame.Columns * frame.Rows; ++n)
        frame.Block.push_back(static_cast<std::uint8_t>(below(5) == 0 ? 0 : below(256)));
      placed.push_back(end);
      end += static_cast<std::uint32_t>(frame.Block.size());
    }
    list.push_back(frame);
  }
  inputs.Sprite = SpriteFile(width, height, list);
  return inputs;
}

std::map<std::string, Bytes> FolderFiles(const fs::path& folder) {
  std::map<std::string, Bytes> files;
  // A subfolder is listed with no bytes, so an unexpected one still shows in a comparison.
  for (const auto& entry : fs::directory_iterator(folder))
    files[entry.path().filename().string()] = entry.is_regular_file() ? ReadFile(entry.path()) : Bytes{};
  return files;
}
