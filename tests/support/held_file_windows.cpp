#include "support/held_file.h"

#include <stdexcept>
#include <string>

HeldFile::HeldFile(const std::filesystem::path& file, DWORD shareMode)
    : Holder(StartChild(std::filesystem::absolute(HOLD_FILE_PATH), {std::to_string(shareMode), file.string()},
                        file.parent_path())) {
  // The holder writes one byte once it has the file open, so the test never
  // races it.
  char held;
  DWORD n = 0;
  if (!ReadFile(Holder.Output, &held, 1, &n, nullptr) || n != 1) {
    EndChild(Holder);
    throw std::runtime_error("hold_file could not open " + file.string());
  }
}

HeldFile::~HeldFile() { EndChild(Holder); }
