// bmp2spr, run as a user runs it: the pictures of a sprite file packed
// back into it, exact by round trip with spr2bmp; every failure leaves the
// old sprite file as it was and nothing else behind.

#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "sprite/sprite.h"
#include "support/expect_report.h"
#include "support/fixtures.h"
#include "support/pack_fixtures.h"
#include "support/run_tool.h"
#include "support/workspace.h"
#if defined(_WIN32)
#include "support/held_file.h"
#include "support/windows_process.h"
#endif
#if defined(__linux__)
#include "support/small_disk.h"
#endif

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> Names = {"hero.spr", "low.pal", "high.pal"};

ToolRun Bmp2spr(const fs::path& folder, const std::vector<std::string>& arguments = Names) {
  return RunExecutable(BMP2SPR_PATH, arguments, folder);
}

void ExpectSuccess(const ToolRun& run) {
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  EXPECT_EQ(run.Output, "");
  EXPECT_EQ(run.Errors, "");
}

// The folder holds the same files with the same bytes as `before`.
void ExpectFolderAsBefore(const fs::path& folder, const std::map<std::string, Bytes>& before) {
  const auto now = FolderFiles(folder);
  std::vector<std::string> names, namesBefore;
  for (const auto& file : now) names.push_back(file.first);
  for (const auto& file : before) namesBefore.push_back(file.first);
  ASSERT_EQ(names, namesBefore);
  for (const auto& [name, bytes] : before) EXPECT_TRUE(now.at(name) == bytes) << name << " changed";
}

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

// A picture of 5 x 3 whose pixels are palette colors and fuchsia; where the
// format keeps alpha, pixels of alpha 0 in other colors, outside and inside
// the block, are background too.
Image EditedPicture(bool alpha) {
  Image image{5, 3, std::vector<std::uint32_t>(15, 0xFF000000 | Fuchsia)};
  image.At(1, 1) = 0xFF000000 | Paint(1);
  image.At(2, 1) = 0xFF000000 | Paint(130);
  image.At(1, 2) = 0xFF000000 | Paint(160);
  image.At(3, 2) = 0xFF000000 | Paint(7);
  if (alpha) {
    image.At(0, 0) = 0x00123456;
    image.At(2, 2) = 0x00ABCDEF;
  }
  return image;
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

// A picture of the given size in palette colors, as spr2bmp writes it.
Bytes PlainPicture(int width, int height, std::uint32_t color = Paint(9)) {
  return BmpFile({width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height, color)},
                 BmpFormat::Rgb32);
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

struct Failing {
  const char* what;
  std::function<void(const fs::path&)> make;  // writes the pictures, or breaks the folder
  std::string kind, message;
};

void WritePictures(const fs::path& folder, std::initializer_list<int> frames) {
  for (const int frame : frames) WriteFile(folder / PictureName(frame), PlainPicture(5, 3));
}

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

TEST(Bmp2spr, WithFewerThanThreeNamesShowsItsUsage) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, {"--nearest"}, {"hero.spr", "low.pal"}}) {
    TempFolder folder;
    const ToolRun run = Bmp2spr(folder.Path(), arguments);
    EXPECT_EQ(run.Errors, std::string("usage: bmp2spr [--nearest] SPRITEFILE LOWPALETTE HIGHPALETTE") + LineEnd);
    ExpectReport(run, "EFOpenError", arguments.size() < 2 ? "Cannot open file " : "Cannot open file low.pal",
                 BMP2SPR_NAME);
  }
}

// A name of 255 bytes, the longest that a folder holds, leaves no room for
// ".new" after it; its pictures' names are as long.
TEST(Bmp2spr, PacksASpriteFileOfTheLongestName) {
  const std::string stem(249, 'a'), sprite = stem + ".sprit";
  Workspace folder(Bytes{7, 7, 7}, sprite);
  WriteFile(folder.Path() / (stem + "_0.bmp"), PlainPicture(5, 3));
  const auto before = FolderFiles(folder.Path());
  ExpectSuccess(Bmp2spr(folder.Path(), {sprite, "low.pal", "high.pal"}));
  EXPECT_EQ(ReadFile(folder.Path() / sprite), SpriteFile(5, 3, {{0, 0, 5, 3, Bytes(15, 9)}}));
  EXPECT_EQ(FolderFiles(folder.Path()).size(), before.size());
}

TEST(Bmp2spr, MakesASpriteFileThatDidNotExist) {
  Workspace folder(Bytes{});
  fs::remove(folder.Path() / "hero.spr");
  WritePictures(folder.Path(), {0, 1});
  ExpectSuccess(Bmp2spr(folder.Path()));
  EXPECT_EQ(ReadFile(folder.Path() / "hero.spr"), SpriteFile(5, 3, {{0, 0, 5, 3, Bytes(15, 9)}, {0, 0, 5, 3, {}, 20}}));
}

// Pictures of 255 x 255 in random colors of the palettes, as 8-bit BMP files.
void WriteLargePictures(const fs::path& folder, int count) {
  std::mt19937 random(7);
  for (int frame = 0; frame < count; ++frame) {
    Image image{255, 255, {}};
    for (int n = 0; n < 255 * 255; ++n) image.Pixels.push_back(0xFF000000 | Paint(1 + random() % 255));
    WriteFile(folder / PictureName(frame), BmpFile(image, BmpFormat::Indexed8));
  }
}

// Whether two files hold the same bytes, read a MiB at a time, so that the
// test's own memory stays small: a child started later counts what the
// test holds then as its own.
bool SameBytes(const fs::path& file, const fs::path& other) {
  std::ifstream a(file, std::ios::binary), b(other, std::ios::binary);
  std::vector<char> left(1 << 20), right(1 << 20);
  while (a && b) {
    a.read(left.data(), static_cast<std::streamsize>(left.size()));
    b.read(right.data(), static_cast<std::streamsize>(right.size()));
    if (a.gcount() != b.gcount() || !std::equal(left.begin(), left.begin() + a.gcount(), right.begin())) return false;
  }
  return a.eof() && b.eof();
}

// However many blocks there are and whatever their size, bmp2spr holds
// less than 16 MiB: small blocks (under 16 KiB) gathered for writing, large
// ones written from where they were packed, and blocks compared with those
// written before when their keys match, none of it grows with the file. The
// file comes out exact, over many batches of small blocks, one of which ends
// exactly on the file's third MiB. It is written out to the disk behind the
// writing, from a thread of its own, which the sanitizers watch here.
TEST(Bmp2spr, HoldsLittleMemoryWhateverTheBlocks) {
  struct Case {
    int Width, Height, Frames;
  };
  // Tiny blocks in the most frames a sprite file has (under Wine, whose
  // every file call is slow, fewer), the last third alike to earlier ones;
  // under 16 KiB; just under and at 16 KiB; the largest.
#if defined(_WIN32)
  constexpr int MostFrames = 6000;
#else
  constexpr int MostFrames = MaxFrames;
#endif
  for (const Case& test : {Case{3, 2, MostFrames}, Case{127, 127, 3000}, Case{127, 129, 1000}, Case{128, 128, 1000},
                           Case{255, 255, 400}}) {
    SCOPED_TRACE(std::to_string(test.Width) + " x " + std::to_string(test.Height));
    const bool tiny = test.Width * test.Height < 8;
    const auto distinct = static_cast<std::size_t>(test.Frames) * 2 / 3;
    std::mt19937 random(5);
    TempFolder folder, expected;
    // The expected file's blocks as they come, its header and directory
    // last.
    std::ofstream blocks(expected.Path() / "hero.spr", std::ios::binary);
    auto end = static_cast<std::uint32_t>(DirectoryEnd(test.Frames));
    blocks.seekp(end);
    std::vector<Frame> frames;
    // A frame of a block of `columns` x `rows` at the top left, the rest of
    // the picture background, in colors 1 to 15: those of the frame's number
    // for tiny blocks, else random, or `color` alone.
    const auto add = [&](int columns, int rows, int color) {
      const std::size_t frame = frames.size();
      Bytes block(static_cast<std::size_t>(columns) * rows);
      for (std::size_t k = 0, digits = frame % distinct; k < block.size(); ++k, digits /= 15)
        block[k] = static_cast<std::uint8_t>(color ? color : 1 + (tiny ? digits % 15 : random() % 15));
      Image image{test.Width, test.Height, std::vector<std::uint32_t>(test.Width * test.Height, 0xFF000000 | Fuchsia)};
      for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x) image.At(x, y) = 0xFF000000 | Paint(block[y * columns + x]);
      WriteFile(folder.Path() / PictureName(static_cast<int>(frame)), BmpFile(image, BmpFormat::Indexed4));
      Frame record{0, 0, static_cast<std::uint8_t>(columns), static_cast<std::uint8_t>(rows), {}, end};
      if (tiny && frame >= distinct) {
        record.At = frames[frame - distinct].At;
      } else {
        blocks.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
        end += static_cast<std::uint32_t>(block.size());
      }
      frames.push_back(record);
    };
    constexpr std::uint32_t Boundary = 3 << 20;
    while (frames.size() < static_cast<std::size_t>(test.Frames)) {
      const int rest = static_cast<int>(Boundary - end);
      if (test.Width * test.Height == 127 * 127 && rest > 0 && rest < 127 * 127) {
        // Two smaller blocks up to the boundary, the second ending on it.
        if (rest >= 127) add(127, rest / 127, 1);
        if (rest % 127) add(rest % 127, 1, 2);
        continue;
      }
      add(test.Width, test.Height, 0);
    }
    const Bytes directory = SpriteFile(static_cast<std::uint8_t>(test.Width), static_cast<std::uint8_t>(test.Height), frames);
    blocks.seekp(0);
    blocks.write(reinterpret_cast<const char*>(directory.data()), static_cast<std::streamsize>(directory.size()));
    blocks.close();
    ASSERT_TRUE(blocks) << "the expected file could not be written";
    frames = {};
    WriteInputs(folder.Path(), {7, 7, 7});

    const ToolRun run = Bmp2spr(folder.Path());
    ExpectSuccess(run);
    EXPECT_TRUE(SameBytes(folder.Path() / "hero.spr", expected.Path() / "hero.spr"))
        << "the sprite file is not as it should be";
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // The sanitizers' own memory grows with every allocation.
    EXPECT_LT(run.PeakResidentKiB, 16 * 1024);
#endif
  }
}

// A picture not of frame 0's size fails on its size alone, and the threads
// that read ahead of the failure are told frame 0's size, so that they do
// not pack such pictures into blocks larger than their ring was made for
// (frame 0 of 1 x 1 makes it as large as it gets).
TEST(Bmp2spr, PicturesReadAheadOfASizeFailureAreNotPacked) {
  Workspace folder(Bytes{7, 7, 7});
  WriteFile(folder.Path() / PictureName(0), BmpFile({1, 1, {0xFF000000 | Paint(1)}}, BmpFormat::Indexed1));
  // Files of their own, as Windows opens no two names of one file at once.
  Image large{255, 255, std::vector<std::uint32_t>(255 * 255, 0xFF000000 | Paint(1))};
  large.At(7, 7) = 0xFF000000 | Paint(2);
  const Bytes picture = BmpFile(large, BmpFormat::Indexed1);
  for (int frame = 1; frame < 1500; ++frame) WriteFile(folder.Path() / PictureName(frame), picture);
  const ToolRun run = Bmp2spr(folder.Path());
  ExpectReport(run, "EPictureSizeError", "Picture hero_1.bmp is 255 x 255, not 1 x 1 as hero_0.bmp", BMP2SPR_NAME);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  EXPECT_LT(run.PeakResidentKiB, 16 * 1024);
#endif
}

// A run that succeeds, made on Linux without /proc, where the sanitizers'
// own runtime warns on standard error that it cannot read it.
void ExpectSuccessWithoutProc(const ToolRun& run) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  EXPECT_EQ(run.Output, "");
#else
  ExpectSuccess(run);
#endif
}

#if !defined(_WIN32)
// Through a symbolic link the link's target is replaced, and the link stays.
TEST(Bmp2spr, ReplacesTheTargetOfALink) {
  Workspace folder(Bytes{});
  fs::remove(folder.Path() / "hero.spr");
  fs::create_directory(folder.Path() / "art");
  WriteFile(folder.Path() / "art" / "real.spr", {7, 7});
  fs::create_symlink("art/real.spr", folder.Path() / "hero.spr");
  WritePictures(folder.Path(), {0});
  ExpectSuccess(Bmp2spr(folder.Path()));
  EXPECT_TRUE(fs::is_symlink(folder.Path() / "hero.spr"));
  EXPECT_EQ(ReadFile(folder.Path() / "art" / "real.spr"), SpriteFile(5, 3, {{0, 0, 5, 3, Bytes(15, 9)}}));
  EXPECT_EQ(FolderNames(folder.Path() / "art"), std::vector<std::string>{"real.spr"});
}

// Runs bmp2spr in `folder` through `wrapper`, a program that starts it with
// its name and the names of the sprite file and palettes after its own
// arguments.
ToolRun Bmp2sprThrough(const fs::path& folder, std::vector<std::string> wrapper) {
  const std::string program = wrapper.front();
  wrapper.erase(wrapper.begin());
  wrapper.push_back(fs::absolute(BMP2SPR_PATH).string());
  wrapper.insert(wrapper.end(), Names.begin(), Names.end());
  return RunExecutable(program, wrapper, folder);
}

// bmp2spr as a chroot or a sandbox runs it, without /proc: in a mount
// namespace of its own, an empty tmpfs over /proc. Empty where that cannot
// be made (it needs root), and under AddressSanitizer, whose leak check
// fails the run without /proc.
std::vector<std::string> WithoutProc() {
#if defined(__SANITIZE_ADDRESS__)
  return {};
#else
  const std::vector<std::string> wrapper = {"/usr/bin/unshare", "--mount", "--propagation", "private", "sh", "-c",
                                            "mount -t tmpfs none /proc && exec \"$0\" \"$@\""};
  if (geteuid() != 0 || !fs::exists(wrapper.front())) return {};
  TempFolder probe;
  std::vector<std::string> arguments(wrapper.begin() + 1, wrapper.end());
  arguments.push_back("/bin/true");
  return RunExecutable(wrapper.front(), arguments, probe.Path()).ExitCode == 0 ? wrapper : std::vector<std::string>{};
#endif
}

// Without /proc an unnamed file could never be named: the new file is
// written under a temporary name from the start, and replaces the old one.
TEST(Bmp2spr, ReplacesTheSpriteFileWithoutProc) {
  const std::vector<std::string> wrapper = WithoutProc();
  if (wrapper.empty()) GTEST_SKIP() << "a run without /proc needs root, unshare and no AddressSanitizer";
  Workspace folder(Bytes{7, 7, 7});
  WritePictures(folder.Path(), {0});
  const auto before = FolderFiles(folder.Path());
  ExpectSuccessWithoutProc(Bmp2sprThrough(folder.Path(), wrapper));
  EXPECT_EQ(ReadFile(folder.Path() / "hero.spr"), SpriteFile(5, 3, {{0, 0, 5, 3, Bytes(15, 9)}}));
  EXPECT_EQ(FolderFiles(folder.Path()).size(), before.size());
}

// The set-user-ID and set-group-ID bits are kept too, also where the
// system clears them at every write: a run without the capability to keep
// them, as any user but root runs.
TEST(Bmp2spr, KeepsTheSetIdBitsOfTheSpriteFile) {
  std::vector<std::string> wrapper;
  if (geteuid() == 0) {
    if (!fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "dropping root's CAP_FSETID needs setpriv";
    wrapper = {"/usr/bin/setpriv", "--bounding-set", "-fsetid", "--inh-caps", "-fsetid"};
  }
  for (const unsigned mode : {04755u, 02775u, 06711u}) {
    SCOPED_TRACE(mode);
    Workspace folder(Bytes{7, 7, 7});
    const fs::path sprite = folder.Path() / "hero.spr";
    fs::permissions(sprite, static_cast<fs::perms>(mode));
    WritePictures(folder.Path(), {0});
    ExpectSuccess(wrapper.empty() ? Bmp2spr(folder.Path()) : Bmp2sprThrough(folder.Path(), wrapper));
    EXPECT_EQ(ReadFile(sprite), SpriteFile(5, 3, {{0, 0, 5, 3, Bytes(15, 9)}}));
    struct stat info;
    ASSERT_EQ(stat(sprite.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, mode);
  }
}

// Whether the system makes unnamed files in `folder`, as the new sprite
// file is made where it can.
bool MakesUnnamedFiles(const fs::path& folder) {
  const int file = open(folder.c_str(), O_TMPFILE | O_WRONLY, 0600);
  if (file < 0) return false;
  close(file);
  return true;
}

// An interrupt, and a kill that gives the tool no chance to discard
// anything, leave the old sprite file as it was and nothing else. While it
// is written, the new file already has the old one's mode and, where the
// system makes unnamed files, no name in the folder.
TEST(Bmp2spr, AnInterruptOrAKillLeavesTheSpriteFileAsItWas) {
  for (const int signal : {SIGINT, SIGTERM, SIGKILL}) {
    SCOPED_TRACE(strsignal(signal));
    Workspace folder(Bytes{7, 7, 7});
    fs::permissions(folder.Path() / "hero.spr", fs::perms(0600));
    WriteLargePictures(folder.Path(), 120);
    const auto before = FolderFiles(folder.Path());
    const bool unnamed = MakesUnnamedFiles(folder.Path());
    const ToolRun run = RunExecutableStopped(BMP2SPR_PATH, Names, folder.Path(), signal, [&](const fs::path& file) {
      EXPECT_EQ(fs::status(file).permissions(), fs::perms(0600));
      if (unnamed) ExpectFolderAsBefore(folder.Path(), before);
    });
    EXPECT_EQ(run.Signal, signal) << "the run ended before the signal";
    // A kill leaves the temporary name where there is no unnamed file.
    if (signal != SIGKILL || unnamed) ExpectFolderAsBefore(folder.Path(), before);
  }
}

// The new sprite file has the old one's mode exactly, whatever the umask
// (0666 is more than it lets a new file have), and as root its owner and
// group too.
TEST(Bmp2spr, KeepsTheModeAndTheOwnerOfTheSpriteFile) {
  for (const unsigned mode : {0600u, 0755u, 0444u, 0666u, 01644u}) {
    SCOPED_TRACE(mode);
    Workspace folder(Bytes{7, 7, 7});
    const fs::path sprite = folder.Path() / "hero.spr";
    const bool root = geteuid() == 0;
    if (root) {
      ASSERT_EQ(chown(sprite.c_str(), 1234, 5678), 0);
    }
    fs::permissions(sprite, static_cast<fs::perms>(mode));
    WritePictures(folder.Path(), {0});
    ExpectSuccess(Bmp2spr(folder.Path()));
    EXPECT_EQ(ReadFile(sprite), SpriteFile(5, 3, {{0, 0, 5, 3, Bytes(15, 9)}}));
    struct stat info;
    ASSERT_EQ(stat(sprite.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, mode);
    if (root) {
      EXPECT_EQ(info.st_uid, 1234u);
      EXPECT_EQ(info.st_gid, 5678u);
    }
  }
}
#endif

// Names left by killed runs, however many, stop no run, and none of them
// is opened: here "hero.spr.new" is another name of a file of the user's,
// and the names that a hundred killed runs once left are there too. On
// Linux, where the new file is written under such a name only without
// unnamed files, the run is made without /proc.
TEST(Bmp2spr, TemporaryNamesThatExistAreNeitherOpenedNorInTheWay) {
#if defined(_WIN32)
  const auto run = [](const fs::path& folder) { return Bmp2spr(folder); };
#else
  const std::vector<std::string> wrapper = WithoutProc();
  if (wrapper.empty()) GTEST_SKIP() << "a run without /proc needs root, unshare and no AddressSanitizer";
  const auto run = [&](const fs::path& folder) { return Bmp2sprThrough(folder, wrapper); };
#endif
  Workspace folder(Bytes{7, 7, 7});
  WritePictures(folder.Path(), {0});
  WriteFile(folder.Path() / "keep.dat", {1, 2, 3});
  fs::create_hard_link(folder.Path() / "keep.dat", folder.Path() / "hero.spr.new");
  for (int left = 1; left < 100; ++left) WriteFile(folder.Path() / ("hero.spr.new" + std::to_string(left)), {4});
  auto before = FolderFiles(folder.Path());
  ExpectSuccessWithoutProc(run(folder.Path()));
  before["hero.spr"] = SpriteFile(5, 3, {{0, 0, 5, 3, Bytes(15, 9)}});
  ExpectFolderAsBefore(folder.Path(), before);
}

#if defined(_WIN32)
// The new sprite file keeps the old one's attributes. A read-only one is
// not replaced, as Windows lets nothing replace it, and that is told before
// the pictures are read.
TEST(Bmp2spr, KeepsTheAttributesOfTheSpriteFile) {
  Workspace folder(Bytes{7, 7, 7});
  const std::wstring sprite = (folder.Path() / "hero.spr").wstring();
  WritePictures(folder.Path(), {0});
  constexpr DWORD shown = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY;
  ASSERT_TRUE(SetFileAttributesW(sprite.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  ExpectSuccess(Bmp2spr(folder.Path()));
  EXPECT_EQ(ReadFile(folder.Path() / "hero.spr"), SpriteFile(5, 3, {{0, 0, 5, 3, Bytes(15, 9)}}));
  EXPECT_EQ(GetFileAttributesW(sprite.c_str()) & shown, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);

  ASSERT_TRUE(SetFileAttributesW(sprite.c_str(), FILE_ATTRIBUTE_READONLY));
  WriteFile(folder.Path() / "hero_0.bmp", PlainPicture(4, 3));
  WriteFile(folder.Path() / "hero_1.bmp", {'h', 'e', 'l', 'l', 'o'});
  const auto before = FolderFiles(folder.Path());
  ExpectReport(Bmp2spr(folder.Path()), "EFCreateError", "Cannot create file hero.spr", BMP2SPR_NAME);
  ExpectFolderAsBefore(folder.Path(), before);
  EXPECT_EQ(GetFileAttributesW(sprite.c_str()) & shown, FILE_ATTRIBUTE_READONLY);
  SetFileAttributesW(sprite.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A sprite file that another program holds open, which nothing can take
// the place of, is told before any picture is read: the broken one is never
// reached.
TEST(Bmp2spr, ASpriteFileHeldOpenIsToldBeforeThePictures) {
  Workspace folder(Bytes{7, 7, 7});
  WritePictures(folder.Path(), {0});
  WriteFile(folder.Path() / "hero_1.bmp", {'h', 'e', 'l', 'l', 'o'});
  const auto before = FolderFiles(folder.Path());
  const HeldFile held(folder.Path() / "hero.spr", FILE_SHARE_READ);
  ExpectReport(Bmp2spr(folder.Path()), "EFCreateError", "Cannot create file hero.spr", BMP2SPR_NAME);
  ExpectFolderAsBefore(folder.Path(), before);
}

// A run ended outright, as Task Manager's End task ends it, while the new
// file is being written leaves the old sprite file and nothing else.
TEST(Bmp2spr, ARunEndedOutrightLeavesTheSpriteFileAsItWas) {
  Workspace folder(Bytes{7, 7, 7});
  WriteLargePictures(folder.Path(), 120);
  const auto before = FolderFiles(folder.Path());
  ChildProcess child = StartChild(fs::absolute(BMP2SPR_PATH), Names, folder.Path());
  const auto writing = [&] {
    for (const auto& entry : fs::directory_iterator(folder.Path()))
      if (entry.path().filename() == "hero.spr.new") return true;
    return false;
  };
  while (!writing() && WaitForSingleObject(child.Process, 0) == WAIT_TIMEOUT) Sleep(1);
  EXPECT_TRUE(TerminateProcess(child.Process, 9)) << "the run ended before it was ended";
  WaitForSingleObject(child.Process, INFINITE);
  EndChild(child);
  ExpectFolderAsBefore(folder.Path(), before);
}
#endif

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
