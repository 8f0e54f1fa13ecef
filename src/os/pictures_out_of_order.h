#pragma once
// The pictures that several threads write at once, out of frame order, each
// a new file that the run made: what an interrupt must take back of them
// so that it leaves what writing them one by one would have left, pictures
// 0 to N-1 and none after. Both backends keep them so, each with the name
// its call to remove a file takes.

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "os/os.h"

namespace os {

template <class Name>
class PicturesOutOfOrder {
 public:
  struct Picture {
    Handle File;
    std::size_t Number;
    Name Called;
  };

  void Start(std::size_t count) {
    const std::lock_guard hold(Lock);
    Finished.assign(count, 0);
    First = 0;
  }

  // Picture `number` is `file`, open and being written, under `name`.
  void Number(Handle file, std::size_t number, Name name) {
    const std::lock_guard hold(Lock);
    // Room for every picture open to be kept as finished past the first
    // not finished, so that Finish allocates nothing.
    const std::size_t room = Kept.size() + Open.size() + 1;
    if (Kept.capacity() < room) Kept.reserve(std::max(room, 2 * Kept.capacity()));
    Open.push_back({file, number, std::move(name)});
  }

  // Takes `file` off the pictures being written, as it is closed or
  // discarded, before its handle goes and may be given to another file;
  // the picture, if the file is one. Both this and Finish are called while
  // holding off interrupts, so that an interrupt finds each picture either
  // being written or closed, whole or not.
  std::optional<Picture> Take(Handle file) {
    const std::lock_guard hold(Lock);
    for (auto at = Open.begin(); at != Open.end(); ++at)
      if (at->File == file) {
        std::optional<Picture> picture = std::move(*at);
        *at = std::move(Open.back());
        Open.pop_back();
        return picture;
      }
    return std::nullopt;
  }

  // The picture is closed whole. Only those past the first not finished
  // are kept, so that the names kept are about as many as the threads
  // however many frames there are.
  void Finish(Picture picture) {
    const std::lock_guard hold(Lock);
    Finished[picture.Number] = 1;
    if (picture.Number > First) {
      Kept.push_back(std::move(picture));
      return;
    }
    while (First < Finished.size() && Finished[First]) ++First;
    Kept.erase(std::remove_if(Kept.begin(), Kept.end(), [&](const Picture& kept) { return kept.Number < First; }),
               Kept.end());
  }

  void End() {
    const std::lock_guard hold(Lock);
    Finished = {};
    Kept = {};
    Open = {};
  }

  // For an interrupt, once the pictures being written are discarded:
  // removes those finished past the first that is not. Allocates nothing.
  template <class Remove>
  void RemoveFinishedPastTheFirstGap(Remove remove) {
    const std::lock_guard hold(Lock);
    for (const Picture& kept : Kept) remove(kept.Called);
  }

 private:
  std::mutex Lock;
  std::vector<char> Finished;  // by number
  std::size_t First = 0;  // the first not finished
  std::vector<Picture> Kept;  // finished past First
  std::vector<Picture> Open;  // being written, one or a few a thread
};

}  // namespace os
