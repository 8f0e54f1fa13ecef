// The built tool, run as a user runs it: pictures written, failures reported.

#include <gtest/gtest.h>

#include "support/expect_report.h"
#include "support/fixtures.h"
#include "support/run_tool.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t Fuchsia = 0xFF00FF;
constexpr int LowSeed = 1, HighSeed = 2;

// The color that byte `index` paints with low.pal and high.pal.
std::uint32_t Paint(int index) {
  if (index == 0) return Fuchsia;
  return index < 128 ? RampColor(LowSeed, index) : RampColor(HighSeed, index - 128);
}

// A folder holding low.pal, high.pal and the given sprite file.
struct Workspace : TempFolder {
  explicit Workspace(const Bytes& sprite, const fs::path& spriteName = "hero.spr") {
    WriteFile(Path() / "low.pal", RampPalette(LowSeed));
    WriteFile(Path() / "high.pal", RampPalette(HighSeed));
    fs::create_directories((Path() / spriteName).parent_path());
    WriteFile(Path() / spriteName, sprite);
  }
  ToolRun Run(const std::vector<std::string>& arguments = {"hero.spr", "low.pal", "high.pal"},
              std::optional<long> fileSizeLimit = std::nullopt) const {
    return RunTool(arguments, Path(), fileSizeLimit);
  }
};

// Three frames on a 3 x 2 canvas: a full one, an empty one, and one that
// runs off the right edge.
const Bytes ThreeFrames = SpriteFile(3, 2, {{0, 0, 3, 2, {1, 130, 0, 127, 255, 5}},
                                            {1, 1, 0, 2, {}},
                                            {2, 1, 2, 1, {200, 3}}});

void ExpectThreeFrames(const fs::path& folder, const std::string& stem) {
  using Rows = std::vector<std::vector<std::uint32_t>>;
  const Rows expected[] = {{{Paint(1), Paint(130), Fuchsia}, {Paint(127), Paint(255), Paint(5)}},
                           {{Fuchsia, Fuchsia, Fuchsia}, {Fuchsia, Fuchsia, Fuchsia}},
                           {{Fuchsia, Fuchsia, Fuchsia}, {Fuchsia, Fuchsia, Paint(200)}}};
  for (int frame = 0; frame < 3; ++frame) {
    const Picture picture = ReadPicture(folder / (stem + "_" + std::to_string(frame) + ".bmp"));
    ASSERT_EQ(picture.File.size(), 54u + 4 * 3 * 2) << "frame " << frame;
    ASSERT_EQ(picture.Width, 3);
    ASSERT_EQ(picture.Height, 2);
    Rows rows(2, std::vector<std::uint32_t>(3));
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) rows[y][x] = picture.Pixel(x, y);
    EXPECT_EQ(rows, expected[frame]) << "frame " << frame;
  }
}

TEST(Tool, WritesEveryFrameBesideTheSpriteFileAndPrintsNothing) {
  Workspace folder(ThreeFrames, "my art/hero.spr");
  const ToolRun run = folder.Run({"my art/hero.spr", "low.pal", "high.pal"});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Output, "");
  EXPECT_EQ(FolderNames(folder.Path() / "my art"),
            (std::vector<std::string>{"hero.spr", "hero_0.bmp", "hero_1.bmp", "hero_2.bmp"}));
  ExpectThreeFrames(folder.Path() / "my art", "hero");
}

TEST(Tool, ASpriteFileWithoutFramesWritesNothing) {
  Workspace folder(SpriteFile(8, 8, {}));
  const ToolRun run = folder.Run();
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Output, "");
  EXPECT_EQ(FolderNames(folder.Path()), (std::vector<std::string>{"hero.spr", "high.pal", "low.pal"}));
}

TEST(Tool, AnEmptyCanvasGivesEmptyPictures) {
  Workspace folder(SpriteFile(0, 4, {{0, 0, 2, 2, {1, 2, 3, 4}}, {0, 0, 0, 0, {}}}));
  EXPECT_EQ(folder.Run().ExitCode, 0);
  for (const char* name : {"hero_0.bmp", "hero_1.bmp"}) EXPECT_EQ(fs::file_size(folder.Path() / name), 0u) << name;
}

TEST(Tool, ARerunReplacesEarlierPictures) {
  Workspace folder(ThreeFrames);
  WriteFile(folder.Path() / "hero_0.bmp", Bytes(5000, 0xAA));
  ASSERT_EQ(folder.Run().ExitCode, 0);
  ExpectThreeFrames(folder.Path(), "hero");
  const Bytes first = ReadFile(folder.Path() / "hero_2.bmp");
  ASSERT_EQ(folder.Run().ExitCode, 0);
  EXPECT_EQ(ReadFile(folder.Path() / "hero_2.bmp"), first);
}

TEST(Tool, OneFileCanServeAsBothPalettes) {
  Workspace folder(SpriteFile(2, 1, {{0, 0, 2, 1, {5, 128 + 5}}}));
  ASSERT_EQ(folder.Run({"hero.spr", "low.pal", "low.pal"}).ExitCode, 0);
  const Picture picture = ReadPicture(folder.Path() / "hero_0.bmp");
  EXPECT_EQ(picture.Pixel(0, 0), RampColor(LowSeed, 5));
  EXPECT_EQ(picture.Pixel(1, 0), RampColor(LowSeed, 5));
}

TEST(Tool, AnInputThatCannotBeOpenedEndsTheRunBeforeAnyPicture) {
  const struct {
    std::vector<std::string> arguments;
    const char* missing;  // the file that the report names
  } cases[] = {
      {{}, ""},  // the low palette is opened first
      {{"hero.spr"}, ""},
      {{"hero.spr", "low.pal"}, ""},
      {{"hero.spr", "nope.pal", "high.pal"}, "nope.pal"},
      {{"nope.spr", "nope.pal", "nope.pal"}, "nope.pal"},
      {{"hero.spr", "low.pal", "nope.pal"}, "nope.pal"},
      {{"nope.spr", "low.pal", "high.pal"}, "nope.spr"},
      {{"hero.spr", "folder", "high.pal"}, "folder"},
      {{"folder", "low.pal", "high.pal"}, "folder"},
      {{"my hero.spr", "low.pal", "high.pal"}, "my hero.spr"},
      {{"hero.spr", "folder\\", "high.pal"}, "folder\\"},  // a backslash escapes no quote
      {{"hero.spr", "NUL", "high.pal"}, "NUL"},  // a device on Windows, no file on Linux
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.missing);
    Workspace folder(ThreeFrames);
    fs::create_directory(folder.Path() / "folder");
    ExpectReport(folder.Run(c.arguments), "EFOpenError", std::string("Cannot open file ") + c.missing);
    EXPECT_EQ(FolderNames(folder.Path()), (std::vector<std::string>{"folder", "hero.spr", "high.pal", "low.pal"}));
  }
}

TEST(Tool, APictureThatCannotBeCreatedKeepsTheOnesBeforeIt) {
  Workspace folder(ThreeFrames);
  fs::create_directory(folder.Path() / "hero_2.bmp");
  WriteFile(folder.Path() / "hero_1.bmp", Bytes(3, 1));
  ExpectReport(folder.Run(), "EFCreateError", "Cannot create file hero_2.bmp");
  EXPECT_EQ(fs::file_size(folder.Path() / "hero_0.bmp"), 78u);
  EXPECT_EQ(fs::file_size(folder.Path() / "hero_1.bmp"), 78u);
  EXPECT_TRUE(fs::is_empty(folder.Path() / "hero_2.bmp"));
}

TEST(Tool, APictureThatDoesNotFitIsRemoved) {
  if (!CanLimitFileSize) GTEST_SKIP() << "this system cannot make the tool's writes fall short; tested on Linux";
  Workspace folder(ThreeFrames);
  WriteFile(folder.Path() / "hero_0.bmp", Bytes(3, 1));
  ExpectReport(folder.Run({"hero.spr", "low.pal", "high.pal"}, 50), "EWriteError", "Stream write error");
  EXPECT_EQ(FolderNames(folder.Path()), (std::vector<std::string>{"hero.spr", "high.pal", "low.pal"}));
}

}  // namespace
