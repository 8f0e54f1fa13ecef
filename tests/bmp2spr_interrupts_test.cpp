// bmp2spr interrupted, killed or ended outright while it writes the new
// sprite file leaves the old one as it was and nothing else behind.

#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#endif

#include <filesystem>

#include "support/bmp2spr_pictures.h"
#include "support/fixtures.h"
#include "support/pack_fixtures.h"
#include "support/run_bmp2spr.h"
#include "support/run_tool.h"
#include "support/workspace.h"
#if defined(_WIN32)
#include "support/windows_process.h"
#endif

namespace fs = std::filesystem;

namespace {

#if !defined(_WIN32)
// Whether the system makes unnamed files in `folder`, as the new sprite
// file is made where it can.
bool MakesUnnamedFiles(const fs::path& folder) {
  const int file = open(folder.c_str(), O_TMPFILE | O_WRONLY, 0600);
  if (file < 0) return false;
  close(file);
  return true;
}

// An interrupt, and a kill that gives the tool no chance to discard
// anything, leave the old sprite file as it was and nothing else. While it
// is written, the new file already has the old one's mode and, where the
// system makes unnamed files, no name in the folder.
TEST(Bmp2spr, AnInterruptOrAKillLeavesTheSpriteFileAsItWas) {
  for (const int signal : {SIGINT, SIGTERM, SIGKILL}) {
    SCOPED_TRACE(strsignal(signal));
    Workspace folder(Bytes{7, 7, 7});
    fs::permissions(folder.Path() / "hero.spr", fs::perms(0600));
    WriteLargePictures(folder.Path(), 120);
    const auto before = FolderFiles(folder.Path());
    const bool unnamed = MakesUnnamedFiles(folder.Path());
    const ToolRun run = RunExecutableStopped(BMP2SPR_PATH, Names, folder.Path(), signal, [&](const fs::path& file) {
      EXPECT_EQ(fs::status(file).permissions(), fs::perms(0600));
      if (unnamed) ExpectFolderAsBefore(folder.Path(), before);
    });
    EXPECT_EQ(run.Signal, signal) << "the run ended before the signal";
    // A kill leaves the temporary name where there is no unnamed file.
    if (signal != SIGKILL || unnamed) ExpectFolderAsBefore(folder.Path(), before);
  }
}
#else
// A run ended outright, as Task Manager's End task ends it, while the new
// file is being written leaves the old sprite file and nothing else.
TEST(Bmp2spr, ARunEndedOutrightLeavesTheSpriteFileAsItWas) {
  Workspace folder(Bytes{7, 7, 7});
  WriteLargePictures(folder.Path(), 120);
  const auto before = FolderFiles(folder.Path());
  ChildProcess child = StartChild(fs::absolute(BMP2SPR_PATH), Names, folder.Path());
  const auto writing = [&] {
    for (const auto& entry : fs::directory_iterator(folder.Path()))
      if (entry.path().filename() == "hero.spr.new") return true;
    return false;
  };
  while (!writing() && WaitForSingleObject(child.Process, 0) == WAIT_TIMEOUT) Sleep(1);
  EXPECT_TRUE(TerminateProcess(child.Process, 9)) << "the run ended before it was ended";
  WaitForSingleObject(child.Process, INFINITE);
  EndChild(child);
  ExpectFolderAsBefore(folder.Path(), before);
}
#endif

}  // namespace
