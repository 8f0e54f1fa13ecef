#pragma once

#include <cstddef>

#include "spr2bmp/opened_sprite.h"

// The number of threads that write the pictures of `frames` frames of the
// header's canvas, the calling one included.
unsigned WritingThreads(std::size_t frames, const SpriteHeader& header);

// Renders and writes frames 0, 1, 2, ... of `sprite` with as many threads
// as the work is worth, each thread on a canvas and a reader of its own,
// the sprite's own canvas and file serving one of them. A
// picture is written here only under a name that does not exist yet; at the
// first frame whose picture cannot be written so (its name exists, or
// creating or writing it fails), the writing stops, and the pictures that
// this call wrote for later frames are removed again; if one of them cannot
// be removed, throws EFCreateError naming the first such picture. Returns
// that frame, or the number of frames if all were written: the pictures
// before it are written as one by one, none from it on, so writing on from
// it one by one gives the outcome of a one-by-one run. An interrupt
// meanwhile leaves the same: the pictures up to the first that is not
// finished, and none after. Where one thread would do, writes nothing and
// returns 0.
std::size_t WriteNewPicturesInParallel(OpenedSprite& sprite);
