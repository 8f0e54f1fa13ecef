// The processors that the process may use, which the threads are counted by.

#include <sched.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "os/os.h"
#include "spr2bmp/parallel_frames.h"
#include "support/one_processor.h"

namespace {

// As under `taskset -c 0` or `taskset -c 0,1`: the affinity mask, not the
// machine, gives the count.
TEST(UsableProcessors, AreThoseOfTheAffinityMask) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  std::vector<int> mine;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &all)) mine.push_back(cpu);
  cpu_set_t some;
  CPU_ZERO(&some);
  for (std::size_t count = 1; count <= std::min<std::size_t>(2, mine.size()); ++count) {
    CPU_SET(mine[count - 1], &some);
    ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
    EXPECT_EQ(os::UsableProcessors(), count);
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(os::UsableProcessors(), mine.size());
}

// As many threads as the work is worth: up to 4 for pictures under 64 KiB,
// up to 8 for larger ones, never more than the processors of the affinity
// mask.
TEST(WritingThreads, AreThoseTheReadmeSays) {
  const unsigned cores = os::UsableProcessors();
  const struct {
    std::size_t Frames;
    std::uint8_t Width, Height;
    unsigned Most;
  } cases[] = {
      {60000, 127, 128, 4},  // 65,024 bytes a picture
      {60000, 128, 128, 8},  // 65,536
      {60000, 1, 1, 4},
      {60000, 255, 255, 8},
      {3, 255, 255, 1},  // 780 KB of pictures, not worth a second thread
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Frames) + " frames of " + std::to_string(c.Width) + " x " + std::to_string(c.Height));
    const SpriteHeader header{static_cast<std::uint16_t>(c.Frames), c.Width, c.Height};
    EXPECT_EQ(WritingThreads(c.Frames, header), std::min(c.Most, cores));
    const OnOneProcessor one;
    EXPECT_EQ(WritingThreads(c.Frames, header), 1u);
  }
}

}  // namespace
