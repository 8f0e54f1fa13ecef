#include "pack/parallel_pictures.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "output/naming.h"
#include "platform/errors.h"
#include "platform/os.h"

namespace {

// A thread pays for itself from about this many pictures to read. Measured
// on 15 cores: large pictures, whose colors are most of the work, go faster
// up to 10 to 12 threads, and small ones stop going faster at about 8, as
// the threads then wait for the folder and the page cache. Each thread
// holds about 1 MiB, so 12 would bring 65,535 frames of 255 x 255 close to
// the 16 MiB that a run may take.
constexpr std::size_t PicturesPerThread = 32;
constexpr unsigned MostThreads = 10;
// Pictures packed ahead of their turn, for each thread: enough that the
// threads seldom wait for the one that writes, few enough that their
// blocks take little memory.
constexpr unsigned SlotsPerThread = 4;

}  // namespace

unsigned PackingThreads(std::size_t frames) {
  if (frames < 2 * PicturesPerThread) return 1;  // before asking the system for its processors
  // Those that the process may run on, as for spr2bmp's threads.
  const unsigned cores = os::UsableProcessors();
  return static_cast<unsigned>(std::min<std::size_t>({frames / PicturesPerThread, cores, MostThreads}));
}

namespace {

// What one thread needs to read and pack pictures, kept from one to the next.
struct Packer {
  const std::string& SpriteName;
  const ColorIndex& Colors;
  bool Nearest;
  std::unique_ptr<std::uint8_t[]> File;
  DecodedPicture Picture;
  std::vector<std::uint8_t> Indices;

  void Pack(std::size_t frame, PackedFrame& packed) {
    packed.Failure = nullptr;
    try {
      if (!File) File = std::make_unique_for_overwrite<std::uint8_t[]>(MaxPictureFile + 1);
      ReadPicture(FrameFileName(SpriteName, static_cast<int>(frame)), {File.get(), MaxPictureFile + 1}, Picture);
      if (Picture.Width <= 255 && Picture.Height <= 255) {
        PackPicture(Picture, Colors, Nearest, Indices, packed);
      } else {  // larger than a canvas: its size is all there is to tell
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

// What the threads share, all of it under Lock but the read-only Packer
// settings: a ring of slots, frame f going into slot f % size once frame
// f - size has been taken out. The frames are taken out in batches of half
// the ring, and a thread is woken only where another waits for what it did,
// so that the threads seldom call the system to wait or to wake.
struct Ring {
  std::mutex Lock;
  std::condition_variable Filled, Emptied;
  std::vector<PackedFrame> Slots;
  std::vector<char> Full;
  std::size_t Frames;
  std::size_t Next = 0;  // the next frame for a thread to take
  std::size_t Taken = 0;  // the frames handed on
  std::size_t Waiting = 0;  // threads waiting for a slot
  bool TakerWaits = false;
  bool Stop = false;

  // The frames from Taken on that are packed, and whether they make a batch.
  std::size_t Ready() const {
    std::size_t ready = 0;
    while (ready < Slots.size() && Full[(Taken + ready) % Slots.size()]) ++ready;
    return ready;
  }
  bool BatchReady() const { return Ready() >= std::min(Slots.size() / 2, Frames - Taken); }

  void Work(Packer& packer) {
    PackedFrame packed;
    while (true) {
      std::size_t frame;
      {
        std::unique_lock hold(Lock);
        while (!Stop && Next < Frames && Next >= Taken + Slots.size()) {
          ++Waiting;
          Emptied.wait(hold);
          --Waiting;
        }
        if (Stop || Next == Frames) return;
        frame = Next++;
      }
      packer.Pack(frame, packed);
      bool wake;
      {
        const std::lock_guard hold(Lock);
        std::swap(Slots[frame % Slots.size()], packed);
        Full[frame % Slots.size()] = 1;
        wake = TakerWaits && BatchReady();
      }
      if (wake) Filled.notify_one();
    }
  }

  // Swaps the next batch of frames into `batch`, from frame Taken on;
  // returns how many.
  std::size_t TakeOut(std::vector<PackedFrame>& batch) {
    std::size_t count;
    bool wake;
    {
      std::unique_lock hold(Lock);
      TakerWaits = true;
      Filled.wait(hold, [&] { return BatchReady(); });
      TakerWaits = false;
      count = Ready();
      for (std::size_t k = 0; k < count; ++k) {
        std::swap(Slots[(Taken + k) % Slots.size()], batch[k]);
        Full[(Taken + k) % Slots.size()] = 0;
      }
      Taken += count;
      wake = Waiting > 0;
    }
    if (wake) Emptied.notify_all();
    return count;
  }

  void Halt() {
    {
      const std::lock_guard hold(Lock);
      Stop = true;
    }
    Emptied.notify_all();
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

void PackPicturesInOrder(const std::string& spriteName, std::size_t frames, const ColorIndex& colors, bool nearest,
                         TakeFrame take, void* context) {
  const unsigned threads = PackingThreads(frames);
  if (threads > 1) {
    Ring ring;
    ring.Slots.resize(SlotsPerThread * threads);
    ring.Full.resize(SlotsPerThread * threads);
    ring.Frames = frames;
    Helpers helpers{ring, {}};
    try {
      for (unsigned k = 0; k < threads; ++k)
        helpers.Threads.emplace_back([&ring, &spriteName, &colors, nearest] {
          Packer packer{spriteName, colors, nearest, {}, {}, {}};
          ring.Work(packer);
        });
    } catch (const std::exception&) {
      // Fewer threads than planned, as the system had no more or memory ran
      // out: those started do the work, or this one alone.
    }
    if (!helpers.Threads.empty()) {
      std::vector<PackedFrame> batch(ring.Slots.size());
      for (std::size_t frame = 0; frame < frames;) {
        const std::size_t count = ring.TakeOut(batch);
        for (std::size_t k = 0; k < count; ++k, ++frame) take(context, frame, batch[k]);
      }
      return;
    }
  }
  Packer packer{spriteName, colors, nearest, {}, {}, {}};
  PackedFrame packed;
  for (std::size_t frame = 0; frame < frames; ++frame) {
    packer.Pack(frame, packed);
    take(context, frame, packed);
  }
}
