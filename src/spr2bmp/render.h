#pragma once

#include <span>

#include "base/bitmap.h"
#include "base/stream.h"
#include "sprite/sprite.h"

// Composes one frame on the canvas: sizes it to the sprite's canvas, wipes
// it with the brush, and paints the frame block at (Left, Top) through
// `colors`. The block is read whole from `sprite` even where it runs off
// the canvas.
void RenderFrame(TBitmap& canvas, const FrameEntry& entry, int canvasWidth, int canvasHeight,
                 std::span<const TColor, 256> colors, TStream& sprite);
