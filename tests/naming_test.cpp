#include "sprite/naming.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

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

TEST(ReadPictureName, ReadsBackTheNamesThatFrameFileNameWrites) {
  const struct {
    const char* name;
    const char* stem;  // null for no picture's name
    int frame;
    PictureForm form = PictureForm::Bmp;
  } cases[] = {
      {"hero_0.bmp", "hero", 0},
      {"art/hero_12.bmp", "art/hero", 12},
      {"archive.tar_1.bmp", "archive.tar", 1},
      {"_0.bmp", "", 0},
      {"a_b_7.bmp", "a_b", 7},
      {"hero_65534.bmp", "hero", 65534},
      // Past the last frame, however far.
      {"hero_65535.bmp", "hero", 65535},
      {"hero_99999999999999999999.bmp", "hero", 65535},
      // Names that FrameFileName never writes.
      {"hero_01.bmp", nullptr, 0},
      {"hero_.bmp", nullptr, 0},
      {"hero0.bmp", nullptr, 0},
      {"hero_1x.bmp", nullptr, 0},
      {"hero_1.bmp.zip", nullptr, 0},
      {"hero_1", nullptr, 0},
      {"hero_1.gif", nullptr, 0},
      // The other form that bmp2spr reads.
      {"hero_1.png", "hero", 1, PictureForm::Png},
#if defined(_WIN32)
      {"HERO_2.BMP", "HERO", 2},
      {"HERO_2.PNG", "HERO", 2, PictureForm::Png},
#else
      {"HERO_2.BMP", nullptr, 0},
      {"HERO_2.PNG", nullptr, 0},
#endif
  };
  for (const auto& c : cases) {
    const std::optional<PictureName> picture = ReadPictureName(c.name);
    ASSERT_EQ(picture.has_value(), c.stem != nullptr) << c.name;
    if (!picture) continue;
    EXPECT_EQ(picture->Stem, c.stem) << c.name;
    EXPECT_EQ(picture->Frame, c.frame) << c.name;
    EXPECT_EQ(picture->Form, c.form) << c.name;
  }
}

}  // namespace
