#pragma once
// How the module runs the programs' steps: each call with the GIL released
// while the C++ works and interrupts noted meanwhile (os::StartCall), and
// the failures it ends with raised as the package's exceptions.

#include <pybind11/pybind11.h>

#include "os/os.h"

// A call of the package under way, from before the GIL is released to
// after it is taken again.
struct CallUnderWay {
  CallUnderWay() { os::StartCall(); }
  ~CallUnderWay() { os::EndCall(); }
  CallUnderWay(const CallUnderWay&) = delete;
  CallUnderWay& operator=(const CallUnderWay&) = delete;
};

// Runs `step`, which touches no Python object, with the GIL released.
template <class Step>
decltype(auto) RunStep(Step&& step) {
  const CallUnderWay call;
  const pybind11::gil_scoped_release released;
  return step();
}

// Has the module raise, for a failure of the tool (Exception), the
// exception that spr2bmp._failure makes of its kind, message and parts;
// for an interrupt, KeyboardInterrupt; for memory that ran out, the
// package's EOutOfMemory, as the programs report it.
void TranslateFailures();

// The failure table as the package's exceptions are made from it: a tuple
// (kind, message) for each row, the parts to fill in in braces.
pybind11::tuple FailureRows();
