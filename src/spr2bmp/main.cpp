#include "base/program.h"
#include "os/os.h"
#include "spr2bmp/extract_frames.h"

namespace {

// A name left out is opened as an empty one and fails with the usual report
// on standard output, which scripts read; the hint goes to standard error.
void HintThenExtractFrames() {
  if (ParamCount() < 3) os::WriteStderrLine("usage: spr2bmp SPRITEFILE LOWPALETTE HIGHPALETTE");
  ExtractFrames();
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, HintThenExtractFrames); }
