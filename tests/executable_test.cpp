// The headers of the built .exe files: the Windows that each declares it
// needs, and that it may be loaded anywhere with its data not executable;
// and their manifest.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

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

// Windows runs a program without an execution level as an old installer,
// whose writes to a folder that the user may not write go to a copy in the
// VirtualStore. The run level is read as the system reads the manifest as
// the program starts, and the Windows versions from its text.
TEST(Executable, RunsAsItsInvokerOnTheWindowsItNames) {
  // CREATEPROCESS_MANIFEST_RESOURCE_ID, whose macro follows UNICODE.
  const LPCSTR ProcessManifest = MAKEINTRESOURCEA(1);
  const char* const windows[] = {
      "{e2011457-1546-43c5-a5fe-008deee3d3f0}",  // Vista
      "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // 7
      "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // 8
      "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // 8.1
      "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // 10 and 11
  };
  for (const char* program : Programs) {
    SCOPED_TRACE(program);
    ACTCTXA manifest{};
    manifest.cbSize = sizeof manifest;
    manifest.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    manifest.lpSource = program;
    manifest.lpResourceName = ProcessManifest;
    const HANDLE context = CreateActCtxA(&manifest);
    ASSERT_NE(context, INVALID_HANDLE_VALUE) << "no manifest that the system takes, error " << GetLastError();
    ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION level{};
    SIZE_T size = 0;
    EXPECT_TRUE(QueryActCtxW(0, context, nullptr, RunlevelInformationInActivationContext, &level, sizeof level, &size));
    ReleaseActCtx(context);
    EXPECT_EQ(level.RunLevel, ACTCTX_RUN_LEVEL_AS_INVOKER);
    EXPECT_EQ(level.UiAccess, 0u);

    const HMODULE image = LoadLibraryExA(program, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(image, nullptr) << GetLastError();
    const HRSRC found = FindResourceA(image, ProcessManifest, RT_MANIFEST);
    const HGLOBAL loaded = found ? LoadResource(image, found) : nullptr;
    const std::string text =
        loaded ? std::string(static_cast<const char*>(LockResource(loaded)), SizeofResource(image, found)) : "";
    FreeLibrary(image);
    for (const char* id : windows)
      EXPECT_NE(text.find(std::string("<supportedOS Id=\"") + id + "\"/>"), std::string::npos) << id;
  }
}

}  // namespace
