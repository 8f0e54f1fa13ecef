// What the palette view and the pixel inspector ask of the tool: the color
// that it paints for each index, and the indices of a frame's block, both
// as the run reads and paints them. The page takes a pixel's index from the
// block, never from its color, as two palette entries may paint one color.

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "base/bitmap.h"
#include "base/errors.h"
#include "base/stream.h"
#include "page_frames.h"
#include "sprite/sprite.h"

namespace {

std::array<TPixel, 256> Painted;
std::vector<std::uint8_t> Indices;

}  // namespace

// The 256 colors of the palettes that the last OpenFrames that succeeded
// loaded, as the run paints them into a picture: a pixel each, as its bytes
// are laid out in the picture (blue, green, red, 0), index 0 the
// background's. Null while no sprite file is open.
extern "C" EMSCRIPTEN_KEEPALIVE const TPixel* PaintedColors() {
  const SpriteFrames* opened = OpenedFrames();
  if (!opened) return nullptr;
  std::transform(opened->Colors.begin(), opened->Colors.end(), Painted.begin(), ToPixel);
  return Painted.data();
}

// Reads the indices of the block of frame `frame` of the sprite file, row
// by row from the top, Columns x Rows of them, as the run reads them (bytes
// past the end of the file as 0), for FrameIndices to give. False if the
// file cannot be read or holds no such frame.
extern "C" EMSCRIPTEN_KEEPALIVE bool ReadFrameIndices(const char* spriteName, int frame) {
  Indices.clear();
  try {
    TFileStream sprite(spriteName, fmOpenRead);
    const SpriteHeader header = ReadHeader(sprite);
    if (frame < 0 || frame >= header.FrameCount) return false;
    const FrameEntry entry = ReadDirectory(sprite, header.FrameCount)[static_cast<std::size_t>(frame)];
    Indices.assign(std::size_t{entry.Columns} * entry.Rows, 0);
    sprite.SetPosition(entry.DataOffset);
    sprite.Read(Indices);
    return true;
  } catch (const Exception&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// The indices that ReadFrameIndices read last, and how many there are.
extern "C" EMSCRIPTEN_KEEPALIVE const std::uint8_t* FrameIndices() { return Indices.data(); }
extern "C" EMSCRIPTEN_KEEPALIVE std::size_t FrameIndicesSize() { return Indices.size(); }
