/*
 * Sets up a folder, runs a program's work in it and checks what it leaves behind. Run and
 * RunInChild both begin with Prepare, which clears leftovers and rebuilds the arguments before the
 * run is armed. ExpectFiles then compares the folder with the inputs and the outcomes that the
 * test allows.
 */
#include "support/fault_inputs.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <utility>

#include "base/program.h"

namespace fs = std::filesystem;

Inputs::Inputs(const char* program, void (*body)(), int frames, Files inputs, Files before)
    : Body(body), Frames(frames), InputFiles(std::move(inputs)), FilesBefore(std::move(before)) {
  Arguments = {program, Name("hero.spr"), Name("low.pal"), Name("high.pal")};
}

std::string Inputs::Name(const std::string& name) const { return (Runs.Path() / name).string(); }

std::string Inputs::Folder() const { return (Runs.Path() / "").string(); }

ToolRun Inputs::Run(const std::function<void()>& arm, const std::function<void()>& disarm) const {
  std::vector<char*> argv = Prepare();
  return faults::RunInProcess(argv, Body, arm, disarm);
}

// The closure keeps `this`, so the Inputs must outlive the returned run.
faults::ArmedRun Inputs::Armed() const {
  return [this](const std::function<void()>& arm, const std::function<void()>& disarm) { return Run(arm, disarm); };
}

#ifndef _WIN32
ToolRun Inputs::RunInChild(const std::function<void()>& arm) const {
  std::vector<char*> argv = Prepare();
  const pid_t child = fork();
  if (child == 0) {
    const int nowhere = ::open("/dev/null", O_WRONLY);
    dup2(nowhere, STDOUT_FILENO);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    arm();
    // _exit skips the exit handlers and the stdio buffers that the child copied from the test
    // process.
    _exit(RunProgram(static_cast<int>(Arguments.size()), argv.data(), Body));
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) ADD_FAILURE() << "the child did not run";
  // A child ended by a signal gives status -1 and the signal's number last; one that exited gives
  // its status and 0.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, "", "", 0, WIFSIGNALED(status) ? WTERMSIG(status) : 0};
}
#endif

// A name must not be both an input and in `others`: it would be listed twice and fail the
// comparison of names.
void Inputs::ExpectFiles(const std::map<std::string, std::vector<Bytes>>& others) const {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : InputFiles) {
    names.push_back(name);
    // A missing file is passed over here, as ReadFile would throw; the comparison of names at the
    // end reports it.
    if (fs::exists(Name(name))) {
      EXPECT_TRUE(ReadFile(Name(name)) == bytes) << name << " changed";
    }
  }
  for (const auto& [name, contents] : others) {
    names.push_back(name);
    if (fs::exists(Name(name))) {
      const Bytes bytes = ReadFile(Name(name));
      EXPECT_TRUE(std::find(contents.begin(), contents.end(), bytes) != contents.end()) << name << " is whole";
    }
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(FolderNames(Runs.Path()), names);
}

std::vector<char*> Inputs::Prepare() const {
  // The inputs are written for the first run only: each run leaves them as
  // they were, which ExpectFiles checks.
  const bool first = FolderNames(Runs.Path()).empty();
  // Inputs stay in place, while whatever else the last run left, folders included, is removed.
  for (const fs::directory_entry& entry : fs::directory_iterator(Runs.Path()))
    if (!InputFiles.contains(entry.path().filename().string())) fs::remove_all(entry.path());
  if (first) {
    for (const auto& [name, bytes] : InputFiles) WriteFile(Name(name), bytes);
  }
  for (const auto& [name, bytes] : FilesBefore) WriteFile(Name(name), bytes);
  return faults::ArgumentVector(Arguments);
}
