// Decodes arbitrary bytes as a sprite file and two palettes and renders and
// encodes every frame in memory, checking each picture's size and header.
// Layout of an input: the sprite file, the low palette, the high palette,
// then two bytes giving the palettes' lengths in 3-byte records.

#include <algorithm>
#include <array>
#include <cstdlib>

#include "bmp/encode.h"
#include "spr2bmp/render.h"
#include "sprite/palette.h"
#include "sprite/sprite.h"

namespace {

constexpr std::size_t WorkPerInput = 1 << 17;

std::uint32_t U32(const BmpHeader& file, std::size_t at) {
  return file[at] | file[at + 1] << 8 | file[at + 2] << 16 | static_cast<std::uint32_t>(file[at + 3]) << 24;
}

void Require(bool holds) {
  if (!holds) std::abort();
}

// Takes `records` 3-byte records, or what is left, off the end of `bytes`.
std::span<const std::uint8_t> TakeBack(std::span<const std::uint8_t>& bytes, std::size_t records) {
  const std::size_t size = std::min(bytes.size(), 3 * records);
  const auto taken = bytes.last(size);
  bytes = bytes.first(bytes.size() - size);
  return taken;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  std::span<const std::uint8_t> rest(data, size - 2);
  const auto high = TakeBack(rest, data[size - 1]);
  const auto low = TakeBack(rest, data[size - 2]);

  std::array<TColor, 256> colors;
  TMemoryStream lowStream(low), highStream(high), sprite(rest);
  ReadPaletteRecords(lowStream, std::span(colors).first<PaletteColors>());
  ReadPaletteRecords(highStream, std::span(colors).last<PaletteColors>());
  MakeIndexZeroSeeThrough(colors);
  const SpriteHeader header = ReadHeader(sprite);
  // Records that lie wholly past the end of the file all read as zeros and
  // give the same picture, so the directory is read up to the first of them
  // only; and a run stops after about two frames of 255 x 255. Either keeps an
  // execution within milliseconds.
  const std::size_t recordsInFile = rest.size() <= 4 ? 0 : (rest.size() - 4 + 7) / 8;
  const auto records = static_cast<std::uint16_t>(std::min<std::size_t>(header.FrameCount, recordsInFile + 1));
  const std::vector<FrameEntry> directory = ReadDirectory(sprite, records);
  std::size_t work = 0;  // canvas pixels and block bytes so far

  TBitmap canvas;
  canvas.Canvas.Brush.Color = clFuchsia;
  const std::uint32_t width = header.CanvasWidth, height = header.CanvasHeight;
  for (std::size_t frame = 0; frame < directory.size() && work < WorkPerInput; ++frame) {
    const FrameEntry& entry = directory[frame];
    work += width * height + entry.Columns * entry.Rows + 1;
    RenderFrame(canvas, entry, header.CanvasWidth, header.CanvasHeight, colors, sprite);
    // A picture is its header and the canvas's pixel rows, or nothing at all.
    const std::uint32_t imageSize = 4 * width * height;
    Require(canvas.Bits().size() == imageSize);
    if (imageSize == 0) continue;
    const BmpHeader file = EncodeBmpHeader(canvas);
    const std::uint32_t fileSize = file.size() + imageSize;
    Require(file[0] == 'B' && file[1] == 'M' && U32(file, 2) == fileSize && U32(file, 6) == 0);
    Require(U32(file, 10) == file.size() && U32(file, 14) == 40 && U32(file, 18) == width);
    Require(U32(file, 22) == height && U32(file, 26) == (1 | 32 << 16) && U32(file, 30) == 0);
    Require(U32(file, 34) == imageSize && U32(file, 38) == 0 && U32(file, 42) == 0);
    Require(U32(file, 46) == 0 && U32(file, 50) == 0);
  }
  return 0;
}
