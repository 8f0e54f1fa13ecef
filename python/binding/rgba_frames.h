#pragma once
// The frames of an opened sprite file as the package gives them: RGBA
// pixels, top row first, or the BMP file that spr2bmp writes, made in
// memory.

#include <cstddef>
#include <cstdint>

#include "base/bitmap.h"
#include "base/stream.h"
#include "os/os.h"
#include "spr2bmp/frame_picture.h"
#include "sprite/sprite.h"

// The bytes of a frame's RGBA pixels: 4 x width x height.
std::size_t RgbaBytes(const SpriteHeader& header);

// Composes frame `frame` on `canvas` through `blocks`, as spr2bmp does, and
// writes its pixels into `rgba` (RgbaBytes): red, green, blue, alpha, the
// background (fuchsia) with alpha 0 and every other pixel opaque, as the
// page's exports give them.
void FrameAsRgba(const SpriteFrames& sprite, std::size_t frame, TBitmap& canvas, TStream& blocks, std::uint8_t* rgba);

// The same for frames `first` to `first + count - 1`, one after another
// from `rgba` on, with as many threads as the work is worth, each with a
// canvas of its own and a reader of its own over `file`. The failure of the
// lowest frame that fails is thrown, as a one-by-one run would meet it.
void FramesAsRgba(const SpriteFrames& sprite, os::Handle file, std::size_t first, std::size_t count,
                  std::uint8_t* rgba);

// The size of the BMP file of a frame: 0 for a canvas without pixels, whose
// picture spr2bmp writes as an empty file.
std::size_t BmpBytes(const SpriteHeader& header);

// Composes frame `frame` and writes its BMP file, byte for byte as spr2bmp
// writes it, into `bmp` (BmpBytes).
void FrameAsBmp(const SpriteFrames& sprite, std::size_t frame, TBitmap& canvas, TStream& blocks, std::uint8_t* bmp);
