#include "os/windows/file_names.h"

#include <gtest/gtest.h>

namespace {

TEST(LongForm, OpensFilesOnDisksAndRefusesDevicesAndPipes) {
  const struct {
    const wchar_t* full;
    const wchar_t* longForm;  // empty: refused
  } cases[] = {
      {L"C:\\art\\HERO.SPR", L"\\\\?\\C:\\art\\HERO.SPR"},
      {L"z:\\x", L"\\\\?\\z:\\x"},
      {L"\\\\server\\share\\HERO.SPR", L"\\\\?\\UNC\\server\\share\\HERO.SPR"},
      {L"\\\\?\\C:\\art\\HERO.SPR", L"\\\\?\\C:\\art\\HERO.SPR"},
      {L"\\\\?\\UNC\\server\\share\\x", L"\\\\?\\UNC\\server\\share\\x"},
      {L"\\\\?\\unc\\server\\share\\x", L"\\\\?\\unc\\server\\share\\x"},
      {L"\\\\.\\C:\\art\\HERO.SPR", L"\\\\?\\C:\\art\\HERO.SPR"},
      {L"\\\\server\\pipes\\x", L"\\\\?\\UNC\\server\\pipes\\x"},  // a share named so
      {L"\\\\.\\pipe\\sprites", L""},
      {L"\\\\.\\PIPE\\sprites", L""},
      {L"\\\\.\\NUL", L""},
      {L"\\\\.\\COM1", L""},
      {L"\\\\.\\C:", L""},  // the volume itself
      {L"\\\\server\\pipe\\sprites", L""},
      {L"\\\\server\\PIPE\\sprites", L""},
      {L"\\\\?\\UNC\\server\\pipe\\sprites", L""},
      {L"\\\\?\\GLOBALROOT\\Device\\NamedPipe\\sprites", L""},
      {L"\\\\?\\NUL", L""},
      {L"\\\\server", L""},
      {L"\\\\server\\", L""},
      {L"", L""},
  };
  // The match is exact, so z: and unc must keep their lower case.
  for (const auto& c : cases) EXPECT_EQ(LongForm(c.full), c.longForm);
}

}  // namespace
