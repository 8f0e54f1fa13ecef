// The threads that read and pack the pictures: one for each 32 pictures,
// at most 10, 6 for pictures of more than 128 x 128, never more than the
// processors of the affinity mask.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "bmp2spr/parallel_pictures.h"
#include "os/os.h"
#include "support/one_processor.h"

namespace {

TEST(PackingThreads, AreOneForEach32PicturesUpTo10) {
  const unsigned cores = os::UsableProcessors();
  const struct {
    std::size_t Frames;
    unsigned Most;
  } cases[] = {{63, 1}, {64, 2}, {32 * 9 + 31, 9}, {32 * 10, 10}, {32 * 11, 10}, {65534, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Frames) + " pictures");
    EXPECT_EQ(PackingThreads(c.Frames), std::min(c.Most, cores));
    const OnOneProcessor one;
    EXPECT_EQ(PackingThreads(c.Frames), 1u);
  }
}

TEST(PackingThreads, AreAtMost8ForPicturesOfMoreThan128By128) {
  const struct {
    int Width, Height;
    unsigned Most;
  } cases[] = {{0, 0, 10}, {32, 32, 10}, {128, 128, 10}, {129, 128, 8}, {255, 255, 8}, {8192, 1, 10}, {16385, 1, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Width) + " x " + std::to_string(c.Height));
    EXPECT_EQ(MostPackingThreads(c.Width, c.Height), c.Most);
  }
}

}  // namespace
