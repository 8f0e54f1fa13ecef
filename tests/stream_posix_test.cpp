// Writes whose failure shows only at close, made on a POSIX system.

#include <fcntl.h>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "platform/stream.h"
#include "support/expect_raises.h"
#include "support/fixtures.h"

namespace fs = std::filesystem;

namespace {

TEST(TFileStream, AFailingCloseIsAFailedWrite) {
  TempFolder folder;
  const fs::path name = folder.Path() / "a_0.bmp";
  // A new descriptor takes the lowest free number, so the stream's is known
  // and can be closed behind its back: its own close then fails.
  const int expected = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(expected, 0);
  ::close(expected);
  TFileStream stream(name.string(), fmCreate);
  const std::vector<std::uint8_t> bytes = {1, 2, 3};
  stream.WriteBuffer({bytes});
  ASSERT_EQ(::close(expected), 0);
  ExpectRaises([&] { stream.Close(); }, "EWriteError", "Stream write error");
  EXPECT_FALSE(fs::exists(name));
}

TEST(TFileStream, OpensNoPipeOrDeviceAndWaitsForNone) {
  TempFolder folder;
  const fs::path pipe = folder.Path() / "a.pal";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  for (const std::string& name : {pipe.string(), std::string("/dev/zero")})
    ExpectRaises([&] { TFileStream stream(name, fmOpenRead); }, "EFOpenError", "Cannot open file " + name);
}

}  // namespace
