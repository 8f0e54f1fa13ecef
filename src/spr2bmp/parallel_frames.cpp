#include "spr2bmp/parallel_frames.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <new>
#include <thread>

#include "base/errors.h"
#include "os/os.h"
#include "sprite/naming.h"

namespace {

// A thread is worth starting for about this many bytes of pictures; a file
// costs as much to create as this many bytes to write.
constexpr std::size_t BytesPerThread = 1 << 20;
constexpr std::size_t BytesPerFile = 16 << 10;
// Measured on 15 cores: small pictures go fastest with 2 to 4 threads, as
// creating files in one folder soon becomes the limit; large ones with 8,
// beyond which threads only contend.
constexpr std::size_t LargePicture = 64 << 10;

}  // namespace

unsigned WritingThreads(std::size_t frames, const SpriteHeader& header) {
  const std::size_t pictureBytes = 4u * header.CanvasWidth * header.CanvasHeight;
  const std::size_t worth = frames * (pictureBytes + BytesPerFile) / BytesPerThread;
  if (worth < 2) return 1;  // before asking the system for its processors
  // Those that the process may run on (taskset, a container's cpuset), not
  // all of the machine's: more threads than those only take turns.
  const unsigned cores = os::UsableProcessors();
  const unsigned cap = std::min(cores, pictureBytes < LargePicture ? 4u : 8u);
  return static_cast<unsigned>(std::clamp<std::size_t>(worth, 1, cap));
}

namespace {

// What the threads share. Everything but the two atomics is written before
// they start and only read while they run; each element of Written belongs
// to the thread that took its frame.
struct Work {
  const SpriteFrames& Sprite;
  std::atomic<std::size_t> Next;  // the next frame to take
  std::atomic<std::size_t> Stop;  // the first frame that could not be written
  std::vector<char> Written;

  void LowerStop(std::size_t frame) {
    std::size_t stop = Stop.load();
    while (frame < stop && !Stop.compare_exchange_weak(stop, frame)) {
    }
  }

  // Takes frames in order until one at or past Stop.
  void Run(TBitmap& canvas, TStream& blocks) {
    for (std::size_t frame; (frame = Next++) < Stop.load();) {
      try {
        WriteFramePicture(Sprite, frame, canvas, blocks, fmCreateNew);
        Written[frame] = 1;
      } catch (const Exception&) {
        LowerStop(frame);  // the one-by-one writing meets it again, and reports it
      } catch (const std::bad_alloc&) {
        LowerStop(frame);
      } catch (const os::Interrupted&) {
        LowerStop(frame);  // in a call of the Python package, which the one-by-one writing then ends
      }
    }
  }
};

}  // namespace

std::size_t WriteNewPicturesInParallel(OpenedSprite& sprite) {
  const std::size_t frames = sprite.Frames.Directory.size();
  const unsigned threads = WritingThreads(frames, sprite.Frames.Header);
  if (threads == 1) return 0;
  Work work{sprite.Frames, {0}, {frames}, std::vector<char>(frames)};
  // Until the later pictures are removed, an interrupt removes them too, as
  // a one-by-one run would not have made them either.
  os::StartOutOfOrder(frames);
  const struct InOrderAgain {
    ~InOrderAgain() { os::EndOutOfOrder(); }
  } inOrderAgain;

  std::vector<std::thread> helpers;
  try {
    for (unsigned k = 1; k < threads; ++k)
      helpers.emplace_back([&work, brush = sprite.Canvas.Canvas.Brush.Color, file = sprite.Blocks.Handle()] {
        TBitmap own;
        own.Canvas.Brush.Color = brush;
        THandleStream reader(file);
        work.Run(own, reader);
      });
  } catch (const std::exception&) {
    // Fewer threads than planned, as the system had no more or memory ran
    // out: those started do the work.
  }
  work.Run(sprite.Canvas, sprite.Blocks);
  for (std::thread& helper : helpers) helper.join();

  // A one-by-one run would have made none of the later pictures. One that
  // stays (on Windows another process may hold it open, unshared for
  // deletion) is reported, as the run could not take it back; the others
  // are removed all the same.
  const std::size_t stop = work.Stop.load();
  std::size_t kept = frames;
  for (std::size_t frame = stop + 1; frame < frames; ++frame)
    if (work.Written[frame] && !os::Remove(FrameFileName(sprite.Frames.Name, static_cast<int>(frame))) &&
        kept == frames)
      kept = frame;
  if (kept < frames) throw EFCreateError(FrameFileName(sprite.Frames.Name, static_cast<int>(kept)), RaiseSite());
  return stop;
}
