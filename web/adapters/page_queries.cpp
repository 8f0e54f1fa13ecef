// What the page asks of the tool besides a run: the directory of a sprite
// file, to show each frame's block beside its picture, the name of a
// frame's picture, and the background, all as the tool itself reads, names
// and paints them.

#include <emscripten.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/bitmap.h"
#include "base/errors.h"
#include "base/stream.h"
#include "sprite/naming.h"
#include "sprite/sprite.h"

namespace {

std::vector<std::uint8_t> Directory;
std::string Name;

}  // namespace

// The header and directory records of the sprite file as the tool reads
// them, in the file's layout (bytes past the end of the file as 0); null if
// it cannot be read. Valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const std::uint8_t* SpriteDirectory(const char* spriteName) {
  try {
    TFileStream sprite(spriteName, fmOpenRead);
    const SpriteHeader header = ReadHeader(sprite);
    Directory = EncodeDirectory(header, ReadDirectory(sprite, header.FrameCount));
    return Directory.data();
  } catch (const Exception&) {
    return nullptr;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// The name of the picture of frame `frame`. Valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* PictureName(const char* spriteName, int frame) {
  Name = FrameFileName(spriteName, frame);
  return Name.c_str();
}

// The bytes of the directory that SpriteDirectory gave last.
extern "C" EMSCRIPTEN_KEEPALIVE std::size_t SpriteDirectorySize() { return Directory.size(); }

// The color of the background, which the page shows as transparent.
extern "C" EMSCRIPTEN_KEEPALIVE TColor Background() { return clFuchsia; }
