#include "spr2bmp/render.h"

#include <algorithm>
#include <array>

void RenderFrame(TBitmap& canvas, const FrameEntry& entry, int canvasWidth, int canvasHeight,
                 std::span<const TColor, 256> colors, TStream& sprite) {
  sprite.SetPosition(entry.DataOffset);
  canvas.SetWidth(canvasWidth);
  canvas.SetHeight(canvasHeight);

  std::array<TPixel, 256> pixels;
  std::transform(colors.begin(), colors.end(), pixels.begin(), ToPixel);
  const TPixel background = ToPixel(canvas.Canvas.Brush.Color);
  const int left = std::min<int>(entry.Left, canvasWidth);
  const int visible = std::min(canvasWidth - left, int{entry.Columns});
  std::array<std::uint8_t, 255> row;
  const std::span<std::uint8_t> indices(row.data(), entry.Columns);

  // Every canvas row is painted once, the previous frame's picture with it:
  // the block where it covers the row, the background elsewhere.
  for (int y = 0; y < canvasHeight; ++y) {
    TPixel* line = canvas.ScanLine(y);
    if (y < entry.Top || y - entry.Top >= entry.Rows) {
      std::fill_n(line, canvasWidth, background);
      continue;
    }
    sprite.Read(indices);
    std::fill_n(line, left, background);
    for (int c = 0; c < visible; ++c) line[left + c] = pixels[indices[c]];
    std::fill(line + left + visible, line + canvasWidth, background);
  }
  // The block's rows below the canvas are read all the same, so that the
  // block is consumed whole and a failed read of any of its bytes ends the
  // run. Nothing reads on from where they end: each frame moves to its own
  // block first.
  for (int r = std::max(0, canvasHeight - entry.Top); r < entry.Rows; ++r) sprite.Read(indices);
}
