#pragma once

// Packs the pictures of the sprite file named by argument 1 (HERO_0.bmp,
// HERO_1.bmp, ...) into that sprite file, anew, in the colors of the
// palette files named by arguments 2 and 3. With `nearest`, a color in
// neither palette is given the nearest one, and one line on standard error
// says how many pixels of how many pictures were.
void PackFrames(bool nearest);
