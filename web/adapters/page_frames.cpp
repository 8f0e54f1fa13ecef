// The tool's run in two steps, so that the page makes a picture only when
// it is shown or saved: OpenFrames opens the sprite file with its palettes,
// as the run does before its first picture, and WriteFrame writes one
// frame's picture with the run's own step. A sprite file may say it holds
// 65,535 frames of 255 x 255, 17 GB of pictures; the page keeps none of
// them.

#include "page_frames.h"

#include <emscripten.h>

#include <array>
#include <cstddef>
#include <optional>

#include "base/program.h"
#include "spr2bmp/opened_sprite.h"
#include "sprite/palette.h"

namespace {

// Held open as the run holds it while it writes.
std::optional<OpenedSprite> Opened;

}  // namespace

const SpriteFrames* OpenedFrames() { return Opened ? &Opened->Frames : nullptr; }

// Opens the sprite file with the palette files `low` and `high`, as the run
// does before its first picture, under the program's own frame, so that a
// failure is reported on standard output exactly as the run reports it.
// Returns the run's exit code so far: 0, and the frames can be written, or
// 1 after the report.
extern "C" EMSCRIPTEN_KEEPALIVE int OpenFrames(const char* program, const char* sprite, const char* low,
                                              const char* high) {
  Opened.reset();
  char* argv[] = {const_cast<char*>(program), nullptr};
  const int code = RunProgram(1, argv, [&] {
    std::array<TColor, 256> palettes;
    ReadPalettes(low, high, palettes);
    Opened.emplace(sprite, palettes);
  });
  if (code != 0) Opened.reset();
  return code;
}

// Writes the picture of frame `frame` of the sprite file that OpenFrames
// opened, under its own name in the current folder, as the run writes it.
// False if there is no such frame or the picture could not be written.
extern "C" EMSCRIPTEN_KEEPALIVE bool WriteFrame(int frame) {
  if (!Opened || frame < 0 || static_cast<std::size_t>(frame) >= Opened->Frames.Directory.size()) return false;
  try {
    Opened->WriteFrame(static_cast<std::size_t>(frame));
    return true;
  } catch (const Exception&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
}
