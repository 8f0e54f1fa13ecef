// The header of the built .exe: the Windows that it declares it needs.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

#include "support/fixtures.h"

namespace {

TEST(Executable, DeclaresWindowsVistaAsTheOldestItRunsOn) {
  const Bytes file = ReadFile(SPR2BMP_PATH);
  IMAGE_DOS_HEADER dos;
  ASSERT_GE(file.size(), sizeof dos);
  std::memcpy(&dos, file.data(), sizeof dos);
  IMAGE_NT_HEADERS32 nt;
  ASSERT_GE(file.size(), dos.e_lfanew + sizeof nt);
  std::memcpy(&nt, file.data() + dos.e_lfanew, sizeof nt);
  ASSERT_EQ(nt.Signature, IMAGE_NT_SIGNATURE);
  ASSERT_EQ(nt.OptionalHeader.Magic, IMAGE_NT_OPTIONAL_HDR32_MAGIC);
  // Vista is Windows 6.0, the first with GetTickCount64, which the .exe imports.
  EXPECT_EQ(nt.OptionalHeader.MajorOperatingSystemVersion, 6);
  EXPECT_EQ(nt.OptionalHeader.MinorOperatingSystemVersion, 0);
  EXPECT_EQ(nt.OptionalHeader.MajorSubsystemVersion, 6);
  EXPECT_EQ(nt.OptionalHeader.MinorSubsystemVersion, 0);
}

}  // namespace
