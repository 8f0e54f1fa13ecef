#pragma once

#include <string>

#include "support/run_tool.h"

// The run failed with exit code 1 and printed exactly the report of the
// failure: "Exception <kind> in module <the tool's file name> at <8 hex
// digits>." LF "<message>." CR LF, cut at 1023 bytes.
void ExpectReport(const ToolRun& run, const std::string& kind, const std::string& message);
