#include "bmp2spr/write_out_behind.h"

#include <exception>

namespace {

// Bytes are handed on to be written out in steps of this size. Measured on
// 1,500 pictures of 255 x 255 (a sprite file of 93 MiB): started batch by
// batch on the writing thread itself, the writing out kept it about as long
// again as the writing; from a thread of its own, steps of 2, 4, 8 and 16 MiB
// gave the same times.
constexpr std::uint64_t Step = 4 << 20;

}  // namespace

WriteOutBehind::~WriteOutBehind() {
  if (!Thread.joinable()) return;
  {
    const std::lock_guard hold(Lock);
    Done = true;
  }
  Wake.notify_one();
  Thread.join();
}

void WriteOutBehind::Written(std::uint64_t end) {
  if (Off) return;
  if (!Thread.joinable()) {
    // The first step batch by batch on this thread, which tells whether the
    // system writes out at all: a file smaller than a step starts no thread,
    // and the rename has little of it left to write out (20,000 blocks of
    // 32 x 32 or less, 25 runs in turn: 52.4 ms against 54.8 with none).
    Off = !os::StartWritingOut(File, Told, end - Told);
    Told = end;
    if (!Off && end >= Step) {
      try {
        Thread = std::thread(&WriteOutBehind::WriteOut, this, end);
      } catch (const std::exception&) {
        Off = true;  // the rename then writes the rest out
      }
    }
    return;
  }
  if (end - Told < Step) return;
  {
    const std::lock_guard hold(Lock);
    End = end;
  }
  Told = end;
  Wake.notify_one();
}

void WriteOutBehind::WriteOut(std::uint64_t from) {
  std::unique_lock hold(Lock);
  for (;;) {
    Wake.wait(hold, [&] { return Done || End > from; });
    if (End <= from) return;
    const std::uint64_t to = End;
    hold.unlock();
    os::StartWritingOut(File, from, to - from);
    from = to;
    hold.lock();
  }
}
