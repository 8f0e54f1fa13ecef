// Whole runs of bmp2spr in this process, with one call to the system, or
// one allocation, failed in turn: the first, then the second, and so on for
// every one that a run makes (for a long run, a spread of them), at the
// tool's seam to the system on every system and on POSIX also at the C
// library's calls beneath it. After each, the run must have reported that
// failure as the tool reports it, or have ignored it where the tool rightly
// does, and the folder must hold the inputs as they were, the sprite file
// either as it was or, after a success, as a run without failures packs
// it, and no other file.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <iostream>

#include "base/program.h"
#include "base/text.h"
#include "bmp2spr/pack_frames.h"
#include "support/allocation_faults.h"
#include "support/expect_report.h"
#include "support/fail_in_turn.h"
#include "support/fault_inputs.h"
#include "support/fixtures.h"
#include "support/pack_fixtures.h"
#include "support/seam_faults.h"
#ifndef _WIN32
#include "support/system_faults.h"
#endif

namespace fs = std::filesystem;

namespace {

const Bytes OldSprite = {3, 0, 1, 1, 9, 9, 9};

// The run of a sheet beside the sprite file, hero_sheet.json.
void PackSheet() { PackFrames(false, ChangeFileExt(ParamStr(1), "_sheet.json")); }

// The inputs of the runs: the palettes and the pictures, saved as spr2bmp
// writes them or, but for the large, every other one of 24 bits; or with
// `sheet` the palettes and the pictures as one sheet, a row of them, with
// its JSON.
Inputs::Files InputsOf(const std::vector<Image>& pictures, bool large, bool sheet) {
  Inputs::Files inputs{{"low.pal", RampPalette(1)}, {"high.pal", RampPalette(2)}};
  if (!sheet) {
    for (std::size_t frame = 0; frame < pictures.size(); ++frame)
      inputs[PictureName(static_cast<int>(frame))] =
          BmpFile(pictures[frame], frame % 2 && !large ? BmpFormat::Rgb24 : BmpFormat::Rgb32);
    return inputs;
  }
  const int width = pictures[0].Width, height = pictures[0].Height, count = static_cast<int>(pictures.size());
  Image row{width * count, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * count * height)};
  std::string frames;
  for (int frame = 0; frame < count; ++frame) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) row.At(frame * width + x, y) = pictures[frame].Pixels[y * width + x];
    frames += (frame ? ", \"" : "\"") + PictureName(frame) + "\": {\"frame\": {\"x\": " + std::to_string(frame * width) +
              ", \"y\": 0, \"w\": " + std::to_string(width) + ", \"h\": " + std::to_string(height) + "}}";
  }
  const std::string json = "{\"frames\": {" + frames + "}, \"meta\": {\"image\": \"hero_sheet.bmp\", \"size\": {\"w\": " +
                           std::to_string(row.Width) + ", \"h\": " + std::to_string(height) + "}}}";
  inputs["hero_sheet.json"] = Bytes(json.begin(), json.end());
  inputs["hero_sheet.bmp"] = BmpFile(row, BmpFormat::Rgb24);
  return inputs;
}

// The runs of bmp2spr over these pictures, each in a folder that holds an
// old sprite file beside them, and the sprite file of a run without
// failures.
class PackRuns : public Inputs {
 public:
  PackRuns(const std::vector<Image>& pictures, bool large, bool sheet)
      : Inputs("bmp2spr", sheet ? PackSheet : [] { PackFrames(false); }, static_cast<int>(pictures.size()),
               InputsOf(pictures, large, sheet), {{"hero.spr", OldSprite}}) {}

  // Keeps the sprite file of a run without failures, which holds every
  // picture as a frame.
  void KeepSprite() {
    Clean = ReadFile(Name("hero.spr"));
    ASSERT_GE(Clean.size(), 2u);
    EXPECT_EQ(Clean[0] | Clean[1] << 8, FrameCount());
  }

  // The inputs as they were, the sprite file packed anew or as it was, and
  // nothing else.
  void ExpectFolder(bool packed) const { ExpectFiles({{"hero.spr", {packed ? Clean : OldSprite}}}); }

 private:
  Bytes Clean;
};

struct Outcome {
  std::string Kind;  // empty for a run that succeeds
  std::string Message;
};

// Whether `file` is a palette, a picture, or a sheet's JSON or picture.
bool IsInput(const Inputs& inputs, const std::string& file) {
  bool input = file == inputs.Name("low.pal") || file == inputs.Name("high.pal") ||
               file == inputs.Name("hero_sheet.json") || file == inputs.Name("hero_sheet.bmp");
  for (int frame = 0; frame < inputs.FrameCount() && !input; ++frame) input = file == inputs.Picture(frame);
  return input;
}

// What a run gives when a seam call `call` fails as `how` says.
Outcome ExpectedOutcome(const Inputs& inputs, const seam::CallMade& call, seam::Failure how) {
  using seam::Call;
  const Outcome success{"", ""};
  const std::string sprite = inputs.Name("hero.spr");
  if (IsInput(inputs, call.File)) {
    switch (call.Kind) {
      case Call::OpenRead:
        return {"EFOpenError", "Cannot open file " + call.File};
      case Call::ReadAt:
        return {"EReadError", "Stream read error"};
      case Call::Close:
        return success;  // every byte of it has been read by then
      default:
        break;
    }
  } else if (call.File == inputs.Folder() && call.Kind == Call::FolderNames) {
    if (how == seam::Failure::PartWay) return {"EReadError", "Stream read error"};  // the names are not all there
    return {"EFOpenError", "Cannot open file " + call.File};
  } else if (call.File == sprite && call.Kind == Call::LinkTarget) {
    return success;  // the name itself is then replaced
  } else {
    // The new file that replaces what the sprite file's name leads to, under
    // the name that LinkTarget gives (on Windows in the long form).
    switch (call.Kind) {
      case Call::CreateReplacement:
        return {"EFCreateError", "Cannot create file " + sprite};
      case Call::ReadAt:  // a block written before, read back to be compared
        return {"EReadError", "Stream read error"};
      case Call::WriteAllAt:
        return {"EWriteError", "Stream write error"};
      case Call::CloseReplacing:
        if (how == seam::Failure::PartWay) return {"EWriteError", "Stream write error"};
        return {"EFCreateError", "Cannot create file " + sprite};
      default:
        break;
    }
  }
  ADD_FAILURE() << "no outcome known for seam call " << static_cast<int>(call.Kind) << " on " << call.File;
  return success;
}

#ifndef _WIN32
// What a run gives when a call of the C library `call` fails as `how` says.
Outcome ExpectedOutcome(const Inputs& inputs, const faults::CallMade& call, faults::Failure how) {
  using faults::Call;
  const Outcome success{"", ""};
  // A read or write that falls short is followed by one for the rest, and
  // one interrupted is made again.
  if (how != faults::Failure::Error && (call.Kind == Call::Read || call.Kind == Call::Write)) return success;
  const std::string sprite = inputs.Name("hero.spr");
  if (IsInput(inputs, call.File)) {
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
  } else if (call.File.starts_with("/proc/self/fd/") && call.Kind == Call::Stat) {
    return success;  // the unnamed file cannot be named then: named from the start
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
      case Call::Read:  // a block written before, read back to be compared
        return {"EReadError", "Stream read error"};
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
#endif

// The runs whose every call and allocation are failed in turn.
struct FaultRun {
  const char* what;
  std::size_t frames;
  bool large;  // pictures of 255 x 255, else of 3 x 2
  bool threaded;
  bool spread;  // too long to fail every call: a spread of each kind
  bool sheet = false;  // the pictures as a sheet
};

// Fails the calls of a run at `Layer` in turn, every call or a spread of
// them; returns how many a run makes.
template <class Layer>
std::size_t FailCalls(PackRuns& inputs, const FaultRun& run) {
  using CallMade = typename Layer::CallMade;
  std::vector<CallMade> clean;
  const ToolRun reference = inputs.Run([] { Layer::Arm(0, {}); }, [&] { clean = Layer::Disarm(); });
  EXPECT_EQ(reference.ExitCode, 0) << reference.Output;
  inputs.KeepSprite();
  const bool helped = std::any_of(clean.begin(), clean.end(), [](const CallMade& call) { return !call.ByArmingThread; });
  EXPECT_EQ(helped, run.threaded) << "the pictures should be read by " << (run.threaded ? "several threads" : "one thread");

  // Of a long run, each kind of call on each palette, on the pictures, on
  // the folder and on the sprite file's names, at its first, its last and
  // three places between.
  const auto group = [&](const CallMade& call) {
    const bool picture = call.File.ends_with(".bmp");
    return std::to_string(static_cast<int>(call.Kind)) + (picture ? " picture" : " " + call.File);
  };
  const std::vector<std::size_t> numbers =
      run.spread ? faults::SpreadCalls<CallMade>(clean, group, 3) : faults::EveryCall(clean);
  if (run.spread) std::cout << run.what << ": " << numbers.size() << " of its calls failed\n";
  faults::FailEachCall<Layer>(
      inputs.Armed(), clean, numbers,
      [&](const ToolRun& result, const CallMade& failed, typename Layer::Failure how, const CallMade&) {
        const Outcome expected = ExpectedOutcome(inputs, failed, how);
        if (expected.Kind.empty()) {
          EXPECT_EQ(result.ExitCode, 0) << result.Output;
          EXPECT_EQ(result.Output, "");
        } else {
          ExpectReport(result, expected.Kind, expected.Message);
        }
        inputs.ExpectFolder(expected.Kind.empty());
      });
  return clean.size();
}

// A thread that could not be started leaves its share to the others.
std::size_t FailEveryAllocation(PackRuns& inputs, const FaultRun& run) {
  // Of a long run, about this many, evenly apart.
  constexpr std::size_t spread = 40;
  return faults::FailEachAllocation(
      inputs.Armed(), run.threaded, [&] { inputs.KeepSprite(); }, [&] { inputs.ExpectFolder(true); },
      [&] { inputs.ExpectFolder(false); }, run.spread ? spread : 0);
}

// Pictures of `frames` frames of 3 x 2 in palette colors and fuchsia, two
// of them alike.
std::vector<Image> Pictures(std::size_t frames) {
  std::vector<Image> pictures;
  for (std::size_t frame = 0; frame < frames; ++frame) {
    Image image{3, 2, std::vector<std::uint32_t>(6, 0xFFFF00FF)};
    image.At(static_cast<int>(frame % 3), 1) = 0xFF000000 | RampColor(1, 5 + static_cast<int>(frame % 2));
    pictures.push_back(image);
  }
  return pictures;
}

// Pictures of `frames` frames of 255 x 255, each in palette colors alone
// and unlike the others.
std::vector<Image> LargePictures(std::size_t frames) {
  std::vector<Image> pictures;
  for (std::size_t frame = 0; frame < frames; ++frame) {
    Image image{255, 255, {}};
    for (int y = 0; y < 255; ++y)
      for (int x = 0; x < 255; ++x)
        image.Pixels.push_back(0xFF000000 | RampColor(1, 1 + static_cast<int>((x + y + frame) % 127)));
    pictures.push_back(image);
  }
  return pictures;
}

// The long runs list their folder in several calls to the system, and pack
// more frames than a byte counts; the large pictures make a sprite file of
// 8.7 MiB, whose second 4 MiB are written out to the disk behind the writing
// from a thread of their own.
constexpr FaultRun FaultRuns[] = {{"a run of three pictures", 3, false, false, false},
                                  {"a run of seventy pictures on several threads", 70, false, true, false},
                                  {"a run of 1,100 pictures on several threads", 1100, false, true, true},
                                  {"a run of 140 large pictures on several threads", 140, true, true, true},
                                  {"a run of a sheet of three frames", 3, false, false, false, true}};

// Fails the calls or the allocations of each run, as `fail` does, and tells
// how many a run makes.
void FailEachInTurn(std::size_t (*fail)(PackRuns&, const FaultRun&), const char* counted) {
  faults::FailEachRunInTurn(
      FaultRuns,
      [&](const FaultRun& run) {
        PackRuns inputs(run.large ? LargePictures(run.frames) : Pictures(run.frames), run.large, run.sheet);
        return fail(inputs, run);
      },
      counted);
}

TEST(PackSeamFaults, EveryCallOfARunFailedInTurn) { FailEachInTurn(FailCalls<faults::Seam>, "calls of the seam"); }

#ifndef _WIN32
TEST(PackSystemFaults, EveryCallOfARunFailedInTurn) {
  FailEachInTurn(FailCalls<faults::SystemCalls>, "calls to the system");
}

// A folder of 1,500 pictures takes several calls to the system to list, and
// the one that fails comes after the names of the first have been given.
TEST(PackSystemFaults, AListingThatFailsPartWayIsAReadError) {
  PackRuns inputs(Pictures(1500), false, false);
  std::vector<faults::CallMade> clean;
  ASSERT_EQ(inputs.Run([] { faults::Arm(0); }, [&] { clean = faults::Disarm(); }).ExitCode, 0);
  std::size_t listed = 0, number = 0;
  while (number < clean.size() && listed < 1200) listed += clean[number++].Kind == faults::Call::Readdir;
  ASSERT_EQ(listed, 1200u);
  const ToolRun run = inputs.Run([&] { faults::Arm(number); }, [] { faults::Disarm(); });
  ExpectReport(run, "EReadError", "Stream read error");
  inputs.ExpectFolder(false);
}
#endif

#ifndef _WIN32
// An interrupt ends the run by its signal, with the sprite file as it was,
// until the new file takes its place; from the rename on it ends nothing,
// and the run succeeds, as the sprite file is the new one.
TEST(PackInterrupts, EndTheRunUntilTheNewFileIsInPlace) {
  struct Case {
    faults::Call At;  // the last call of this kind, just before it is made
    bool Ends;
  };
  const Case cases[] = {{faults::Call::Write, true}, {faults::Call::Linkat, false}, {faults::Call::Rename, false}};
  PackRuns inputs(Pictures(3), false, false);
  std::vector<faults::CallMade> clean;
  ASSERT_EQ(inputs.Run([] { faults::Arm(0); }, [&] { clean = faults::Disarm(); }).ExitCode, 0);
  inputs.KeepSprite();
  for (const Case& interrupt : cases) {
    const auto call = std::find_if(clean.rbegin(), clean.rend(),
                                   [&](const faults::CallMade& made) { return made.Kind == interrupt.At; });
    if (call == clean.rend()) {
      // An unnamed file is named only where the system makes one.
      ASSERT_EQ(interrupt.At, faults::Call::Linkat);
      continue;
    }
    SCOPED_TRACE("SIGINT at call " + std::to_string(static_cast<int>(interrupt.At)) + " on " + call->File);
    const std::size_t number = clean.rend() - call;
    const ToolRun child = inputs.RunInChild([&] {
      faults::Arm(0);
      faults::RaiseAt(number, SIGINT);
    });
    EXPECT_EQ(child.Signal, interrupt.Ends ? SIGINT : 0);
    EXPECT_EQ(child.ExitCode, interrupt.Ends ? -1 : 0);
    inputs.ExpectFolder(!interrupt.Ends);
  }
}
#endif

TEST(PackAllocationFaults, EveryAllocationOfARunFailedInTurn) { FailEachInTurn(FailEveryAllocation, "allocations"); }

}  // namespace
