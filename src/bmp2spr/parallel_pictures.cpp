#include "bmp2spr/parallel_pictures.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "base/errors.h"
#include "os/os.h"
#include "sprite/sprite.h"

namespace {

// A thread pays for itself from about this many pictures to read. Measured
// on 15 cores: small pictures stop going faster at about 8 to 10 threads,
// as the threads then wait for the folder and the page cache. Each thread
// holds about 1 MiB, so 12 would bring 65,535 frames of 255 x 255 close to
// the 16 MiB that a run may take.
constexpr std::size_t PicturesPerThread = 32;
constexpr unsigned MostThreads = 10;
// The colors of large pictures are mapped 8 pixels at a time, so that their
// threads get ahead of the calling thread, which writes their large blocks
// out one after the other, and then wait for it: 1,500 pictures of
// 255 x 255 took 10 to 20 % less time with 4 to 8 threads than with 10, on
// a loaded machine, where 20,000 of 32 x 32 took 8 to 30 % more. Since the
// batches end on a MiB of the file, 8 threads took 3 to 10 % less time than 6
// (three sessions of 21 to 25 runs in turn).
constexpr std::int64_t LargePicture = 128 * 128;
constexpr unsigned MostThreadsForLargePictures = 8;
// Pictures packed ahead of their turn, for each thread: at least, and at
// most. The calling thread takes half of them at a time and takes tens of
// microseconds to wake, in which the threads pack as many small pictures:
// with few slots they wait for it. 20,000 pictures of 32 x 32 took 80 ms
// with 4 slots a thread, 48 ms with 16, and less again with 32, 64 and 128.
constexpr unsigned FewestSlotsPerThread = 4, MostSlotsPerThread = 128;
// What the blocks in the slots may take, by the size of frame 0's picture,
// which every picture must have: a slot keeps the room of its largest block.
constexpr std::size_t SlotBlocks = 4 << 20;

std::size_t RingSlots(unsigned threads, const PackedFrame& first) {
  const std::size_t pixels = std::max(1, first.Width) * static_cast<std::size_t>(std::max(1, first.Height));
  return std::clamp<std::size_t>(SlotBlocks / pixels, FewestSlotsPerThread * threads, MostSlotsPerThread * threads);
}

}  // namespace

unsigned PackingThreads(std::size_t frames) {
  if (frames < 2 * PicturesPerThread) return 1;  // before asking the system for its processors
  // Those that the process may run on, as for spr2bmp's threads.
  const unsigned cores = os::UsableProcessors();
  return static_cast<unsigned>(std::min<std::size_t>({frames / PicturesPerThread, cores, MostThreads}));
}

unsigned MostPackingThreads(int width, int height) {
  return static_cast<std::int64_t>(width) * height > LargePicture ? MostThreadsForLargePictures : MostThreads;
}

namespace {

// What one thread needs to read and pack pictures, kept from one to the next.
struct Packer {
  const PictureSource& Source;
  const ColorIndex& Colors;
  bool Nearest;
  PictureRoom Room;
  DecodedPicture Picture;
  std::vector<std::uint8_t> Indices;
  // With Nearest, the nearest entries of the colors of this thread's
  // pictures so far.
  std::unique_ptr<ColorIndex::NearestCache> NearestFound;
  // The size of frame 0's picture, where known. A picture of another size
  // fails on its size alone, so its block is not made: a ring sized by
  // frame 0's pictures then holds no larger blocks.
  int FirstWidth = -1, FirstHeight = -1;

  void Pack(std::size_t frame, PackedFrame& packed) {
    packed.Failure = nullptr;
    try {
      Source.Fill(frame, Picture, Room);
      const bool asFirst = FirstWidth < 0 || (Picture.Width == FirstWidth && Picture.Height == FirstHeight);
      if (asFirst && Picture.Width <= MaxCanvas && Picture.Height <= MaxCanvas) {
        if (Nearest && !NearestFound) NearestFound = std::make_unique<ColorIndex::NearestCache>();
        PackPicture(Picture, Colors, NearestFound.get(), Indices, packed);
      } else {  // larger than a canvas, or not as frame 0: its size is all there is to tell
        packed.Width = Picture.Width;
        packed.Height = Picture.Height;
      }
    } catch (const Exception&) {
      packed.Failure = std::current_exception();
    } catch (const std::bad_alloc&) {
      packed.Failure = std::current_exception();
    }
  }
};

// What the threads share: a ring of slots, frame f going into slot f % size
// once frame f - size has been taken out. Frames are handed out, marked
// packed and given back with atomics alone, so that a thread that neither
// waits nor is waited for never takes a lock or calls the system. The lock
// and the condition variables are for waiting only: a thread waits when it
// is a whole ring ahead of the calling thread, and the calling thread for a
// batch of half the ring; each side wakes the other only when it sees it
// waiting for what it just did.
struct Ring {
  static constexpr std::size_t NoFrame = SIZE_MAX;

  std::vector<PackedFrame> Slots;
  // Frame + 1 once the frame is packed into its slot; the slot is then the
  // calling thread's until Taken has passed the frame.
  std::unique_ptr<std::atomic<std::size_t>[]> Packed;
  std::size_t Frames;
  std::atomic<std::size_t> Next;  // the next frame for a thread to take
  std::atomic<std::size_t> Taken;  // the frames handed on, whose slots are free again
  std::atomic<bool> Stop{false};

  std::mutex Lock;
  std::condition_variable Freed, Filled;
  std::atomic<unsigned> Waiting{0};  // threads waiting for a slot
  std::atomic<std::size_t> TakerWaitsFor{NoFrame};

  // For the frames from `from` on.
  Ring(std::size_t slots, std::size_t from, std::size_t frames)
      : Slots(slots),
        Packed(std::make_unique<std::atomic<std::size_t>[]>(slots)),
        Frames(frames),
        Next(from),
        Taken(from) {}

  bool SlotFree(std::size_t frame) const { return frame < Taken.load() + Slots.size(); }
  bool IsPacked(std::size_t frame) const { return Packed[frame % Slots.size()].load() == frame + 1; }

  // Each waiter says what it waits for before it looks again, and each side
  // looks whether the other waits after it has done its part, so that one of
  // the two always sees the other; the lock, taken to wake, keeps a waiter
  // from missing a wake that comes between its look and its wait.
  void WaitForSlot(std::size_t frame) {
    std::unique_lock hold(Lock);
    ++Waiting;
    Freed.wait(hold, [&] { return Stop.load() || SlotFree(frame); });
    --Waiting;
  }

  void WaitUntilPacked(std::size_t frame) {
    std::unique_lock hold(Lock);
    TakerWaitsFor = frame;
    Filled.wait(hold, [&] { return IsPacked(frame); });
    TakerWaitsFor = NoFrame;
  }

  void Work(Packer& packer) {
    PackedFrame packed;
    for (std::size_t frame; !Stop.load() && (frame = Next++) < Frames;) {
      packer.Pack(frame, packed);
      if (!SlotFree(frame)) WaitForSlot(frame);
      if (Stop.load()) return;
      std::swap(Slots[frame % Slots.size()], packed);
      Packed[frame % Slots.size()] = frame + 1;
      if (TakerWaitsFor.load() == frame) {
        { const std::lock_guard hold(Lock); }
        Filled.notify_one();
      }
    }
  }

  // Hands frames `from` to `to` - 1 to `take` in order, from their slots,
  // giving each slot back once its frame is taken, and wakes the threads
  // that wait for one only at the end.
  void TakeOut(std::size_t from, std::size_t to, const TakeFrame& take) {
    // Waiting for the last first: the threads take frames in order, so the
    // others are then mostly packed too, and the calling thread wakes once.
    if (!IsPacked(to - 1)) WaitUntilPacked(to - 1);
    for (std::size_t frame = from; frame < to; ++frame) {
      if (!IsPacked(frame)) WaitUntilPacked(frame);
      take(frame, Slots[frame % Slots.size()]);
      // Large blocks take the calling thread long enough to write that the
      // threads would otherwise wait for the slots of the whole batch.
      Taken = frame + 1;
    }
    if (Waiting.load() > 0) {
      { const std::lock_guard hold(Lock); }
      Freed.notify_all();
    }
  }

  void Halt() {
    Stop = true;
    { const std::lock_guard hold(Lock); }
    Freed.notify_all();
  }
};

// Stops the threads and waits for them, however the taking ends.
struct Helpers {
  Ring& Shared;
  std::vector<std::thread> Threads;
  ~Helpers() {
    Shared.Halt();
    for (std::thread& thread : Threads) thread.join();
  }
};

}  // namespace

void PackPicturesInOrder(const PictureSource& pictures, const ColorIndex& colors, bool nearest, const TakeFrame& take) {
  const std::size_t frames = pictures.Frames;
  unsigned threads = PackingThreads(frames);
  PackedFrame packed;
  std::size_t frame = 0;
  if (threads > 1) {
    // Frame 0 first, on this thread alone: its size tells how many threads
    // the pictures are worth and how many packed pictures the ring can
    // hold, and a failure of it starts no thread.
    {
      Packer first{pictures, colors, nearest, {}, {}, {}, {}};
      first.Pack(0, packed);
    }
    threads = std::min(threads, MostPackingThreads(packed.Width, packed.Height));
    const std::size_t slots = RingSlots(threads, packed);
    const int width = packed.Width, height = packed.Height;
    take(0, packed);
    frame = 1;
    Ring ring(slots, frame, frames);
    Helpers helpers{ring, {}};
    try {
      for (unsigned k = 0; k < threads; ++k)
        helpers.Threads.emplace_back([&ring, &pictures, &colors, nearest, width, height] {
          Packer packer{pictures, colors, nearest, {}, {}, {}, {}, width, height};
          ring.Work(packer);
        });
    } catch (const std::exception&) {
      // Fewer threads than planned, as the system had no more or memory ran
      // out: those started do the work, or this one alone.
    }
    if (!helpers.Threads.empty()) {
      for (const std::size_t batch = ring.Slots.size() / 2; frame < frames; frame += batch)
        ring.TakeOut(frame, std::min(frame + batch, frames), take);
      return;
    }
  }
  Packer packer{pictures, colors, nearest, {}, {}, {}, {}};
  for (; frame < frames; ++frame) {
    packer.Pack(frame, packed);
    take(frame, packed);
  }
}
