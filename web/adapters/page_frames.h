#pragma once

#include "spr2bmp/frame_picture.h"

// What every picture of the sprite file opened by the last OpenFrames that
// succeeded is made from; null while none is open.
const SpriteFrames* OpenedFrames();
