/*
 * Draws small blocks from in-memory streams with RenderFrame and compares the whole canvas with a
 * literal picture. Colors() turns each byte into a color that reveals it, and Canvas makes the
 * bitmap comparable. Most tests also check where the stream ends: DataOffset + Columns * Rows,
 * however little of the block was visible.
 */
#include "spr2bmp/render.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

// Index i paints color 0x100 + i, so every painted pixel names its byte.
std::array<TColor, 256> Colors() {
  std::array<TColor, 256> colors;
  for (int i = 0; i < 256; ++i) colors[i] = 0x100 + i;
  return colors;
}

// Sets the brush to fuchsia before anything is drawn, since RenderFrame is passed no background
// color. Painted colors run from 0x100 to 0x1FF, so neither fuchsia nor the 0 that stands for it
// in Rows() can be mistaken for one.
struct Canvas {
  Canvas() { bitmap.Canvas.Brush.Color = clFuchsia; }
  // The picture as rows of colors, fuchsia written as 0.
  std::vector<std::vector<TColor>> Rows() const {
    std::vector<std::vector<TColor>> rows(bitmap.Height(), std::vector<TColor>(bitmap.Width()));
    for (int y = 0; y < bitmap.Height(); ++y)
      for (int x = 0; x < bitmap.Width(); ++x) rows[y][x] = bitmap.Pixel(x, y) == clFuchsia ? 0 : bitmap.Pixel(x, y);
    return rows;
  }
  TBitmap bitmap;
};

using Picture = std::vector<std::vector<TColor>>;

TEST(RenderFrame, PlacesTheBlockAtItsOffsetOnAFuchsiaCanvas) {
  // The 99s lie outside the block: offset 2 skips two of them, and 3 x 2 bytes end at position 8,
  // before the last. One painted by mistake would show as 0x163.
  const std::vector<std::uint8_t> file = {99, 99, 1, 2, 3, 4, 5, 6, 99};
  TMemoryStream sprite(file);
  Canvas canvas;
  RenderFrame(canvas.bitmap, FrameEntry{1, 1, 3, 2, 2}, 5, 4, Colors(), sprite);
  EXPECT_EQ(canvas.Rows(), (Picture{{0, 0, 0, 0, 0},
                                    {0, 0x101, 0x102, 0x103, 0},
                                    {0, 0x104, 0x105, 0x106, 0},
                                    {0, 0, 0, 0, 0}}));
  EXPECT_EQ(sprite.Position(), 8u);
}

TEST(RenderFrame, ReadsTheWholeBlockWherePartOfItIsOffTheCanvas) {
  // Only the first column fits, and the rows start with 1, 4 and 7. Rows 1 and 2 of the canvas get
  // 1 and 4; the row of 7 would be row 3, below it.
  const std::vector<std::uint8_t> file = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  TMemoryStream sprite(file);
  Canvas canvas;
  // Left = width - 1 with 3 columns, and the last of 3 rows below the canvas.
  RenderFrame(canvas.bitmap, FrameEntry{3, 1, 3, 3, 0}, 4, 3, Colors(), sprite);
  EXPECT_EQ(canvas.Rows(), (Picture{{0, 0, 0, 0}, {0, 0, 0, 0x101}, {0, 0, 0, 0x104}}));
  EXPECT_EQ(sprite.Position(), 9u);
}

// Left at or past the width with the rows on the canvas, Top at or past the
// height with the columns on it, or both.
TEST(RenderFrame, ABlockWhollyOffTheCanvasLeavesTheBackground) {
  // The offset of 1 and 2 x 3 bytes give the position 7 for every entry. Any painted pixel would
  // show as 0x109.
  const std::vector<std::uint8_t> file(20, 9);
  for (const FrameEntry& outside : {FrameEntry{4, 0, 2, 3, 1}, FrameEntry{6, 0, 2, 3, 1}, FrameEntry{0, 3, 2, 3, 1},
                                    FrameEntry{0, 5, 2, 3, 1}, FrameEntry{255, 255, 2, 3, 1}}) {
    TMemoryStream sprite(file);
    Canvas canvas;
    RenderFrame(canvas.bitmap, outside, 4, 3, Colors(), sprite);
    EXPECT_EQ(canvas.Rows(), (Picture{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}));
    EXPECT_EQ(sprite.Position(), 7u);
  }
}

TEST(RenderFrame, EachFrameStartsFromABlankCanvas) {
  const std::vector<std::uint8_t> file = {1, 2, 3, 4};
  TMemoryStream sprite(file);
  Canvas canvas;
  RenderFrame(canvas.bitmap, FrameEntry{0, 0, 2, 2, 0}, 2, 2, Colors(), sprite);
  // The blank pictures below prove something only if this one was really painted.
  ASSERT_EQ(canvas.Rows(), (Picture{{0x101, 0x102}, {0x103, 0x104}}));
  // Without columns or without rows there is nothing to read, yet the position goes back from the
  // end of the first block to the offset 0.
  for (const FrameEntry& empty : {FrameEntry{0, 0, 0, 2, 0}, FrameEntry{0, 0, 2, 0, 0}}) {
    RenderFrame(canvas.bitmap, empty, 2, 2, Colors(), sprite);
    EXPECT_EQ(canvas.Rows(), (Picture{{0, 0}, {0, 0}}));
    EXPECT_EQ(sprite.Position(), 0u);
  }
}

TEST(RenderFrame, AnEmptyCanvasStillConsumesTheBlock) {
  const std::vector<std::uint8_t> file(10, 7);
  TMemoryStream sprite(file);
  Canvas canvas;
  // With no width there are no pixels to compare, so the position, 1 + 2 * 3 = 7, tells that the
  // block was read.
  RenderFrame(canvas.bitmap, FrameEntry{0, 0, 2, 3, 1}, 0, 9, Colors(), sprite);
  EXPECT_EQ(canvas.bitmap.Width(), 0);
  EXPECT_EQ(sprite.Position(), 7u);
}

}  // namespace
