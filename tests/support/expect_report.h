#pragma once

#include <string>

#include "support/run_tool.h"

// The run failed with exit code 1 and printed exactly the report of the
// failure: "Exception <kind> in module <module> at <8 hex digits>." LF
// "<message>." CR LF, cut at 1023 bytes. The module is the file name of the
// executable that ran, the built tool's unless it ran a copy.
void ExpectReport(const ToolRun& run, const std::string& kind, const std::string& message,
                  const std::string& module = SPR2BMP_NAME);
