#pragma once

#include "spr2bmp/opened_sprite.h"

// Writes the picture of every frame of `sprite` beside it.
void WriteEveryFrame(OpenedSprite& sprite);

// The run of the command line: every frame of the sprite file named by
// argument 1 written as a BMP picture beside it, in the colors of the
// palette files named by arguments 2 and 3.
void ExtractFrames();
