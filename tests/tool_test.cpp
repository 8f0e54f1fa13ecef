// The built tool, run as a user runs it: pictures written, failures reported.

#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "support/expect_report.h"
#include "support/fixtures.h"
#include "support/run_tool.h"
#include "support/workspace.h"
#if defined(__linux__) || defined(_WIN32)
#include "support/small_disk.h"
#endif

namespace fs = std::filesystem;

namespace {

// Three frames on a 3 x 2 canvas: a full one, an empty one, and one that
// runs off the right edge.
const Bytes ThreeFrames = SpriteFile(3, 2, {{0, 0, 3, 2, {1, 130, 0, 127, 255, 5}},
                                            {1, 1, 0, 2, {}},
                                            {2, 1, 2, 1, {200, 3}}});

// Checks the pictures of the first `frames` frames of ThreeFrames.
void ExpectThreeFrames(const fs::path& folder, const std::string& stem, int frames = 3) {
  using Rows = std::vector<std::vector<std::uint32_t>>;
  const Rows expected[] = {{{Paint(1), Paint(130), Fuchsia}, {Paint(127), Paint(255), Paint(5)}},
                           {{Fuchsia, Fuchsia, Fuchsia}, {Fuchsia, Fuchsia, Fuchsia}},
                           {{Fuchsia, Fuchsia, Fuchsia}, {Fuchsia, Fuchsia, Paint(200)}}};
  for (int frame = 0; frame < frames; ++frame) {
    const Picture picture = ReadPicture(folder / (stem + "_" + std::to_string(frame) + ".bmp"));
    ASSERT_EQ(picture.File.size(), 54u + 4 * 3 * 2) << "frame " << frame;
    ASSERT_EQ(picture.Width, 3);
    ASSERT_EQ(picture.Height, 2);
    Rows rows(2, std::vector<std::uint32_t>(3));
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) rows[y][x] = picture.Pixel(x, y);
    EXPECT_EQ(rows, expected[frame]) << "frame " << frame;
  }
}

TEST(Tool, WritesEveryFrameBesideTheSpriteFileAndPrintsNothing) {
  Workspace folder(ThreeFrames, "my art/hero.spr");
  const ToolRun run = folder.Run({"my art/hero.spr", "low.pal", "high.pal"});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Output, "");
  EXPECT_EQ(run.Errors, "");
  EXPECT_EQ(FolderNames(folder.Path() / "my art"),
            (std::vector<std::string>{"hero.spr", "hero_0.bmp", "hero_1.bmp", "hero_2.bmp"}));
  ExpectThreeFrames(folder.Path() / "my art", "hero");
}

TEST(Tool, ASpriteFileWithoutFramesWritesNothing) {
  Workspace folder(SpriteFile(8, 8, {}));
  const ToolRun run = folder.Run();
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Output, "");
  EXPECT_EQ(FolderNames(folder.Path()), (std::vector<std::string>{"hero.spr", "high.pal", "low.pal"}));
}

TEST(Tool, AnEmptyCanvasGivesEmptyPictures) {
  Workspace folder(SpriteFile(0, 4, {{0, 0, 2, 2, {1, 2, 3, 4}}, {0, 0, 0, 0, {}}}));
  WriteFile(folder.Path() / "hero_1.bmp", Bytes(100, 1));  // an old picture, emptied
  EXPECT_EQ(folder.Run().ExitCode, 0);
  for (const char* name : {"hero_0.bmp", "hero_1.bmp"}) EXPECT_EQ(fs::file_size(folder.Path() / name), 0u) << name;
}

TEST(Tool, ARerunReplacesEarlierPictures) {
  Workspace folder(ThreeFrames);
  WriteFile(folder.Path() / "hero_0.bmp", Bytes(5000, 0xAA));
  ASSERT_EQ(folder.Run().ExitCode, 0);
  ExpectThreeFrames(folder.Path(), "hero");
  const Bytes first = ReadFile(folder.Path() / "hero_2.bmp");
  ASSERT_EQ(folder.Run().ExitCode, 0);
  EXPECT_EQ(ReadFile(folder.Path() / "hero_2.bmp"), first);
}

TEST(Tool, OneFileCanServeAsBothPalettes) {
  Workspace folder(SpriteFile(2, 1, {{0, 0, 2, 1, {5, 128 + 5}}}));
  ASSERT_EQ(folder.Run({"hero.spr", "low.pal", "low.pal"}).ExitCode, 0);
  const Picture picture = ReadPicture(folder.Path() / "hero_0.bmp");
  EXPECT_EQ(picture.Pixel(0, 0), RampColor(LowSeed, 5));
  EXPECT_EQ(picture.Pixel(1, 0), RampColor(LowSeed, 5));
}

// A name of 4,000 bytes: folders of 200 bytes and a sprite file's name.
std::string LongName() {
  std::string name;
  for (int k = 0; k < 19; ++k) name.append(199, 'd').append("/");
  return name.append(196, 'h').append(".spr");
}

#if defined(_WIN32)
constexpr const char* LineEnd = "\r\n";
#else
constexpr const char* LineEnd = "\n";
#endif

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

TEST(Tool, ANameOf4000BytesIsUsedAsGiven) {
#if defined(_WIN32)
  GTEST_SKIP() << "the tests reach no name of over 259 characters through std::filesystem here; see LongPaths";
#endif
  const std::string name = LongName();
  ASSERT_EQ(name.size(), 4000u);
  Workspace folder(ThreeFrames, name);
  const ToolRun run = folder.Run({name, "low.pal", "high.pal"});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Output, "");
  const fs::path beside = (folder.Path() / name).parent_path();
  ExpectThreeFrames(beside, std::string(196, 'h'));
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
    for (int frame = 0; frame < c.frame; ++frame) names.push_back("hero_" + std::to_string(frame) + ".bmp");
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
// What comes through `fd` until its other end closes, or until nothing has
// come for 10 seconds.
std::string ReadToEnd(int fd) {
  std::string received;
  for (pollfd ready{fd, POLLIN, 0}; poll(&ready, 1, 10000) > 0;) {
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
    const pid_t other = fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
      const int fd = open(pipe.c_str(), c.picture ? O_RDONLY : O_WRONLY);
      if (fd < 0) _exit(1);
      if (c.picture) _exit(ReadToEnd(fd) == message ? 0 : 1);
      _exit(write(fd, message.data(), message.size()) == static_cast<ssize_t>(message.size()) ? 0 : 1);
    }
    if (c.picture)
      ExpectReport(folder.Run(), "EFCreateError", std::string("Cannot create file ") + c.name);
    else
      ExpectReport(folder.Run(), "EFOpenError", std::string("Cannot open file ") + c.name);

    // Not blocking: a process that was let through is gone, and an open
    // for writing then fails at once. Whichever way, the other process
    // comes to its end now.
    const int fd = open(pipe.c_str(), (c.picture ? O_WRONLY : O_RDONLY) | O_NONBLOCK);
    EXPECT_GE(fd, 0) << "the other process no longer waits";
    if (c.picture)
      EXPECT_EQ(write(fd, message.data(), message.size()), static_cast<ssize_t>(message.size()));
    else
      EXPECT_EQ(ReadToEnd(fd), message);
    close(fd);
    int status = 0;
    ASSERT_EQ(waitpid(other, &status, 0), other);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other process's status: " << status;
  }
}
#endif

#if defined(__linux__)
TEST(Tool, NamesTheModuleByTheFileNameOfItsExecutable) {
  const struct {
    const char* name;  // of the copy of the tool that runs, and so of the module
    void (*change)(const fs::path& copy);  // done to the copy once it is open, before it runs
  } cases[] = {
      {"we\\ird", nullptr},  // a backslash is an ordinary character
      {"kept (deleted)", nullptr},
      {"gone", [](const fs::path& copy) { fs::remove(copy); }},
      {"twice (deleted)", [](const fs::path& copy) { fs::remove(copy); }},
      {"replaced", [](const fs::path& copy) {
         WriteFile(copy.string() + ".new", Bytes(10, 1));
         fs::rename(copy.string() + ".new", copy);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const fs::path copy = folder.Path() / c.name;
    fs::copy_file(SPR2BMP_PATH, copy);
    // The copy runs from a descriptor that the tool inherits, so it runs even
    // once its name is gone, and its arguments do not name it.
    const int executable = open(copy.c_str(), O_RDONLY);
    ASSERT_GE(executable, 0) << std::strerror(errno);
    if (c.change) c.change(copy);
    const ToolRun run =
        RunToolCopy("/proc/self/fd/" + std::to_string(executable), {"hero.spr", "nope.pal", "high.pal"}, folder.Path());
    close(executable);
    ExpectReport(run, "EFOpenError", "Cannot open file nope.pal", c.name);
  }
}

// Started through a symbolic link of another name, the tool names the file
// that the link leads to; a hard link is a name of the file itself.
TEST(Tool, NamesTheModuleByTheFileThatALinkLeadsTo) {
  const struct {
    const char* what;
    void (*link)(const fs::path& target, const fs::path& link);
    const char* module;
  } cases[] = {
      {"a symbolic link", [](const fs::path& target, const fs::path& link) { fs::create_symlink(target, link); },
       "tool"},
      {"a hard link", [](const fs::path& target, const fs::path& link) { fs::create_hard_link(target, link); },
       "alias"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    fs::copy_file(SPR2BMP_PATH, folder.Path() / "tool");
    c.link(folder.Path() / "tool", folder.Path() / "alias");
    const ToolRun run = RunToolCopy(folder.Path() / "alias", {"hero.spr", "nope.pal", "high.pal"}, folder.Path());
    ExpectReport(run, "EFOpenError", "Cannot open file nope.pal", c.module);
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
  for (; fs::exists(Disk.Path() / ("hero_" + std::to_string(fit) + ".bmp")); ++fit) {
    const std::string picture = "hero_" + std::to_string(fit) + ".bmp";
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

// The tool keeps one picture and one buffer per input: its memory stays flat,
// whatever the number of frames or the size of the sprite file. The figure
// includes the test process as it was when it started the tool, so these
// tests measure before they read many pictures, which grows it (under the
// address sanitizer most).
// The thread sanitizer's own memory grows with each thread that the tool
// starts, far beyond the tool's.
#if defined(__SANITIZE_THREAD__)
constexpr long FlatPeakKiB = 64 * 1024;
#else
constexpr long FlatPeakKiB = 16 * 1024;
#endif

TEST(Tool, ReadsBlocksNearTheEndOfA4GiBFile) {
  constexpr std::uint64_t size = 1ull << 32, written = 100000;  // bytes at the end that hold data
  const auto byteAt = [&](std::uint64_t position) -> std::uint8_t {
    return position < size && position >= size - written ? static_cast<std::uint8_t>(position * 7 + position / 251) : 0;
  };
  const struct {
    std::uint8_t left, top, columns, rows;
    std::uint32_t offset;
  } frames[] = {
      {0, 0, 255, 255, static_cast<std::uint32_t>(size - 70000)},  // the whole canvas
      {10, 20, 16, 16, static_cast<std::uint32_t>(size - 100)},    // runs past the end of the file
      {254, 254, 1, 1, static_cast<std::uint32_t>(size - 1)},      // the last byte
  };
  std::vector<Frame> directory;
  for (const auto& f : frames) directory.push_back({f.left, f.top, f.columns, f.rows, {}, f.offset});
  Workspace folder(SpriteFile(255, 255, directory));

  Bytes end(written);
  for (std::uint64_t k = 0; k < written; ++k) end[k] = byteAt(size - written + k);
  {
    std::fstream file(folder.Path() / "hero.spr", std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(static_cast<std::streamoff>(size - written));
    file.write(reinterpret_cast<const char*>(end.data()), static_cast<std::streamsize>(end.size()));
    ASSERT_TRUE(file.flush());
  }
  ASSERT_EQ(fs::file_size(folder.Path() / "hero.spr"), size);

  const ToolRun run = folder.Run();
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Output, "");
  EXPECT_LT(run.PeakResidentKiB, FlatPeakKiB);
  for (std::size_t k = 0; k < std::size(frames); ++k) {
    const auto& f = frames[k];
    const Picture picture = ReadPicture(folder.Path() / ("hero_" + std::to_string(k) + ".bmp"));
    ASSERT_EQ(picture.File.size(), 54u + 4 * 255 * 255);
    for (int y = 0; y < 255; ++y)
      for (int x = 0; x < 255; ++x) {
        const int column = x - f.left, row = y - f.top;
        const bool inBlock = column >= 0 && column < f.columns && row >= 0 && row < f.rows;
        const std::uint32_t expected = inBlock ? Paint(byteAt(f.offset + std::uint64_t(row) * f.columns + column)) : Fuchsia;
        ASSERT_EQ(picture.Pixel(x, y), expected) << "frame " << k << " at " << x << ", " << y;
      }
  }
}

TEST(Tool, WritesTheLargestNumberOfFrames) {
#if defined(_WIN32)
  // Under Wine each new file in a folder costs more the more the folder holds.
  GTEST_SKIP() << "65,535 pictures in one folder take hours under Wine; tested on Linux";
#endif
  // Frame k shows the byte k % 256 of a table behind the directory.
  constexpr std::uint32_t table = 4 + 8 * 65535;
  std::vector<Frame> frames;
  for (std::uint32_t k = 0; k < 65535; ++k) frames.push_back({0, 0, 1, 1, {}, table + k % 256});
  Bytes sprite = SpriteFile(1, 1, frames);
  ASSERT_EQ(sprite.size(), table);
  for (int index = 0; index < 256; ++index) sprite.push_back(static_cast<std::uint8_t>(index));
  Workspace folder(sprite);
  const ToolRun run = folder.Run();
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Output, "");
  EXPECT_LT(run.PeakResidentKiB, FlatPeakKiB);
  EXPECT_EQ(FolderNames(folder.Path()).size(), 3u + 65535);
  for (int k = 0; k < 65535; ++k) {
    const Picture picture = ReadPicture(folder.Path() / ("hero_" + std::to_string(k) + ".bmp"));
    ASSERT_EQ(picture.File.size(), 58u) << k;
    ASSERT_EQ(picture.Pixel(0, 0), Paint(k % 256)) << k;
  }
}

}  // namespace
