// Every console event that ends the process discards the files being
// written and ends it with STATUS_CONTROL_C_EXIT. Windows sends only Ctrl+C
// and Ctrl+Break on request, and Wine sends no other, so a program of the
// tool's own code takes each event as the console would hand it over.

#include <gtest/gtest.h>

#include "support/fixtures.h"
#include "support/pictures_out_of_order.h"
#include "support/three_frames.h"
#include "support/windows_process.h"
#include "support/workspace.h"

namespace fs = std::filesystem;

namespace {

TEST(ConsoleEvents, ThatEndTheProcessDiscardTheFilesBeingWritten) {
  const struct {
    DWORD event;
    const char* what;
  } cases[] = {
      {CTRL_C_EVENT, "Ctrl+C"},
      {CTRL_BREAK_EVENT, "Ctrl+Break"},
      {CTRL_CLOSE_EVENT, "the console closing"},
      {CTRL_LOGOFF_EVENT, "logging off"},
      {CTRL_SHUTDOWN_EVENT, "shutting down"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    ChildProcess child = StartChild(fs::absolute(END_BY_CONSOLE_EVENT_PATH),
                                    {std::to_string(c.event), fs::absolute(folder.Path()).string(), "files"}, folder.Path());
    EXPECT_EQ(static_cast<DWORD>(EndChild(child)), static_cast<DWORD>(STATUS_CONTROL_C_EXIT))
        << "the handler ends the process itself, never with 0";
    // The finished picture stays; of the two being written, the one renamed
    // while it was written is gone and so is the one written over an
    // earlier picture, whose other name keeps none of its bytes; a file that
    // took the name of one would stay as it was.
    const fs::path unrelated = folder.Path() / "open.bmp";
    const std::vector<std::string> names = fs::exists(unrelated)
                                               ? std::vector<std::string>{"done.bmp", "open.bmp", "other.bmp"}
                                               : std::vector<std::string>{"done.bmp", "other.bmp"};
    EXPECT_EQ(FolderNames(folder.Path()), names);
    EXPECT_EQ(ReadFile(folder.Path() / "done.bmp").size(), 54u);
    EXPECT_EQ(ReadFile(folder.Path() / "other.bmp").size(), 0u);
    if (fs::exists(unrelated)) {
      EXPECT_EQ(ReadFile(unrelated), Bytes("unrelated", "unrelated" + 9));
    }
  }
}

DWORD RunScenario(const char* scenario, const TempFolder& folder) {
  ChildProcess child = StartChild(fs::absolute(END_BY_CONSOLE_EVENT_PATH),
                                  {std::to_string(CTRL_C_EVENT), fs::absolute(folder.Path()).string(), scenario},
                                  folder.Path());
  return static_cast<DWORD>(EndChild(child));
}

// The handler waits for the calls under way to finish: nothing is
// discarded while another thread holds off interrupts.
TEST(ConsoleEvents, WaitForTheCallsUnderWay) {
  TempFolder folder;
  EXPECT_EQ(RunScenario("held", folder), static_cast<DWORD>(STATUS_CONTROL_C_EXIT));
  EXPECT_EQ(FolderNames(folder.Path()), std::vector<std::string>{"held.txt"})
      << "the picture whole and the process running while held, the picture discarded once let go";
}

TEST(ConsoleEvents, TakeBackThePicturesOfThreadsPastTheFirstNotFinished) {
  TempFolder folder;
  EXPECT_EQ(RunScenario("out-of-order", folder), static_cast<DWORD>(STATUS_CONTROL_C_EXIT));
  EXPECT_EQ(FolderNames(folder.Path()), NamesLeftByTheInterrupt);
  EXPECT_EQ(ReadFile(folder.Path() / "5.bmp"), Bytes({'o', 'l', 'd'}));
}

// A Ctrl+C that comes while a program is still being loaded, before any of
// its code has run: the console's routine run by a thread of its own in the
// program started suspended, so that this thread is the first to run in it.
// Wine's default handler would end it with 0, as if it had run.
TEST(ConsoleEvents, EndTheProgramsFromTheirFirstMoment) {
  const auto console = reinterpret_cast<LPTHREAD_START_ROUTINE>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "CtrlRoutine")));
  ASSERT_NE(console, nullptr);
  for (const char* program : {SPR2BMP_PATH, BMP2SPR_PATH}) {
    SCOPED_TRACE(program);
    Workspace folder(ThreeFrames);
    ChildProcess child =
        StartChild(fs::absolute(program), {"hero.spr", "low.pal", "high.pal"}, folder.Path(), CREATE_SUSPENDED);
    const HANDLE event = CreateRemoteThread(child.Process, nullptr, 0, console,
                                            reinterpret_cast<void*>(static_cast<DWORD_PTR>(CTRL_C_EVENT)), 0, nullptr);
    EXPECT_NE(event, nullptr) << GetLastError();
    // Ended by the handler, or else still held at its start, and ended here.
    if (event == nullptr || WaitForSingleObject(child.Process, 60'000) != WAIT_OBJECT_0)
      TerminateProcess(child.Process, 2);
    if (event != nullptr) CloseHandle(event);
    EXPECT_EQ(static_cast<DWORD>(EndChild(child)), static_cast<DWORD>(STATUS_CONTROL_C_EXIT));
    EXPECT_EQ(FolderNames(folder.Path()), (std::vector<std::string>{"hero.spr", "high.pal", "low.pal"}));
  }
}

}  // namespace
