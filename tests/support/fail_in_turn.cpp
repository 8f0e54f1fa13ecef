#include "support/fail_in_turn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>

#include "platform/program.h"
#include "support/allocation_faults.h"
#include "support/expect_report.h"

namespace faults {

namespace {

int OpenDescriptors() {
  namespace fs = std::filesystem;
  return static_cast<int>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

}  // namespace

std::vector<char*> ArgumentVector(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  return argv;
}

ToolRun RunInProcess(std::vector<char*>& argv, void (*body)(), const std::function<void()>& arm,
                     const std::function<void()>& disarm) {
  ::testing::internal::CaptureStdout();
  arm();
  const int code = RunProgram(static_cast<int>(argv.size()) - 1, argv.data(), body);
  disarm();
  return {code, ::testing::internal::GetCapturedStdout(), "", 0};
}

void FailEachCall(const ArmedRun& run, const std::vector<CallMade>& clean,
                  const std::function<void(const ToolRun&, const CallMade&, Failure, const CallMade&)>& expect,
                  const std::function<void(const ToolRun&)>& unfailed) {
  const int descriptors = OpenDescriptors();
  for (std::size_t number = 1; number <= clean.size(); ++number) {
    const bool shortens = clean[number - 1].Kind == Call::Read || clean[number - 1].Kind == Call::Write;
    for (const Failure how : {Failure::Error, Failure::Short}) {
      if (how == Failure::Short && !shortens) continue;
      std::vector<CallMade> calls;
      const ToolRun result = run([&] { Arm(number, how); }, [&] { calls = Disarm(); });
      const auto failed = std::find_if(calls.begin(), calls.end(), [](const CallMade& call) { return call.Failed; });
      if (failed == calls.end()) {
        if (unfailed) {
          unfailed(result);
        } else {
          ADD_FAILURE() << "call " << number << " was not made, of " << calls.size();
        }
        continue;
      }
      SCOPED_TRACE("call " + std::to_string(number) + (how == Failure::Short ? " falling short" : " failing") +
                   ": " + std::to_string(static_cast<int>(failed->Kind)) + " on " + failed->File);
      expect(result, *failed, how, clean[number - 1]);
      EXPECT_EQ(OpenDescriptors(), descriptors);
    }
  }
}

std::size_t FailEachAllocation(const ArmedRun& run, bool threaded, const std::function<void()>& keepClean,
                               const std::function<void()>& expectClean,
                               const std::function<void()>& expectUnfinished) {
  run([] {}, [] {});
  std::size_t allocations = 0;
  const ToolRun reference = run([] { ArmAllocations(0); }, [&] { allocations = DisarmAllocations(); });
  EXPECT_EQ(reference.ExitCode, 0) << reference.Output;
  keepClean();
  const int descriptors = OpenDescriptors();

  for (std::size_t number = 1; number <= allocations; ++number) {
    SCOPED_TRACE("allocation " + std::to_string(number));
    const ToolRun result = run([&] { ArmAllocations(number); }, [] { DisarmAllocations(); });
    if (threaded && result.ExitCode == 0) {
      EXPECT_EQ(result.Output, "");
      expectClean();
    } else {
      ExpectReport(result, "EOutOfMemory", "Out of memory");
      expectUnfinished();
    }
    EXPECT_EQ(OpenDescriptors(), descriptors);
  }
  return allocations;
}

}  // namespace faults
