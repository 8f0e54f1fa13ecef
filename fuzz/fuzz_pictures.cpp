// Takes arbitrary bytes through every path of a picture in bmp2spr: decoded
// twice (as PNG where the bytes start with its signature, else as BMP: the
// pictures that spr2bmp writes read as they lie, any other by the
// decoder), packed into a frame over fixed palettes with and without taking
// the nearest colors, then put twice into a sprite file in memory by the
// sprite file's encoder, which spr2bmp's reader and renderer read back. It
// checks what bmp2spr relies on:
// - one input always gives one outcome: the same failure, or the same
//   pixels whatever the decoder's buffer held before, which is how a read of
//   a byte that the decoder never wrote shows without MemorySanitizer;
// - a picture is refused, larger than a canvas, or read whole at most
//   255 x 255;
// - its block is the smallest rectangle of its pixels that are not
//   background, stored once for both frames;
// - the sprite file paints every pixel as the picture had it.
// An input that starts with "{" is a sprite sheet instead: its JSON up to
// the first 0 byte, then its picture, BMP or PNG. Read twice, it gives the same
// failure or the same frames, and its first frames, each a rectangle of the
// picture, are packed and checked as pictures are.

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.h"
#include "bmp2spr/color_index.h"
#include "bmp2spr/frame_block.h"
#include "bmp2spr/read_picture.h"
#include "bmp2spr/sheet_pictures.h"
#include "bmp2spr/sprite_encoder.h"
#include "png/decode.h"
#include "spr2bmp/render.h"
#include "sprite/palette.h"
#include "sprite/sprite.h"

namespace {

void Require(bool holds) {
  if (!holds) std::abort();
}

// Colors 1 to 255 spread over the cube, some of them twice; 0 paints the
// background, as in the tool.
const std::array<TColor, 256>& Table() {
  static const std::array<TColor, 256> table = [] {
    std::array<TColor, 256> colors{};
    for (std::uint32_t k = 1; k < 256; ++k) colors[k] = (k * 0x2F1B37u) & 0xFCFCFC;
    colors[200] = colors[100];
    MakeIndexZeroSeeThrough(colors);
    return colors;
  }();
  return table;
}

const ColorIndex& Colors() {
  static const ColorIndex colors(Table());
  return colors;
}

// Nearest for `color`, asked once for each color over all inputs, and not
// through the cache that the packing uses; Table's colors are not all
// fuchsia, so that 0 is never the nearest and marks a color not yet asked.
std::uint8_t NearestOf(TColor color) {
  static std::vector<std::uint8_t> nearest(std::size_t{1} << 24);
  if (nearest[color] == 0) nearest[color] = Colors().Nearest(color);
  return nearest[color];
}

// What a decode gave: its failure, or its size and pixels.
struct Outcome {
  std::string Failure;
  int Width = 0, Height = 0;
  bool AsWritten = false;
  std::vector<std::uint32_t> Pixels;  // from the top left, 0xAABBGGRR, alpha 0 or 0xFF
  bool operator==(const Outcome&) const = default;
};

// The color of pixel (x, y), 0x00BBGGRR, and whether it is background.
TColor ColorAt(const DecodedPicture& picture, int x, int y, bool& background) {
  const std::uint8_t* pixel = picture.Top + y * picture.Stride + 4 * x;
  const TColor color = picture.AsWritten ? ToColor(pixel[0] | pixel[1] << 8 | pixel[2] << 16)
                                         : pixel[0] | pixel[1] << 8 | pixel[2] << 16;
  background = (!picture.AsWritten && pixel[3] == 0) || color == clFuchsia;
  return color;
}

// The size and pixels of a picture read.
Outcome Read(const DecodedPicture& picture) {
  Outcome outcome;
  outcome.Width = picture.Width;
  outcome.Height = picture.Height;
  outcome.AsWritten = picture.AsWritten;
  if (picture.Width > 255 || picture.Height > 255) return outcome;
  for (int y = 0; y < picture.Height; ++y)
    for (int x = 0; x < picture.Width; ++x) {
      bool background;
      const TColor color = ColorAt(picture, x, y, background);
      const std::uint8_t* pixel = picture.Top + y * picture.Stride + 4 * x;
      Require(picture.AsWritten || pixel[3] == 0 || pixel[3] == 255);
      outcome.Pixels.push_back(color | (picture.AsWritten || pixel[3] ? 0xFF000000 : 0));
    }
  return outcome;
}

Outcome Decode(const std::uint8_t* data, std::size_t size, DecodedPicture& picture) {
  static constexpr std::uint8_t Signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const bool png = size >= sizeof Signature && std::equal(std::begin(Signature), std::end(Signature), data);
  try {
    if (png)
      DecodePng({data, size}, "fuzz.png", MaxCanvas, picture);
    else
      DecodePicture({data, size}, "fuzz.bmp", MaxCanvas, picture);
  } catch (const Exception& failure) {
    Outcome refused;
    refused.Failure = failure.Message;
    return refused;
  }
  return Read(picture);
}

bool RowHasPixel(const PackedFrame& packed, int row) {
  for (int x = 0; x < packed.Entry.Columns; ++x)
    if (packed.Block[static_cast<std::size_t>(row) * packed.Entry.Columns + x] != 0) return true;
  return false;
}

bool ColumnHasPixel(const PackedFrame& packed, int column) {
  for (int y = 0; y < packed.Entry.Rows; ++y)
    if (packed.Block[static_cast<std::size_t>(y) * packed.Entry.Columns + column] != 0) return true;
  return false;
}

void CheckBlock(const DecodedPicture& picture, const PackedFrame& packed, bool nearest) {
  const FrameEntry& entry = packed.Entry;
  Require(packed.Width == picture.Width && packed.Height == picture.Height);
  Require(packed.Block.size() == std::size_t{entry.Columns} * entry.Rows);
  Require(entry.Left + entry.Columns <= picture.Width && entry.Top + entry.Rows <= picture.Height);
  Require(!nearest || !packed.Stray);
  if (packed.Block.empty()) {
    Require(entry.Left == 0 && entry.Top == 0 && entry.Columns == 0 && entry.Rows == 0);
    return;
  }
  Require(RowHasPixel(packed, 0) && RowHasPixel(packed, entry.Rows - 1));
  Require(ColumnHasPixel(packed, 0) && ColumnHasPixel(packed, entry.Columns - 1));
}

// The frame as two frames of a sprite file made in memory, read back and
// painted as spr2bmp paints them.
void CheckSpriteFile(const DecodedPicture& picture, const PackedFrame& packed, bool nearest) {
  const auto width = static_cast<std::uint8_t>(picture.Width), height = static_cast<std::uint8_t>(picture.Height);
  SpriteEncoder encoder(2);
  const std::vector<std::uint8_t> earlier = packed.Block;
  const SameBlock same = [&earlier](std::uint32_t, std::span<const std::uint8_t> block) {
    return std::equal(earlier.begin(), earlier.end(), block.begin(), block.end());
  };
  // The block once, for both frames.
  Require(encoder.Add(0, packed, same) == !packed.Block.empty());
  Require(!encoder.Add(1, packed, same));
  const auto directory = encoder.Directory(width, height);
  std::vector<std::uint8_t> file(directory.begin(), directory.end());
  file.insert(file.end(), packed.Block.begin(), packed.Block.end());

  TMemoryStream sprite(file);
  Require(ReadHeader(sprite) == SpriteHeader{2, width, height});
  const std::vector<FrameEntry> records = ReadDirectory(sprite, 2);
  Require(records[0] == records[1]);
  if (!packed.Block.empty()) {
    const FrameEntry& entry = packed.Entry;
    Require(records[0] == FrameEntry{entry.Left, entry.Top, entry.Columns, entry.Rows, DirectoryEnd(2)});
  }
  if (width == 0 || height == 0) return;
  TBitmap canvas;
  canvas.Canvas.Brush.Color = clFuchsia;
  RenderFrame(canvas, records[0], width, height, Table(), sprite);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      bool background;
      const TColor color = ColorAt(picture, x, y, background);
      std::uint8_t index = background ? 0 : Colors().Find(color);
      if (index == 0 && !background && nearest) index = NearestOf(color);
      Require(index != 0 || background);
      Require(canvas.Pixel(x, y) == Table()[index]);
    }
}

// Packs the picture, with and without the nearest colors, and checks its
// block and the sprite file made of it.
void CheckPacked(const DecodedPicture& picture) {
  std::vector<std::uint8_t> indices;
  for (const bool nearest : {false, true}) {
    PackedFrame packed;
    ColorIndex::NearestCache cache;
    PackPicture(picture, Colors(), nearest ? &cache : nullptr, indices, packed);
    CheckBlock(picture, packed, nearest);
    // A stray color ends the run before anything is written.
    if (!packed.Stray) CheckSpriteFile(picture, packed, nearest);
  }
}

// The frames of a sheet checked: at most this many, so that an input stays
// within milliseconds however many frames share its pixels. Its picture
// may be larger than a canvas, but no larger than the input's bytes hold:
// 32 MB of pixels at most, from a MiB at 1 bit a pixel.
constexpr std::size_t SheetFramesChecked = 4;

// What a sheet gave: its failure, or its frames' names and, of the first
// of them, their pictures.
struct SheetOutcome {
  std::string Failure;
  std::vector<std::string> Names;
  std::vector<Outcome> Frames;
  bool operator==(const SheetOutcome&) const = default;
};

SheetOutcome ReadSheet(std::string_view json, std::span<const std::uint8_t> bytes, bool pack) {
  SheetOutcome outcome;
  try {
    FileBytes file{std::unique_ptr<std::uint8_t[]>(new std::uint8_t[bytes.size()]), bytes.size()};
    std::copy(bytes.begin(), bytes.end(), file.Bytes.get());
    // Named by its form, as the JSON names it.
    const bool png = bytes.size() >= 4 && bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G';
    const PictureSource frames =
        SheetFrames("fuzz.json", ReadSheetLayout(json, "fuzz.json"), png ? "fuzz.png" : "fuzz.bmp", std::move(file));
    Require(frames.Frames >= 1 && frames.Frames <= MaxFrames);
    PictureRoom room;
    for (std::size_t frame = 0; frame < frames.Frames; ++frame) {
      outcome.Names.push_back(frames.Name(frame));
      if (frame >= SheetFramesChecked) continue;
      DecodedPicture cell;
      frames.Fill(frame, cell, room);
      Require(cell.Width >= 1 && cell.Width <= MaxCanvas && cell.Height >= 1 && cell.Height <= MaxCanvas);
      outcome.Frames.push_back(Read(cell));
      if (pack) CheckPacked(cell);
    }
  } catch (const Exception& failure) {
    outcome = {};
    outcome.Failure = failure.Message;
  }
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > MaxPictureFile) return 0;
  if (size > 0 && data[0] == '{') {
    const std::uint8_t* end = std::find(data, data + size, 0);
    const std::string_view json(reinterpret_cast<const char*>(data), static_cast<std::size_t>(end - data));
    const std::span<const std::uint8_t> picture(end + (end != data + size), data + size);
    try {
      Require(ReadSheet(json, picture, true) == ReadSheet(json, picture, false));
    } catch (const std::bad_alloc&) {
    }
    return 0;
  }
  DecodedPicture picture;
  // The second decode finds its buffer full of what no picture would give,
  // as many bytes as the first one made, so that it does not clear them.
  // Kept from one input to the next: new pages would cost more than the
  // rest of a small input.
  static DecodedPicture again;
  Outcome outcome;
  try {
    outcome = Decode(data, size, picture);
    again.Pixels.assign(picture.Pixels.size(), 0xA5);
    again.Inflated.assign(picture.Inflated.size(), 0xA5);
    Require(Decode(data, size, again) == outcome);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  if (!outcome.Failure.empty()) return 0;
  if (size == 0) Require(picture.Width == 0 && picture.Height == 0);
  if (picture.Width > 255 || picture.Height > 255) return 0;

  CheckPacked(picture);
  return 0;
}
