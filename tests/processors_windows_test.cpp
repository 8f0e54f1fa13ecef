// The processors that the process may use, which the threads are counted by.

#include <windows.h>

#include <gtest/gtest.h>

#include "os/os.h"

namespace {

// As under `start /affinity 1` or `start /affinity 3`: the affinity mask,
// not the machine, gives the count.
TEST(UsableProcessors, AreThoseOfTheAffinityMask) {
  const HANDLE process = GetCurrentProcess();
  DWORD_PTR all = 0;
  DWORD_PTR system = 0;
  ASSERT_TRUE(GetProcessAffinityMask(process, &all, &system));
  std::vector<DWORD_PTR> mine;
  for (DWORD_PTR cpu = 1; cpu != 0; cpu <<= 1)
    if (all & cpu) mine.push_back(cpu);
  DWORD_PTR some = 0;
  for (std::size_t count = 1; count <= std::min<std::size_t>(2, mine.size()); ++count) {
    some |= mine[count - 1];
    ASSERT_TRUE(SetProcessAffinityMask(process, some));
    EXPECT_EQ(os::UsableProcessors(), count);
  }
  ASSERT_TRUE(SetProcessAffinityMask(process, all));
  EXPECT_EQ(os::UsableProcessors(), mine.size());
}

}  // namespace
