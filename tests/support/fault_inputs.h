#pragma once
// The folder in which a fault test runs one of the programs, in this
// process, again and again: the files that it holds before each run, the
// names that a run is given and makes, and what the folder holds after one.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/fail_in_turn.h"
#include "support/fixtures.h"
#include "support/picture_name.h"
#include "support/run_tool.h"

class Inputs {
 public:
  using Files = std::map<std::string, Bytes>;

  // Runs of `program`'s work, `body` as RunProgram takes it, given the
  // sprite file hero.spr and the palettes low.pal and high.pal, over
  // `frames` pictures. `inputs` are the files that a run only reads, written
  // for the first run; `before` those that it may change, written anew
  // before each run.
  Inputs(const char* program, void (*body)(), int frames, Files inputs, Files before);

  // The path of file `name` in the folder of the runs.
  std::string Name(const std::string& name) const;
  std::string Picture(int frame) const { return Name(PictureName(frame)); }
  // The folder of the runs, as a run lists it.
  std::string Folder() const;
  int FrameCount() const { return Frames; }

  // A run in the folder holding the inputs and the files before a run, and
  // nothing else, with `arm` called just before it starts and `disarm` just
  // after it ends.
  ToolRun Run(const std::function<void()>& arm, const std::function<void()>& disarm) const;
  // Run, as the failing in turn takes it.
  faults::ArmedRun Armed() const;
#ifndef _WIN32
  // The same run in a child process, for one that a signal may end; its
  // report is not kept.
  ToolRun RunInChild(const std::function<void()>& arm) const;
#endif

  // The folder holds the inputs as they were and, beside them, the files
  // named in `others`, each with one of the contents given for it, and
  // nothing else.
  void ExpectFiles(const std::map<std::string, std::vector<Bytes>>& others) const;

 private:
  // Puts the folder in order for a run; the arguments of the run, made
  // before it is armed.
  std::vector<char*> Prepare() const;

  void (*Body)();
  int Frames;
  Files InputFiles, FilesBefore;
  TempFolder Runs;
  std::vector<std::string> Arguments;
};
