#pragma once

#include <filesystem>

#include "support/windows_process.h"

// Another process holds the file open for reading, with `shareMode`, while
// the object lives.
class HeldFile {
 public:
  HeldFile(const std::filesystem::path& file, DWORD shareMode);
  ~HeldFile();
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

 private:
  ChildProcess Holder;
};
