// Packing as a caller without a command line does it: the sprite file's
// name and its colors given, what was given the nearest color returned.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>

#include "base/errors.h"
#include "bmp2spr/pack_frames.h"
#include "support/expect_raises.h"
#include "support/fixtures.h"
#include "support/pack_fixtures.h"
#include "sprite/sprite.h"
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

// Pictures held in memory, as a sheet's cells or a caller's arrays are:
// packed from many threads by their source, failures named by it.
TEST(PackSpriteFile, TakesPicturesFromASource) {
  TempFolder folder;
  const std::string sprite = (folder.Path() / "hero.spr").string();
  const std::array<TColor, 256> palettes{0, 0x0000FF, 0x00FF00};
  // Frame k: red at x k % 2, green elsewhere, of 2 x 1; red and green as
  // red, green, blue and alpha.
  constexpr std::size_t frames = 300;
  const std::array<std::uint8_t, 8> pixels[2] = {{255, 0, 0, 255, 0, 255, 0, 255}, {0, 255, 0, 255, 255, 0, 0, 255}};
  PictureSource pictures{frames,
                         [&](std::size_t frame, DecodedPicture& picture, PictureRoom&) {
                           picture.Width = 2, picture.Height = 1, picture.AsWritten = false, picture.Stride = 8;
                           picture.Top = pixels[frame % 2].data();
                         },
                         [](std::size_t frame) { return "cell " + std::to_string(frame); }};
  EXPECT_EQ(PackSpriteFile(sprite, pictures, palettes, false).Pictures, frames);
  std::vector<Frame> specs{{0, 0, 2, 1, {1, 2}}, {0, 0, 2, 1, {2, 1}}};
  const auto first = static_cast<std::uint32_t>(DirectoryEnd(frames));
  for (std::size_t frame = 2; frame < frames; ++frame) specs.push_back({0, 0, 2, 1, {}, first + 2 * (frame % 2)});
  EXPECT_EQ(ReadFile(sprite), SpriteFile(2, 1, specs));

  const std::array<std::uint8_t, 8> blue{0, 0, 255, 255, 0, 0, 255, 255};
  const auto fill = pictures.Fill;
  pictures.Fill = [&](std::size_t frame, DecodedPicture& picture, PictureRoom& room) {
    fill(frame, picture, room);
    if (frame == 201) picture.Top = blue.data();
  };
  ExpectRaises([&] { PackSpriteFile(sprite, pictures, palettes, false); }, "EPictureColorError",
               "Color 0000FF at x 0, y 0 of cell 201 is in neither palette");
}

}  // namespace
