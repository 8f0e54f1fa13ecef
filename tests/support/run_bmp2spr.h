#pragma once
// bmp2spr run as a user runs it, and what the tests expect of a run and of
// the folder it ran in.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/run_tool.h"

// The sprite file and the palettes of a Workspace, in the order bmp2spr
// takes them.
extern const std::vector<std::string> Names;

// Runs the built bmp2spr with `arguments` in `folder`.
ToolRun Bmp2spr(const std::filesystem::path& folder, const std::vector<std::string>& arguments = Names);

// The run succeeded and printed nothing.
void ExpectSuccess(const ToolRun& run);

// The folder holds the same files with the same bytes as `before`.
void ExpectFolderAsBefore(const std::filesystem::path& folder, const std::map<std::string, Bytes>& before);
