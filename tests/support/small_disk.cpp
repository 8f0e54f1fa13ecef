/*
 * Mounts a tmpfs of the fixture's size over its temporary folder before each test and unmounts it
 * afterwards; a test can probe the room left by writing a file that is removed again.
 */
#include "support/small_disk.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

std::filesystem::path SmallDisk::Parent(const char*) { return std::filesystem::temp_directory_path(); }

void SmallDisk::SetUp() {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs to fill needs root";
  if (mount("tmpfs", Disk.Path().c_str(), "tmpfs", 0, ("size=" + std::string(Size)).c_str()) != 0)
    GTEST_SKIP() << "this system refused to mount a small tmpfs: " << std::strerror(errno);
  Mounted = true;
}

void SmallDisk::TearDown() {
  // TearDown runs after a skipped SetUp too, so only a mount that succeeded is undone.
  if (Mounted && umount(Disk.Path().c_str()) != 0) ADD_FAILURE() << "umount: " << std::strerror(errno);
}

bool SmallDisk::Fits(const Bytes& bytes) const {
  const std::string probe = (Disk.Path() / "probe").string();
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // A short count, such as 4096 of 5000 bytes, means no fit.
  const bool whole = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  const bool closed = ::close(fd) == 0;
  ::unlink(probe.c_str());
  return whole && closed;
}
