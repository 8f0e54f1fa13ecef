/*
 * Keeps a locked table of open files by descriptor, which tells whether a file is an open input
 * and which pictures to discard. Discarding empties a file before removing its name, so that
 * another hard link keeps no partial content.
 */
#include "platform/posix/open_files.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

namespace os::open_files {

namespace {

// Files are opened and closed by several threads, so the table has a lock,
// held only to look at or change it.
struct {
  std::mutex Lock;
  std::map<int, OpenFile> Files;
} Table;

// Resolves links first, so that the file goes and a symbolic link to it stays; an unresolved name
// is removed as given.
void RemoveTarget(const std::string& name) {
  const std::unique_ptr<char, decltype(&std::free)> target(::realpath(name.c_str(), nullptr), &std::free);
  ::unlink(target ? target.get() : name.c_str());
}

}  // namespace

void Add(int fd, OpenFile file) {
  const std::lock_guard hold(Table.Lock);
  Table.Files.insert_or_assign(fd, std::move(file));
}

std::optional<OpenFile> Take(int fd) {
  const std::lock_guard hold(Table.Lock);
  const auto entry = Table.Files.find(fd);
  if (entry == Table.Files.end()) return std::nullopt;
  OpenFile file = std::move(entry->second);
  Table.Files.erase(entry);
  return file;
}

// Compares identities, not names, so an input reached through another link is found too.
bool IsOpenInput(const FileId& file) {
  const std::lock_guard hold(Table.Lock);
  return std::ranges::any_of(Table.Files, [&](const auto& entry) {
    return entry.second.Kind == Role::Input && entry.second.Id == file;
  });
}

void DiscardOpen(int fd, const std::string& name) {
  ::ftruncate(fd, 0);
  RemoveTarget(name);
}

void DiscardClosed(const std::string& name) {
  ::truncate(name.c_str(), 0);
  RemoveTarget(name);
}

void DiscardAll() {
  // Held throughout, which works because DiscardOpen never takes this lock; the entries stay in
  // the table.
  const std::lock_guard hold(Table.Lock);
  for (const auto& [fd, file] : Table.Files)
    if (file.Kind == Role::Picture) DiscardOpen(fd, file.Name);
}

}  // namespace os::open_files
