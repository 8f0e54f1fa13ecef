// Windows: whether a picture could be removed again is known, so that the
// writing threads can tell a picture that stays while another program holds
// it open.

#include <windows.h>

#include <gtest/gtest.h>

#include "os/os.h"
#include "support/fixtures.h"

namespace {

TEST(Remove, TellsWhetherTheNameIsGone) {
  const struct {
    const char* what;
    bool held;
    DWORD shareMode;  // of the other holder
    bool removed;
  } cases[] = {
      {"a file no one holds", false, 0, true},
      // A viewer that lets others read only: Windows refuses the deletion.
      {"held shared for reading", true, FILE_SHARE_READ, false},
      {"held shared with no one", true, 0, false},
      // An indexer that shares it for deletion: the deletion is taken, and
      // the file goes as the holder lets go.
      {"held shared for deletion", true, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    const std::filesystem::path picture = folder.Path() / "hero_1.bmp";
    WriteFile(picture, Bytes(54, 1));
    // Sharing is checked between handles, in this process as between two.
    const HANDLE holder = c.held ? CreateFileW(picture.c_str(), GENERIC_READ, c.shareMode, nullptr, OPEN_EXISTING,
                                               FILE_ATTRIBUTE_NORMAL, nullptr)
                                 : INVALID_HANDLE_VALUE;
    ASSERT_EQ(holder != INVALID_HANDLE_VALUE, c.held);
    EXPECT_EQ(os::Remove(picture.string()), c.removed);
    if (c.held) CloseHandle(holder);
    EXPECT_EQ(std::filesystem::exists(picture), !c.removed);
  }
  TempFolder folder;
  EXPECT_TRUE(os::Remove((folder.Path() / "gone.bmp").string())) << "a name that is gone already";
}

}  // namespace
