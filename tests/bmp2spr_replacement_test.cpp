// The new sprite file takes the old one's place, and only once it is
// whole: what the name leads to is replaced, with the old file's mode,
// owner and attributes, with or without /proc, whatever names earlier runs
// left.

#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <string>
#include <vector>

#include "support/bmp2spr_pictures.h"
#include "support/expect_report.h"
#include "support/fixtures.h"
#include "support/pack_fixtures.h"
#include "support/run_bmp2spr.h"
#include "support/workspace.h"
#if defined(_WIN32)
#include "support/held_file.h"
#endif

namespace fs = std::filesystem;

namespace {

TEST(Bmp2spr, MakesASpriteFileThatDidNotExist) {
  Workspace folder(Bytes{});
  fs::remove(folder.Path() / "hero.spr");
  WritePictures(folder.Path(), {0, 1});
  ExpectSuccess(Bmp2spr(folder.Path()));
  EXPECT_EQ(ReadFile(folder.Path() / "hero.spr"), SpriteFile(5, 3, {{0, 0, 5, 3, Bytes(15, 9)}, {0, 0, 5, 3, {}, 20}}));
}

// A run that succeeds, made on Linux without /proc, where the sanitizers'
// own runtime warns on standard error that it cannot read it.
void ExpectSuccessWithoutProc(const ToolRun& run) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  EXPECT_EQ(run.Output, "");
#else
  ExpectSuccess(run);
#endif
}

#if !defined(_WIN32)
// Through a symbolic link the link's target is replaced, and the link stays.
TEST(Bmp2spr, ReplacesTheTargetOfALink) {
  Workspace folder(Bytes{});
  fs::remove(folder.Path() / "hero.spr");
  fs::create_directory(folder.Path() / "art");
  WriteFile(folder.Path() / "art" / "real.spr", {7, 7});
  fs::create_symlink("art/real.spr", folder.Path() / "hero.spr");
  WritePictures(folder.Path(), {0});
  ExpectSuccess(Bmp2spr(folder.Path()));
  EXPECT_TRUE(fs::is_symlink(folder.Path() / "hero.spr"));
  EXPECT_EQ(ReadFile(folder.Path() / "art" / "real.spr"), SpriteFile(5, 3, {{0, 0, 5, 3, Bytes(15, 9)}}));
  EXPECT_EQ(FolderNames(folder.Path() / "art"), std::vector<std::string>{"real.spr"});
}

// Runs bmp2spr in `folder` through `wrapper`, a program that starts it with
// its name and the names of the sprite file and palettes after its own
// arguments.
ToolRun Bmp2sprThrough(const fs::path& folder, std::vector<std::string> wrapper) {
  const std::string program = wrapper.front();
  wrapper.erase(wrapper.begin());
  wrapper.push_back(fs::absolute(BMP2SPR_PATH).string());
  wrapper.insert(wrapper.end(), Names.begin(), Names.end());
  return RunExecutable(program, wrapper, folder);
}

// bmp2spr as a chroot or a sandbox runs it, without /proc: in a mount
// namespace of its own, an empty tmpfs over /proc. Empty where that cannot
// be made (it needs root), and under AddressSanitizer, whose leak check
// fails the run without /proc.
std::vector<std::string> WithoutProc() {
#if defined(__SANITIZE_ADDRESS__)
  return {};
#else
  const std::vector<std::string> wrapper = {"/usr/bin/unshare", "--mount", "--propagation", "private", "sh", "-c",
                                            "mount -t tmpfs none /proc && exec \"$0\" \"$@\""};
  if (geteuid() != 0 || !fs::exists(wrapper.front())) return {};
  TempFolder probe;
  std::vector<std::string> arguments(wrapper.begin() + 1, wrapper.end());
  arguments.push_back("/bin/true");
  return RunExecutable(wrapper.front(), arguments, probe.Path()).ExitCode == 0 ? wrapper : std::vector<std::string>{};
#endif
}

// Without /proc an unnamed file could never be named: the new file is
// written under a temporary name from the start, and replaces the old one.
TEST(Bmp2spr, ReplacesTheSpriteFileWithoutProc) {
  const std::vector<std::string> wrapper = WithoutProc();
  if (wrapper.empty()) GTEST_SKIP() << "a run without /proc needs root, unshare and no AddressSanitizer";
  Workspace folder(Bytes{7, 7, 7});
  WritePictures(folder.Path(), {0});
  const auto before = FolderFiles(folder.Path());
  ExpectSuccessWithoutProc(Bmp2sprThrough(folder.Path(), wrapper));
  EXPECT_EQ(ReadFile(folder.Path() / "hero.spr"), SpriteFile(5, 3, {{0, 0, 5, 3, Bytes(15, 9)}}));
  EXPECT_EQ(FolderFiles(folder.Path()).size(), before.size());
}

// The set-user-ID and set-group-ID bits are kept too, also where the
// system clears them at every write: a run without the capability to keep
// them, as any user but root runs.
TEST(Bmp2spr, KeepsTheSetIdBitsOfTheSpriteFile) {
  std::vector<std::string> wrapper;
  if (geteuid() == 0) {
    if (!fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "dropping root's CAP_FSETID needs setpriv";
    wrapper = {"/usr/bin/setpriv", "--bounding-set", "-fsetid", "--inh-caps", "-fsetid"};
  }
  for (const unsigned mode : {04755u, 02775u, 06711u}) {
    SCOPED_TRACE(mode);
    Workspace folder(Bytes{7, 7, 7});
    const fs::path sprite = folder.Path() / "hero.spr";
    fs::permissions(sprite, static_cast<fs::perms>(mode));
    WritePictures(folder.Path(), {0});
    ExpectSuccess(wrapper.empty() ? Bmp2spr(folder.Path()) : Bmp2sprThrough(folder.Path(), wrapper));
    EXPECT_EQ(ReadFile(sprite), SpriteFile(5, 3, {{0, 0, 5, 3, Bytes(15, 9)}}));
    struct stat info;
    ASSERT_EQ(stat(sprite.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, mode);
  }
}

// The new sprite file has the old one's mode exactly, whatever the umask
// (0666 is more than it lets a new file have), and as root its owner and
// group too.
TEST(Bmp2spr, KeepsTheModeAndTheOwnerOfTheSpriteFile) {
  for (const unsigned mode : {0600u, 0755u, 0444u, 0666u, 01644u}) {
    SCOPED_TRACE(mode);
    Workspace folder(Bytes{7, 7, 7});
    const fs::path sprite = folder.Path() / "hero.spr";
    const bool root = geteuid() == 0;
    if (root) {
      ASSERT_EQ(chown(sprite.c_str(), 1234, 5678), 0);
    }
    fs::permissions(sprite, static_cast<fs::perms>(mode));
    WritePictures(folder.Path(), {0});
    ExpectSuccess(Bmp2spr(folder.Path()));
    EXPECT_EQ(ReadFile(sprite), SpriteFile(5, 3, {{0, 0, 5, 3, Bytes(15, 9)}}));
    struct stat info;
    ASSERT_EQ(stat(sprite.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, mode);
    if (root) {
      EXPECT_EQ(info.st_uid, 1234u);
      EXPECT_EQ(info.st_gid, 5678u);
    }
  }
}
#endif

// Names left by killed runs, however many, stop no run, and none of them
// is opened: here "hero.spr.new" is another name of a file of the user's,
// and the names that a hundred killed runs once left are there too. On
// Linux, where the new file is written under such a name only without
// unnamed files, the run is made without /proc.
TEST(Bmp2spr, TemporaryNamesThatExistAreNeitherOpenedNorInTheWay) {
#if defined(_WIN32)
  const auto run = [](const fs::path& folder) { return Bmp2spr(folder); };
#else
  const std::vector<std::string> wrapper = WithoutProc();
  if (wrapper.empty()) GTEST_SKIP() << "a run without /proc needs root, unshare and no AddressSanitizer";
  const auto run = [&](const fs::path& folder) { return Bmp2sprThrough(folder, wrapper); };
#endif
  Workspace folder(Bytes{7, 7, 7});
  WritePictures(folder.Path(), {0});
  WriteFile(folder.Path() / "keep.dat", {1, 2, 3});
  fs::create_hard_link(folder.Path() / "keep.dat", folder.Path() / "hero.spr.new");
  for (int left = 1; left < 100; ++left) WriteFile(folder.Path() / ("hero.spr.new" + std::to_string(left)), {4});
  auto before = FolderFiles(folder.Path());
  ExpectSuccessWithoutProc(run(folder.Path()));
  before["hero.spr"] = SpriteFile(5, 3, {{0, 0, 5, 3, Bytes(15, 9)}});
  ExpectFolderAsBefore(folder.Path(), before);
}

#if defined(_WIN32)
// The new sprite file keeps the old one's attributes. A read-only one is
// not replaced, as Windows lets nothing replace it, and that is told before
// the pictures are read.
TEST(Bmp2spr, KeepsTheAttributesOfTheSpriteFile) {
  Workspace folder(Bytes{7, 7, 7});
  const std::wstring sprite = (folder.Path() / "hero.spr").wstring();
  WritePictures(folder.Path(), {0});
  constexpr DWORD shown = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY;
  ASSERT_TRUE(SetFileAttributesW(sprite.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  ExpectSuccess(Bmp2spr(folder.Path()));
  EXPECT_EQ(ReadFile(folder.Path() / "hero.spr"), SpriteFile(5, 3, {{0, 0, 5, 3, Bytes(15, 9)}}));
  EXPECT_EQ(GetFileAttributesW(sprite.c_str()) & shown, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);

  ASSERT_TRUE(SetFileAttributesW(sprite.c_str(), FILE_ATTRIBUTE_READONLY));
  WriteFile(folder.Path() / "hero_0.bmp", PlainPicture(4, 3));
  WriteFile(folder.Path() / "hero_1.bmp", {'h', 'e', 'l', 'l', 'o'});
  const auto before = FolderFiles(folder.Path());
  ExpectReport(Bmp2spr(folder.Path()), "EFCreateError", "Cannot create file hero.spr", BMP2SPR_NAME);
  ExpectFolderAsBefore(folder.Path(), before);
  EXPECT_EQ(GetFileAttributesW(sprite.c_str()) & shown, FILE_ATTRIBUTE_READONLY);
  SetFileAttributesW(sprite.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A sprite file that another program holds open, which nothing can take
// the place of, is told before any picture is read: the broken one is never
// reached.
TEST(Bmp2spr, ASpriteFileHeldOpenIsToldBeforeThePictures) {
  Workspace folder(Bytes{7, 7, 7});
  WritePictures(folder.Path(), {0});
  WriteFile(folder.Path() / "hero_1.bmp", {'h', 'e', 'l', 'l', 'o'});
  const auto before = FolderFiles(folder.Path());
  const HeldFile held(folder.Path() / "hero.spr", FILE_SHARE_READ);
  ExpectReport(Bmp2spr(folder.Path()), "EFCreateError", "Cannot create file hero.spr", BMP2SPR_NAME);
  ExpectFolderAsBefore(folder.Path(), before);
}
#endif

}  // namespace
