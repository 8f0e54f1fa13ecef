#include "output/render.h"

void RenderFrame(TBitmap& canvas, const FrameEntry& entry, int canvasWidth, int canvasHeight,
                 std::span<const TColor, 256> colors, TStream& sprite) {
  sprite.SetPosition(entry.DataOffset);
  canvas.SetWidth(canvasWidth);
  canvas.SetHeight(canvasHeight);
  // The pen outline falls just outside the canvas; the brush covers it all.
  canvas.Canvas.Rectangle(-1, -1, canvasWidth + 1, canvasHeight + 1);
  for (int row = 0; row < entry.Rows; ++row)
    for (int column = 0; column < entry.Columns; ++column)
      canvas.Canvas.SetPixel(entry.Left + column, entry.Top + row, colors[sprite.ReadByte()]);
}
