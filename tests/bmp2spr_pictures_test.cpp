// bmp2spr, run as a user runs it: the pictures of a sprite file packed
// back into it, exact by round trip with spr2bmp, the smallest blocks each
// stored once, pictures as editors save them, and --nearest.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "sprite/sprite.h"
#include "support/bmp2spr_pictures.h"
#include "support/expect_report.h"
#include "support/fixtures.h"
#include "support/pack_fixtures.h"
#include "support/png_fixtures.h"
#include "support/run_bmp2spr.h"
#include "support/workspace.h"

namespace fs = std::filesystem;

namespace {

std::map<std::string, Bytes> PicturesIn(const fs::path& folder) {
  std::map<std::string, Bytes> pictures = FolderFiles(folder);
  std::erase_if(pictures, [](const auto& file) { return !file.first.ends_with(".bmp"); });
  return pictures;
}

// spr2bmp, then bmp2spr, then spr2bmp gives the same pictures byte for
// byte; bmp2spr once more gives the same sprite file.
TEST(Bmp2spr, RoundTripsRandomSpriteFiles) {
  for (unsigned seed = 1; seed <= 30; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const SpriteInputs inputs = RandomSpriteInputs(seed);
    TempFolder folder;
    WriteFile(folder.Path() / "hero.spr", inputs.Sprite);
    WriteFile(folder.Path() / "low.pal", inputs.Low);
    WriteFile(folder.Path() / "high.pal", inputs.High);
    ASSERT_EQ(RunTool(Names, folder.Path()).ExitCode, 0);
    const auto pictures = PicturesIn(folder.Path());

    ExpectSuccess(Bmp2spr(folder.Path()));
    const Bytes packed = ReadFile(folder.Path() / "hero.spr");
    ASSERT_EQ(RunTool(Names, folder.Path()).ExitCode, 0);
    EXPECT_EQ(PicturesIn(folder.Path()), pictures);
    ExpectSuccess(Bmp2spr(folder.Path()));
    EXPECT_EQ(ReadFile(folder.Path() / "hero.spr"), packed);
    EXPECT_EQ(FolderFiles(folder.Path()).size(), pictures.size() + 3) << "a file left beside the inputs";
  }
}

// The frame count's high byte too: 300 frames come back as 300.
TEST(Bmp2spr, PacksMoreFramesThanOneByteCounts) {
  std::vector<Frame> frames;
  for (int k = 0; k < 300; ++k)
    frames.push_back({static_cast<std::uint8_t>(k % 4), 0, 1, 1, {static_cast<std::uint8_t>(1 + k / 4)}});
  Workspace folder(SpriteFile(4, 1, frames));
  ASSERT_EQ(folder.Run().ExitCode, 0);
  const auto pictures = PicturesIn(folder.Path());
  ASSERT_EQ(pictures.size(), 300u);
  ExpectSuccess(Bmp2spr(folder.Path()));
  for (const auto& picture : pictures) fs::remove(folder.Path() / picture.first);
  ASSERT_EQ(folder.Run().ExitCode, 0);
  const auto back = PicturesIn(folder.Path());
  ASSERT_EQ(back.size(), 300u);
  EXPECT_TRUE(back == pictures);
}

// Blocks as small as their pixels, background inside them as index 0, a
// frame of background only as 0 x 0, and a block used twice stored once,
// in the order the frames first use them.
TEST(Bmp2spr, WritesTheSmallestBlocksEachOnce) {
  Workspace folder(SpriteFile(5, 4, {{1, 1, 2, 2, {1, 0, 3, 4}},
                                     {0, 0, 0, 0, {}},
                                     {3, 0, 2, 2, {1, 0, 3, 4}},
                                     {4, 3, 3, 2, {5, 6, 7, 8, 9, 10}},
                                     {0, 0, 3, 2, {0, 0, 0, 0, 7, 0}}}));
  ASSERT_EQ(folder.Run().ExitCode, 0);
  ExpectSuccess(Bmp2spr(folder.Path()));
  const Bytes expected = {5, 0, 5, 4,
                          1, 1, 2, 2, 44, 0, 0, 0,
                          0, 0, 0, 0, 0, 0, 0, 0,
                          3, 0, 2, 2, 44, 0, 0, 0,
                          4, 3, 1, 1, 48, 0, 0, 0,
                          1, 1, 1, 1, 49, 0, 0, 0,
                          1, 0, 3, 4, 5, 7};
  EXPECT_EQ(ReadFile(folder.Path() / "hero.spr"), expected);
}

// Blocks of every size in one run, on several threads and over several
// batches, each in its place: large ones (of 16 KiB and more) are written
// from where they were packed and small ones gathered, a batch ends on a MiB
// of the file within a block, and the room of those written is used again,
// so a piece out of its place, a block's part written twice, or room used
// again with bytes of its old block in it, shows.
TEST(Bmp2spr, WritesBlocksOfEverySizeInTheirOrder) {
  std::mt19937 random(11);
  // Entries 1 to 63, whose colors are distinct.
  const auto block = [&](int columns, int rows) {
    Bytes indices(static_cast<std::size_t>(columns) * rows);
    for (std::uint8_t& index : indices) index = static_cast<std::uint8_t>(1 + random() % 63);
    return indices;
  };
  constexpr int Turns = 14;
  std::vector<Frame> frames;
  auto offset = static_cast<std::uint32_t>(DirectoryEnd(5 * Turns + 1));
  // Adds a frame with a block of its own; returns the block's position.
  const auto add = [&](Frame frame) {
    const std::uint32_t at = offset;
    offset += static_cast<std::uint32_t>(frame.Block.size());
    frames.push_back(std::move(frame));
    return at;
  };
  for (int turn = 0; turn < Turns; ++turn) {
    add({0, 0, 255, 255, block(255, 255)});
    const std::uint32_t small = add({7, 9, 3, 3, block(3, 3)});
    const std::uint32_t large = add({0, 0, 128, 128, block(128, 128)});
    add({1, 2, 127, 129, block(127, 129)});
    // One of them again, in another place.
    const std::uint8_t side = turn % 2 ? 3 : 128;
    frames.push_back({100, 50, side, side, {}, turn % 2 ? small : large});
  }
  frames.push_back({0, 0, 0, 0, {}, 0});  // background only
  const Bytes sprite = SpriteFile(255, 255, frames);
  Workspace folder(sprite);
  ASSERT_EQ(folder.Run().ExitCode, 0);
  WriteFile(folder.Path() / "hero.spr", {7, 7, 7});
  ExpectSuccess(Bmp2spr(folder.Path()));
  EXPECT_TRUE(ReadFile(folder.Path() / "hero.spr") == sprite) << "the sprite file is not as it was";
}

TEST(Bmp2spr, ReadsPicturesAsEditorsSaveThem) {
  const Bytes expected = SpriteFile(5, 3, {{1, 1, 3, 2, {1, 130, 0, 160, 0, 7}}});
  for (const BmpFormat format :
       {BmpFormat::Rgb24, BmpFormat::Rgb24TopDown, BmpFormat::Rgb32, BmpFormat::Rgba32, BmpFormat::Bitfields32,
        BmpFormat::V4Bitfields32, BmpFormat::Bitfields56, BmpFormat::V5Rgb24, BmpFormat::V5Bitfields32TopDown,
        BmpFormat::Indexed8, BmpFormat::Indexed4, BmpFormat::Os2Indexed8, BmpFormat::Os2Indexed4}) {
    SCOPED_TRACE(FormatName(format));
    Workspace folder(Bytes{1, 2, 3});
    WriteFile(folder.Path() / "hero_0.bmp", BmpFile(EditedPicture(HasAlpha(format)), format));
    ExpectSuccess(Bmp2spr(folder.Path()));
    EXPECT_EQ(ReadFile(folder.Path() / "hero.spr"), expected);
  }
  // With spr2bmp's own headers the fourth byte is not alpha: one pixel's
  // 255 leaves the others as they are.
  Bytes ownHeader = BmpFile(EditedPicture(false), BmpFormat::Rgb32);
  ownHeader[54 + 4 * 7 + 3] = 255;
  Workspace folder(Bytes{1, 2, 3});
  WriteFile(folder.Path() / "hero_0.bmp", ownHeader);
  ExpectSuccess(Bmp2spr(folder.Path()));
  EXPECT_EQ(ReadFile(folder.Path() / "hero.spr"), expected);
}

// PNG pictures pack as BMP ones do, in each form that holds their colors,
// with alpha where the form has some, interlaced or not; so do frames of
// PNG pictures numbered as BMP ones, which must all be PNG.
TEST(Bmp2spr, ReadsPngPicturesAsBmpOnes) {
  const Bytes expected = SpriteFile(5, 3, {{1, 1, 3, 2, {1, 130, 0, 160, 0, 7}}});
  for (const PngForm form :
       {PngForm::Rgb8, PngForm::Rgb16, PngForm::Rgba8, PngForm::Rgba16, PngForm::Palette8, PngForm::Palette4})
    for (const bool interlaced : {false, true}) {
      SCOPED_TRACE(std::string(PngFormName(form)) + (interlaced ? ", interlaced" : ""));
      const bool alpha = form != PngForm::Rgb8 && form != PngForm::Rgb16;
      Workspace folder(Bytes{1, 2, 3});
      WriteFile(folder.Path() / "hero_0.png", PngFile(EditedPicture(alpha), form, {interlaced, alpha}));
      ExpectSuccess(Bmp2spr(folder.Path()));
      EXPECT_EQ(ReadFile(folder.Path() / "hero.spr"), expected);
    }
  Workspace folder(Bytes{1, 2, 3});
  for (int frame = 0; frame < 3; ++frame)
    WriteFile(folder.Path() / ("hero_" + std::to_string(frame) + ".png"), PngFile(EditedPicture(true), PngForm::Rgba8));
  ExpectSuccess(Bmp2spr(folder.Path()));
  EXPECT_EQ(ReadFile(folder.Path() / "hero.spr"),
            SpriteFile(5, 3, {{1, 1, 3, 2, {1, 130, 0, 160, 0, 7}}, {1, 1, 3, 2, {}, 28}, {1, 1, 3, 2, {}, 28}}));
}

// Pictures of 0 bytes, which spr2bmp writes for an empty canvas, and
// pictures 0 pixels wide or high, which stand for one too.
TEST(Bmp2spr, EmptyPicturesGiveAnEmptyCanvas) {
  const Bytes empty = SpriteFile(0, 0, {{0, 0, 0, 0, {}, 0}, {0, 0, 0, 0, {}, 0}, {0, 0, 0, 0, {}, 0}});
  for (const bool withBmp : {false, true}) {
    SCOPED_TRACE(withBmp ? "with BMP files of no pixels" : "of 0 bytes");
    Workspace folder(Bytes{});
    for (int frame = 0; frame < 3; ++frame) WriteFile(folder.Path() / PictureName(frame), {});
    if (withBmp) {
      WriteFile(folder.Path() / PictureName(1), PlainPicture(0, 5));
      WriteFile(folder.Path() / PictureName(2), PlainPicture(7, 0));
    }
    ExpectSuccess(Bmp2spr(folder.Path()));
    EXPECT_EQ(ReadFile(folder.Path() / "hero.spr"), empty);
  }
}

// A palette in which entries 1 and 2 lie at the same distance from red 44.
Bytes TwoReds() {
  Bytes palette(384, 0);
  palette[3] = 10;  // entry 1: red 40
  palette[6] = 12;  // entry 2: red 48
  return palette;
}

TEST(Bmp2spr, NearestGivesAColorInNeitherPaletteTheNearestEntry) {
  TempFolder folder;
  WriteFile(folder.Path() / "low.pal", TwoReds());
  WriteFile(folder.Path() / "high.pal", Bytes(384, 0));
  Image image{3, 1, {0xFF000000 | 44 << 16, 0xFF000000 | 47 << 16, 0xFF000000 | 40 << 16}};
  WriteFile(folder.Path() / "hero_0.bmp", BmpFile(image, BmpFormat::Rgb24));
  WriteFile(folder.Path() / "hero_1.bmp", BmpFile(image, BmpFormat::Rgb24));
  image.Pixels = {0xFF000000 | 40 << 16, 0xFF000000 | 48 << 16, 0xFF000000 | Fuchsia};
  WriteFile(folder.Path() / "hero_2.bmp", BmpFile(image, BmpFormat::Rgb24));

  ExpectReport(Bmp2spr(folder.Path()), "EPictureColorError", "Color 2C0000 at x 0, y 0 of hero_0.bmp is in neither palette",
               BMP2SPR_NAME);
  EXPECT_FALSE(fs::exists(folder.Path() / "hero.spr"));

  const ToolRun run = Bmp2spr(folder.Path(), {"--nearest", "hero.spr", "low.pal", "high.pal"});
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  EXPECT_EQ(run.Output, "");
  EXPECT_EQ(run.Errors, std::string("bmp2spr: nearest palette colors given to 4 pixels in 2 of 3 pictures") + LineEnd);
  // The tie at red 44 goes to entry 1, red 47 to entry 2; black, entry 3
  // and on, is farther.
  EXPECT_EQ(ReadFile(folder.Path() / "hero.spr"),
            SpriteFile(3, 1, {{0, 0, 3, 1, {1, 2, 1}}, {0, 0, 3, 1, {}, 28}, {0, 0, 2, 1, {1, 2}}}));
}

}  // namespace
