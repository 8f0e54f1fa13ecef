// Windows: the tool shares its inputs with no other process.

#include <gtest/gtest.h>

#include "support/expect_report.h"
#include "support/fixtures.h"
#include "support/held_file.h"
#include "support/run_tool.h"
#include "support/workspace.h"

namespace {

TEST(Tool, AnInputThatAnotherProcessHoldsCannotBeOpened) {
  const struct {
    const char* held;
    DWORD shareMode;  // of the other process
  } cases[] = {
      // The other process lets no one else in.
      {"low.pal", 0},
      {"high.pal", 0},
      {"hero.spr", 0},
      // The other process would share, but the tool shares with no one.
      {"low.pal", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE},
      {"hero.spr", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.held << " shared as " << c.shareMode);
    TempFolder folder;
    WriteInputs(folder.Path(), SpriteFile(1, 1, {{0, 0, 1, 1, {7}}}));
    {
      const HeldFile holder(folder.Path() / c.held, c.shareMode);
      ExpectReport(RunTool({"hero.spr", "low.pal", "high.pal"}, folder.Path()), "EFOpenError",
                   std::string("Cannot open file ") + c.held);
    }
    EXPECT_EQ(FolderNames(folder.Path()), (std::vector<std::string>{"hero.spr", "high.pal", "low.pal"}));
    // Once the other process lets go, the same run succeeds.
    EXPECT_EQ(RunTool({"hero.spr", "low.pal", "high.pal"}, folder.Path()).ExitCode, 0);
  }
}

}  // namespace
