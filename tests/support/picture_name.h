#pragma once

#include <string>

// The picture of frame `frame` of the sprite file `stem`.spr, as spr2bmp
// writes it and bmp2spr reads it.
inline std::string PictureName(int frame, const std::string& stem = "hero") {
  return stem + "_" + std::to_string(frame) + ".bmp";
}
