/*
 * Checks how failures are worded and how a run ends. FailureReport is called directly with a
 * chosen module and offset, so its text can be compared byte for byte. RunCapturing sends a body
 * through RunProgram with standard output captured, and ExpectReportOf then checks the exit code
 * and the parts of the report that do not depend on the running test program.
 */
#include "base/program.h"

#include <gtest/gtest.h>

#include <new>

namespace {

TEST(FailureReport, EndsTheMessageWithOneFullStop) {
  const struct {
    // Held as a plain Exception: the kind printed is the string that the object carries, not its
    // C++ type.
    Exception failure;
    const char* module;
    // Padded with zeros on the left: 0xab gives 000000AB.
    std::uintptr_t offset;  // printed as eight upper-case digits
    const char* text;
  } cases[] = {
      {EFOpenError("a.pal", nullptr), "spr2bmp", 0x401ABC,
       "Exception EFOpenError in module spr2bmp at 00401ABC.\nCannot open file a.pal.\r\n"},
      {EFOpenError("", nullptr), "spr2bmp", 0x401ABC,
       "Exception EFOpenError in module spr2bmp at 00401ABC.\nCannot open file .\r\n"},
      {EFCreateError("x/a_1.bmp", nullptr), "spr2bmp", 0x401ABC,
       "Exception EFCreateError in module spr2bmp at 00401ABC.\nCannot create file x/a_1.bmp.\r\n"},
      {EWriteError(nullptr), "spr2bmp", 0x401ABC,
       "Exception EWriteError in module spr2bmp at 00401ABC.\nStream write error.\r\n"},
      {Exception("EFOpenError", "Cannot open file trail.", nullptr), "spr2bmp", 0x401ABC,
       "Exception EFOpenError in module spr2bmp at 00401ABC.\nCannot open file trail.\r\n"},
      {Exception("EOutOfResources", "", nullptr), "spr2bmp", 0x401ABC,
       "Exception EOutOfResources in module spr2bmp at 00401ABC.\n\r\n"},
      {EWriteError(nullptr), "spr2bmp.exe", 0xab,
       "Exception EWriteError in module spr2bmp.exe at 000000AB.\nStream write error.\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(FailureReport(c.failure, c.module, c.offset), c.text);
}

TEST(FailureReport, IsCutAt1023Bytes) {
  // The name alone is longer than the limit, so the cut falls inside it.
  const std::string name(4000, 'n');
  const std::string text = FailureReport(EFOpenError(name, nullptr), "spr2bmp", 0);
  const std::string start = "Exception EFOpenError in module spr2bmp at 00000000.\nCannot open file nnn";
  ASSERT_EQ(text.size(), 1023u);
  EXPECT_EQ(text.substr(0, start.size()), start);
  // The cut makes no room for an ending: the full stop and the CR LF are lost with the rest of the
  // name.
  EXPECT_EQ(text.back(), 'n');
}

}  // namespace

namespace {

struct ProgramRun {
  int ExitCode;
  std::string Output;
};

// Takes a plain function pointer, so a lambda passed here can capture nothing. The arguments are
// laid out as for main: one writable string, then a null pointer that the count of 1 leaves out.
ProgramRun RunCapturing(void (*body)()) {
  char program[] = "spr2bmp";
  char* argv[] = {program, nullptr};
  ::testing::internal::CaptureStdout();
  const int code = RunProgram(1, argv, body);
  return {code, ::testing::internal::GetCapturedStdout()};
}

// Checks the kind and the message of the report; its exact bytes are the
// business of FailureReport (and the captured text's line ends may be
// translated where the tests run).
void ExpectReportOf(const ProgramRun& run, const std::string& kind, const std::string& message) {
  EXPECT_EQ(run.ExitCode, 1);
  const std::string head = "Exception " + kind + " in module ";
  EXPECT_EQ(run.Output.substr(0, head.size()), head) << run.Output;
  // The search starts with the full stop and line feed that end the first line, so the message
  // must open the second line and not merely occur somewhere.
  EXPECT_NE(run.Output.find(".\n" + message), std::string::npos) << run.Output;
}

TEST(RunProgram, EndsQuietlyWithZeroWhenTheBodyReturns) {
  const ProgramRun run = RunCapturing([] {
    // Asked inside the body, once RunProgram has been given the arguments. An index below or far
    // beyond them yields an empty string and no failure.
    EXPECT_EQ(ParamStr(-1), "");
    EXPECT_EQ(ParamStr(1000), "");
  });
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Output, "");
}

TEST(RunProgram, ReportsTheFirstFailureAndEndsWithOne) {
  ExpectReportOf(RunCapturing([] { throw EFOpenError("a b.spr", RaiseSite()); }), "EFOpenError",
                 "Cannot open file a b.spr.");
  // A bad_alloc carries no kind or message of its own, so RunProgram has to supply both.
  ExpectReportOf(RunCapturing([] { throw std::bad_alloc(); }), "EOutOfMemory", "Out of memory.");
}

}  // namespace
