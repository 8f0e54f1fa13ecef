#pragma once

#include <optional>
#include <string>
#include <string_view>

// The two forms of a frame's picture that bmp2spr reads; spr2bmp writes BMP.
enum class PictureForm { Bmp, Png };

// The picture of frame `frame`: the sprite file's name with its extension
// replaced by "_<frame>.bmp" (HERO.SPR gives HERO_0.bmp, HERO_1.bmp, ...),
// or "_<frame>.png" for a PNG picture.
std::string FrameFileName(std::string_view spriteName, int frame, PictureForm form = PictureForm::Bmp);

// ".bmp" or ".png".
std::string_view PictureExtension(PictureForm form);

// The extensions of the names that are pictures, as ReadPictureName reads
// them, one a form.
inline constexpr std::string_view PictureExtensions[] = {".bmp", ".png"};

// A name read back as FrameFileName writes it, each part a view into the
// name: the sprite file's name up to its extension ("art/hero" of
// art/hero_12.bmp), the digits of the frame's number, the number
// (MaxFrames for any past the last frame), and the picture's form.
struct PictureName {
  std::string_view Stem;
  std::string_view Digits;
  int Frame;
  PictureForm Form;
};

// `name` read as a picture's name, or nothing for a name that FrameFileName
// never writes: a number with a leading zero ("hero_01.bmp"), none, no "_"
// before it, another extension. The extension is matched as the file
// system matches names, so that on Windows HERO_2.BMP is frame 2 and
// elsewhere it is no picture.
std::optional<PictureName> ReadPictureName(std::string_view name);
