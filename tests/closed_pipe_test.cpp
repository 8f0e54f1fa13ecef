// The report of a failed run, written to a pipe that nobody reads.

#include <gtest/gtest.h>

#include "support/fixtures.h"
#include "support/run_tool.h"

namespace {

// As in `(sleep 1; spr2bmp ...) | true`: the write fails as a write, and the
// run ends with the exit code of a failure.
TEST(ClosedPipe, AFailedRunStillEndsWithExitCode1) {
  TempFolder folder;
  const ToolRun run = RunToolIntoAClosedPipe({"nosuch.spr", "low.pal", "high.pal"}, folder.Path());
  EXPECT_EQ(run.Signal, 0);
  EXPECT_EQ(run.ExitCode, 1);
}

}  // namespace
