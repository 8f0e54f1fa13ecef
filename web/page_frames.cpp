// The tool's run in two steps, so that the page makes a picture only when
// it is shown or saved: OpenFrames does what the run does before its first
// picture, and WriteFrame writes one frame's picture with the run's own
// step. A sprite file may say it holds 65,535 frames of 255 x 255, 17 GB of
// pictures; the page keeps none of them.

#include <emscripten.h>

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "base/program.h"
#include "base/stream.h"
#include "spr2bmp/frame_picture.h"
#include "sprite/palette.h"
#include "sprite/sprite.h"

namespace {

// The sprite file opened by the last OpenFrames that succeeded, held open
// as the run holds it while it writes.
std::optional<TFileStream> Blocks;
std::optional<SpriteFrames> Sprite;
TBitmap Canvas;

// The run up to its first picture, as ExtractFrames does it: the palettes,
// then the sprite file's header and directory.
void OpenSprite() {
  LoadPalettes();
  MakeIndexZeroSeeThrough(ColorTable);
  std::string spriteName = ParamStr(1);
  Blocks.emplace(spriteName, fmOpenRead);
  const SpriteHeader header = ReadHeader(*Blocks);
  Sprite.emplace(SpriteFrames{header, ReadDirectory(*Blocks, header.FrameCount), ColorTable, std::move(spriteName)});
  Canvas.Canvas.Brush.Color = clFuchsia;
}

}  // namespace

// Runs the tool on the three names up to its first picture, under the
// program's own frame, so that a failure is reported on standard output
// exactly as the run reports it. Returns the run's exit code so far: 0, and
// the frames can be written, or 1 after the report.
extern "C" EMSCRIPTEN_KEEPALIVE int OpenFrames(const char* program, const char* sprite, const char* low,
                                              const char* high) {
  Sprite.reset();
  Blocks.reset();
  char* argv[] = {const_cast<char*>(program), const_cast<char*>(sprite), const_cast<char*>(low),
                  const_cast<char*>(high), nullptr};
  const int code = RunProgram(4, argv, OpenSprite);
  if (code != 0) {
    Sprite.reset();
    Blocks.reset();
  }
  return code;
}

// Writes the picture of frame `frame` of the sprite file that OpenFrames
// opened, under its own name in the current folder, as the run writes it.
// False if there is no such frame or the picture could not be written.
extern "C" EMSCRIPTEN_KEEPALIVE bool WriteFrame(int frame) {
  if (!Sprite || frame < 0 || static_cast<std::size_t>(frame) >= Sprite->Directory.size()) return false;
  try {
    WriteFramePicture(*Sprite, static_cast<std::size_t>(frame), Canvas, *Blocks, fmCreate);
    return true;
  } catch (const Exception&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
}
