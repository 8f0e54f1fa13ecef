#include "os/posix/open_files.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace os::open_files {

namespace {

// A record's slot. An input's is written and cleared by the thread that
// holds the descriptor, a store each, with no lock: every thread reads an
// input at each picture. A picture's is written under the table's lock, and
// only while holding off interrupts, which the interrupt's DiscardAll waits
// for, so its name is never read as it changes.
struct Slot {
  std::atomic<State> Now{State::Closed};
  // Of an input; atomic, as IsOpenInput reads them from other threads while
  // the slot's descriptor may be closed and opened again.
  std::atomic<dev_t> Device{0};
  std::atomic<ino_t> Inode{0};
  std::string Name;
  off_t OldSize = -1;
  mode_t SetId = 0;
};

// Slots by descriptor, in chunks that are allocated once and never move, so
// that a thread reaches its slot without a lock while another adds a chunk:
// chunk k holds FirstChunk << k slots, from descriptor FirstChunk * (2^k - 1)
// on. The system gives the lowest free descriptor, so the table stays about
// as long as the most files open at once.
constexpr std::size_t FirstChunk = 64;
constexpr std::size_t Chunks = 32;  // more descriptors than an int holds

struct {
  std::mutex Lock;  // for adding a chunk, and for pictures' records
  std::array<std::atomic<Slot*>, Chunks> Chunk{};
  std::array<std::unique_ptr<Slot[]>, Chunks> Owned;
} Table;

PicturesOutOfOrder<std::string> ThreadsPictures;

struct Place {
  std::size_t Chunk, Offset;
};

Place PlaceOf(int fd) {
  const std::size_t index = static_cast<std::size_t>(fd) / FirstChunk + 1;
  const std::size_t chunk = static_cast<std::size_t>(std::bit_width(index)) - 1;
  return {chunk, static_cast<std::size_t>(fd) - FirstChunk * ((std::size_t{1} << chunk) - 1)};
}

// The slot of `fd`, or nullptr where its chunk was never needed.
Slot* Find(int fd) {
  const Place at = PlaceOf(fd);
  Slot* const chunk = Table.Chunk[at.Chunk].load(std::memory_order_acquire);
  return chunk ? &chunk[at.Offset] : nullptr;
}

// The slot of `fd`, its chunk added if need be; std::bad_alloc.
Slot& Make(int fd) {
  if (Slot* const slot = Find(fd)) return *slot;
  const Place at = PlaceOf(fd);
  const std::lock_guard hold(Table.Lock);
  if (!Table.Owned[at.Chunk]) {
    Table.Owned[at.Chunk] = std::make_unique<Slot[]>(FirstChunk << at.Chunk);
    Table.Chunk[at.Chunk].store(Table.Owned[at.Chunk].get(), std::memory_order_release);
  }
  return Table.Owned[at.Chunk][at.Offset];
}

// Every slot of every chunk there is.
template <class Visit>
void ForEach(Visit visit) {
  for (std::size_t chunk = 0; chunk < Chunks; ++chunk) {
    Slot* const slots = Table.Chunk[chunk].load(std::memory_order_acquire);
    if (!slots) continue;
    const std::size_t first = FirstChunk * ((std::size_t{1} << chunk) - 1);
    for (std::size_t k = 0; k < FirstChunk << chunk; ++k) visit(static_cast<int>(first + k), slots[k]);
  }
}

void RemoveTarget(const std::string& name) {
  const std::unique_ptr<char, decltype(&std::free)> target(::realpath(name.c_str(), nullptr), &std::free);
  ::unlink(target ? target.get() : name.c_str());
}

}  // namespace

void AddInput(int fd, FileId id) {
  Slot& slot = Make(fd);
  slot.Device.store(id.Device, std::memory_order_relaxed);
  slot.Inode.store(id.Inode, std::memory_order_relaxed);
  slot.Now.store(State::Input, std::memory_order_release);
}

void AddPicture(int fd, std::string name, off_t oldSize, mode_t setId) {
  Slot& slot = Make(fd);
  const std::lock_guard hold(Table.Lock);
  slot.Name = std::move(name);
  slot.OldSize = oldSize;
  slot.SetId = setId;
  slot.Now.store(State::Picture, std::memory_order_release);
}

State StateOf(int fd) {
  const Slot* const slot = Find(fd);
  return slot ? slot->Now.load(std::memory_order_acquire) : State::Closed;
}

void TakeInput(int fd) {
  if (Slot* const slot = Find(fd)) slot->Now.store(State::Closed, std::memory_order_release);
}

Picture TakePicture(int fd) {
  Slot& slot = *Find(fd);
  const std::lock_guard hold(Table.Lock);
  slot.Now.store(State::Closed, std::memory_order_release);
  return {std::move(slot.Name), slot.OldSize, slot.SetId};
}

bool IsOpenInput(const FileId& file) {
  // An input opened or closed while this looks is found or not, as it would
  // be had it come just before or after; the other inputs' slots hold still.
  bool found = false;
  ForEach([&](int, const Slot& slot) {
    found = found || (slot.Now.load(std::memory_order_acquire) == State::Input &&
                      slot.Device.load(std::memory_order_relaxed) == file.Device &&
                      slot.Inode.load(std::memory_order_relaxed) == file.Inode);
  });
  return found;
}

void DiscardOpen(int fd, const std::string& name) {
  ::ftruncate(fd, 0);
  if (!name.empty()) RemoveTarget(name);
}

void DiscardClosed(const std::string& name) {
  ::truncate(name.c_str(), 0);
  RemoveTarget(name);
}

PicturesOutOfOrder<std::string>& OutOfOrder() { return ThreadsPictures; }

void DiscardAll() {
  const std::lock_guard hold(Table.Lock);
  ForEach([](int fd, const Slot& slot) {
    if (slot.Now.load(std::memory_order_acquire) == State::Picture) DiscardOpen(fd, slot.Name);
  });
  // Each was created under exactly this name, which no link led through.
  ThreadsPictures.RemoveFinishedPastTheFirstGap([](const std::string& name) { ::unlink(name.c_str()); });
}

}  // namespace os::open_files
