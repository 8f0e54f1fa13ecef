// The built tool, run as a user runs it: the pictures it writes.

#include <gtest/gtest.h>

#include "support/fixtures.h"
#include "support/three_frames.h"
#include "support/workspace.h"

namespace fs = std::filesystem;

namespace {

TEST(Tool, WritesEveryFrameBesideTheSpriteFileAndPrintsNothing) {
  Workspace folder(ThreeFrames, "my art/hero.spr");
  const ToolRun run = folder.Run({"my art/hero.spr", "low.pal", "high.pal"});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Output, "");
  EXPECT_EQ(run.Errors, "");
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
  WriteFile(folder.Path() / "hero_1.bmp", Bytes(100, 1));  // an old picture, emptied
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

}  // namespace
