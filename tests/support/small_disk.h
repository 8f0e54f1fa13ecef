#pragma once
// A small file system to fill: on Linux, a tmpfs mounted over a temporary
// folder for each test. Under Wine, whose programs cannot mount one, a folder
// in a tmpfs of each size that the test SmallDisks.mount mounted before
// (tests/CMakeLists.txt), emptied again as the test ends. Mounting needs
// root; without it, or where the system refuses the mount, the test is
// skipped, saying why.

#include <gtest/gtest.h>

#include "support/fixtures.h"

class SmallDisk : public ::testing::Test {
 protected:
  // `size` as tmpfs takes it ("64k"); tmpfs counts whole pages of 4 KiB.
  explicit SmallDisk(const char* size) : Disk(Parent(size)), Size(size) {}
  void SetUp() override;
  void TearDown() override;

  // Whether a file of these bytes fits on the disk now; leaves no file.
  bool Fits(const Bytes& bytes) const;

  TempFolder Disk;

 private:
  // Where Disk is made.
  static std::filesystem::path Parent(const char* size);

  const char* Size;
  bool Mounted = false;
};
