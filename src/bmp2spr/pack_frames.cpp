#include "bmp2spr/pack_frames.h"

#include <cstdio>
#include <string>

#include "base/errors.h"
#include "base/program.h"
#include "base/text.h"
#include "bmp2spr/color_index.h"
#include "bmp2spr/parallel_pictures.h"
#include "bmp2spr/sheet_pictures.h"
#include "bmp2spr/sprite_writer.h"
#include "os/os.h"
#include "sprite/palette.h"
#include "sprite/sprite.h"

namespace {

// The checks of each picture in frame order, and the writing of its block.
struct Run {
  const PictureSource& Pictures;
  SpriteWriter& Writer;
  PackedFrame First;  // the size of frame 0, which every picture must have
  std::size_t Nearest = 0, NearestPictures = 0;

  void Take(std::size_t frame, PackedFrame& packed) {
    if (packed.Failure) std::rethrow_exception(packed.Failure);
    const auto name = [&] { return Pictures.Name(frame); };
    if (frame == 0) {
      if (packed.Width > MaxCanvas || packed.Height > MaxCanvas)
        throw EPictureSizeError(name(), packed.Width, packed.Height, RaiseSite());
      First.Width = packed.Width;
      First.Height = packed.Height;
    } else if (packed.Width != First.Width || packed.Height != First.Height) {
      throw EPictureSizeError(name(), packed.Width, packed.Height, Pictures.Name(0), First.Width,
                              First.Height, RaiseSite());
    }
    if (packed.Stray) {
      char color[7];
      std::snprintf(color, sizeof color, "%02X%02X%02X", packed.Stray->Color & 0xFF, packed.Stray->Color >> 8 & 0xFF,
                    packed.Stray->Color >> 16 & 0xFF);
      throw EPictureColorError(color, packed.Stray->X, packed.Stray->Y, name(), RaiseSite());
    }
    Nearest += packed.Nearest;
    NearestPictures += packed.Nearest != 0;
    Writer.Add(frame, packed);
  }
};

// `count` and the word for what is counted, in the plural but for 1.
std::string Counted(std::size_t count, const std::string& word) {
  return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

}  // namespace

PackedSprite PackSpriteFile(const std::string& spriteName, const PictureSource& pictures,
                            std::span<const TColor, 256> palettes, bool nearest) {
  const ColorIndex colors(palettes);
  SpriteWriter writer(spriteName, pictures.Frames);
  Run run{pictures, writer, {}};
  PackPicturesInOrder(pictures, colors, nearest,
                      [&run](std::size_t frame, PackedFrame& packed) { run.Take(frame, packed); });
  writer.Finish(static_cast<std::uint8_t>(run.First.Width), static_cast<std::uint8_t>(run.First.Height));
  return {pictures.Frames, run.Nearest, run.NearestPictures};
}

PackedSprite PackSpriteFile(const std::string& spriteName, std::span<const TColor, 256> palettes, bool nearest) {
  return PackSpriteFile(spriteName, PictureFiles(spriteName), palettes, nearest);
}

void PackFrames(bool nearest, const std::optional<std::string>& sheet) {
  LoadPalettes();
  const std::string spriteName = ParamStr(1);
  const PackedSprite packed = PackSpriteFile(spriteName, sheet ? SheetPictures(*sheet) : PictureFiles(spriteName),
                                             ColorTable, nearest);
  if (nearest)
    os::WriteStderrLine("bmp2spr: nearest palette colors given to " + Counted(packed.NearestPixels, "pixel") + " in " +
                        std::to_string(packed.NearestPictures) + " of " + Counted(packed.Pictures, "picture"));
}
