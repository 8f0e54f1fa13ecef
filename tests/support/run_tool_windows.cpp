#include <stdexcept>

#include "support/run_tool.h"
#include "support/windows_process.h"
// After windows.h, which it needs.
#include <psapi.h>

// Windows has no limit on the size of the files one process writes.
const bool CanLimitFileSize = false;

ToolRun RunToolCopy(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                    const std::filesystem::path& folder) {
  // The tool is started from another folder, so its name must not depend on
  // the current one.
  ChildProcess child = StartChild(std::filesystem::absolute(program), arguments, folder);
  ToolRun run{-1, {}, 0};
  char chunk[4096];
  for (DWORD n; ReadFile(child.Output, chunk, sizeof chunk, &n, nullptr) && n > 0;) run.Output.append(chunk, n);
  WaitForSingleObject(child.Process, INFINITE);
  PROCESS_MEMORY_COUNTERS memory{};
  if (GetProcessMemoryInfo(child.Process, &memory, sizeof memory))
    run.PeakResidentKiB = static_cast<long>(memory.PeakWorkingSetSize / 1024);
  run.ExitCode = EndChild(child);
  return run;
}

ToolRun RunTool(const std::vector<std::string>& arguments, const std::filesystem::path& folder,
                std::optional<long> fileSizeLimit) {
  if (fileSizeLimit) throw std::invalid_argument("no file size limit on Windows");
  return RunToolCopy(SPR2BMP_PATH, arguments, folder);
}
