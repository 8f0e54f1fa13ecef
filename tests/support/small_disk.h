#pragma once
// A small file system to fill: a tmpfs mounted over a temporary folder for
// each test. Mounting needs root; without it, or where the system refuses
// the mount, the test is skipped, saying why.

#include <gtest/gtest.h>

#include "support/fixtures.h"

class SmallDisk : public ::testing::Test {
 protected:
  // `size` as tmpfs takes it ("64k"); tmpfs counts whole pages of 4 KiB.
  explicit SmallDisk(const char* size) : Size(size) {}
  void SetUp() override;
  void TearDown() override;

  // Whether a file of these bytes fits on the disk now; leaves no file.
  bool Fits(const Bytes& bytes) const;

  TempFolder Disk;

 private:
  const char* Size;
  bool Mounted = false;
};
