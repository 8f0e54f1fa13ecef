#include "support/run_bmp2spr.h"

#include <gtest/gtest.h>

#include "support/pack_fixtures.h"

namespace fs = std::filesystem;

const std::vector<std::string> Names = {"hero.spr", "low.pal", "high.pal"};

ToolRun Bmp2spr(const fs::path& folder, const std::vector<std::string>& arguments) {
  return RunExecutable(BMP2SPR_PATH, arguments, folder);
}

void ExpectSuccess(const ToolRun& run) {
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  EXPECT_EQ(run.Output, "");
  EXPECT_EQ(run.Errors, "");
}

void ExpectFolderAsBefore(const fs::path& folder, const std::map<std::string, Bytes>& before) {
  const auto now = FolderFiles(folder);
  std::vector<std::string> names, namesBefore;
  for (const auto& file : now) names.push_back(file.first);
  for (const auto& file : before) namesBefore.push_back(file.first);
  ASSERT_EQ(names, namesBefore);
  for (const auto& [name, bytes] : before) EXPECT_TRUE(now.at(name) == bytes) << name << " changed";
}
