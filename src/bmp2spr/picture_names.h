#pragma once

#include <string>

#include "sprite/naming.h"

struct FramePictures {
  int Count = 0;
  PictureForm Form = PictureForm::Bmp;
};

// The pictures of the sprite file: those named as spr2bmp names them
// (FrameFileName), _0 up to the highest number in the sprite file's
// folder, all .bmp or all .png. ETooManyPictures naming the lowest number
// past 65534, the last frame a sprite file holds, of either form, before
// anything else; EMissingPicture naming _0.bmp if there is none;
// EMixedPictures where there are both forms, naming the two of the lowest
// frame in both, else the lowest of each; EMissingPicture naming the first
// number missing below the highest, in the pictures' form; EFOpenError for
// a folder that cannot be listed (the current one named "./", on Windows
// ".\"), and EReadError for one whose listing fails part way.
FramePictures CountPictures(const std::string& spriteName);
