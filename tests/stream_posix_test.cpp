// Names on a POSIX system that are not regular files: pipes and devices.

#include <sys/stat.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "base/stream.h"
#include "support/expect_raises.h"
#include "support/fixtures.h"

namespace fs = std::filesystem;

namespace {

TEST(TFileStream, OpensNoPipeOrDeviceAndWaitsForNone) {
  TempFolder folder;
  const fs::path pipe = folder.Path() / "a.pal";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  for (const std::string& name : {pipe.string(), std::string("/dev/zero")})
    ExpectRaises([&] { TFileStream stream(name, fmOpenRead); }, "EFOpenError", "Cannot open file " + name);
}

}  // namespace
