#include "platform/program.h"

#include <gtest/gtest.h>

namespace {

TEST(FailureReport, EndsTheMessageWithOneFullStop) {
  const struct {
    Exception failure;
    const char* text;
  } cases[] = {
      {EFOpenError("a.pal", nullptr), "Exception EFOpenError in module spr2bmp at 00401ABC.\nCannot open file a.pal.\r\n"},
      {EFOpenError("", nullptr), "Exception EFOpenError in module spr2bmp at 00401ABC.\nCannot open file .\r\n"},
      {EFCreateError("x/a_1.bmp", nullptr),
       "Exception EFCreateError in module spr2bmp at 00401ABC.\nCannot create file x/a_1.bmp.\r\n"},
      {EWriteError(nullptr), "Exception EWriteError in module spr2bmp at 00401ABC.\nStream write error.\r\n"},
      {Exception("EFOpenError", "Cannot open file trail.", nullptr),
       "Exception EFOpenError in module spr2bmp at 00401ABC.\nCannot open file trail.\r\n"},
      {Exception("EOutOfResources", "", nullptr), "Exception EOutOfResources in module spr2bmp at 00401ABC.\n\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(FailureReport(c.failure, "spr2bmp", 0x401ABC), c.text);
}

TEST(FailureReport, PrintsTheOffsetAsEightUpperCaseDigits) {
  EXPECT_EQ(FailureReport(EWriteError(nullptr), "spr2bmp.exe", 0xab),
            "Exception EWriteError in module spr2bmp.exe at 000000AB.\nStream write error.\r\n");
}

TEST(FailureReport, IsCutAt1023Bytes) {
  const std::string name(4000, 'n');
  const std::string text = FailureReport(EFOpenError(name, nullptr), "spr2bmp", 0);
  const std::string start = "Exception EFOpenError in module spr2bmp at 00000000.\nCannot open file nnn";
  ASSERT_EQ(text.size(), 1023u);
  EXPECT_EQ(text.substr(0, start.size()), start);
  EXPECT_EQ(text.back(), 'n');
}

}  // namespace
