// Whole runs of bmp2spr in this process, with one call to the system, or
// one allocation, failed in turn: the first, then the second, and so on for
// every one that a run makes. After each, the run must have reported that
// failure as the tool reports it, or have ignored it where the tool rightly
// does, and the folder must hold the inputs as they were, the sprite file
// either as it was or, after a success, as a run without failures packs
// it, and no other file.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iostream>

#include "pack/pack_frames.h"
#include "support/allocation_faults.h"
#include "support/expect_report.h"
#include "support/fail_in_turn.h"
#include "support/fixtures.h"
#include "support/pack_fixtures.h"
#include "support/system_faults.h"

namespace fs = std::filesystem;

namespace {

using faults::Call;
using faults::CallMade;
using faults::Failure;

const Bytes OldSprite = {3, 0, 1, 1, 9, 9, 9};

// The pictures of a run, the folder in which it runs, and the sprite file
// of a run without failures.
class Inputs {
 public:
  explicit Inputs(std::vector<Bytes> pictures) : Pictures(std::move(pictures)) {
    Arguments = {"bmp2spr", Name("hero.spr"), Name("low.pal"), Name("high.pal")};
  }

  std::string Name(const std::string& name) const { return (Runs.Path() / name).string(); }
  std::string Picture(std::size_t frame) const { return Name("hero_" + std::to_string(frame) + ".bmp"); }
  std::string Folder() const { return Runs.Path().string() + "/"; }
  std::size_t FrameCount() const { return Pictures.size(); }

  // A run in an emptied folder holding the inputs and an old sprite file,
  // with `arm` called just before it starts and `disarm` just after it ends.
  ToolRun Run(const std::function<void()>& arm, const std::function<void()>& disarm) const {
    fs::remove_all(Runs.Path());
    fs::create_directories(Runs.Path());
    WriteFile(Name("low.pal"), RampPalette(1));
    WriteFile(Name("high.pal"), RampPalette(2));
    WriteFile(Name("hero.spr"), OldSprite);
    for (std::size_t frame = 0; frame < Pictures.size(); ++frame) WriteFile(Picture(frame), Pictures[frame]);
    std::vector<char*> argv = faults::ArgumentVector(Arguments);
    return faults::RunInProcess(argv, [] { PackFrames(false); }, arm, disarm);
  }

  void KeepSprite() { Clean = ReadFile(Name("hero.spr")); }

  // The inputs as they were, the sprite file packed anew or as it was, and
  // nothing else.
  void ExpectFolder(bool packed) const {
    std::vector<std::string> names{"hero.spr", "high.pal", "low.pal"};
    for (std::size_t frame = 0; frame < Pictures.size(); ++frame) {
      names.push_back("hero_" + std::to_string(frame) + ".bmp");
      EXPECT_TRUE(ReadFile(Picture(frame)) == Pictures[frame]) << "picture " << frame << " changed";
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(FolderNames(Runs.Path()), names);
    if (fs::exists(Name("hero.spr"))) {
      EXPECT_EQ(ReadFile(Name("hero.spr")), packed ? Clean : OldSprite);
    }
  }

 private:
  std::vector<Bytes> Pictures;
  TempFolder Runs;
  Bytes Clean;
  std::vector<std::string> Arguments;
};

struct Outcome {
  std::string Kind;  // empty for a run that succeeds
  std::string Message;
};

Outcome ExpectedOutcome(const Inputs& inputs, const CallMade& call, Failure how) {
  const Outcome success{"", ""};
  // A read or write that falls short is followed by one for the rest.
  if (how == Failure::Short && (call.Kind == Call::Read || call.Kind == Call::Write)) return success;
  const std::string sprite = inputs.Name("hero.spr");
  bool input = call.File == inputs.Name("low.pal") || call.File == inputs.Name("high.pal");
  for (std::size_t frame = 0; frame < inputs.FrameCount(); ++frame) input = input || call.File == inputs.Picture(frame);
  if (input) {
    switch (call.Kind) {
      case Call::Stat:
      case Call::Open:
      case Call::Fstat:
        return {"EFOpenError", "Cannot open file " + call.File};
      case Call::Read:
        return {"EReadError", "Stream read error"};
      case Call::Close:
        return success;  // every byte of it has been read by then
      default:
        break;
    }
  } else if (call.File == inputs.Folder() && call.Kind == Call::Opendir) {
    return {"EFOpenError", "Cannot open file " + call.File};
  } else if (call.File == inputs.Folder() && call.Kind == Call::Readdir) {
    return {"EReadError", "Stream read error"};  // the names are not all there
  } else if (call.File == sprite) {
    // Following links: the name itself is then replaced. Looking at it
    // for the mode that the new file takes.
    if (call.Kind == Call::Realpath) return success;
    if (call.Kind == Call::Stat) return {"EFCreateError", "Cannot create file " + sprite};
  } else if (call.File == inputs.Folder() || call.File.starts_with(sprite + ".new")) {
    // The new sprite file, unnamed in the folder, or named beside the old.
    switch (call.Kind) {
      case Call::Open:
        return success;  // made under a temporary name, or another one
      case Call::Fchown:
        return success;  // the owner and group kept only where the process may
      case Call::Fstat:
      case Call::Fchmod:
      case Call::Linkat:
      case Call::Rename:
        return {"EFCreateError", "Cannot create file " + sprite};
      case Call::Write:
      case Call::Seek:
      case Call::Close:
        return {"EWriteError", "Stream write error"};
      default:
        break;
    }
  }
  ADD_FAILURE() << "no outcome known for call " << static_cast<int>(call.Kind) << " on " << call.File;
  return success;
}

faults::ArmedRun RunOf(const Inputs& inputs) {
  return [&inputs](const std::function<void()>& arm, const std::function<void()>& disarm) {
    return inputs.Run(arm, disarm);
  };
}

std::size_t FailEveryCall(Inputs& inputs, bool threaded) {
  std::vector<CallMade> clean;
  const ToolRun reference = inputs.Run([] { faults::Arm(0); }, [&] { clean = faults::Disarm(); });
  EXPECT_EQ(reference.ExitCode, 0) << reference.Output;
  inputs.KeepSprite();
  const bool helped = std::any_of(clean.begin(), clean.end(), [](const CallMade& call) { return !call.ByArmingThread; });
  EXPECT_EQ(helped, threaded) << "the pictures should be read by " << (threaded ? "several threads" : "one thread");

  faults::FailEachCall(RunOf(inputs), clean, [&](const ToolRun& run, const CallMade& failed, Failure how, const CallMade&) {
    const Outcome expected = ExpectedOutcome(inputs, failed, how);
    if (expected.Kind.empty()) {
      EXPECT_EQ(run.ExitCode, 0) << run.Output;
      EXPECT_EQ(run.Output, "");
    } else {
      ExpectReport(run, expected.Kind, expected.Message);
    }
    inputs.ExpectFolder(expected.Kind.empty());
  });
  return clean.size();
}

// A thread that could not be started leaves its share to the others.
std::size_t FailEveryAllocation(Inputs& inputs, bool threaded) {
  return faults::FailEachAllocation(
      RunOf(inputs), threaded, [&] { inputs.KeepSprite(); }, [&] { inputs.ExpectFolder(true); },
      [&] { inputs.ExpectFolder(false); });
}

// Pictures of `frames` frames of 3 x 2 in palette colors and fuchsia, two
// of them alike, in two formats.
std::vector<Bytes> Pictures(std::size_t frames) {
  std::vector<Bytes> pictures;
  for (std::size_t frame = 0; frame < frames; ++frame) {
    Image image{3, 2, std::vector<std::uint32_t>(6, 0xFFFF00FF)};
    image.At(static_cast<int>(frame % 3), 1) = 0xFF000000 | RampColor(1, 5 + static_cast<int>(frame % 2));
    pictures.push_back(BmpFile(image, frame % 2 ? BmpFormat::Rgb24 : BmpFormat::Rgb32));
  }
  return pictures;
}

struct FaultRun {
  const char* what;
  std::size_t frames;
  bool threaded;
};

constexpr FaultRun FaultRuns[] = {{"a run of three pictures", 3, false},
                                  {"a run of seventy pictures on several threads", 70, true}};

void FailEachInTurn(std::size_t (*failEvery)(Inputs&, bool), const char* counted) {
  for (const FaultRun& run : FaultRuns) {
    SCOPED_TRACE(run.what);
    Inputs inputs(Pictures(run.frames));
    const std::size_t count = failEvery(inputs, run.threaded);
    EXPECT_GT(count, 0u);
    std::cout << run.what << " makes " << count << " " << counted << "\n";
  }
}

TEST(PackSystemFaults, EveryCallOfARunFailedInTurn) { FailEachInTurn(FailEveryCall, "calls to the system"); }

// A folder of 1,500 pictures takes several calls to the system to list, and
// the one that fails comes after the names of the first have been given.
TEST(PackSystemFaults, AListingThatFailsPartWayIsAReadError) {
  Inputs inputs(Pictures(1500));
  std::vector<CallMade> clean;
  ASSERT_EQ(inputs.Run([] { faults::Arm(0); }, [&] { clean = faults::Disarm(); }).ExitCode, 0);
  std::size_t listed = 0, number = 0;
  while (number < clean.size() && listed < 1200) listed += clean[number++].Kind == Call::Readdir;
  ASSERT_EQ(listed, 1200u);
  const ToolRun run = inputs.Run([&] { faults::Arm(number); }, [] { faults::Disarm(); });
  ExpectReport(run, "EReadError", "Stream read error");
  inputs.ExpectFolder(false);
}

TEST(PackAllocationFaults, EveryAllocationOfARunFailedInTurn) { FailEachInTurn(FailEveryAllocation, "allocations"); }

}  // namespace
