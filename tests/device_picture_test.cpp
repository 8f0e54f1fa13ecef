// A picture's name that leads to a pipe or a device, as a link does, which
// the system tells only once it is open, is refused as on Linux: nothing is
// written into it. Under Wine they are a FIFO and a link to /dev/null on
// Linux's side, which the test PictureDevices.make makes (PICTURE_DEVICES).

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/expect_report.h"
#include "support/fixtures.h"
#include "support/three_frames.h"
#include "support/workspace.h"

namespace fs = std::filesystem;

namespace {

TEST(PictureDevices, AreNotWrittenInto) {
  const char* devices = std::getenv("PICTURE_DEVICES");
  if (!devices) GTEST_SKIP() << "PICTURE_DEVICES is not set; the test PictureDevices.make makes them";
  const struct {
    const char* folder;
    DWORD type;
  } cases[] = {{"pipe", FILE_TYPE_PIPE}, {"device", FILE_TYPE_CHAR}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    // The Linux path as drive Z: shows it.
    const fs::path folder = fs::path("Z:" + std::string(devices)).make_preferred() / c.folder;
    WriteInputs(folder, ThreeFrames);
    ExpectReport(RunTool({"hero.spr", "low.pal", "high.pal"}, folder), "EFCreateError", "Cannot create file hero_1.bmp");
    ExpectThreeFrames(folder, "hero", 1);
    EXPECT_EQ(FolderNames(folder), (std::vector<std::string>{"hero.spr", "hero_0.bmp", "hero_1.bmp", "high.pal", "low.pal"}));
    const HANDLE file = CreateFileW((folder / "hero_1.bmp").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileType(file), c.type);
    CloseHandle(file);
  }
}

}  // namespace
