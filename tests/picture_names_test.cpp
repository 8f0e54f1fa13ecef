// Which pictures belong to a sprite file: those named as spr2bmp names them,
// from _0.bmp up to the highest number, with none missing.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pack/picture_names.h"
#include "support/expect_raises.h"
#include "support/fixtures.h"

namespace fs = std::filesystem;

namespace {

TEST(PictureNames, CountsThePicturesNamedAfterTheSpriteFile) {
  const struct {
    std::string sprite;  // relative to the folder
    std::vector<std::string> files;
    int pictures;
  } cases[] = {
      {"hero.spr", {"hero_0.bmp", "hero_1.bmp", "hero_2.bmp"}, 3},
      // Names spr2bmp never writes: a leading zero, no number, another stem.
      {"hero.spr", {"hero_0.bmp", "hero_01.bmp", "hero_.bmp", "hero_1x.bmp", "hero.bmp", "heroes_3.bmp"}, 1},
      {"hero", {"hero_0.bmp", "hero_1.bmp"}, 2},
      {"art/hero.spr", {"art/hero_0.bmp", "hero_1.bmp"}, 1},
      {"x.y/DATA", {"x.y/DATA_0.bmp", "x.y/DATA_1.bmp"}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sprite);
    TempFolder folder;
    fs::create_directories(folder.Path() / "art");
    fs::create_directories(folder.Path() / "x.y");
    for (const std::string& file : c.files) WriteFile(folder.Path() / file, {});
    EXPECT_EQ(CountPictures((folder.Path() / c.sprite).string()), c.pictures);
  }
}

TEST(PictureNames, AMissingNumberIsNamed) {
  TempFolder folder;
  const std::string sprite = (folder.Path() / "hero.spr").string();
  ExpectRaises([&] { CountPictures(sprite); }, "EMissingPicture", "Missing picture " + (folder.Path() / "hero_0.bmp").string());
  WriteFile(folder.Path() / "hero_1.bmp", {});
  WriteFile(folder.Path() / "hero_3.bmp", {});
  ExpectRaises([&] { CountPictures(sprite); }, "EMissingPicture", "Missing picture " + (folder.Path() / "hero_0.bmp").string());
  WriteFile(folder.Path() / "hero_0.bmp", {});
  ExpectRaises([&] { CountPictures(sprite); }, "EMissingPicture", "Missing picture " + (folder.Path() / "hero_2.bmp").string());
  ExpectRaises([] { CountPictures("no such folder/hero.spr"); }, "EFOpenError", "Cannot open file no such folder/");
}

#if !defined(_WIN32)  // 65,536 files take minutes under Wine
TEST(PictureNames, AtMost65535Pictures) {
  TempFolder folder;
  for (int frame = 0; frame < 65535; ++frame) WriteFile(folder.Path() / ("hero_" + std::to_string(frame) + ".bmp"), {});
  const std::string sprite = (folder.Path() / "hero.spr").string();
  EXPECT_EQ(CountPictures(sprite), 65535);
  WriteFile(folder.Path() / "hero_123456.bmp", {});
  ExpectRaises([&] { CountPictures(sprite); }, "ETooManyPictures",
               "Too many pictures: " + (folder.Path() / "hero_123456.bmp").string() +
                   " is past the last frame a sprite file holds, 65534");
}
#endif

}  // namespace
