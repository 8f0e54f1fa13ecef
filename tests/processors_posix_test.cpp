// The processors that the process may use, which the threads are counted by.

#include <sched.h>
#include <gtest/gtest.h>

#include "platform/os.h"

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

}  // namespace
