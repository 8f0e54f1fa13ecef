#pragma once
// Has the system write the new sprite file out to the disk as it is written:
// its first megabytes batch by batch, then a few megabytes behind the
// writing from a thread of its own, so that the rename that puts it in place
// need not wait for all of it to go out, and the writing thread does not
// wait for the disk.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "os/os.h"

class WriteOutBehind {
 public:
  explicit WriteOutBehind(os::Handle file) : File(file) {}
  WriteOutBehind(const WriteOutBehind&) = delete;
  WriteOutBehind& operator=(const WriteOutBehind&) = delete;
  // Waits for the writing out under way, if any, and ends the thread.
  ~WriteOutBehind();

  // The bytes before `end` are written, on the thread that writes them.
  void Written(std::uint64_t end);

 private:
  void WriteOut(std::uint64_t from);

  const os::Handle File;
  std::uint64_t Told = 0;  // the end last handed on: the writing thread's alone
  bool Off = false;  // the system has no writing out, or no thread could start
  std::mutex Lock;
  std::condition_variable Wake;
  std::uint64_t End = 0;  // under Lock, as Done is
  bool Done = false;
  std::thread Thread;
};
