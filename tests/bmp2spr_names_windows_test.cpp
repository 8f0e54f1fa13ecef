// bmp2spr on Windows finds the pictures, and replaces the sprite file, as
// the file system takes their names: pictures in any case, a name in the
// long form as it stands, a drive's current folder. The tests reach names
// that the short form would change through "\\?\" themselves.

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/long_form.h"
#include "support/run_bmp2spr.h"
#include "support/run_tool.h"
#include "support/workspace.h"

namespace fs = std::filesystem;

namespace {

int Frames(const Bytes& sprite) { return sprite.size() < 2 ? -1 : sprite[0] | sprite[1] << 8; }

// By the system's calls, which take the long form as it stands: the C++
// library lists the folder art\ for art.\.
void RemoveFolderOfFiles(const fs::path& folder) {
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW((folder / L"*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do DeleteFileW((folder / found.cFileName).c_str());
    while (FindNextFileW(search, &found));
    FindClose(search);
  }
  RemoveDirectoryW(folder.c_str());
}

TEST(Bmp2sprNames, MatchPicturesInAnyCase) {
  const struct {
    const char* what;
    const char* sprite;  // as bmp2spr is given it
    const char* from;  // a picture of spr2bmp's, saved again under `to`
    const char* to;
    bool kept;  // whether `from` stays
    int frames;
  } cases[] = {
      {"the sprite file named in upper case", "HERO.SPR", nullptr, nullptr, false, 6},
      {"a picture saved as .BMP", "hero.spr", "hero_2.bmp", "hero_2.BMP", false, 6},
      {"a new last frame saved as .BMP", "hero.spr", "hero_5.bmp", "hero_6.BMP", true, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Workspace folder(SpriteFile(1, 1, std::vector<Frame>(6, {0, 0, 1, 1, {7}})));
    ASSERT_EQ(folder.Run().ExitCode, 0);
    std::vector<std::string> names = FolderNames(folder.Path());
    if (c.from) {
      // Through another name: Wine, which finds names in any case on Linux's
      // file systems, would take hero_2.BMP for hero_2.bmp.
      fs::copy_file(folder.Path() / c.from, folder.Path() / (std::string(c.to) + ".tmp"));
      if (!c.kept) fs::remove(folder.Path() / c.from);
      fs::rename(folder.Path() / (std::string(c.to) + ".tmp"), folder.Path() / c.to);
      names = FolderNames(folder.Path());
    }
    ExpectSuccess(Bmp2spr(folder.Path(), {c.sprite, "low.pal", "high.pal"}));
    EXPECT_EQ(Frames(ReadFile(folder.Path() / "hero.spr")), c.frames);
    EXPECT_EQ(FolderNames(folder.Path()), names);
  }
}

// The sprite file that the name opens is the one replaced, and no other:
// a name that the short form would make full differently ("a.spr." would
// be a.spr, "nul.spr" the device NUL) is taken as the long form gives it.
TEST(Bmp2sprNames, ReplaceTheFileThatTheNameOpens) {
  const Bytes sprite = SpriteFile(1, 1, {{0, 0, 1, 1, {7}}, {0, 0, 1, 1, {9}}});
  const Bytes decoy = SpriteFile(1, 1, std::vector<Frame>(3, {0, 0, 1, 1, {200}}));
  const struct {
    const char* what;
    const char* file;  // the sprite file in the folder
    const char* secondPicture;  // its frame 1's picture, which is removed
    const char* decoy;  // what the short form would make of its name, or null
    bool driveRelative;  // given as "C:hero.spr", else in the long form
  } cases[] = {
      {"ending in a dot", "a.spr.", "a.spr_1.bmp", "a.spr", false},
      {"ending in a space", "a.spr ", "a_1.bmp", "a.spr", false},
      {"in a folder ending in a dot", "art.\\hero.spr", "art.\\hero_1.bmp", "art\\hero.spr", false},
      {"of a device, with an extension", "nul.spr", "nul_1.bmp", nullptr, false},
      {"relative to the drive's current folder", "hero.spr", "hero_1.bmp", nullptr, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // In the long form, so that its removal reaches every name in it.
    const TempFolder folder(LongForm(fs::temp_directory_path()));
    const fs::path shortForm = folder.Path().wstring().substr(4);
    const fs::path file = folder.Path() / c.file;
    fs::create_directories(file.parent_path());
    WriteInputs(folder.Path(), sprite, c.file);
    if (c.decoy) {
      fs::create_directories((folder.Path() / c.decoy).parent_path());
      WriteFile(folder.Path() / c.decoy, decoy);
    }
    const std::string name = c.driveRelative ? shortForm.root_name().string() + c.file : file.string();
    ASSERT_EQ(RunTool({name, "low.pal", "high.pal"}, shortForm).ExitCode, 0);
    fs::remove(folder.Path() / c.secondPicture);
    ExpectSuccess(Bmp2spr(shortForm, {name, "low.pal", "high.pal"}));
    EXPECT_EQ(Frames(ReadFile(file)), 1);
    if (c.decoy) {
      EXPECT_TRUE(ReadFile(folder.Path() / c.decoy) == decoy) << "the decoy was replaced";
    }
    if (file.parent_path() != folder.Path()) RemoveFolderOfFiles(file.parent_path());
  }
}

}  // namespace
