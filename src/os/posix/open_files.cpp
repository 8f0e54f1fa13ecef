#include "os/posix/open_files.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

namespace os::open_files {

namespace {

// Indexed by descriptor: the system gives the lowest free one, so the table
// stays about as long as the most files open at once, and a file costs no
// allocation of its own. Files are opened and closed by several threads, so the table
// has a lock, held only to look at or change it.
struct {
  std::mutex Lock;
  std::vector<std::optional<OpenFile>> Files;
} Table;

PicturesOutOfOrder<std::string> ThreadsPictures;

void RemoveTarget(const std::string& name) {
  const std::unique_ptr<char, decltype(&std::free)> target(::realpath(name.c_str(), nullptr), &std::free);
  ::unlink(target ? target.get() : name.c_str());
}

}  // namespace

void Add(int fd, OpenFile file) {
  const std::lock_guard hold(Table.Lock);
  const auto at = static_cast<std::size_t>(fd);
  if (at >= Table.Files.size()) Table.Files.resize(at + 1);
  Table.Files[at] = std::move(file);
}

std::optional<OpenFile> Take(int fd) {
  const std::lock_guard hold(Table.Lock);
  const auto at = static_cast<std::size_t>(fd);
  if (at >= Table.Files.size()) return std::nullopt;
  std::optional<OpenFile> file = std::move(Table.Files[at]);
  Table.Files[at].reset();
  return file;
}

bool IsOpenInput(const FileId& file) {
  const std::lock_guard hold(Table.Lock);
  // std::any_of over iterators: the WebAssembly build's library has no
  // std::ranges algorithms.
  return std::any_of(Table.Files.begin(), Table.Files.end(), [&](const std::optional<OpenFile>& open) {
    return open && open->Kind == Role::Input && open->Id == file;
  });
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
  for (std::size_t fd = 0; fd < Table.Files.size(); ++fd)
    if (const auto& file = Table.Files[fd]; file && file->Kind == Role::Picture)
      DiscardOpen(static_cast<int>(fd), file->Name);
  // Each was created under exactly this name, which no link led through.
  ThreadsPictures.RemoveFinishedPastTheFirstGap([](const std::string& name) { ::unlink(name.c_str()); });
}

}  // namespace os::open_files
