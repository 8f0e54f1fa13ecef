#pragma once
// The pictures that the tests of the built bmp2spr give it, in the colors
// of a Workspace's palettes.

#include <cstdint>
#include <filesystem>
#include <initializer_list>

#include "support/fixtures.h"
#include "support/pack_fixtures.h"
#include "support/workspace.h"

// A picture of 5 x 3 whose pixels are palette colors and fuchsia; where the
// format keeps alpha, pixels of alpha 0 in other colors, outside and inside
// the block, are background too.
Image EditedPicture(bool alpha);

// A picture of the given size in palette colors, as spr2bmp writes it.
Bytes PlainPicture(int width, int height, std::uint32_t color = Paint(9));

// The pictures of `frames`, each a PlainPicture of 5 x 3.
void WritePictures(const std::filesystem::path& folder, std::initializer_list<int> frames);

// Pictures of 255 x 255 in random colors of the palettes, as 8-bit BMP files.
void WriteLargePictures(const std::filesystem::path& folder, int count);
