// Names of any characters, whatever the ANSI code page: the tool reads the
// file named, never the one that the code page would approximate it by, and
// writes the pictures under the names that the sprite file's name gives. The
// report writes names in the code page, as Windows shows them.
// UnicodeNames runs in the code page that Wine takes by default, 1252, and
// CodePage932Names in 932, as under a Japanese Windows.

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

const Bytes TwoFrames = SpriteFile(1, 1, {{0, 0, 1, 1, {7}}, {0, 0, 1, 1, {9}}});
// What stands under the name that the code page would make of the name given.
const Bytes Decoy = SpriteFile(1, 1, {{0, 0, 1, 1, {200}}});

std::string Utf8(const std::wstring& name) { return fs::path(name).string(); }

struct Name {
  const wchar_t* given;
  const wchar_t* decoy;  // the name the code page makes of it, or null
  const char* shown1252;  // in a report, in code page 1252
  const char* shown932;
} const Names[] = {
    {L"\u8868.spr", nullptr, "?.spr", "\x95\x5C.spr"},                      // 表: its second byte is "\" in 932
    {L"\uFF41.spr", L"a.spr", "?.spr", "\x82\x81.spr"},                     // ａ, full width, close to a
    {L"x\u00A5y.spr", L"x\\y.spr", "x\xA5y.spr", "x?y.spr"},                // ¥, close to "\" in 932
    {L"\U0001F600.spr", nullptr, "??.spr", "??.spr"},                        // beyond 16 bits: two units
    {L"\u00E9t\u00E9.spr", L"ete.spr", "\xE9t\xE9.spr", "?t?.spr"},         // é, close to e in 932
};

void ExpectEveryNameReadAsGiven() {
  for (const Name& name : Names) {
    SCOPED_TRACE(Utf8(name.given));
    Workspace folder(TwoFrames, name.given);
    if (name.decoy) {
      fs::create_directories((folder.Path() / name.decoy).parent_path());
      WriteFile(folder.Path() / name.decoy, Decoy);
    }
    const ToolRun run = RunTool({name.given, L"low.pal", L"high.pal"}, folder.Path());
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Output, "");
    const std::wstring stem = fs::path(name.given).stem().wstring();
    EXPECT_EQ(ReadPicture(folder.Path() / (stem + L"_0.bmp")).Pixel(0, 0), Paint(7));
    EXPECT_EQ(ReadPicture(folder.Path() / (stem + L"_1.bmp")).Pixel(0, 0), Paint(9));
    std::vector<std::string> names{"high.pal", "low.pal", Utf8(name.given), Utf8(stem + L"_0.bmp"),
                                   Utf8(stem + L"_1.bmp")};
    if (name.decoy) names.push_back(Utf8(fs::path(name.decoy).begin()->wstring()));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(FolderNames(folder.Path()), names);
    if (name.decoy && fs::path(name.decoy).has_parent_path()) {
      EXPECT_EQ(FolderNames((folder.Path() / name.decoy).parent_path()),
                std::vector<std::string>{fs::path(name.decoy).filename().string()});
    }
  }
}

// A palette missing under the name given, while the name the code page
// makes of it exists.
void ExpectMissingNamesShownInTheCodePage(const char* Name::*shown) {
  for (const Name& name : Names) {
    SCOPED_TRACE(Utf8(name.given));
    Workspace folder(TwoFrames);
    if (name.decoy) {
      fs::create_directories((folder.Path() / name.decoy).parent_path());
      WriteFile(folder.Path() / name.decoy, RampPalette(3));
    }
    const ToolRun run = RunTool({L"hero.spr", L"low.pal", name.given}, folder.Path());
    ExpectReport(run, "EFOpenError", std::string("Cannot open file ") + name.*shown);
    EXPECT_FALSE(fs::exists(folder.Path() / "hero_0.bmp"));
  }
}

TEST(UnicodeNames, AreReadAsGiven) { ExpectEveryNameReadAsGiven(); }

TEST(UnicodeNames, AreShownInTheReportInCodePage1252) {
  if (GetACP() != 1252) GTEST_SKIP() << "the report is in code page " << GetACP() << " here, not 1252";
  ExpectMissingNamesShownInTheCodePage(&Name::shown1252);
}

class CodePage932Names : public InCodePage932 {};

TEST_F(CodePage932Names, AreReadAsGiven) { ExpectEveryNameReadAsGiven(); }

TEST_F(CodePage932Names, AreShownInTheReport) { ExpectMissingNamesShownInTheCodePage(&Name::shown932); }

}  // namespace
