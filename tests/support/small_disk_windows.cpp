#include "support/small_disk.h"

#include <windows.h>

#include <cstdlib>

namespace fs = std::filesystem;

namespace {

// The tmpfs of that size, which SmallDisks.mount leaves as a folder only if
// it mounted it; SMALL_DISKS is its Linux path, which Wine's drive Z: shows.
fs::path MountedDisk(const char* size) {
  const char* disks = std::getenv("SMALL_DISKS");
  if (!disks) return {};
  std::string path = std::string("Z:") + disks + "\\" + size;
  for (char& c : path)
    if (c == '/') c = '\\';
  return fs::is_directory(path) ? fs::path(path) : fs::path();
}

}  // namespace

fs::path SmallDisk::Parent(const char* size) {
  const fs::path mounted = MountedDisk(size);
  return mounted.empty() ? fs::temp_directory_path() : mounted;
}

void SmallDisk::SetUp() {
  if (MountedDisk(Size).empty())
    GTEST_SKIP() << "no tmpfs of " << Size << " was mounted; the test SmallDisks.mount mounts them, as root";
  Mounted = true;
}

void SmallDisk::TearDown() {}

bool SmallDisk::Fits(const Bytes& bytes) const {
  const fs::path probe = Disk.Path() / "probe";
  const HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool whole = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                     written == bytes.size();
  const bool closed = CloseHandle(file) != 0;
  DeleteFileW(probe.c_str());
  return whole && closed;
}
