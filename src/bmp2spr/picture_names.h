#pragma once

#include <string>

// The number of pictures of the sprite file: those named as spr2bmp names
// them (FrameFileName), _0.bmp up to the highest number in the sprite
// file's folder. ETooManyPictures naming the lowest number past 65534, the
// last frame a sprite file holds, before anything else; EMissingPicture
// naming _0.bmp if there is none, or naming the first number missing below
// the highest; EFOpenError for a folder that cannot be listed (the current
// one named "./", on Windows ".\"), and EReadError for one whose listing
// fails part way.
int CountPictures(const std::string& spriteName);
