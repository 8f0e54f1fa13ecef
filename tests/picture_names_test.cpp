// Which pictures belong to a sprite file: those named as spr2bmp names them,
// from _0.bmp up to the highest number, with none missing.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bmp2spr/picture_names.h"
#include "support/expect_raises.h"
#include "support/fixtures.h"
#include "support/picture_name.h"

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

fs::path FromUtf8(const std::string& name) { return std::u8string(name.begin(), name.end()); }

std::string Utf8(const fs::path& path) {
  const std::u8string name = path.u8string();
  return {name.begin(), name.end()};
}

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
    EXPECT_EQ(CountPictures((folder.Path() / c.sprite).string()).Count, c.pictures);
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

// The pictures are all BMP or all PNG: a mix is refused by two names, of
// one frame where a frame is in both forms, else the lowest of each form,
// whatever the order of the listing; a gap is named in the pictures' form.
TEST(PictureNames, TakesOneFormAndRefusesAMix) {
  const struct {
    std::vector<std::string> files;
    int pictures;
    std::string kind, message;  // of the failure, where one is met; {} the folder
  } cases[] = {
      {{"hero_0.png", "hero_1.png", "hero_2.png", "hero_0.jpg"}, 3, "", ""},
      {{"hero_0.png", "hero_2.png"}, 0, "EMissingPicture", "Missing picture {}hero_1.png"},
      {{"hero_1.png"}, 0, "EMissingPicture", "Missing picture {}hero_0.png"},
      {{"hero_1.bmp", "hero_0.png", "hero_3.bmp", "hero_2.png"}, 0, "EMixedPictures",
       "Pictures {}hero_1.bmp and {}hero_0.png are of two forms: save every frame as BMP or every frame as PNG"},
      {{"hero_0.png", "hero_0.bmp"}, 0, "EMixedPictures",
       "Pictures {}hero_0.bmp and {}hero_0.png are of two forms: save every frame as BMP or every frame as PNG"},
      {{"hero_0.bmp", "hero_1.png", "hero_3.png", "hero_3.bmp", "hero_2.bmp", "hero_2.png"}, 0, "EMixedPictures",
       "Pictures {}hero_2.bmp and {}hero_2.png are of two forms: save every frame as BMP or every frame as PNG"},
      {{"hero_0.bmp", "hero_65535.png"}, 0, "ETooManyPictures",
       "Too many pictures: {}hero_65535.png is past the last frame a sprite file holds, 65534"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.files.front() + ", " + c.files.back());
    TempFolder folder;
    for (const std::string& file : c.files) WriteFile(folder.Path() / file, {});
    const std::string sprite = (folder.Path() / "hero.spr").string();
    if (c.kind.empty()) {
      const FramePictures pictures = CountPictures(sprite);
      EXPECT_EQ(pictures.Count, c.pictures);
      EXPECT_EQ(pictures.Form, PictureForm::Png);
      continue;
    }
    const std::string in = (folder.Path() / "").string();
    std::string message = c.message;
    for (std::size_t at; (at = message.find("{}")) != std::string::npos;) message.replace(at, 2, in);
    ExpectRaises([&] { CountPictures(sprite); }, c.kind.c_str(), message);
  }
}

// A picture past the last frame is no frame: it is named first, whatever
// is missing below it, and of several the lowest, whatever the order of the
// listing.
TEST(PictureNames, APicturePastTheLastFrameIsNamedFirst) {
  const struct {
    std::vector<std::string> files;
    std::string named;
  } cases[] = {
      {{"hero_0.bmp", "hero_1.bmp", "hero_2.bmp", "hero_3.bmp", "hero_4.bmp", "hero_5.bmp", "hero_65535.bmp"},
       "hero_65535.bmp"},
      {{"hero_65535.bmp"}, "hero_65535.bmp"},
      {{"hero_0.bmp", "hero_2.bmp", "hero_99999.bmp"}, "hero_99999.bmp"},
      {{"hero_0.bmp", "hero_700000.bmp", "hero_65536.bmp", "hero_99999.bmp"}, "hero_65536.bmp"},
      {{"hero_0.bmp", "hero_65540.bmp", "hero_65539.bmp"}, "hero_65539.bmp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.named);
    TempFolder folder;
    for (const std::string& file : c.files) WriteFile(folder.Path() / file, {});
    ExpectRaises([&] { CountPictures((folder.Path() / "hero.spr").string()); }, "ETooManyPictures",
                 "Too many pictures: " + (folder.Path() / c.named).string() +
                     " is past the last frame a sprite file holds, 65534");
  }
}

#if !defined(_WIN32)
// The current folder is named as a folder, not as the empty name of
// "Cannot open file .". As root can list any folder, the run is made by
// nobody, in a forked child.
TEST(PictureNames, ACurrentFolderThatCannotBeListedIsNamed) {
  TempFolder folder;
  fs::permissions(folder.Path(), fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec);
  EXPECT_EXIT(
      {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) std::_Exit(2);
        if (chdir(folder.Path().c_str()) != 0) std::_Exit(3);
        try {
          CountPictures("hero.spr");
        } catch (const Exception& failure) {
          std::fprintf(stderr, "[%s: %s]", failure.Kind, failure.Message.c_str());
          std::_Exit(0);
        }
        std::_Exit(4);
      },
      testing::ExitedWithCode(0), "\\[EFOpenError: Cannot open file \\./\\]");
  fs::permissions(folder.Path(), fs::perms::owner_all);
}
#endif

// Windows opens a name in any case, and a picture saved as HERO_2.BMP is
// frame 2 of hero.spr there; POSIX names differ in any byte. The missing
// picture is then the sprite file's _0.bmp (-1).
TEST(PictureNames, MatchAsTheFileSystemMatchesNames) {
  const struct {
    std::string sprite;
    std::vector<std::string> files;
    int windows, posix;
  } cases[] = {
      {"HERO.SPR", {"hero_0.bmp", "hero_1.bmp"}, 2, -1},
      {"hero.spr", {"hero_0.bmp", "hero_1.bmp", "hero_2.BMP"}, 3, 2},
      {"Hero.Spr", {"hERO_0.bMP", "HERO_1.bmp"}, 2, -1},
      // The system's own upper case, beyond ASCII.
      {"\u00E9t\u00E9.spr", {"\u00C9T\u00C9_0.bmp", "\u00E9t\u00E9_1.bmp"}, 2, -1},
      // Case, not width: a full-width h is another letter.
      {"hero.spr", {"hero_0.bmp", "\uFF48ero_1.bmp"}, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sprite);
    TempFolder folder;
    for (const std::string& file : c.files) WriteFile(folder.Path() / FromUtf8(file), {});
#if defined(_WIN32)
    const int pictures = c.windows;
#else
    const int pictures = c.posix;
#endif
    const fs::path sprite = folder.Path() / FromUtf8(c.sprite);
    if (pictures < 0) {
      const fs::path first = fs::path(sprite).replace_extension().concat("_0.bmp");
      ExpectRaises([&] { CountPictures(Utf8(sprite)); }, "EMissingPicture", "Missing picture " + Utf8(first));
    } else {
      EXPECT_EQ(CountPictures(Utf8(sprite)).Count, pictures);
    }
  }
}

#if !defined(_WIN32)  // 65,536 files take minutes under Wine
TEST(PictureNames, AtMost65535Pictures) {
  TempFolder folder;
  for (int frame = 0; frame < 65535; ++frame) WriteFile(folder.Path() / PictureName(frame), {});
  const std::string sprite = (folder.Path() / "hero.spr").string();
  EXPECT_EQ(CountPictures(sprite).Count, 65535);
  WriteFile(folder.Path() / "hero_123456.bmp", {});
  ExpectRaises([&] { CountPictures(sprite); }, "ETooManyPictures",
               "Too many pictures: " + (folder.Path() / "hero_123456.bmp").string() +
                   " is past the last frame a sprite file holds, 65534");
}
#endif

}  // namespace
