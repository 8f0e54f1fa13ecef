// An input named as a pipe is refused by its name: opening it would connect
// to the pipe's server, which would take the tool for a client.

#include <windows.h>

#include <gtest/gtest.h>

#include "support/expect_report.h"
#include "support/fixtures.h"
#include "support/run_tool.h"
#include "support/workspace.h"

namespace {

TEST(PipeNames, AreRefusedWithoutConnecting) {
  const std::string pipe = "\\\\.\\pipe\\spr2bmp-test-" + std::to_string(GetCurrentProcessId());
  // Not waiting, so that ConnectNamedPipe tells at once whether a client came.
  const HANDLE server = CreateNamedPipeA(pipe.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_NOWAIT,
                                         PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  const std::vector<std::string> runs[] = {{pipe, "low.pal", "high.pal"}, {"hero.spr", pipe, "high.pal"},
                                           {"hero.spr", "low.pal", pipe}};
  for (const auto& arguments : runs) {
    Workspace folder(SpriteFile(1, 1, {{0, 0, 1, 1, {7}}}));
    ExpectReport(folder.Run(arguments), "EFOpenError", "Cannot open file " + pipe);
    EXPECT_FALSE(ConnectNamedPipe(server, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PIPE_LISTENING)) << "a client connected";
  }
  CloseHandle(server);
}

}  // namespace
