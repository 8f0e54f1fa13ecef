#include "spr2bmp/opened_sprite.h"

#include <algorithm>
#include <utility>

#include "sprite/palette.h"
#include "sprite/sprite.h"

namespace {

SpriteFrames ReadFrames(TStream& sprite, std::string name, std::span<const TColor, 256> palettes) {
  const SpriteHeader header = ReadHeader(sprite);
  SpriteFrames frames{header, ReadDirectory(sprite, header.FrameCount), {}, std::move(name)};
  std::copy(palettes.begin(), palettes.end(), frames.Colors.begin());
  MakeIndexZeroSeeThrough(frames.Colors);
  return frames;
}

}  // namespace

OpenedSprite::OpenedSprite(std::string name, std::span<const TColor, 256> palettes)
    : Blocks(name, fmOpenRead), Frames(ReadFrames(Blocks, std::move(name), palettes)) {
  Canvas.Canvas.Brush.Color = clFuchsia;
}

void OpenedSprite::WriteFrame(std::size_t frame) { WriteFramePicture(Frames, frame, Canvas, Blocks, fmCreate); }
