/*
 * Repeats a run with a different allocation failing each time, and checks how it ends and that no
 * handle stays open. FailEachAllocation first counts the allocations of a successful run, then
 * goes through their numbers. RunInProcess takes the same pair of callbacks and calls them right
 * around RunProgram, so that the harness's own allocations are not counted.
 */
#include "support/fail_in_turn.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <filesystem>
#include <iterator>
#include <stdexcept>
#include <string>

#include "base/program.h"
#include "support/allocation_faults.h"
#include "support/expect_report.h"

namespace faults {

// Only a comparison of two results means anything: under /proc, the descriptor that lists the
// folder is counted too, each time alike.
int OpenDescriptors() {
#ifdef _WIN32
  DWORD handles = 0;
  ::GetProcessHandleCount(::GetCurrentProcess(), &handles);
  return static_cast<int>(handles);
#else
  namespace fs = std::filesystem;
  return static_cast<int>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
#endif
}

// The pointers lead into the strings of `arguments`, which must outlive the result unchanged. The
// closing null is why callers pass the size less one as the count.
std::vector<char*> ArgumentVector(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  return argv;
}

#ifdef _WIN32
// The backend writes to the handle of standard output, whose bytes are kept
// in a file of their own: GoogleTest's capture would read them back as
// text, without the report's CR.
ToolRun RunInProcess(std::vector<char*>& argv, void (*body)(), const std::function<void()>& arm,
                     const std::function<void()>& disarm) {
  wchar_t folder[MAX_PATH + 1], name[MAX_PATH + 1];
  if (!::GetTempPathW(MAX_PATH + 1, folder) || !::GetTempFileNameW(folder, L"out", 0, name))
    throw std::runtime_error("no file for the standard output");
  // The file is deleted when this handle closes, so the output has to be read back through the
  // same handle.
  const HANDLE kept = ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (kept == INVALID_HANDLE_VALUE) throw std::runtime_error("no file for the standard output");
  const HANDLE before = ::GetStdHandle(STD_OUTPUT_HANDLE);
  ::SetStdHandle(STD_OUTPUT_HANDLE, kept);
  arm();
  const int code = RunProgram(static_cast<int>(argv.size()) - 1, argv.data(), body);
  disarm();
  ::SetStdHandle(STD_OUTPUT_HANDLE, before);
  std::string output(::GetFileSize(kept, nullptr), '\0');
  // Writing left the file pointer at the end, so it is moved to the start before the read.
  DWORD read = 0;
  ::SetFilePointer(kept, 0, nullptr, FILE_BEGIN);
  const bool whole = ::ReadFile(kept, output.data(), static_cast<DWORD>(output.size()), &read, nullptr) &&
                     read == output.size();
  ::CloseHandle(kept);
  if (!whole) throw std::runtime_error("the standard output cannot be read back");
  return {code, output, "", 0};
}
#else
ToolRun RunInProcess(std::vector<char*>& argv, void (*body)(), const std::function<void()>& arm,
                     const std::function<void()>& disarm) {
  ::testing::internal::CaptureStdout();
  // Armed after the capture starts and disarmed before its text is fetched, as both may allocate.
  arm();
  const int code = RunProgram(static_cast<int>(argv.size()) - 1, argv.data(), body);
  disarm();
  return {code, ::testing::internal::GetCapturedStdout(), "", 0};
}
#endif

std::size_t FailEachAllocation(const ArmedRun& run, bool threaded, const std::function<void()>& keepClean,
                               const std::function<void()>& expectClean,
                               const std::function<void()>& expectUnfinished, std::size_t spread) {
  // A run that is not counted comes first, so that what is allocated or opened once per process is
  // out of the way. Otherwise the count could include numbers that later runs never reach.
  run([] {}, [] {});
  std::size_t allocations = 0;
  const ToolRun reference = run([] { ArmAllocations(0); }, [&] { allocations = DisarmAllocations(); });
  EXPECT_EQ(reference.ExitCode, 0) << reference.Output;
  keepClean();
  const int descriptors = OpenDescriptors();

  // Spreads the failures over the whole run: 1000 allocations and a spread of 10 give a step of
  // 99, hence 1, 100 and so on up to 991, eleven runs. A spread of 0 tries every number.
  const std::size_t step = spread > 0 && allocations > spread ? (allocations - 1) / spread : 1;
  for (std::size_t number = 1; number <= allocations; number += step) {
    SCOPED_TRACE("allocation " + std::to_string(number));
    const ToolRun result = run([&] { ArmAllocations(number); }, [] { DisarmAllocations(); });
    // With threads, a run may succeed in spite of the failure, and must then be silent and
    // complete. Without them, exit code 0 goes to the other branch, where ExpectReport rejects it.
    if (threaded && result.ExitCode == 0) {
      EXPECT_EQ(result.Output, "");
      expectClean();
    } else {
      ExpectReport(result, "EOutOfMemory", "Out of memory");
      expectUnfinished();
    }
    EXPECT_EQ(OpenDescriptors(), descriptors);
  }
  // Lets the caller notice a count of 0, with which the loop has tested nothing.
  return allocations;
}

}  // namespace faults
