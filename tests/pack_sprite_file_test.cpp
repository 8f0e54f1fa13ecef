// Packing as a caller without a command line does it: the sprite file's
// name and its colors given, what was given the nearest color returned.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>

#include "base/errors.h"
#include "bmp2spr/pack_frames.h"
#include "support/fixtures.h"
#include "support/pack_fixtures.h"
#include "support/picture_name.h"

namespace {

TEST(PackSpriteFile, PacksInTheColorsGivenAndCountsTheNearest) {
  TempFolder folder;
  const auto red = [](std::uint32_t level) { return 0xFF000000 | level << 16; };
  Image image{3, 1, {red(44), red(47), red(40)}};
  WriteFile(folder.Path() / PictureName(0), BmpFile(image, BmpFormat::Rgb24));
  WriteFile(folder.Path() / PictureName(1), BmpFile(image, BmpFormat::Rgb24));
  image.Pixels = {red(40), red(48), 0xFF000000 | 0xFF00FF};
  WriteFile(folder.Path() / PictureName(2), BmpFile(image, BmpFormat::Rgb24));
  // Red 44 between entries 1 and 2; the rest black.
  std::array<TColor, 256> palettes{0, 40, 48};
  const std::string sprite = (folder.Path() / "hero.spr").string();

  EXPECT_THROW(PackSpriteFile(sprite, palettes, false), EPictureColorError);
  EXPECT_FALSE(std::filesystem::exists(sprite));

  const PackedSprite packed = PackSpriteFile(sprite, palettes, true);
  EXPECT_EQ(packed.Pictures, 3u);
  EXPECT_EQ(packed.NearestPixels, 4u);
  EXPECT_EQ(packed.NearestPictures, 2u);
  EXPECT_EQ(ReadFile(sprite), SpriteFile(3, 1, {{0, 0, 3, 1, {1, 2, 1}}, {0, 0, 3, 1, {}, 28}, {0, 0, 2, 1, {1, 2}}}));
}

}  // namespace
