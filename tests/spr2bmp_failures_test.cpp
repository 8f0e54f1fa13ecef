// The built tool, run as a user runs it: failures reported, and nothing
// broken or destroyed left behind.

#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>

#include "support/expect_report.h"
#include "support/fixtures.h"
#include "support/run_tool.h"
#include "support/three_frames.h"
#include "support/workspace.h"
#if defined(__linux__) || defined(_WIN32)
#include "support/small_disk.h"
#endif

namespace fs = std::filesystem;

namespace {

// With fewer than three names a usage line goes to standard error; the
// report on standard output stays as it is.
TEST(Tool, AnInputThatCannotBeOpenedEndsTheRunBeforeAnyPicture) {
  const std::string usage = std::string("usage: spr2bmp SPRITEFILE LOWPALETTE HIGHPALETTE") + LineEnd;
  const struct {
    std::vector<std::string> arguments;
    std::string missing;  // the file that the report names
  } cases[] = {
      {{}, ""},  // the low palette is opened first
      {{"hero.spr"}, ""},
      {{"hero.spr", "low.pal"}, ""},
      {{"--help"}, ""},
      {{"", "", ""}, ""},
      {{"hero.spr", "nope.pal", "high.pal", "more"}, "nope.pal"},
      {{"hero.spr", "nope.pal", "high.pal"}, "nope.pal"},
      {{"nope.spr", "nope.pal", "nope.pal"}, "nope.pal"},
      {{"hero.spr", "low.pal", "nope.pal"}, "nope.pal"},
      {{"hero.spr", "nolow.pal", "nohigh.pal"}, "nolow.pal"},  // the low palette is opened before the high one
      {{"nope.spr", "low.pal", "high.pal"}, "nope.spr"},
      {{"hero.spr", "folder", "high.pal"}, "folder"},
      {{"folder", "low.pal", "high.pal"}, "folder"},
      {{"my hero.spr", "low.pal", "high.pal"}, "my hero.spr"},
      {{"", "low.pal", "high.pal"}, ""},
      {{"hero.spr", "low.pal", LongName()}, LongName()},
      {{"hero.spr", "folder\\", "high.pal"}, "folder\\"},  // a backslash escapes no quote
      {{"hero.spr", "NUL", "high.pal"}, "NUL"},  // a device on Windows, no file on Linux
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.missing.substr(0, 40));
    Workspace folder(ThreeFrames);
    fs::create_directory(folder.Path() / "folder");
    const ToolRun run = folder.Run(c.arguments);
    ExpectReport(run, "EFOpenError", "Cannot open file " + c.missing);
    EXPECT_EQ(run.Errors, c.arguments.size() < 3 ? usage : "");
    EXPECT_EQ(FolderNames(folder.Path()), (std::vector<std::string>{"folder", "hero.spr", "high.pal", "low.pal"}));
  }
}

TEST(Tool, APictureThatCannotBeCreatedKeepsTheOnesBeforeIt) {
  const struct {
    const char* blocker;  // the picture whose name cannot be created
    int frame;
    void (*place)(const fs::path& name);
    const char* what;  // what stands under that name
  } cases[] = {
      {"hero_2.bmp", 2, [](const fs::path& name) { fs::create_directory(name); }, "a folder"},
      // The sprite file is open: a name that leads to it must not empty it.
      {"hero_1.bmp", 1, [](const fs::path& name) { fs::create_hard_link(name.parent_path() / "hero.spr", name); },
       "a hard link to the sprite file"},
#if !defined(_WIN32)  // where links need no special right, and pipes and devices have names
      {"hero_1.bmp", 1, [](const fs::path& name) { fs::create_symlink("missing/hero_1.bmp", name); },
       "a link into a missing folder"},
      {"hero_1.bmp", 1, [](const fs::path& name) { fs::create_symlink("hero.spr", name); },
       "a symbolic link to the sprite file"},
      {"hero_1.bmp", 1, [](const fs::path& name) { ASSERT_EQ(mkfifo(name.c_str(), 0600), 0); }, "a named pipe"},
      {"hero_2.bmp", 2, [](const fs::path& name) { fs::create_symlink("/dev/null", name); }, "a link to a device"},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Workspace folder(ThreeFrames);
    c.place(folder.Path() / c.blocker);
    const fs::file_type kind = fs::symlink_status(folder.Path() / c.blocker).type();
    WriteFile(folder.Path() / "hero_0.bmp", Bytes(3, 1));  // replaced before the failure
    ExpectReport(folder.Run(), "EFCreateError", std::string("Cannot create file ") + c.blocker);
    ExpectThreeFrames(folder.Path(), "hero", c.frame);
    EXPECT_EQ(ReadFile(folder.Path() / "hero.spr"), ThreeFrames);
    EXPECT_EQ(fs::symlink_status(folder.Path() / c.blocker).type(), kind);
    std::vector<std::string> names{"hero.spr", "high.pal", "low.pal", c.blocker};
    for (int frame = 0; frame < c.frame; ++frame) names.push_back(PictureName(frame));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(FolderNames(folder.Path()), names);
  }
}

// What hero_0.bmp is before a run that cannot write it whole, and the names
// that must be left beside the inputs afterwards: none of them may hold a
// byte of the picture.
const struct UnwrittenPicture {
  const char* what;
  void (*place)(const fs::path& folder);
  std::vector<std::string> left;
} UnwrittenPictures[] = {
    {"a picture of an earlier run", [](const fs::path& folder) { WriteFile(folder / "hero_0.bmp", Bytes(3, 1)); }, {}},
#if !defined(_WIN32)  // where links need no special right
    // The link stays; the file written through it goes.
    {"a symbolic link",
     [](const fs::path& folder) {
       fs::create_directory(folder / "kept");
       WriteFile(folder / "kept" / "hero_0.bmp", Bytes(3, 1));
       fs::create_symlink("kept/hero_0.bmp", folder / "hero_0.bmp");
     },
     {"hero_0.bmp", "kept"}},
#endif
    // The other name keeps the file, emptied.
    {"a hard link",
     [](const fs::path& folder) {
       WriteFile(folder / "other.bmp", Bytes(3, 1));
       fs::create_hard_link(folder / "other.bmp", folder / "hero_0.bmp");
     },
     {"other.bmp"}},
};

void ExpectNothingKept(const fs::path& folder, const UnwrittenPicture& picture) {
  std::vector<std::string> names{"hero.spr", "high.pal", "low.pal"};
  names.insert(names.end(), picture.left.begin(), picture.left.end());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(FolderNames(folder), names);
  // An empty file or folder, or a link that leads nowhere.
  for (const std::string& name : picture.left)
    EXPECT_TRUE(!fs::exists(folder / name) || fs::is_empty(folder / name)) << name;
}

TEST(Tool, APictureThatDoesNotFitLeavesNoPartOfItUnderAnyName) {
  if (!CanLimitFileSize) GTEST_SKIP() << "this system cannot make the tool's writes fall short; tested on Linux";
  for (const UnwrittenPicture& picture : UnwrittenPictures) {
    SCOPED_TRACE(picture.what);
    Workspace folder(ThreeFrames);
    picture.place(folder.Path());
    ExpectReport(folder.Run({"hero.spr", "low.pal", "high.pal"}, 50), "EWriteError", "Stream write error");
    ExpectNothingKept(folder.Path(), picture);
  }
}

#if !defined(_WIN32)
// What comes through `fd`, up to `size` bytes, until its other end closes or
// nothing has come for a minute.
std::string ReadUpTo(int fd, std::size_t size) {
  std::string received;
  for (pollfd ready{fd, POLLIN, 0}; received.size() < size && poll(&ready, 1, 60000) > 0;) {
    char chunk[256];
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n <= 0) break;
    received.append(chunk, static_cast<std::size_t>(n));
  }
  return received;
}

// Whoever opens one end of a pipe waits until someone opens the other. The
// tool opens no pipe named as an input or a picture, so a process waiting at
// the other end is still waiting when the run ends, and what it sends or
// expects passes whole between it and the pipe's first real user.
TEST(Tool, APipeIsRefusedWithoutLettingTheProcessAtItsOtherEndThrough) {
  const std::string message = "bytes through the pipe";
  const struct {
    const char* name;
    bool picture;  // else an input, to which the other process writes
  } cases[] = {{"low.pal", false}, {"high.pal", false}, {"hero.spr", false}, {"hero_0.bmp", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Workspace folder(ThreeFrames);
    const fs::path pipe = folder.Path() / c.name;
    fs::remove(pipe);
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // The other process tells through `ready` that it comes to its open,
    // and its end of `ready` closes as it ends.
    int ready[2];
    ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
    const pid_t other = fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
      close(ready[0]);
      if (write(ready[1], "", 1) != 1) _exit(1);
      const int fd = open(pipe.c_str(), c.picture ? O_RDONLY : O_WRONLY);
      if (fd < 0) _exit(1);
      if (c.picture) _exit(ReadUpTo(fd, message.size()) == message ? 0 : 1);
      _exit(write(fd, message.data(), message.size()) == static_cast<ssize_t>(message.size()) ? 0 : 1);
    }
    close(ready[1]);
    // Ends the other process if it is still there; its exit status.
    const auto end = [&] {
      char ended;
      pollfd gone{ready[0], POLLIN, 0};
      if (poll(&gone, 1, 60000) <= 0 || read(ready[0], &ended, 1) != 0) kill(other, SIGKILL);
      close(ready[0]);
      int status = 0;
      return waitpid(other, &status, 0) == other ? status : -1;
    };
    char reached;
    pollfd comes{ready[0], POLLIN, 0};
    if (poll(&comes, 1, 60000) != 1 || read(ready[0], &reached, 1) != 1) {
      end();
      FAIL() << "the other process did not come to its open";
    }

    if (c.picture)
      ExpectReport(folder.Run(), "EFCreateError", std::string("Cannot create file ") + c.name);
    else
      ExpectReport(folder.Run(), "EFOpenError", std::string("Cannot open file ") + c.name);

    // Opened so as not to wait, whether the other process waits in its open
    // yet or not: an input for reading; a picture for reading and writing,
    // which lets the other process's open through as a writer's would, and
    // which it reads up to the message's end. A process that was let
    // through is gone, and gets nothing from here.
    const int fd = open(pipe.c_str(), (c.picture ? O_RDWR : O_RDONLY) | O_NONBLOCK);
    EXPECT_GE(fd, 0);
    if (c.picture)
      EXPECT_EQ(write(fd, message.data(), message.size()), static_cast<ssize_t>(message.size()));
    else
      EXPECT_EQ(ReadUpTo(fd, message.size()), message);
    const int status = end();
    close(fd);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other process's status: " << status;
  }
}
#endif

#if defined(__linux__) || defined(_WIN32)
// 64 KiB: the three inputs and two pictures of 20,054 bytes fill it.
struct FullDisk : SmallDisk {
  FullDisk() : SmallDisk("64k") {}
};

TEST_F(FullDisk, KeepsThePicturesThatFitAndRemovesTheOneThatDidNot) {
  std::vector<Frame> frames;
  for (std::uint8_t k = 0; k < 5; ++k) frames.push_back({k, k, 2, 2, {k, 1, 129, 200}});
  const Bytes sprite = SpriteFile(100, 50, frames);
  Workspace reference(sprite);
  ASSERT_EQ(reference.Run().ExitCode, 0);

  for (const char* name : {"hero.spr", "low.pal", "high.pal"}) fs::copy_file(reference.Path() / name, Disk.Path() / name);
  ExpectReport(RunTool({"hero.spr", "low.pal", "high.pal"}, Disk.Path()), "EWriteError", "Stream write error");

  std::vector<std::string> names{"hero.spr", "high.pal", "low.pal"};
  int fit = 0;
  for (; fs::exists(Disk.Path() / PictureName(fit)); ++fit) {
    const std::string picture = PictureName(fit);
    EXPECT_EQ(ReadFile(Disk.Path() / picture), ReadFile(reference.Path() / picture)) << picture;
    names.push_back(picture);
  }
  EXPECT_GE(fit, 1) << "the disk should hold a picture";
  EXPECT_LT(fit, 5) << "the disk should not hold every picture";
  std::sort(names.begin(), names.end());
  EXPECT_EQ(FolderNames(Disk.Path()), names);
}

TEST_F(FullDisk, APictureThatDoesNotFitLeavesNoPartOfItUnderAnyName) {
  // One picture of 260,154 bytes: the disk takes a part of it only.
  const Bytes sprite = SpriteFile(255, 255, {{0, 0, 2, 2, {1, 2, 3, 4}}});
  for (const UnwrittenPicture& picture : UnwrittenPictures) {
    SCOPED_TRACE(picture.what);
    const fs::path folder = Disk.Path() / "run";
    WriteInputs(folder, sprite);
    picture.place(folder);
    ExpectReport(RunTool({"hero.spr", "low.pal", "high.pal"}, folder), "EWriteError", "Stream write error");
    ExpectNothingKept(folder, picture);
    fs::remove_all(folder);
  }
}
#endif

}  // namespace
