// A picture's colors back to indices: the lowest entry that paints each,
// whether the pixels are looked up one at a time or 8 at once, and the
// smallest block, the first stray pixel and the count of nearest colors
// that follow from them.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bmp2spr/color_index.h"
#include "bmp2spr/frame_block.h"
#include "bmp2spr/read_picture.h"
#include "sprite/sprite.h"
#include "support/pack_fixtures.h"

namespace {

// Entries spread over the cube, fuchsia among them, one color twice; black
// only if asked, as an entry of black looks like a free slot of the table.
std::array<TColor, 256> Table(bool black) {
  std::array<TColor, 256> colors{};
  for (std::uint32_t k = 0; k < 256; ++k) colors[k] = (k * 0x2F1B37u + 0x10305) & 0xFCFCFC;
  colors[200] = colors[100];
  colors[77] = clFuchsia;
  colors[0] = 0x0C1830;  // painted by no entry 1-255: entry 0 is never found
  if (black) colors[150] = 0;
  return colors;
}

// The lowest entry 1-255 that paints `color`, 0 for none, by looking at
// every entry.
std::uint8_t LowestEntry(const std::array<TColor, 256>& table, TColor color) {
  for (int k = 1; k < 256; ++k)
    if (table[k] == color) return static_cast<std::uint8_t>(k);
  return 0;
}

// Colors of every kind that a picture may hold, as 0x00BBGGRR: each entry's
// color, fuchsia, black, entry 0's color, and colors one bit off an entry's.
std::vector<TColor> Colors(const std::array<TColor, 256>& table) {
  std::vector<TColor> colors(table.begin(), table.end());
  colors.push_back(clFuchsia);
  colors.push_back(0);
  for (const int k : {1, 5, 100, 255}) colors.push_back(table[k] ^ 0x000100);
  return colors;
}

// Pixels as spr2bmp writes them, blue, green, red and a byte not read, the
// fourth byte set so that it shows if it were taken for a color.
std::vector<std::uint8_t> Written(const std::vector<TColor>& colors) {
  std::vector<std::uint8_t> pixels;
  for (const TColor color : colors)
    for (const int shift : {16, 8, 0, 24}) pixels.push_back(static_cast<std::uint8_t>((color | 0x5A000000) >> shift));
  return pixels;
}

TEST(ColorIndex, FindsTheLowestEntryOfEachColorOneOrEightAtATime) {
  for (const bool black : {false, true}) {
    SCOPED_TRACE(black ? "with black" : "without black");
    const auto table = Table(black);
    const ColorIndex index(table);
    std::vector<TColor> colors = Colors(table);
    for (const TColor color : colors)
      EXPECT_EQ(index.Find(color), LowestEntry(table, color)) << std::hex << color;
    // Each color in each of the 8 places.
    while (colors.size() % 8 != 0) colors.push_back(table[3]);
    std::size_t missed = 0;
    for (int turn = 0; turn < 8; ++turn, std::rotate(colors.begin(), colors.begin() + 1, colors.end())) {
      const std::vector<std::uint8_t> pixels = Written(colors);
      for (std::size_t at = 0; at < colors.size(); at += 8) {
        std::uint8_t found[8];
        const std::uint32_t notFound = index.FindEight(&pixels[4 * at], found);
        EXPECT_EQ(notFound >> 8, 0u);
        for (int k = 0; k < 8; ++k) {
          const TColor color = colors[at + k];
          SCOPED_TRACE(std::to_string(k) + ": " + std::to_string(color));
          const std::uint8_t lowest = color == clFuchsia ? 0 : LowestEntry(table, color);
          if (notFound >> k & 1) {
            EXPECT_EQ(found[k], 0);
            EXPECT_NE(color, clFuchsia);
            missed += lowest != 0;
          } else {
            EXPECT_EQ(found[k], lowest);
            EXPECT_TRUE(lowest != 0 || color == clFuchsia);
          }
        }
      }
    }
    // A color sharing its first slot with another is the only one that takes
    // more than one look: few of 256 entries in 4,096 slots.
    EXPECT_LT(missed, colors.size());
  }
}

// The entry 1-255 that is not fuchsia at the least distance, the lowest of
// those at the same, by looking at every entry; 0 if all are fuchsia.
std::uint8_t NearestEntry(const std::array<TColor, 256>& table, TColor color) {
  std::uint8_t nearest = 0;
  int least = 0;
  for (int k = 1; k < 256; ++k) {
    if (table[k] == clFuchsia) continue;
    int distance = 0;
    for (const int shift : {0, 8, 16}) {
      const int step = static_cast<int>(color >> shift & 0xFF) - static_cast<int>(table[k] >> shift & 0xFF);
      distance += step * step;
    }
    if (nearest == 0 || distance < least) nearest = static_cast<std::uint8_t>(k), least = distance;
  }
  return nearest;
}

// Colors all over the cube, on the lattice below and between its points,
// each asked twice through one cache, whose slots each take several colors
// in turn.
TEST(ColorIndex, GivesTheNearestEntryTheLowestOfThoseAsNearWithOrWithoutItsCache) {
  std::vector<TColor> levels{31, 32, 63, 64, 255};
  for (TColor level = 0; level < 256; level += 16) levels.push_back(level);
  // Entries on a lattice of 32 levels, the last point first, so that many
  // colors lie as near to several entries in cells of their own.
  std::array<TColor, 256> lattice{};
  for (std::uint32_t k = 1, point = 7 * 7 * 7; k < 256; ++k) {
    --point;
    lattice[k] = (point % 7 * 32) | (point / 49 * 32) << 8 | (point / 7 % 7 * 32) << 16;
  }
  std::array<TColor, 256> fuchsia{};
  fuchsia.fill(clFuchsia);
  std::array<TColor, 256> oneOther = fuchsia;
  oneOther[255] = 0x102030;
  std::array<TColor, 256> ramp{};  // from blue to red at one green
  for (std::uint32_t k = 1; k < 256; ++k) ramp[k] = k | 0x8000 | (255 - k) << 16;
  // Red 63, green 31 and blue 31, the corner of its cell farthest from
  // entry 2, as near to entry 1, which is nearer to no color of that cell.
  std::array<TColor, 256> edge = fuchsia;
  edge[1] = 125 | 62 << 8 | 62 << 16;
  edge[2] = 1;
  const struct {
    const char* Name;
    std::array<TColor, 256> Table;
  } cases[] = {{"spread, fuchsia and one color twice", Table(false)},
               {"lattice", lattice},
               {"all fuchsia", fuchsia},
               {"one color", oneOther},
               {"a ramp", ramp},
               {"as near at the edge", edge}};
  for (const auto& test : cases) {
    SCOPED_TRACE(test.Name);
    const ColorIndex index(test.Table);
    ColorIndex::NearestCache cache;
    for (int turn = 0; turn < 2; ++turn)
      for (const TColor red : levels)
        for (const TColor green : levels)
          for (const TColor blue : levels) {
            const TColor color = red | green << 8 | blue << 16;
            const std::uint8_t nearest = NearestEntry(test.Table, color);
            ASSERT_EQ(index.Nearest(color), nearest) << std::hex << color;
            ASSERT_EQ(index.Nearest(color, cache), nearest) << std::hex << color;
          }
  }
}

// Threads that pack pictures share one index, whose cells the first color
// asked in each fills in: the threads ask the same colors at once, each
// cell first by several of them (a race shows under the thread sanitizer).
TEST(ColorIndex, GivesEveryThreadTheNearestEntryWhileTheCellsAreFilledIn) {
  const auto table = Table(false);
  const ColorIndex index(table);
  std::vector<TColor> colors;
  for (TColor color = 0; color < 0x1000000; color += 0x0F0F0F) colors.push_back(color);
  std::vector<std::uint8_t> expected;
  for (const TColor color : colors) expected.push_back(NearestEntry(table, color));
  std::vector<std::vector<std::uint8_t>> given(4);
  std::vector<std::thread> threads;
  for (auto& nearest : given)
    threads.emplace_back([&] {
      for (const TColor color : colors) nearest.push_back(index.Nearest(color));
    });
  for (std::thread& thread : threads) thread.join();
  for (const auto& nearest : given) EXPECT_EQ(nearest, expected);
}

// A picture of the colors above, in spr2bmp's own form (read as it lies)
// and with alpha, with fuchsia and background (alpha 0) around, in widths
// that end inside and at the end of 8 pixels.
TEST(PackPicture, GivesTheLowestEntriesTheirBlockAndTheFirstStrayPixel) {
  const auto table = Table(false);
  const ColorIndex index(table);
  const std::vector<TColor> colors = Colors(table);
  for (const int width : {1, 7, 8, 9, 16, 23, 255}) {
    for (const bool nearest : {false, true}) {
      for (const BmpFormat format : {BmpFormat::Rgb32, BmpFormat::Rgba32}) {
        SCOPED_TRACE(std::string(FormatName(format)) + ", " + std::to_string(width) + " wide" +
                     (nearest ? ", nearest" : ""));
        const int height = 6;
        Image image{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
        for (int y = 0; y < height; ++y)
          for (int x = 0; x < width; ++x) {
            const TColor color = colors[(x * 7 + y * 13) % colors.size()];
            const bool edge = y == 0 || y == height - 1 || x == 0 || x == width - 1;
            const bool seeThrough = format == BmpFormat::Rgba32 && (x + y) % 5 == 0;
            const TColor shown = edge ? clFuchsia : color;
            image.At(x, y) = (seeThrough ? 0 : 0xFF000000) | (shown & 0xFF) << 16 | (shown & 0xFF00) | shown >> 16;
          }
        const Bytes file = BmpFile(image, format);
        DecodedPicture picture;
        DecodePicture(file, "hero_0.bmp", MaxCanvas, picture);
        ASSERT_EQ(picture.AsWritten, format == BmpFormat::Rgb32);

        // What each pixel is: its entry, 0 for background, and the first stray.
        std::vector<std::uint8_t> expected(static_cast<std::size_t>(width) * height);
        std::optional<StrayPixel> stray;
        std::size_t given = 0;
        int left = width, top = height, right = -1, bottom = -1;
        for (int y = 0; y < height; ++y)
          for (int x = 0; x < width; ++x) {
            const std::uint32_t pixel = image.At(x, y);
            const TColor color = (pixel & 0xFF) << 16 | (pixel & 0xFF00) | (pixel >> 16 & 0xFF);
            if (pixel >> 24 == 0 || color == clFuchsia) continue;
            std::uint8_t entry = LowestEntry(table, color);
            if (entry == 0 && nearest && (entry = index.Nearest(color)) != 0) ++given;
            if (entry == 0 && !stray) stray = StrayPixel{x, y, color};
            if (entry == 0) continue;
            expected[static_cast<std::size_t>(y) * width + x] = entry;
            left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = y;
          }
        std::vector<std::uint8_t> block;
        for (int y = top; y <= bottom; ++y)
          block.insert(block.end(), expected.begin() + y * width + left, expected.begin() + y * width + right + 1);

        std::vector<std::uint8_t> indices(3, 0xEE);  // left over from a picture before
        PackedFrame packed;
        ColorIndex::NearestCache cache;
        PackPicture(picture, index, nearest ? &cache : nullptr, indices, packed);
        EXPECT_EQ(packed.Width, width);
        EXPECT_EQ(packed.Height, height);
        if (right < 0) {
          EXPECT_EQ(packed.Entry.Columns, 0);
        } else {
          EXPECT_EQ(packed.Entry.Left, left);
          EXPECT_EQ(packed.Entry.Top, top);
          EXPECT_EQ(packed.Entry.Columns, right - left + 1);
          EXPECT_EQ(packed.Entry.Rows, bottom - top + 1);
        }
        EXPECT_EQ(packed.Block, block);
        EXPECT_EQ(packed.Nearest, given);
        ASSERT_EQ(packed.Stray.has_value(), stray.has_value());
        if (stray) {
          EXPECT_EQ(packed.Stray->X, stray->X);
          EXPECT_EQ(packed.Stray->Y, stray->Y);
          EXPECT_EQ(packed.Stray->Color, stray->Color);
        }
      }
    }
  }
}

// The key of the block of `indices`, `columns` wide, each index painted by
// its own entry in a picture as spr2bmp writes it.
BlockKey KeyOfBlock(const ColorIndex& index, const std::array<TColor, 256>& table,
                    const std::vector<std::uint8_t>& indices, int columns) {
  std::vector<TColor> colors;
  for (const std::uint8_t entry : indices) colors.push_back(table[entry]);
  const std::vector<std::uint8_t> pixels = Written(colors);
  DecodedPicture picture;
  picture.Width = columns;
  picture.Height = static_cast<int>(indices.size()) / columns;
  picture.Top = pixels.data();
  picture.Stride = 4 * columns;
  picture.AsWritten = true;
  std::vector<std::uint8_t> room;
  PackedFrame packed;
  PackPicture(picture, index, nullptr, room, packed);
  EXPECT_EQ(packed.Block, indices);
  return packed.Key;
}

// 75 indices, 1 to 70 and then 1 to 5: two rounds of the four lanes, a
// word and a short last word.
std::vector<std::uint8_t> SeventyFiveIndices() {
  std::vector<std::uint8_t> block;
  for (int k = 0; k < 75; ++k) block.push_back(static_cast<std::uint8_t>(1 + k % 70));
  return block;
}

// Blocks that differ in one byte, in the order of their words, or in their
// shape alone have other keys: blocks are stored once by their keys.
TEST(PackPicture, GivesBlocksThatDifferOtherKeys) {
  const auto table = Table(false);
  const ColorIndex index(table);
  const std::vector<std::uint8_t> block = SeventyFiveIndices();
  const BlockKey key = KeyOfBlock(index, table, block, 75);
  EXPECT_EQ(KeyOfBlock(index, table, block, 75), key);

  const auto changed = [&](auto change) {
    std::vector<std::uint8_t> other = block;
    change(other);
    return other;
  };
  const std::vector<std::uint8_t> others[] = {
      changed([](auto& b) { b[74] = 3; }),  // in the last, short word
      changed([](auto& b) { b[40] = 3; }),  // in a word of the middle
      changed([](auto& b) { std::swap_ranges(b.begin(), b.begin() + 8, b.begin() + 8); }),  // words 0 and 1
      changed([](auto& b) { std::swap_ranges(b.begin(), b.begin() + 8, b.begin() + 32); }),  // words 0 and 4
  };
  for (const auto& other : others) EXPECT_NE(KeyOfBlock(index, table, other, 75), key);
  EXPECT_NE(KeyOfBlock(index, table, block, 25), key);  // 25 x 3
  EXPECT_NE(KeyOfBlock(index, table, block, 15), KeyOfBlock(index, table, block, 5));
}

// A block's key is the same on every build, those of a 32-bit std::size_t
// too.
TEST(PackPicture, GivesABlockTheSameKeyOnEveryBuild) {
  const auto table = Table(false);
  const BlockKey key = KeyOfBlock(ColorIndex(table), table, SeventyFiveIndices(), 25);
  EXPECT_EQ(key.First, 12360071789998371690ull);
  EXPECT_EQ(key.Second, 2713655662567079659ull);
}

}  // namespace
