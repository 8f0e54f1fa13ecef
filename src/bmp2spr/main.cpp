#include "base/program.h"
#include "bmp2spr/pack_frames.h"
#include "os/os.h"

namespace {

// As spr2bmp: a name left out is opened as an empty one and fails with the
// usual report on standard output; the hint goes to standard error.
// The options come first, in either order.
void HintThenPackFrames() {
  bool nearest = TakeOption("--nearest");
  std::optional<std::string> sheet = TakeOptionValue("--sheet");
  if (!nearest && sheet) nearest = TakeOption("--nearest");
  if (ParamCount() < 3)
    os::WriteStderrLine("usage: bmp2spr [--nearest] [--sheet SHEET.json] SPRITEFILE LOWPALETTE HIGHPALETTE");
  PackFrames(nearest, sheet);
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, HintThenPackFrames); }
