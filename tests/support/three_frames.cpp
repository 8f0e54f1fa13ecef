/*
 * Builds one small sprite file in memory and compares the pictures made from it, pixel by pixel,
 * with colors worked out through Paint.
 */
#include "support/three_frames.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/workspace.h"

namespace fs = std::filesystem;

// Each frame gives left, top, columns, rows and its bytes row by row. In the last, 200 lands at x
// = 2 and 3 would land at x = 3, off the canvas.
const Bytes ThreeFrames = SpriteFile(3, 2, {{0, 0, 3, 2, {1, 130, 0, 127, 255, 5}},
                                            {1, 1, 0, 2, {}},
                                            {2, 1, 2, 1, {200, 3}}});

void ExpectThreeFrames(const fs::path& folder, const std::string& stem, int frames) {
  using Rows = std::vector<std::vector<std::uint32_t>>;
  const Rows expected[] = {{{Paint(1), Paint(130), Fuchsia}, {Paint(127), Paint(255), Paint(5)}},
                           {{Fuchsia, Fuchsia, Fuchsia}, {Fuchsia, Fuchsia, Fuchsia}},
                           {{Fuchsia, Fuchsia, Fuchsia}, {Fuchsia, Fuchsia, Paint(200)}}};
  for (int frame = 0; frame < frames; ++frame) {
    const Picture picture = ReadPicture(folder / PictureName(frame, stem));
    // Checked before any pixel is read: 54 + 24 = 78 bytes. A failed ASSERT leaves this function
    // only, not the calling test.
    ASSERT_EQ(picture.File.size(), 54u + 4 * 3 * 2) << "frame " << frame;
    ASSERT_EQ(picture.Width, 3);
    ASSERT_EQ(picture.Height, 2);
    Rows rows(2, std::vector<std::uint32_t>(3));
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) rows[y][x] = picture.Pixel(x, y);
    EXPECT_EQ(rows, expected[frame]) << "frame " << frame;
  }
}
