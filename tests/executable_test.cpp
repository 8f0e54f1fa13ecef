// The headers of the built .exe files: the Windows that each declares it
// needs, and that it may be loaded anywhere with its data not executable.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

#include "support/fixtures.h"

namespace {

IMAGE_NT_HEADERS32 Headers(const char* path) {
  const Bytes file = ReadFile(path);
  IMAGE_DOS_HEADER dos;
  IMAGE_NT_HEADERS32 nt{};
  EXPECT_GE(file.size(), sizeof dos) << path;
  if (file.size() < sizeof dos) return nt;
  std::memcpy(&dos, file.data(), sizeof dos);
  EXPECT_GE(file.size(), dos.e_lfanew + sizeof nt) << path;
  if (file.size() < dos.e_lfanew + sizeof nt) return nt;
  std::memcpy(&nt, file.data() + dos.e_lfanew, sizeof nt);
  EXPECT_EQ(nt.Signature, IMAGE_NT_SIGNATURE) << path;
  EXPECT_EQ(nt.OptionalHeader.Magic, IMAGE_NT_OPTIONAL_HDR32_MAGIC) << path;
  return nt;
}

const char* const Programs[] = {SPR2BMP_PATH, BMP2SPR_PATH};

TEST(Executable, DeclaresWindowsVistaAsTheOldestItRunsOn) {
  for (const char* program : Programs) {
    const auto header = Headers(program).OptionalHeader;
    // Vista is Windows 6.0, the first with GetTickCount64, which the .exe imports.
    EXPECT_EQ(header.MajorOperatingSystemVersion, 6) << program;
    EXPECT_EQ(header.MinorOperatingSystemVersion, 0) << program;
    EXPECT_EQ(header.MajorSubsystemVersion, 6) << program;
    EXPECT_EQ(header.MinorSubsystemVersion, 0) << program;
  }
}

TEST(Executable, TakesAddressSpaceLayoutRandomizationAndDataExecutionPrevention) {
  for (const char* program : Programs) {
    const IMAGE_NT_HEADERS32 nt = Headers(program);
    EXPECT_TRUE(nt.OptionalHeader.DllCharacteristics & IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE) << program;
    EXPECT_TRUE(nt.OptionalHeader.DllCharacteristics & IMAGE_DLLCHARACTERISTICS_NX_COMPAT) << program;
    // Without its relocations the loader could only put it at its image base.
    EXPECT_FALSE(nt.FileHeader.Characteristics & IMAGE_FILE_RELOCS_STRIPPED) << program;
    EXPECT_NE(nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_BASERELOC].Size, 0u) << program;
  }
}

}  // namespace
