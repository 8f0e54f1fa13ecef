/*
 * Checks the picture names that FrameFileName derives from a sprite's name and a frame number: the
 * last extension gives way to an underscore, the unpadded number and .bmp.
 */
#include "sprite/naming.h"

#include <gtest/gtest.h>

namespace {

TEST(FrameFileName, ReplacesTheExtensionWithTheFrameNumber) {
  const struct {
    const char* sprite;
    int frame;
    const char* picture;
  } cases[] = {
      {"C:\\art\\HERO.SPR", 0, "C:\\art\\HERO_0.bmp"},
      {"C:\\art\\HERO.SPR", 10, "C:\\art\\HERO_10.bmp"},
      {"HERO", 0, "HERO_0.bmp"},
      {"trail.", 3, "trail_3.bmp"},
      {"archive.tar.spr", 1, "archive.tar_1.bmp"},
      {"x.y\\DATA", 0, "x.y\\DATA_0.bmp"},
      {"x.y/DATA", 0, "x.y/DATA_0.bmp"},  // "/" separates folders too
      {"art.v2/hero.spr", 65534, "art.v2/hero_65534.bmp"},
      {"a.b:DATA", 2, "a.b:DATA_2.bmp"},
      {"my sprites/hero.spr", 7, "my sprites/hero_7.bmp"},
      {"", 0, "_0.bmp"},
  };
  // Only a dot after the last separator starts an extension, so x.y\DATA gives x.y\DATA_0.bmp.
  for (const auto& c : cases) EXPECT_EQ(FrameFileName(c.sprite, c.frame), c.picture) << c.sprite;
}

}  // namespace
