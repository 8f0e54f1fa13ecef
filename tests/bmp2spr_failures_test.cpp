// bmp2spr's failures: every one leaves the old sprite file as it was and
// nothing else behind, and the first in frame order is the one reported.

#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/bmp2spr_pictures.h"
#include "support/expect_report.h"
#include "support/fixtures.h"
#include "support/pack_fixtures.h"
#include "support/png_fixtures.h"
#include "support/run_bmp2spr.h"
#include "support/workspace.h"
#if defined(__linux__)
#include "support/small_disk.h"
#endif

namespace fs = std::filesystem;

namespace {

struct Failing {
  const char* what;
  std::function<void(const fs::path&)> make;  // writes the pictures, or breaks the folder
  std::string kind, message;
};

// Each failure: exit code 1, the report naming the right file, the old
// sprite file as it was, and nothing left beside the inputs.
TEST(Bmp2spr, AFailureLeavesTheSpriteFileAsItWas) {
  const Failing cases[] = {
      {"no picture", [](const fs::path&) {}, "EMissingPicture", "Missing picture hero_0.bmp"},
      {"a gap", [](const fs::path& f) { WritePictures(f, {0, 2, 3}); }, "EMissingPicture", "Missing picture hero_1.bmp"},
      {"a stray past the last frame",
       [](const fs::path& f) {
         WritePictures(f, {0, 1, 2, 3, 4, 5});
         WriteFile(f / "hero_65535.bmp", PlainPicture(5, 3));
       },
       "ETooManyPictures", "Too many pictures: hero_65535.bmp is past the last frame a sprite file holds, 65534"},
      {"pictures of both forms",
       [](const fs::path& f) {
         WritePictures(f, {0, 2});
         WriteFile(f / "hero_1.png", PngFile(EditedPicture(false), PngForm::Rgb8));
       },
       "EMixedPictures",
       "Pictures hero_0.bmp and hero_1.png are of two forms: save every frame as BMP or every frame as PNG"},
      {"a PNG picture cut short",
       [](const fs::path& f) {
         const Bytes whole = PngFile(EditedPicture(false), PngForm::Rgb8);
         WriteFile(f / "hero_0.png", whole);
         WriteFile(f / "hero_1.png", Bytes(whole.begin(), whole.end() - 12));
       },
       "EPictureFormatError",
       "Cannot read picture hero_1.png: cut short: a chunk at byte 86 where the file holds 0 bytes more, and a chunk "
       "takes at least 12"},
      {"a PNG picture of another size",
       [](const fs::path& f) {
         WriteFile(f / "hero_0.png", PngFile(EditedPicture(false), PngForm::Rgb8));
         WriteFile(f / "hero_1.png", PngFile(Image{4, 3, std::vector<std::uint32_t>(12, Paint(9))}, PngForm::Rgb8));
       },
       "EPictureSizeError", "Picture hero_1.png is 4 x 3, not 5 x 3 as hero_0.png"},
      {"not a picture",
       [](const fs::path& f) {
         WritePictures(f, {0});
         WriteFile(f / "hero_1.bmp", {'h', 'e', 'l', 'l', 'o'});
       },
       "EPictureFormatError", "Cannot read picture hero_1.bmp: not a BMP file"},
      {"a compressed picture",
       [](const fs::path& f) {
         WritePictures(f, {0});
         WriteFile(f / "hero_1.bmp", BmpFile(EditedPicture(false), BmpFormat::Rle8));
       },
       "EPictureFormatError", "Cannot read picture hero_1.bmp: compressed (method 1), which is not read"},
      {"a picture cut short",
       [](const fs::path& f) {
         WritePictures(f, {0});
         const Bytes whole = PlainPicture(5, 3);
         WriteFile(f / "hero_1.bmp", Bytes(whole.begin(), whole.end() - 20));
       },
       "EPictureFormatError", "Cannot read picture hero_1.bmp: cut short: the file holds 94 of the 114 bytes its header gives"},
      {"a picture file too large to be one",
       [](const fs::path& f) {
         WritePictures(f, {0});
         WriteFile(f / "hero_1.bmp", Bytes((1 << 20) + 1, 'B'));
       },
       "EPictureFormatError", "Cannot read picture hero_1.bmp: larger than 1 MiB"},
      {"another size",
       [](const fs::path& f) {
         WritePictures(f, {0, 1});
         WriteFile(f / "hero_2.bmp", PlainPicture(4, 3));
       },
       "EPictureSizeError", "Picture hero_2.bmp is 4 x 3, not 5 x 3 as hero_0.bmp"},
      {"another height",
       [](const fs::path& f) {
         WritePictures(f, {0, 1});
         WriteFile(f / "hero_2.bmp", PlainPicture(5, 4));
       },
       "EPictureSizeError", "Picture hero_2.bmp is 5 x 4, not 5 x 3 as hero_0.bmp"},
      {"larger than a canvas", [](const fs::path& f) { WriteFile(f / "hero_0.bmp", PlainPicture(256, 1)); },
       "EPictureSizeError", "Picture hero_0.bmp is 256 x 1, larger than 255 x 255"},
      {"taller than a canvas", [](const fs::path& f) { WriteFile(f / "hero_0.bmp", PlainPicture(10, 300)); },
       "EPictureSizeError", "Picture hero_0.bmp is 10 x 300, larger than 255 x 255"},
      {"0 bytes beside a picture",
       [](const fs::path& f) {
         WritePictures(f, {0});
         WriteFile(f / "hero_1.bmp", {});
       },
       "EPictureSizeError", "Picture hero_1.bmp is 0 x 0, not 5 x 3 as hero_0.bmp"},
      {"a picture beside 0 bytes",
       [](const fs::path& f) {
         WriteFile(f / "hero_0.bmp", {});
         WritePictures(f, {1});
       },
       "EPictureSizeError", "Picture hero_1.bmp is 5 x 3, not 0 x 0 as hero_0.bmp"},
      {"a color in neither palette",
       [](const fs::path& f) {
         WritePictures(f, {0});
         Image image = EditedPicture(false);
         image.At(4, 1) = 0xFF123456;
         image.At(0, 2) = 0xFF654321;
         WriteFile(f / "hero_1.bmp", BmpFile(image, BmpFormat::Rgb24));
       },
       "EPictureColorError", "Color 123456 at x 4, y 1 of hero_1.bmp is in neither palette"},
      {"a folder of a picture's name",
       [](const fs::path& f) {
         WritePictures(f, {0});
         fs::create_directory(f / "hero_1.bmp");
       },
       "EFOpenError", "Cannot open file hero_1.bmp"},
#if !defined(_WIN32)
      {"a pipe of a picture's name",
       [](const fs::path& f) {
         WritePictures(f, {0});
         ASSERT_EQ(mkfifo((f / "hero_1.bmp").c_str(), 0666), 0);
       },
       "EFOpenError", "Cannot open file hero_1.bmp"},
#endif
      {"a palette missing",
       [](const fs::path& f) {
         WritePictures(f, {0});
         fs::remove(f / "high.pal");
       },
       "EFOpenError", "Cannot open file high.pal"},
      // Told before any picture is read: the broken one is never reached.
      {"a sprite file that is a folder",
       [](const fs::path& f) {
         WritePictures(f, {0});
         WriteFile(f / "hero_1.bmp", {'h', 'e', 'l', 'l', 'o'});
         fs::remove(f / "hero.spr");
         fs::create_directory(f / "hero.spr");
       },
       "EFCreateError", "Cannot create file hero.spr"},
#if !defined(_WIN32)
      {"a sprite file that is a pipe",
       [](const fs::path& f) {
         WritePictures(f, {0});
         fs::remove(f / "hero.spr");
         ASSERT_EQ(mkfifo((f / "hero.spr").c_str(), 0666), 0);
       },
       "EFCreateError", "Cannot create file hero.spr"},
      {"a sprite file that is a link to nothing",
       [](const fs::path& f) {
         WritePictures(f, {0});
         fs::remove(f / "hero.spr");
         fs::create_symlink("art/gone.spr", f / "hero.spr");
       },
       "EFCreateError", "Cannot create file hero.spr"},
#endif
  };
  for (const Failing& failing : cases) {
    SCOPED_TRACE(failing.what);
    Workspace folder(Bytes{7, 7, 7});
    failing.make(folder.Path());
    const auto before = FolderFiles(folder.Path());
    ExpectReport(Bmp2spr(folder.Path()), failing.kind, failing.message, BMP2SPR_NAME);
    ExpectFolderAsBefore(folder.Path(), before);
  }
}

// The first failure in frame order is the one reported, however many
// threads read the pictures.
TEST(Bmp2spr, ReportsTheFirstFailureInFrameOrder) {
  Workspace folder(Bytes{7, 7, 7});
  for (int frame = 0; frame < 300; ++frame) WriteFile(folder.Path() / PictureName(frame), PlainPicture(5, 3));
  WriteFile(folder.Path() / PictureName(250), PlainPicture(5, 3, 0x123456));
  WriteFile(folder.Path() / PictureName(200), PlainPicture(4, 4));
  WriteFile(folder.Path() / PictureName(299), {'x'});
  const auto before = FolderFiles(folder.Path());
  for (int run = 0; run < 5; ++run) {
    ExpectReport(Bmp2spr(folder.Path()), "EPictureSizeError", "Picture hero_200.bmp is 4 x 4, not 5 x 3 as hero_0.bmp",
                 BMP2SPR_NAME);
    ExpectFolderAsBefore(folder.Path(), before);
  }
}

TEST(Bmp2spr, WithFewerThanThreeNamesShowsItsUsage) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, {"--nearest"}, {"hero.spr", "low.pal"}}) {
    TempFolder folder;
    const ToolRun run = Bmp2spr(folder.Path(), arguments);
    EXPECT_EQ(run.Errors, std::string("usage: bmp2spr [--nearest] [--sheet SHEET.json] SPRITEFILE LOWPALETTE HIGHPALETTE") + LineEnd);
    ExpectReport(run, "EFOpenError", arguments.size() < 2 ? "Cannot open file " : "Cannot open file low.pal",
                 BMP2SPR_NAME);
  }
}

#if defined(__linux__)
struct FullDiskForBmp2spr : SmallDisk {
  FullDiskForBmp2spr() : SmallDisk("3m") {}
};

// The pictures fit on the disk, the sprite file beside them does not.
TEST_F(FullDiskForBmp2spr, ASpriteFileThatCannotBeWrittenWholeLeavesTheOldOne) {
  WriteInputs(Disk.Path(), Bytes{7, 7, 7});
  WriteLargePictures(Disk.Path(), 28);
  const auto before = FolderFiles(Disk.Path());
  ExpectReport(Bmp2spr(Disk.Path()), "EWriteError", "Stream write error", BMP2SPR_NAME);
  ExpectFolderAsBefore(Disk.Path(), before);
}
#endif

}  // namespace
