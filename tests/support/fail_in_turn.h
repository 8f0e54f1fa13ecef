#pragma once
// Whole runs of a tool in this test process with one call to the system, or
// one allocation, failed in turn: the first, then the second, and so on for
// every one that a run makes. The test gives the run and what it expects of
// each; after each, the process holds as many descriptors open as before.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "support/run_tool.h"
#include "support/system_faults.h"

namespace faults {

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

// Fails each of the calls of a run without failures, `clean`, in turn, and
// each read or write of them also falling short. `expect` checks each run
// with the call that failed, how, and the call of that number in `clean`.
// A run that failed no call, having made fewer, is given to `unfailed`; if
// there is none, such a run fails the test.
void FailEachCall(const ArmedRun& run, const std::vector<CallMade>& clean,
                  const std::function<void(const ToolRun&, const CallMade& failed, Failure how,
                                           const CallMade& cleanCall)>& expect,
                  const std::function<void(const ToolRun&)>& unfailed = {});

// Runs once unarmed, as the first run in a process also makes what the
// process keeps for good; then once counting the allocations of a run,
// which must succeed, with `keepClean` called after it; then fails each of
// them in turn. A run that fails reports that it ran out of memory, and
// `expectUnfinished` checks it; with `threaded`, a run may succeed instead,
// its thread that ran out of memory leaving its work to the others, and
// `expectClean` checks it. Returns how many allocations a run makes.
std::size_t FailEachAllocation(const ArmedRun& run, bool threaded, const std::function<void()>& keepClean,
                               const std::function<void()>& expectClean,
                               const std::function<void()>& expectUnfinished);

}  // namespace faults
