#pragma once

#include <gtest/gtest.h>

#include <source_location>

#include "support/run_tool.h"

// The run's peak memory stayed below `boundKiB`. Where the system gave no
// figure the test is marked skipped rather than passed, so that a bound
// never holds for want of a measure; its other checks still count.
inline void ExpectPeakBelow(const ToolRun& run, long boundKiB,
                            std::source_location caller = std::source_location::current()) {
  const testing::ScopedTrace trace(caller.file_name(), static_cast<int>(caller.line()), "the bound checked here");
  if (!run.PeakResidentKiB) GTEST_SKIP() << "the system gave no peak memory for the tool, so its bound of " << boundKiB
                                         << " KiB is not checked (Wine gives none of the tool's own)";
  EXPECT_LT(*run.PeakResidentKiB, boundKiB);
}
