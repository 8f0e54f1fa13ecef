// Windows: the version resource of each built program, read as the file's
// properties read it.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

TEST(VersionResource, NamesTheToolItsVersionAndItsCopyright) {
  const struct {
    const char* path;
    const char* name;
    const char* description;
  } programs[] = {
      {SPR2BMP_PATH, "spr2bmp", "Writes the frames of a paletted sprite file as BMP pictures"},
      {BMP2SPR_PATH, "bmp2spr", "Packs BMP pictures of its frames back into a paletted sprite file"},
  };
  unsigned major = 0, minor = 0, patch = 0;
  // Both programs are held to this one version; fewer than three parsed numbers end the test
  // before any comparison.
  ASSERT_EQ(std::sscanf(SPR2BMP_VERSION, "%u.%u.%u", &major, &minor, &patch), 3);
  for (const auto& program : programs) {
    SCOPED_TRACE(program.name);
    // A size of 0 means failure, so the test stops before it reads into an empty buffer.
    const DWORD size = GetFileVersionInfoSizeA(program.path, nullptr);
    ASSERT_NE(size, 0u) << "no version resource, error " << GetLastError();
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoA(program.path, 0, size, info.data()));

    void* fixed = nullptr;
    UINT length = 0;
    // The root block is the binary version record. The pointer leads into info, so it is valid
    // only while that buffer lives.
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", &fixed, &length));
    const auto* numbers = static_cast<const VS_FIXEDFILEINFO*>(fixed);
    // Each DWORD packs two 16-bit parts, the first in the high half: 1.2.3 gives 0x00010002 here
    // and 0x00030000 in the next check, so the fourth part must be 0.
    EXPECT_EQ(numbers->dwFileVersionMS, major << 16 | minor);
    EXPECT_EQ(numbers->dwFileVersionLS, patch << 16);
    EXPECT_EQ(numbers->dwProductVersionMS, major << 16 | minor);
    EXPECT_EQ(numbers->dwFileType, static_cast<DWORD>(VFT_APP));

    const struct {
      const char* name;
      // A std::string, so that the check below compares text and not addresses, and the joined
      // ".exe" name stays alive.
      std::string value;
    } strings[] = {
        {"ProductName", "spr2bmp"},
        {"FileVersion", SPR2BMP_VERSION},
        {"ProductVersion", SPR2BMP_VERSION},
        {"FileDescription", program.description},
        {"LegalCopyright", "Copyright (C) 2026 the spr2bmp developers"},
        {"InternalName", program.name},
        {"OriginalFilename", std::string(program.name) + ".exe"},
    };
    for (const auto& s : strings) {
      void* text = nullptr;
      // The block's name is its language and code page in hex; strings filed under another pair
      // are not found.
      const std::string path = std::string("\\StringFileInfo\\040904B0\\") + s.name;
      ASSERT_TRUE(VerQueryValueA(info.data(), path.c_str(), &text, &length)) << s.name;
      EXPECT_EQ(static_cast<const char*>(text), s.value) << s.name;
    }
  }
}

}  // namespace
