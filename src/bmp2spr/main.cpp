#include "base/program.h"
#include "bmp2spr/pack_frames.h"
#include "os/os.h"

namespace {

// As spr2bmp: a name left out is opened as an empty one and fails with the
// usual report on standard output; the hint goes to standard error.
void HintThenPackFrames() {
  const bool nearest = TakeOption("--nearest");
  if (ParamCount() < 3) os::WriteStderrLine("usage: bmp2spr [--nearest] SPRITEFILE LOWPALETTE HIGHPALETTE");
  PackFrames(nearest);
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, HintThenPackFrames); }
