#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "base/bitmap.h"
#include "bmp2spr/picture_source.h"

// What a packing did: the pictures packed, and of their pixels those given
// the nearest palette color, and in how many pictures.
struct PackedSprite {
  std::size_t Pictures = 0;
  std::size_t NearestPixels = 0, NearestPictures = 0;
};

// Packs the pictures of the sprite file `spriteName` (HERO_0.bmp,
// HERO_1.bmp, ... beside it, or HERO_0.png, ...) into that sprite file, anew, in entries 1 to
// 255 of `palettes`, the colors of its two palette files; index 0 is the
// background. With `nearest`, a color in neither palette is given the
// nearest entry; without, a picture with such a color fails the packing.
PackedSprite PackSpriteFile(const std::string& spriteName, std::span<const TColor, 256> palettes, bool nearest);
// The same of the pictures of `pictures`, whose names the failures give.
PackedSprite PackSpriteFile(const std::string& spriteName, const PictureSource& pictures,
                            std::span<const TColor, 256> palettes, bool nearest);

// The run of the command line: the pictures of the sprite file named by
// argument 1, or with `sheet` the frames of the sprite sheet whose JSON it
// names (SheetPictures), packed into it in the colors of the palette files
// named by arguments 2 and 3. With `nearest`, one line on standard error
// then says how many pixels of how many pictures were given the nearest
// color.
void PackFrames(bool nearest, const std::optional<std::string>& sheet = std::nullopt);
