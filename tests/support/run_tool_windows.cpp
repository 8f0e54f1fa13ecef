#include <stdexcept>

#include "support/run_tool.h"
#include "support/windows_process.h"
// After windows.h, which it needs.
#include <psapi.h>

// Windows has no limit on the size of the files one process writes.
const bool CanLimitFileSize = false;

namespace {

// Reads the pipe until the child has closed its end.
std::string ReadToEnd(HANDLE pipe) {
  std::string text;
  char chunk[4096];
  for (DWORD n; ReadFile(pipe, chunk, sizeof chunk, &n, nullptr) && n > 0;) text.append(chunk, n);
  return text;
}

// Wine reads a process's figures from the Unix process that runs it, Wine's
// loader and libraries with the tool, and only while that lives: once the
// tool has ended they read 0, or, in the moment before the Unix process is
// gone, its whole peak (once 38 MiB, for a run that Linux measures below 16 MiB).
// Neither is the tool's own.
bool RunsUnderWine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

// Reads the child's output and waits for it to end.
ToolRun Finish(ChildProcess child) {
  // One after the other: the tool writes at most a line to standard error,
  // far less than a pipe holds, so it never waits for it to be read.
  ToolRun run{-1, ReadToEnd(child.Output), ReadToEnd(child.Errors), {}};
  WaitForSingleObject(child.Process, INFINITE);
  // Windows keeps an ended process's figures while a handle to it is open,
  // and no process ever ran in no memory at all.
  PROCESS_MEMORY_COUNTERS memory{};
  if (!RunsUnderWine() && GetProcessMemoryInfo(child.Process, &memory, sizeof memory) && memory.PeakWorkingSetSize > 0)
    run.PeakResidentKiB = static_cast<long>(memory.PeakWorkingSetSize / 1024);
  run.ExitCode = EndChild(child);
  return run;
}

}  // namespace

ToolRun RunExecutable(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                      const std::filesystem::path& folder) {
  // The tool is started from another folder, so its name must not depend on
  // the current one.
  return Finish(StartChild(std::filesystem::absolute(program), arguments, folder));
}

ToolRun RunTool(const std::vector<std::wstring>& arguments, const std::filesystem::path& folder) {
  return Finish(StartChild(std::filesystem::absolute(SPR2BMP_PATH), arguments, folder));
}

ToolRun RunTool(const std::vector<std::string>& arguments, const std::filesystem::path& folder,
                std::optional<long> fileSizeLimit) {
  if (fileSizeLimit) throw std::invalid_argument("no file size limit on Windows");
  return RunExecutable(SPR2BMP_PATH, arguments, folder);
}
