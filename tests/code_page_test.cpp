// Windows in code page 932, where the second byte of many characters is 0x5C,
// the byte of "\": the tool reads names by characters. "表" is 0x95 0x5C.
// The tests build their file names from wide strings, which Windows stores
// as they are.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "support/code_page_932.h"
#include "support/expect_report.h"
#include "support/fixtures.h"
#include "support/run_tool.h"
#include "support/workspace.h"

namespace fs = std::filesystem;

namespace {

class CodePage932 : public InCodePage932 {
 protected:
  std::vector<std::wstring> Names() const {
    std::vector<std::wstring> names;
    for (const auto& entry : fs::directory_iterator(Folder.Path())) names.push_back(entry.path().filename().wstring());
    std::sort(names.begin(), names.end());
    return names;
  }

  TempFolder Folder;
};

TEST_F(CodePage932, ASecondByte5CEndsNoFolderName) {
  WriteInputs(Folder.Path(), SpriteFile(1, 1, {{0, 0, 1, 1, {7}}, {0, 0, 1, 1, {9}}}), L"a.b\u8868");
  const ToolRun run = RunTool({"a.b\x95\x5C", "low.pal", "high.pal"}, Folder.Path());
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Output, "");
  EXPECT_EQ(Names(), (std::vector<std::wstring>{L"a.b\u8868", L"a_0.bmp", L"a_1.bmp", L"high.pal", L"low.pal"}));
}

// "\u3042" is 0x82 0xA0 here, and E3 81 82 in UTF-8, as the tools hold
// names: read by this code page, 0x82 would take the "\" after it.
TEST_F(CodePage932, Bmp2sprFindsThePicturesInAFolderOfSuchAName) {
  const fs::path folder = Folder.Path() / L"\u3042";
  fs::create_directory(folder);
  WriteInputs(folder, SpriteFile(1, 1, {{0, 0, 1, 1, {7}}, {0, 0, 1, 1, {9}}}));
  const std::vector<std::string> names = {"\x82\xA0\\hero.spr", "\x82\xA0\\low.pal", "\x82\xA0\\high.pal"};
  ASSERT_EQ(RunTool(names, Folder.Path()).ExitCode, 0);
  fs::remove(folder / "hero.spr");
  const ToolRun run = RunExecutable(BMP2SPR_PATH, names, Folder.Path());
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Output, "");
  EXPECT_TRUE(fs::exists(folder / "hero.spr"));
}

TEST_F(CodePage932, TheModuleIsNamedByCharacters) {
  fs::copy_file(SPR2BMP_PATH, Folder.Path() / L"\u8868.exe");
  ExpectReport(RunExecutable(Folder.Path() / L"\u8868.exe", {"a.spr", "nope.pal", "high.pal"}, Folder.Path()),
               "EFOpenError", "Cannot open file nope.pal", "\x95\x5C.exe");
}

}  // namespace
