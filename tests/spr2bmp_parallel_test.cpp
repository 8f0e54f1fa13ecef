// Pictures written by several threads: the outcome is that of writing them
// one by one in frame order, failures included.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <random>

#include "support/expect_report.h"
#include "support/fixtures.h"
#include "support/run_tool.h"
#include "support/workspace.h"
#if defined(__linux__) || defined(_WIN32)
#include "support/small_disk.h"
#endif

namespace fs = std::filesystem;

namespace {

// `count` frames of random blocks, anywhere on a canvas of `side` x `side`:
// enough work for the tool to write with several threads.
Bytes RandomFrames(int count, std::uint8_t side) {
  std::mt19937 random(count * 1000 + side);
  std::vector<Frame> frames;
  for (int k = 0; k < count; ++k) {
    const auto columns = static_cast<std::uint8_t>(random() % side + 1), rows = static_cast<std::uint8_t>(random() % side + 1);
    Bytes block(columns * rows);
    for (std::uint8_t& index : block) index = static_cast<std::uint8_t>(random());
    frames.push_back({static_cast<std::uint8_t>(random() % side), static_cast<std::uint8_t>(random() % side), columns,
                      rows, block});
  }
  return SpriteFile(side, side, frames);
}

// The pictures that a run wrote, by name, and the other names in the folder.
struct Outcome {
  std::vector<std::string> Names;
  std::vector<Bytes> Pictures;
};

Outcome OutcomeIn(const fs::path& folder, int frames) {
  Outcome outcome{FolderNames(folder), {}};
  for (int k = 0; k < frames; ++k) {
    const fs::path name = folder / PictureName(k);
    outcome.Pictures.push_back(fs::is_regular_file(name) ? ReadFile(name) : Bytes());
  }
  return outcome;
}

// The names of a folder after a run that wrote frames [0, written) and
// left `others` as they were.
std::vector<std::string> NamesAfter(int written, std::vector<std::string> others) {
  others.insert(others.end(), {"hero.spr", "high.pal", "low.pal"});
  for (int k = 0; k < written; ++k) others.push_back(PictureName(k));
  std::sort(others.begin(), others.end());
  return others;
}

TEST(ParallelWriting, GivesThePicturesOfAOneByOneRun) {
  const Bytes sprite = RandomFrames(60, 255);
  Workspace parallel(sprite), oneByOne(sprite);
  // A name that exists already is written in place, and from it on the run
  // goes one by one: here from the first frame.
  WriteFile(oneByOne.Path() / PictureName(0), Bytes(7, 7));
  ASSERT_EQ(parallel.Run().ExitCode, 0);
  ASSERT_EQ(oneByOne.Run().ExitCode, 0);
  for (int k = 0; k < 60; ++k)
    ASSERT_EQ(ReadFile(parallel.Path() / PictureName(k)), ReadFile(oneByOne.Path() / PictureName(k))) << k;
  EXPECT_EQ(FolderNames(parallel.Path()), NamesAfter(60, {}));
}

// The threads stop at a folder named like a picture. They may have taken
// the frames after it already: a picture they wrote there is removed, and
// old pictures there, which they could not write, are left alone.
TEST(ParallelWriting, StopsAtAFolderNamedLikeAPictureAndLeavesLaterNamesAsTheyWere) {
  const Bytes sprite = RandomFrames(400, 32);
  Workspace reference(sprite);
  ASSERT_EQ(reference.Run().ExitCode, 0);
  for (const int old : {8, 0}) {
    SCOPED_TRACE(std::to_string(old) + " old pictures after it");
    Workspace folder(sprite);
    fs::create_directory(folder.Path() / PictureName(250));
    std::vector<std::string> others{PictureName(250)};
    for (int k = 251; k < 251 + old; ++k) {
      WriteFile(folder.Path() / PictureName(k), Bytes(5, static_cast<std::uint8_t>(k)));
      others.push_back(PictureName(k));
    }
    ExpectReport(folder.Run(), "EFCreateError", "Cannot create file " + PictureName(250));
    EXPECT_EQ(FolderNames(folder.Path()), NamesAfter(250, others));
    for (int k = 0; k < 250; ++k)
      ASSERT_EQ(ReadFile(folder.Path() / PictureName(k)), ReadFile(reference.Path() / PictureName(k))) << k;
    for (int k = 251; k < 251 + old; ++k)
      EXPECT_EQ(ReadFile(folder.Path() / PictureName(k)), Bytes(5, static_cast<std::uint8_t>(k))) << k;
  }
}

#if !defined(_WIN32)
// Each signal that ends a process is an interrupt, which leaves the
// pictures of a one-by-one run; one that was ignored as the tool started
// stays ignored, and so does SIGPIPE, which a write to a pipe that nobody
// reads would send.
TEST(ParallelWriting, AnInterruptLeavesOnlyWholePictures) {
  constexpr int frames = 600, once = 50;
  const Bytes sprite = RandomFrames(frames, 255);
  Workspace reference(sprite);
  ASSERT_EQ(reference.Run().ExitCode, 0);
  struct Case {
    int Signal;
    bool Ignored;  // when the tool starts
    bool Ends;
  };
  std::vector<Case> cases;
  for (const int signal : {SIGALRM, SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPOLL, SIGPROF, SIGVTALRM, SIGXCPU, SIGUSR1,
                           SIGUSR2, SIGPWR, SIGSTKFLT, SIGRTMIN, SIGRTMAX})
    cases.push_back({signal, false, true});
  cases.insert(cases.end(), {{SIGINT, true, false}, {SIGTERM, true, false}, {SIGPIPE, false, false}});
  for (const Case& signal : cases) {
    SCOPED_TRACE(std::string(strsignal(signal.Signal)) + (signal.Ignored ? ", ignored at the start" : ""));
    Workspace folder(sprite);
    const ToolRun run = RunToolInterrupted({"hero.spr", "low.pal", "high.pal"}, folder.Path(), signal.Signal,
                                           folder.Path() / PictureName(once), signal.Ignored);
    const Outcome outcome = OutcomeIn(folder.Path(), frames);
    int whole = 0;
    for (int k = 0; k < frames; ++k) {
      if (outcome.Pictures[k].empty()) continue;
      ASSERT_EQ(outcome.Pictures[k], ReadFile(reference.Path() / PictureName(k))) << k;
      ++whole;
    }
    EXPECT_EQ(outcome.Names.size(), 3u + whole) << "nothing but whole pictures";
    if (!signal.Ends) {
      EXPECT_EQ(run.Signal, 0);
      EXPECT_EQ(run.ExitCode, 0);
      EXPECT_EQ(whole, frames);
      continue;
    }
    EXPECT_EQ(run.Signal, signal.Signal) << "the tool ends as the signal ends it";
    EXPECT_LT(whole, frames) << "the signal came too late to interrupt the run";
    // As a one-by-one run leaves them: pictures 0 to N-1, none after.
    EXPECT_EQ(std::count_if(outcome.Pictures.begin(), outcome.Pictures.begin() + whole,
                            [](const Bytes& picture) { return picture.empty(); }),
              0)
        << "a picture missing before the last one left";
  }
}
#endif

#if defined(__linux__) || defined(_WIN32)
// 1 MiB: some 120 pictures of 32 x 32, 8 KiB each on the disk.
struct FullDiskOfSmallPictures : SmallDisk {
  FullDiskOfSmallPictures() : SmallDisk("1m") {}
};

TEST_F(FullDiskOfSmallPictures, KeepsTheWholePicturesBeforeTheFirstThatDidNotFit) {
  constexpr int frames = 400;
  const Bytes sprite = RandomFrames(frames, 32);
  Workspace reference(sprite);
  ASSERT_EQ(reference.Run().ExitCode, 0);
  for (const char* name : {"hero.spr", "low.pal", "high.pal"}) fs::copy_file(reference.Path() / name, Disk.Path() / name);

  ExpectReport(RunTool({"hero.spr", "low.pal", "high.pal"}, Disk.Path()), "EWriteError", "Stream write error");
  int fit = 0;
  while (fs::exists(Disk.Path() / PictureName(fit))) ++fit;
  ASSERT_GT(fit, 0);
  ASSERT_LT(fit, frames);
  EXPECT_EQ(FolderNames(Disk.Path()), NamesAfter(fit, {}));
  for (int k = 0; k < fit; ++k)
    ASSERT_EQ(ReadFile(Disk.Path() / PictureName(k)), ReadFile(reference.Path() / PictureName(k))) << k;
  // The disk is full indeed: the first picture left out does not fit.
  EXPECT_FALSE(Fits(ReadFile(reference.Path() / PictureName(fit))));
}

// 2 MiB: the old pictures of 1 x 1 take a page each, the new ones two.
struct FullDiskOfOldPictures : SmallDisk {
  FullDiskOfOldPictures() : SmallDisk("2m") {}
};

TEST_F(FullDiskOfOldPictures, LeavesTheOldPicturesAfterTheFailingOneUntouched) {
  constexpr int frames = 300, fresh = 50;  // frames from `fresh` on have pictures of a run before
  std::vector<Frame> small, large;
  for (int k = 0; k < frames; ++k) {
    small.push_back({0, 0, 1, 1, {static_cast<std::uint8_t>(k)}});
    large.push_back({static_cast<std::uint8_t>(k % 32), 3, 1, 1, {static_cast<std::uint8_t>(k)}});
  }
  const Bytes sprite = SpriteFile(32, 32, large);
  Workspace reference(sprite);
  ASSERT_EQ(reference.Run().ExitCode, 0);
  WriteInputs(Disk.Path(), SpriteFile(1, 1, small));
  ASSERT_EQ(RunTool({"hero.spr", "low.pal", "high.pal"}, Disk.Path()).ExitCode, 0);
  for (int k = 0; k < fresh; ++k) fs::remove(Disk.Path() / PictureName(k));
  const Outcome before = OutcomeIn(Disk.Path(), frames);

  WriteFile(Disk.Path() / "hero.spr", sprite);
  ExpectReport(RunTool({"hero.spr", "low.pal", "high.pal"}, Disk.Path()), "EWriteError", "Stream write error");
  int failed = 0;
  while (fs::exists(Disk.Path() / PictureName(failed))) ++failed;
  ASSERT_GT(failed, fresh) << "the new pictures should fit, and some old ones be replaced";
  ASSERT_LT(failed, frames - 1);
  for (int k = 0; k < failed; ++k)
    ASSERT_EQ(ReadFile(Disk.Path() / PictureName(k)), ReadFile(reference.Path() / PictureName(k))) << k;
  std::vector<std::string> others;
  for (int k = failed + 1; k < frames; ++k) {
    ASSERT_EQ(ReadFile(Disk.Path() / PictureName(k)), before.Pictures[k]) << k;
    others.push_back(PictureName(k));
  }
  EXPECT_EQ(FolderNames(Disk.Path()), NamesAfter(failed, others));
}
#endif

}  // namespace
