// The built tool, run as a user runs it: the longest names, the largest
// files and the most frames.

#include <gtest/gtest.h>

#include <fstream>

#include "support/expect_peak.h"
#include "support/fixtures.h"
#include "support/three_frames.h"
#include "support/workspace.h"

namespace fs = std::filesystem;

namespace {

TEST(Tool, ANameOf4000BytesIsUsedAsGiven) {
#if defined(_WIN32)
  GTEST_SKIP() << "the tests reach no name of over 259 characters through std::filesystem here; see LongPaths";
#endif
  const std::string name = LongName();
  ASSERT_EQ(name.size(), 4000u);
  Workspace folder(ThreeFrames, name);
  const ToolRun run = folder.Run({name, "low.pal", "high.pal"});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Output, "");
  const fs::path beside = (folder.Path() / name).parent_path();
  ExpectThreeFrames(beside, std::string(196, 'h'));
}

// The tool keeps one picture and one buffer per input: its memory stays flat,
// whatever the number of frames or the size of the sprite file. The figure
// includes the test process as it was when it started the tool, so these
// tests measure before they read many pictures, which grows it (under the
// address sanitizer most).
// The sanitizers' own memory goes far beyond the tool's: the thread
// sanitizer's grows with each thread that the tool starts, and the address
// sanitizer keeps freed blocks in quarantine, so that its peak came within
// a few KiB of 16 MiB under load. The release build holds the tool's bound.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr long FlatPeakKiB = 64 * 1024;
#else
constexpr long FlatPeakKiB = 16 * 1024;
#endif

TEST(Tool, ReadsBlocksNearTheEndOfA4GiBFile) {
  constexpr std::uint64_t size = 1ull << 32, written = 100000;  // bytes at the end that hold data
  const auto byteAt = [&](std::uint64_t position) -> std::uint8_t {
    return position < size && position >= size - written ? static_cast<std::uint8_t>(position * 7 + position / 251) : 0;
  };
  const struct {
    std::uint8_t left, top, columns, rows;
    std::uint32_t offset;
  } frames[] = {
      {0, 0, 255, 255, static_cast<std::uint32_t>(size - 70000)},  // the whole canvas
      {10, 20, 16, 16, static_cast<std::uint32_t>(size - 100)},    // runs past the end of the file
      {254, 254, 1, 1, static_cast<std::uint32_t>(size - 1)},      // the last byte
  };
  std::vector<Frame> directory;
  for (const auto& f : frames) directory.push_back({f.left, f.top, f.columns, f.rows, {}, f.offset});
  Workspace folder(SpriteFile(255, 255, directory));

  Bytes end(written);
  for (std::uint64_t k = 0; k < written; ++k) end[k] = byteAt(size - written + k);
  {
    std::fstream file(folder.Path() / "hero.spr", std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(static_cast<std::streamoff>(size - written));
    file.write(reinterpret_cast<const char*>(end.data()), static_cast<std::streamsize>(end.size()));
    ASSERT_TRUE(file.flush());
  }
  ASSERT_EQ(fs::file_size(folder.Path() / "hero.spr"), size);

  const ToolRun run = folder.Run();
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Output, "");
  ExpectPeakBelow(run, FlatPeakKiB);
  for (std::size_t k = 0; k < std::size(frames); ++k) {
    const auto& f = frames[k];
    const Picture picture = ReadPicture(folder.Path() / PictureName(static_cast<int>(k)));
    ASSERT_EQ(picture.File.size(), 54u + 4 * 255 * 255);
    for (int y = 0; y < 255; ++y)
      for (int x = 0; x < 255; ++x) {
        const int column = x - f.left, row = y - f.top;
        const bool inBlock = column >= 0 && column < f.columns && row >= 0 && row < f.rows;
        const std::uint32_t expected = inBlock ? Paint(byteAt(f.offset + std::uint64_t(row) * f.columns + column)) : Fuchsia;
        ASSERT_EQ(picture.Pixel(x, y), expected) << "frame " << k << " at " << x << ", " << y;
      }
  }
}

TEST(Tool, WritesTheLargestNumberOfFrames) {
#if defined(_WIN32)
  // Under Wine each new file in a folder costs more the more the folder holds.
  GTEST_SKIP() << "65,535 pictures in one folder take hours under Wine; tested on Linux";
#endif
  // Frame k shows the byte k % 256 of a table behind the directory.
  constexpr std::uint32_t table = 4 + 8 * 65535;
  std::vector<Frame> frames;
  for (std::uint32_t k = 0; k < 65535; ++k) frames.push_back({0, 0, 1, 1, {}, table + k % 256});
  Bytes sprite = SpriteFile(1, 1, frames);
  ASSERT_EQ(sprite.size(), table);
  for (int index = 0; index < 256; ++index) sprite.push_back(static_cast<std::uint8_t>(index));
  Workspace folder(sprite);
  const ToolRun run = folder.Run();
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Output, "");
  ExpectPeakBelow(run, FlatPeakKiB);
  EXPECT_EQ(FolderNames(folder.Path()).size(), 3u + 65535);
  for (int k = 0; k < 65535; ++k) {
    const Picture picture = ReadPicture(folder.Path() / PictureName(static_cast<int>(k)));
    ASSERT_EQ(picture.File.size(), 58u) << k;
    ASSERT_EQ(picture.Pixel(0, 0), Paint(k % 256)) << k;
  }
}

}  // namespace
