#pragma once

// Writes every frame of the sprite file named by argument 1 as a BMP picture
// beside it, in the colors of the palette files named by arguments 2 and 3.
void ExtractFrames();
