#pragma once

#include <string>
#include <string_view>

// The picture of frame `frame`: the sprite file's name with its extension
// replaced by "_<frame>.bmp" (HERO.SPR gives HERO_0.bmp, HERO_1.bmp, ...).
std::string FrameFileName(std::string_view spriteName, int frame);
