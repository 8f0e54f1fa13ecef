#include "platform/pending_files.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace os::pending {

namespace {

struct List {
  std::mutex Lock;
  std::vector<std::pair<Handle, std::string>> Files;
};

struct Lists {
  std::mutex Lock;
  std::vector<List*> All;
};

// Never destroyed: an interrupt may come while the process exits, or after
// a thread has ended.
Lists& Every() {
  static Lists& lists = *new Lists;
  return lists;
}

List& Mine() {
  thread_local List& mine = [&]() -> List& {
    // Owned here until the lists hold it, in case memory runs out between.
    auto list = std::make_unique<List>();
    Lists& every = Every();
    const std::lock_guard hold(every.Lock);
    every.All.push_back(list.get());
    return *list.release();
  }();
  return mine;
}

}  // namespace

std::unique_lock<std::mutex> Hold() { return std::unique_lock(Mine().Lock); }

void Add(Handle file, const std::string& name) { Mine().Files.emplace_back(file, name); }

std::string Drop(Handle file) {
  auto& files = Mine().Files;
  const auto at = std::find_if(files.begin(), files.end(), [&](const auto& f) { return f.first == file; });
  if (at == files.end()) return {};
  std::string name = std::move(at->second);
  *at = std::move(files.back());
  files.pop_back();
  return name;
}

void DiscardAllAndHold(void (*discard)(const std::string& name)) {
  Lists& every = Every();
  every.Lock.lock();
  for (List* list : every.All) {
    list->Lock.lock();
    for (const auto& [file, name] : list->Files) discard(name);
  }
}

}  // namespace os::pending
