#pragma once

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
