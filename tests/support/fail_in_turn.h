#pragma once
// Whole runs of a tool in this test process with one call, or one
// allocation, failed in turn: the first, then the second, and so on for
// every one that a run makes. The test gives the run and what it expects of
// each; after each, the process holds as many descriptors open as before.
//
// Calls are failed at one of two layers, each of which says how it counts
// and fails them: the tool's seam to the system (Seam, all systems), and on
// POSIX the C library's calls beneath the backend (SystemCalls).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "support/run_tool.h"
#include "support/seam_faults.h"

namespace faults {

// The files (descriptors, handles) that the process holds open.
int OpenDescriptors();

// The arguments as main takes them, pointing into `arguments`; made before a
// run is armed, so that their allocations are not counted.
std::vector<char*> ArgumentVector(const std::vector<std::string>& arguments);

// Runs `body` as the program does, with `argv`, in this process and with
// its standard output kept: `arm` is called just before it starts, and
// `disarm` just after it ends.
ToolRun RunInProcess(std::vector<char*>& argv, void (*body)(), const std::function<void()>& arm,
                     const std::function<void()>& disarm);

// A run of the tool, with `arm` called just before it starts and `disarm`
// just after it ends.
using ArmedRun = std::function<ToolRun(const std::function<void()>& arm, const std::function<void()>& disarm)>;

// The seam's calls as a layer at which the calls are failed.
struct Seam {
  using CallMade = seam::CallMade;
  using Failure = seam::Failure;
  static std::vector<Failure> FailuresOf(const CallMade& call) { return seam::FailuresOf(call.Kind); }
  static void Arm(std::size_t number, Failure how) { seam::Arm(number, how); }
  static std::vector<CallMade> Disarm() { return seam::Disarm(); }
};

// Fails each call of `numbers` (1 is the first) of a run without failures,
// `clean`, in turn, in each way that `Layer` fails a call of its kind.
// `expect` checks each run with the call that failed, how, and the call of
// that number in `clean`. A run that failed no call, having made fewer, is
// given to `unfailed`; if there is none, such a run fails the test.
template <class Layer>
void FailEachCall(const ArmedRun& run, const std::vector<typename Layer::CallMade>& clean,
                  const std::vector<std::size_t>& numbers,
                  const std::function<void(const ToolRun&, const typename Layer::CallMade& failed,
                                           typename Layer::Failure how,
                                           const typename Layer::CallMade& cleanCall)>& expect,
                  const std::function<void(const ToolRun&)>& unfailed = {}) {
  using CallMade = typename Layer::CallMade;
  const int descriptors = OpenDescriptors();
  for (const std::size_t number : numbers) {
    for (const typename Layer::Failure how : Layer::FailuresOf(clean[number - 1])) {
      std::vector<CallMade> calls;
      const ToolRun result = run([&] { Layer::Arm(number, how); }, [&] { calls = Layer::Disarm(); });
      const auto failed = std::find_if(calls.begin(), calls.end(), [](const CallMade& call) { return call.Failed; });
      if (failed == calls.end()) {
        if (unfailed) {
          unfailed(result);
        } else {
          ADD_FAILURE() << "call " << number << " was not made, of " << calls.size();
        }
        continue;
      }
      SCOPED_TRACE("call " + std::to_string(number) + " failing (" + std::to_string(static_cast<int>(how)) +
                   "): " + std::to_string(static_cast<int>(failed->Kind)) + " on " + failed->File);
      expect(result, *failed, how, clean[number - 1]);
      EXPECT_EQ(OpenDescriptors(), descriptors);
    }
  }
}

// The numbers of all the calls of `clean`.
template <class CallMade>
std::vector<std::size_t> EveryCall(const std::vector<CallMade>& clean) {
  std::vector<std::size_t> numbers(clean.size());
  for (std::size_t k = 0; k < numbers.size(); ++k) numbers[k] = k + 1;
  return numbers;
}

// The numbers of some of the calls of `clean`, for a run too long to fail
// every call: of each kind of call on each kind of file, as `group` tells
// them apart, the first, the last, and `between` spread evenly between.
template <class CallMade>
std::vector<std::size_t> SpreadCalls(const std::vector<CallMade>& clean,
                                     const std::function<std::string(const CallMade&)>& group, std::size_t between) {
  std::vector<std::string> groups;
  std::vector<std::vector<std::size_t>> members;
  for (std::size_t k = 0; k < clean.size(); ++k) {
    const std::string name = group(clean[k]);
    const auto known = std::find(groups.begin(), groups.end(), name);
    if (known == groups.end()) {
      groups.push_back(name);
      members.push_back({k + 1});
    } else {
      members[known - groups.begin()].push_back(k + 1);
    }
  }
  std::vector<std::size_t> numbers;
  for (const std::vector<std::size_t>& numbersOfGroup : members) {
    const std::size_t steps = std::min(between + 1, numbersOfGroup.size() - 1);
    numbers.push_back(numbersOfGroup.front());
    for (std::size_t step = 1; step <= steps; ++step)
      numbers.push_back(numbersOfGroup[step * (numbersOfGroup.size() - 1) / steps]);
  }
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  return numbers;
}

// Fails the calls or the allocations of each of `runs`, as `fail` does with
// one, and tells how many a run makes: `fail` returns that count, and each
// run names itself by its `what`.
template <class Runs, class Fail>
void FailEachRunInTurn(const Runs& runs, const Fail& fail, const char* counted) {
  for (const auto& run : runs) {
    SCOPED_TRACE(run.what);
    const std::size_t count = fail(run);
    EXPECT_GT(count, 0u);
    std::cout << run.what << " makes " << count << " " << counted << "\n";
  }
}

// Runs once unarmed, as the first run in a process also makes what the
// process keeps for good; then once counting the allocations of a run,
// which must succeed, with `keepClean` called after it; then fails each of
// them in turn. A run that fails reports that it ran out of memory, and
// `expectUnfinished` checks it; with `threaded`, a run may succeed instead,
// its thread that ran out of memory leaving its work to the others, and
// `expectClean` checks it. With `spread`, only about that many allocations
// are failed, evenly apart from the first on. Returns how many allocations
// a run makes.
std::size_t FailEachAllocation(const ArmedRun& run, bool threaded, const std::function<void()>& keepClean,
                               const std::function<void()>& expectClean,
                               const std::function<void()>& expectUnfinished, std::size_t spread = 0);

}  // namespace faults
