#pragma once
// The pictures that several threads write at once, out of frame order, each
// a new file that the run made: what an interrupt must take back of them
// so that it leaves what writing them one by one would have left, pictures
// 0 to N-1 and none after. Both backends keep them so, each with the name
// its call to remove a file takes.

#include <cstddef>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/os.h"

namespace os {

template <class Name>
class PicturesOutOfOrder {
 public:
  void Start(std::size_t count) {
    const std::lock_guard hold(Lock);
    Names.assign(count, Name());
    Finished.assign(count, 0);
    Open.clear();
  }

  // Picture `number` is `file`, open and being written, under `name`.
  void Number(Handle file, std::size_t number, Name name) {
    const std::lock_guard hold(Lock);
    Open.push_back({file, number});
    Names[number] = std::move(name);
  }

  // Takes `file` off the pictures being written, as it is closed or
  // discarded, before its handle goes and may be given to another file;
  // its number, if it has one. Both this and Finish are called while
  // holding off interrupts, so that an interrupt finds each picture either
  // being written or closed, whole or not.
  std::optional<std::size_t> Take(Handle file) {
    const std::lock_guard hold(Lock);
    for (auto at = Open.begin(); at != Open.end(); ++at)
      if (at->first == file) {
        const std::size_t number = at->second;
        *at = Open.back();
        Open.pop_back();
        return number;
      }
    return std::nullopt;
  }

  // Picture `number` is closed whole.
  void Finish(std::size_t number) {
    const std::lock_guard hold(Lock);
    Finished[number] = 1;
  }

  void End() {
    const std::lock_guard hold(Lock);
    Names = {};
    Finished = {};
    Open = {};
  }

  // For an interrupt, once the pictures being written are discarded:
  // removes those finished past the first that is not. Allocates nothing.
  template <class Remove>
  void RemoveFinishedPastTheFirstGap(Remove remove) {
    const std::lock_guard hold(Lock);
    std::size_t number = 0;
    while (number < Finished.size() && Finished[number]) ++number;
    for (; number < Finished.size(); ++number)
      if (Finished[number]) remove(Names[number]);
  }

 private:
  std::mutex Lock;
  std::vector<Name> Names;
  std::vector<char> Finished;
  std::vector<std::pair<Handle, std::size_t>> Open;  // numbered files being written, a few per thread
};

}  // namespace os
