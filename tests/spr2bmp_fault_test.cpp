// Whole runs of the tool in this process, with one call to the system, or
// one allocation, failed in turn: the first, then the second, and so on for
// every one that a run makes (for a long run, a spread of them). The calls
// are failed at the tool's seam to the system on every system, and on POSIX
// also at the C library's calls beneath it. After each, the run must have reported that
// failure as the tool reports it, or have ignored it where the tool rightly
// does, and the folder must hold the pictures before the failing one byte
// for byte, that one absent or as it was before the run, those after it as
// they were, and no stray file.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#endif

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <type_traits>

#include "base/bitmap.h"
#include "spr2bmp/extract_frames.h"
#include "support/allocation_faults.h"
#include "support/expect_report.h"
#include "support/fail_in_turn.h"
#include "support/fault_inputs.h"
#include "support/fixtures.h"
#include "support/seam_faults.h"
#include "support/three_frames.h"
#include "support/workspace.h"
#ifndef _WIN32
#include "support/system_faults.h"
#endif

namespace fs = std::filesystem;

namespace {

// The pictures of an earlier run, frame by frame, as files of the folder.
Inputs::Files AsPictures(const std::vector<Bytes>& earlier) {
  Inputs::Files pictures;
  for (std::size_t frame = 0; frame < earlier.size(); ++frame)
    pictures[PictureName(static_cast<int>(frame))] = earlier[frame];
  return pictures;
}

// The runs of spr2bmp over a sprite file, the pictures that stand in the
// folder before each run (none, or those of an earlier run), and the
// pictures of a run without failures.
class ExtractRuns : public Inputs {
 public:
  ExtractRuns(const Bytes& sprite, std::vector<Bytes> earlier)
      : Inputs("spr2bmp", ExtractFrames, sprite[0] | sprite[1] << 8,
               {{"hero.spr", sprite}, {"low.pal", RampPalette(LowSeed)}, {"high.pal", RampPalette(HighSeed)}},
               AsPictures(earlier)),
        Earlier(std::move(earlier)) {}

  // Keeps the pictures of the last run as those of a run without failures.
  void KeepPictures() {
    Clean.clear();
    for (int frame = 0; frame < FrameCount(); ++frame) Clean.push_back(ReadFile(Picture(frame)));
  }

  // Whatever stands in the folder beside the inputs is a whole picture: as a
  // run without failures writes it, or as it was before the run.
  void ExpectOnlyWholePictures() const {
    std::map<std::string, std::vector<Bytes>> pictures;
    for (int frame = 0; frame < FrameCount(); ++frame) {
      if (!fs::exists(Picture(frame))) continue;
      std::vector<Bytes>& whole = pictures[PictureName(frame)];
      whole.push_back(Clean.at(frame));
      if (static_cast<std::size_t>(frame) < Earlier.size()) whole.push_back(Earlier[frame]);
    }
    ExpectFiles(pictures);
  }

  // The pictures of frames before `written` are those of a run without
  // failures; that of frame `written` is as it was before the run if
  // `failingKept`, else absent; those after it are as they were; and the
  // folder holds nothing else beside the inputs, unchanged.
  void ExpectPictures(int written, bool failingKept) const {
    std::map<std::string, std::vector<Bytes>> pictures;
    for (int frame = 0; frame < FrameCount(); ++frame) {
      const bool earlier = static_cast<std::size_t>(frame) < Earlier.size();
      if (frame < written) {
        pictures[PictureName(frame)] = {Clean.at(frame)};
      } else if (earlier && (frame > written || failingKept)) {
        pictures[PictureName(frame)] = {Earlier[frame]};
      }
    }
    ExpectFiles(pictures);
  }

  // After a run that ran out of memory: the pictures before the frame it
  // was writing are new, that frame's is as before or absent, and those
  // after it are as before.
  void ExpectPicturesOfAnUnfinishedRun() const {
    int written = 0;
    while (written < FrameCount() && fs::exists(Picture(written)) && ReadFile(Picture(written)) == Clean[written])
      ++written;
    ExpectPictures(written, fs::exists(Picture(written)));
  }

 private:
  std::vector<Bytes> Earlier;
  std::vector<Bytes> Clean;
};

// Which of the run's files a call was about.
struct Role {
  bool Input;
  int Frame;  // of a picture
};

Role RoleOf(const Inputs& inputs, const std::string& file) {
  for (const char* input : {"low.pal", "high.pal", "hero.spr"})
    if (file == inputs.Name(input)) return {true, -1};
  for (int frame = 0; frame < inputs.FrameCount(); ++frame)
    if (file == inputs.Picture(frame)) return {false, frame};
  ADD_FAILURE() << "a call on a file of no role: " << file;
  return {true, -1};
}

// What a run gives when `call` fails as `how` says.
struct Outcome {
  std::string Kind;  // empty for a run that succeeds
  std::string Message;
  int Written;  // the pictures written before the failure
  bool FailingKept;  // whether the picture being written is left as it was
};

// What a run gives when a seam call `call` fails.
Outcome ExpectedOutcome(const Inputs& inputs, const seam::CallMade& call, seam::Failure, bool threaded) {
  using seam::Call;
  const Outcome success{"", "", inputs.FrameCount(), false};
  const Role role = RoleOf(inputs, call.File);
  if (role.Input) {
    switch (call.Kind) {
      case Call::OpenRead:
        return {"EFOpenError", "Cannot open file " + call.File, 0, true};
      case Call::ReadAt:
        // A helper thread's read of the sprite file is made again one by one.
        if (threaded && call.File == inputs.Name("hero.spr") && !call.ByArmingThread) return success;
        return {"EReadError", "Stream read error", 0, true};
      case Call::Close:
        return success;  // every byte of an input has been read by then
      default:
        break;
    }
  } else {
    // A picture that a thread could not write is written again one by one.
    if (threaded) return success;
    switch (call.Kind) {
      case Call::Create:
      case Call::CreateNew:
        // A picture that cannot be created, or taken to be written over, is left as it was.
        return {"EFCreateError", "Cannot create file " + call.File, role.Frame, true};
      case Call::WriteAll:
      case Call::Close:
        return {"EWriteError", "Stream write error", role.Frame, false};
      default:
        break;
    }
  }
  ADD_FAILURE() << "no outcome known for seam call " << static_cast<int>(call.Kind) << " on " << call.File;
  return success;
}

#ifndef _WIN32
// What a run gives when a call of the C library `call` fails as `how` says.
Outcome ExpectedOutcome(const Inputs& inputs, const faults::CallMade& call, faults::Failure how, bool threaded) {
  using faults::Call;
  using faults::Failure;
  const Outcome success{"", "", inputs.FrameCount(), false};
  // A read or write that falls short is followed by one for the rest, and
  // one interrupted is made again.
  if (how != faults::Failure::Error && (call.Kind == Call::Read || call.Kind == Call::Write)) return success;
  const Role role = RoleOf(inputs, call.File);
  if (role.Input) {
    switch (call.Kind) {
      case Call::Stat:
      case Call::Open:
      case Call::Fstat:
        return {"EFOpenError", "Cannot open file " + call.File, 0, true};
      case Call::Read:
        // A helper thread's read of the sprite file is made again one by one.
        if (threaded && call.File == inputs.Name("hero.spr") && !call.ByArmingThread) return success;
        return {"EReadError", "Stream read error", 0, true};
      case Call::Close:
        return success;  // every byte of an input has been read by then
      default:
        break;
    }
  } else {
    // A picture that a thread could not write is written again one by one.
    if (threaded) return success;
    switch (call.Kind) {
      case Call::Stat:
        return success;  // the name is looked at only to refuse a pipe or a device
      case Call::Open:
      case Call::Fstat:
        // A picture that cannot be created, or taken to be written over, is left as it was.
        return {"EFCreateError", "Cannot create file " + call.File, role.Frame, true};
      case Call::Write:
      case Call::Seek:
      case Call::Ftruncate:
      case Call::Close:
        return {"EWriteError", "Stream write error", role.Frame, false};
      default:
        break;
    }
  }
  ADD_FAILURE() << "no outcome known for call " << static_cast<int>(call.Kind) << " on " << call.File;
  return success;
}
#endif

// The calls of a run without failures at `Layer`, whose pictures the inputs
// keep. A `threaded` run is made to share its frames among the threads,
// whatever the machine's load: frame 0's picture, which the calling thread
// creates unless another has taken it, waits for a picture of another
// thread's, through the seam (armed as well where `Layer` is another).
template <class Layer>
std::vector<typename Layer::CallMade> CleanCalls(ExtractRuns& inputs, bool threaded = false) {
  constexpr bool atTheSeam = std::is_same_v<Layer, faults::Seam>;
  std::vector<typename Layer::CallMade> calls;
  const ToolRun reference = inputs.Run(
      [&] {
        Layer::Arm(0, {});
        if (!threaded) return;
        if (!atTheSeam) seam::Arm(0);
        seam::HoldUntilAFileIsWritten(seam::Call::CreateNew, inputs.Picture(0));
      },
      [&] {
        if (threaded && !atTheSeam) seam::Disarm();
        calls = Layer::Disarm();
      });
  EXPECT_EQ(reference.ExitCode, 0) << reference.Output;
  inputs.KeepPictures();
  return calls;
}

// The runs whose every call and allocation are failed in turn.
struct FaultRun {
  const char* what;
  Bytes sprite;
  std::vector<Bytes> earlier;  // pictures of an earlier run, frame by frame
  bool threaded;
  bool spread;  // too long to fail every call: a spread of each kind
};

// Fails the calls of a run at `Layer` in turn, every call or a spread of
// them; returns how many a run makes.
template <class Layer>
std::size_t FailCalls(const FaultRun& run) {
  using CallMade = typename Layer::CallMade;
  ExtractRuns inputs(run.sprite, run.earlier);
  const std::vector<CallMade> clean = CleanCalls<Layer>(inputs, run.threaded);
  const bool helped = std::any_of(clean.begin(), clean.end(), [](const CallMade& call) { return !call.ByArmingThread; });
  EXPECT_EQ(helped, run.threaded) << "the run should be written by " << (run.threaded ? "several threads" : "one thread");

  const auto expect = [&](const ToolRun& result, const CallMade& failed, typename Layer::Failure how,
                          const CallMade& cleanCall) {
    if (!run.threaded) {
      // One thread makes the same calls each time.
      EXPECT_EQ(failed.Kind, cleanCall.Kind);
      EXPECT_EQ(failed.File, cleanCall.File);
    }
    const Outcome expected = ExpectedOutcome(inputs, failed, how, run.threaded);
    if (expected.Kind.empty()) {
      EXPECT_EQ(result.ExitCode, 0) << result.Output;
      EXPECT_EQ(result.Output, "");
    } else {
      ExpectReport(result, expected.Kind, expected.Message);
    }
    inputs.ExpectPictures(expected.Written, expected.FailingKept);
  };
  // Threads that share the frames otherwise make a few calls more or fewer:
  // a run that made fewer failed nothing, and is a clean run.
  std::function<void(const ToolRun&)> unfailed;
  if (run.threaded) {
    unfailed = [&](const ToolRun& result) {
      EXPECT_EQ(result.ExitCode, 0) << result.Output;
      inputs.ExpectPictures(inputs.FrameCount(), false);
    };
  }
  // Of a long run, each kind of call on an input, and on the pictures, at
  // its first, its last and three places between.
  const auto group = [&](const CallMade& call) {
    const Role role = RoleOf(inputs, call.File);
    return std::to_string(static_cast<int>(call.Kind)) + (role.Input ? " " + call.File : " picture");
  };
  const std::vector<std::size_t> numbers =
      run.spread ? faults::SpreadCalls<CallMade>(clean, group, 3) : faults::EveryCall(clean);
  if (run.spread) std::cout << run.what << ": " << numbers.size() << " of its calls failed\n";
  faults::FailEachCall<Layer>(inputs.Armed(), clean, numbers, expect, unfailed);
  return clean.size();
}

// Fails every allocation that a run makes, in turn (of a long run, about 40
// of them, evenly apart); returns how many a run makes. The first run in a
// process also makes what the process keeps for good (the table of the
// files it holds open), so the count is of the runs after it. A helper
// thread that runs out of memory leaves its frame to be written one by one,
// where the allocation succeeds.
std::size_t FailEveryAllocation(const FaultRun& run) {
  constexpr std::size_t spread = 40;
  ExtractRuns inputs(run.sprite, run.earlier);
  return faults::FailEachAllocation(
      inputs.Armed(), run.threaded, [&] { inputs.KeepPictures(); },
      [&] { inputs.ExpectPictures(inputs.FrameCount(), false); }, [&] { inputs.ExpectPicturesOfAnUnfinishedRun(); },
      run.spread ? spread : 0);
}

// Frames of 255 x 255, enough of them for several threads.
Bytes ManyFrames() {
  std::vector<Frame> frames;
  for (std::uint8_t k = 0; k < 12; ++k) frames.push_back({k, k, 2, 2, {k, 1, 129, 200}});
  return SpriteFile(255, 255, frames);
}

// More frames than a byte counts, of 2 x 2, which several threads write.
Bytes SmallFrames(int count) {
  std::vector<Frame> frames;
  for (int k = 0; k < count; ++k) {
    const auto index = static_cast<std::uint8_t>(1 + k % 255);
    frames.push_back({static_cast<std::uint8_t>(k % 2), 0, 1, 2, {index, 200}});
  }
  return SpriteFile(2, 2, frames);
}

// Pictures of an earlier run, longer and shorter than those written over them.
const std::vector<Bytes> EarlierPictures = {Bytes(200, 0xA0), Bytes(10, 0xA1), Bytes(200, 0xA2)};

std::vector<FaultRun> FaultRuns() {
  // The tool writes ThreeFrames on one thread, so each of its runs makes the
  // same calls in the same order.
  return {{"a run of three frames", ThreeFrames, {}, false, false},
          {"a run of three frames over earlier pictures", ThreeFrames, EarlierPictures, false, false},
          {"a run of twelve frames on several threads", ManyFrames(), {}, true, false},
          {"a run of 300 frames on several threads", SmallFrames(300), {}, true, true}};
}

// Fails the calls or the allocations of each run, as `fail` does, and tells
// how many a run makes.
void FailEachInTurn(std::size_t (*fail)(const FaultRun&), const char* counted) {
  faults::FailEachRunInTurn(FaultRuns(), fail, counted);
}

TEST(SeamFaults, EveryCallOfARunFailedInTurn) { FailEachInTurn(FailCalls<faults::Seam>, "calls of the seam"); }

#ifndef _WIN32
TEST(SystemFaults, EveryCallOfARunFailedInTurn) {
  FailEachInTurn(FailCalls<faults::SystemCalls>, "calls to the system");
}
#endif

// The threads stop at once at the picture of an earlier run at frame 0, but
// may have written later frames meanwhile (here they have, as frame 0 is
// held until then); where none of those can be removed again, the run
// reports the first of them instead of going on to a result that a
// one-by-one run would not give.
TEST(SeamFaults, ALaterPictureOfTheThreadsThatCannotBeRemovedIsReported) {
  ExtractRuns inputs(ManyFrames(), {Bytes(10, 0xA0)});
  std::vector<seam::CallMade> calls;
  const ToolRun run = inputs.Run(
      [&] {
        seam::Arm(0);
        seam::FailEvery(seam::Call::Remove);
        seam::HoldUntilAFileIsWritten(seam::Call::CreateNew, inputs.Picture(0));
      },
      [&] { calls = seam::Disarm(); });
  const auto remove =
      std::find_if(calls.begin(), calls.end(), [](const seam::CallMade& c) { return c.Kind == seam::Call::Remove; });
  ASSERT_NE(remove, calls.end()) << "the threads should have written a frame after frame 0";
  // The threads remove in frame order, so the first removal is of the
  // first such picture.
  ExpectReport(run, "EFCreateError", "Cannot create file " + remove->File);
  EXPECT_TRUE(fs::exists(remove->File));
}

// A thread that ran out of memory goes on with its canvas.
TEST(AllocationFaults, ABitmapThatCannotHaveItsPixelsKeepsThePictureItHolds) {
  TBitmap bitmap;
  bitmap.SetWidth(3);
  bitmap.SetHeight(2);
  faults::ArmAllocations(1);
  EXPECT_THROW(bitmap.SetHeight(200), std::bad_alloc);
  faults::DisarmAllocations();
  EXPECT_EQ(bitmap.Width(), 3);
  EXPECT_EQ(bitmap.Height(), 2);
  EXPECT_EQ(bitmap.Bits().size(), 4u * 3 * 2);
}

TEST(AllocationFaults, EveryAllocationOfARunFailedInTurn) { FailEachInTurn(FailEveryAllocation, "allocations"); }

#ifndef _WIN32
// Interrupts, each noted at one call of a run that a child process makes,
// so that the signal can end it.

// An interrupt that comes as a picture that could not be written is being
// discarded (a slow close, as on a network file system, gives it the time):
// the run ends by the signal, with that picture gone, the pictures before it
// whole, and nothing else left but whole pictures.
TEST(Interrupts, ThatComeWhileAFailedPictureIsDiscardedLeaveNoPartOfIt) {
  for (const FaultRun& run : FaultRuns()) {
    if (run.spread) continue;
    SCOPED_TRACE(run.what);
    ExtractRuns inputs(run.sprite, run.earlier);
    const std::vector<faults::CallMade> clean = CleanCalls<faults::SystemCalls>(inputs);
    for (std::size_t number = 1; number <= clean.size(); ++number) {
      const faults::CallMade& call = clean[number - 1];
      const Role role = RoleOf(inputs, call.File);
      if (role.Input || (call.Kind != faults::Call::Write && call.Kind != faults::Call::Close)) continue;
      for (const faults::Failure how : {faults::Failure::Error, faults::Failure::Short}) {
        if (how == faults::Failure::Short && call.Kind != faults::Call::Write) continue;
        SCOPED_TRACE("call " + std::to_string(number) + (how == faults::Failure::Short ? " falling short" : " failing") +
                     " on " + call.File + ", SIGTERM at the next call");
        const ToolRun child = inputs.RunInChild([&] {
          faults::Arm(number, how);
          faults::RaiseAt(number + 1, SIGTERM);
        });
        if (run.threaded) {
          // Threads that share the frames make the calls in another order,
          // and may make fewer of them.
          if (child.Signal != 0) {
            EXPECT_EQ(child.Signal, SIGTERM);
          }
          inputs.ExpectOnlyWholePictures();
        } else {
          EXPECT_EQ(child.Signal, SIGTERM) << "exit code " << child.ExitCode;
          inputs.ExpectPictures(role.Frame, false);
        }
      }
    }
  }
}

// Every signal that ends a process by default is an interrupt, and ends the
// run by itself, with the picture being written discarded (here as its
// bytes are written); SIGPIPE and SIGXFSZ, which the system sends for a
// write that cannot be made, are ignored.
TEST(Interrupts, EverySignalThatEndsAProcessDiscardsThePictureBeingWritten) {
  struct Case {
    int Signal;
    bool Ends;
  };
  const std::vector<Case> cases = {{SIGALRM, true},   {SIGHUP, true},    {SIGINT, true},  {SIGQUIT, true},
                                   {SIGTERM, true},   {SIGPOLL, true},   {SIGPROF, true}, {SIGVTALRM, true},
                                   {SIGXCPU, true},   {SIGUSR1, true},   {SIGUSR2, true}, {SIGPWR, true},
                                   {SIGSTKFLT, true}, {SIGRTMIN, true},  {SIGRTMAX, true}, {SIGPIPE, false},
                                   {SIGXFSZ, false}};
  for (const FaultRun& run : FaultRuns()) {
    if (run.threaded) continue;
    SCOPED_TRACE(run.what);
    ExtractRuns inputs(run.sprite, run.earlier);
    const std::vector<faults::CallMade> clean = CleanCalls<faults::SystemCalls>(inputs);
    const auto write = std::find_if(clean.begin(), clean.end(), [&](const faults::CallMade& call) {
      return call.Kind == faults::Call::Write && call.File == inputs.Picture(1);
    });
    ASSERT_NE(write, clean.end());
    const std::size_t number = write - clean.begin() + 1;
    for (const Case& signal : cases) {
      SCOPED_TRACE(strsignal(signal.Signal));
      const ToolRun child = inputs.RunInChild([&] {
        faults::Arm(0);
        faults::RaiseAt(number, signal.Signal);
      });
      if (signal.Ends) {
        EXPECT_EQ(child.Signal, signal.Signal);
        inputs.ExpectPictures(1, false);
      } else {
        EXPECT_EQ(child.Signal, 0);
        EXPECT_EQ(child.ExitCode, 0);
        inputs.ExpectPictures(inputs.FrameCount(), false);
      }
    }
  }
}

#endif

}  // namespace
