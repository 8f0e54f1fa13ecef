// Paths longer than the 260 characters of Windows' old limit, which the tool
// takes without a system setting. The tests reach such files through the
// "\\?\" form themselves, by the system's calls where the C++ library
// does not take that form.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "support/fixtures.h"
#include "support/long_form.h"
#include "support/run_tool.h"
#include "support/workspace.h"

namespace fs = std::filesystem;

namespace {

// Sorted, so that a whole listing can be compared at once; a folder that cannot be searched gives
// an empty list.
std::vector<std::wstring> Names(const fs::path& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW((folder / L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  // FindFirstFileW has already filled in the first entry, so the body runs before FindNextFileW
  // asks for another.
  do {
    // The views make this compare characters; an array against a literal would compare addresses.
    if (found.cFileName != std::wstring_view(L".") && found.cFileName != std::wstring_view(L".."))
      names.push_back(found.cFileName);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

// Three folders of 100 characters and a sprite file of 60 below `folder`.
const std::wstring Deep = std::wstring(100, L'd') + L"\\" + std::wstring(100, L'e') + L"\\" +
                          std::wstring(100, L'f') + L"\\" + std::wstring(56, L'h') + L".spr";

TEST(LongPaths, AreTakenRelativeAndInTheLongForm) {
  // Eleven frames take the numbers in the picture names to two digits, 0 to 10.
  const Bytes sprite = SpriteFile(2, 2, std::vector<Frame>(11, {0, 0, 1, 1, {7}}));
  const struct {
    const char* what;
    std::wstring (*name)(const fs::path& folder);
  } cases[] = {
      {"relative", [](const fs::path&) { return Deep; }},
      {"absolute", [](const fs::path& folder) { return (fs::absolute(folder) / Deep).wstring(); }},
      {"in the long form", [](const fs::path& folder) { return (LongForm(folder) / Deep).wstring(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Workspace folder(sprite);
    const fs::path beside = (LongForm(folder.Path()) / Deep).parent_path();
    fs::create_directories(beside);
    fs::copy_file(folder.Path() / "hero.spr", LongForm(folder.Path()) / Deep);
    const std::wstring name = c.name(folder.Path());
    // Deep alone has 3 x 101 + 60 = 363 characters, so the path is far past 260 wherever the
    // workspace lies.
    ASSERT_GT(fs::absolute(folder.Path() / Deep).wstring().size(), 340u);
    const ToolRun run = RunTool({name, L"low.pal", L"high.pal"}, folder.Path());
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Output, "");
    std::vector<std::wstring> names{fs::path(Deep).filename().wstring()};
    for (int frame = 0; frame < 11; ++frame) {
      const std::wstring picture = std::wstring(56, L'h') + L"_" + std::to_wstring(frame) + L".bmp";
      EXPECT_EQ(ReadPicture(beside / picture).Pixel(0, 0), Paint(7)) << frame;
      names.push_back(picture);
    }
    // The names were added in number order, but as text _10 comes before _2, and Names sorts as
    // text.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(Names(beside), names);
    // The files go first because RemoveDirectoryW removes only empty folders.
    for (const std::wstring& name : Names(beside)) DeleteFileW((beside / name).c_str());
    // Climbs from the innermost folder, the one of f's, through e's and d's, and stops before the
    // workspace folder itself.
    for (fs::path empty = beside; empty != LongForm(folder.Path()); empty = empty.parent_path())
      RemoveDirectoryW(empty.c_str());
  }
}

}  // namespace
