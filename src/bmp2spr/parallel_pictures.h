#pragma once

#include <cstddef>
#include <functional>

#include "bmp2spr/color_index.h"
#include "bmp2spr/frame_block.h"
#include "bmp2spr/picture_source.h"

// Receives the packed pictures in frame order, on the calling thread.
using TakeFrame = std::function<void(std::size_t frame, PackedFrame& packed)>;

// The number of threads that read and pack the pictures of `frames`
// frames: 1 for the calling thread alone, or more, which are all started
// beside it (the calling thread then writes what they pack).
unsigned PackingThreads(std::size_t frames);
// At most how many of those for pictures of frame 0's size.
unsigned MostPackingThreads(int width, int height);

// Reads and packs the pictures of frames 0 to pictures.Frames - 1, with as
// many threads as the work is worth, and hands each to `take` in
// frame order on the calling thread, a picture that could not be read
// with its Failure. The threads run ahead of `take` by as many pictures
// as 4 MiB holds, at least 4 and at most 128 each.
// When `take` raises, the threads stop, and it goes on up.
void PackPicturesInOrder(const PictureSource& pictures, const ColorIndex& colors, bool nearest, const TakeFrame& take);
