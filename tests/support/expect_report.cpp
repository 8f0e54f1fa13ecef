/*
 * Compares a run's output with the report built from its fixed parts, leaving the value of the
 * address open.
 */
#include "support/expect_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

void ExpectReport(const ToolRun& run, const std::string& kind, const std::string& message, const std::string& module) {
  EXPECT_EQ(run.ExitCode, 1);
  const std::string head = "Exception " + kind + " in module " + module + " at ";
  const std::string tail = ".\n" + message + ".\r\n";
  // Stops here on a wrong length, since the substr calls below rely on it.
  ASSERT_EQ(run.Output.size(), std::min<std::size_t>(head.size() + 8 + tail.size(), 1023)) << run.Output;
  EXPECT_EQ(run.Output.substr(0, head.size()), head);
  for (char digit : run.Output.substr(head.size(), 8))
    EXPECT_TRUE(std::isdigit(digit) || (digit >= 'A' && digit <= 'F')) << run.Output;
  // For a cut report, only the part of the tail that still fitted is compared.
  EXPECT_EQ(run.Output.substr(head.size() + 8), tail.substr(0, run.Output.size() - head.size() - 8));
}
