// bmp2spr at its limits: the longest name, the memory it holds however
// many blocks there are and whatever their size, and at the largest sheet.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>
#if !defined(_WIN32)
#include <zlib.h>
#endif

#include "sprite/sprite.h"
#include "support/bmp2spr_pictures.h"
#include "support/expect_peak.h"
#include "support/expect_report.h"
#include "support/fixtures.h"
#include "support/pack_fixtures.h"
#include "support/png_fixtures.h"
#include "support/run_bmp2spr.h"
#include "support/workspace.h"

namespace fs = std::filesystem;

namespace {

// A name of 255 bytes, the longest that a folder holds, leaves no room for
// ".new" after it; its pictures' names are as long.
TEST(Bmp2spr, PacksASpriteFileOfTheLongestName) {
  const std::string stem(249, 'a'), sprite = stem + ".sprit";
  Workspace folder(Bytes{7, 7, 7}, sprite);
  WriteFile(folder.Path() / (stem + "_0.bmp"), PlainPicture(5, 3));
  const auto before = FolderFiles(folder.Path());
  ExpectSuccess(Bmp2spr(folder.Path(), {sprite, "low.pal", "high.pal"}));
  EXPECT_EQ(ReadFile(folder.Path() / sprite), SpriteFile(5, 3, {{0, 0, 5, 3, Bytes(15, 9)}}));
  EXPECT_EQ(FolderFiles(folder.Path()).size(), before.size());
}

// Whether two files hold the same bytes, read a MiB at a time, so that the
// test's own memory stays small: a child started later counts what the
// test holds then as its own.
bool SameBytes(const fs::path& file, const fs::path& other) {
  std::ifstream a(file, std::ios::binary), b(other, std::ios::binary);
  std::vector<char> left(1 << 20), right(1 << 20);
  while (a && b) {
    a.read(left.data(), static_cast<std::streamsize>(left.size()));
    b.read(right.data(), static_cast<std::streamsize>(right.size()));
    if (a.gcount() != b.gcount() || !std::equal(left.begin(), left.begin() + a.gcount(), right.begin())) return false;
  }
  return a.eof() && b.eof();
}

// However many blocks there are and whatever their size, bmp2spr holds
// less than 16 MiB: small blocks (under 16 KiB) gathered for writing, large
// ones written from where they were packed, and blocks compared with those
// written before when their keys match, none of it grows with the file. The
// file comes out exact, over many batches of small blocks, one of which ends
// exactly on the file's third MiB. It is written out to the disk behind the
// writing, from a thread of its own, which the sanitizers watch here.
TEST(Bmp2spr, HoldsLittleMemoryWhateverTheBlocks) {
  struct Case {
    int Width, Height, Frames;
  };
  // Tiny blocks in the most frames a sprite file has (under Wine, whose
  // every file call is slow, fewer), the last third alike to earlier ones;
  // under 16 KiB; just under and at 16 KiB; the largest.
#if defined(_WIN32)
  constexpr int MostFrames = 6000;
#else
  constexpr int MostFrames = MaxFrames;
#endif
  for (const Case& test : {Case{3, 2, MostFrames}, Case{127, 127, 3000}, Case{127, 129, 1000}, Case{128, 128, 1000},
                           Case{255, 255, 400}}) {
    SCOPED_TRACE(std::to_string(test.Width) + " x " + std::to_string(test.Height));
    const bool tiny = test.Width * test.Height < 8;
    const auto distinct = static_cast<std::size_t>(test.Frames) * 2 / 3;
    std::mt19937 random(5);
    TempFolder folder, expected;
    // The expected file's blocks as they come, its header and directory
    // last.
    std::ofstream blocks(expected.Path() / "hero.spr", std::ios::binary);
    auto end = static_cast<std::uint32_t>(DirectoryEnd(test.Frames));
    blocks.seekp(end);
    std::vector<Frame> frames;
    // A frame of a block of `columns` x `rows` at the top left, the rest of
    // the picture background, in colors 1 to 15: those of the frame's number
    // for tiny blocks, else random, or `color` alone.
    const auto add = [&](int columns, int rows, int color) {
      const std::size_t frame = frames.size();
      Bytes block(static_cast<std::size_t>(columns) * rows);
      for (std::size_t k = 0, digits = frame % distinct; k < block.size(); ++k, digits /= 15)
        block[k] = static_cast<std::uint8_t>(color ? color : 1 + (tiny ? digits % 15 : random() % 15));
      Image image{test.Width, test.Height, std::vector<std::uint32_t>(test.Width * test.Height, 0xFF000000 | Fuchsia)};
      for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x) image.At(x, y) = 0xFF000000 | Paint(block[y * columns + x]);
      WriteFile(folder.Path() / PictureName(static_cast<int>(frame)), BmpFile(image, BmpFormat::Indexed4));
      Frame record{0, 0, static_cast<std::uint8_t>(columns), static_cast<std::uint8_t>(rows), {}, end};
      if (tiny && frame >= distinct) {
        record.At = frames[frame - distinct].At;
      } else {
        blocks.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
        end += static_cast<std::uint32_t>(block.size());
      }
      frames.push_back(record);
    };
    constexpr std::uint32_t Boundary = 3 << 20;
    while (frames.size() < static_cast<std::size_t>(test.Frames)) {
      const int rest = static_cast<int>(Boundary - end);
      if (test.Width * test.Height == 127 * 127 && rest > 0 && rest < 127 * 127) {
        // Two smaller blocks up to the boundary, the second ending on it.
        if (rest >= 127) add(127, rest / 127, 1);
        if (rest % 127) add(rest % 127, 1, 2);
        continue;
      }
      add(test.Width, test.Height, 0);
    }
    const Bytes directory = SpriteFile(static_cast<std::uint8_t>(test.Width), static_cast<std::uint8_t>(test.Height), frames);
    blocks.seekp(0);
    blocks.write(reinterpret_cast<const char*>(directory.data()), static_cast<std::streamsize>(directory.size()));
    blocks.close();
    ASSERT_TRUE(blocks) << "the expected file could not be written";
    frames = {};
    WriteInputs(folder.Path(), {7, 7, 7});

    const ToolRun run = Bmp2spr(folder.Path());
    ExpectSuccess(run);
    EXPECT_TRUE(SameBytes(folder.Path() / "hero.spr", expected.Path() / "hero.spr"))
        << "the sprite file is not as it should be";
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // The sanitizers' own memory grows with every allocation.
    ExpectPeakBelow(run, 16 * 1024);
#endif
  }
}

// PNG pictures take each thread more than BMP ones, their rows inflated
// beside the file and the pixels: the largest, of 16-bit RGBA noise that
// deflate barely shrinks, in three IDAT chunks, on as many threads as they
// get, stay within the bound too.
TEST(Bmp2spr, HoldsLittleMemoryOverPngPictures) {
  Workspace folder(Bytes{7, 7, 7});
  std::mt19937 random(5);
  Image image{255, 255, {}};
  for (int k = 0; k < 255 * 255; ++k) image.Pixels.push_back(0xFF000000 | Paint(1 + static_cast<int>(random() % 15)));
  const Bytes picture = PngFile(image, PngForm::Rgba16, {false, false, 3});
  for (int frame = 0; frame < 400; ++frame)
    WriteFile(folder.Path() / ("hero_" + std::to_string(frame) + ".png"), picture);
  const ToolRun run = Bmp2spr(folder.Path());
  ExpectSuccess(run);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  ExpectPeakBelow(run, 16 * 1024);
#endif
}

// A picture not of frame 0's size fails on its size alone, and the threads
// that read ahead of the failure are told frame 0's size, so that they do
// not pack such pictures into blocks larger than their ring was made for
// (frame 0 of 1 x 1 makes it as large as it gets).
TEST(Bmp2spr, PicturesReadAheadOfASizeFailureAreNotPacked) {
  Workspace folder(Bytes{7, 7, 7});
  WriteFile(folder.Path() / PictureName(0), BmpFile({1, 1, {0xFF000000 | Paint(1)}}, BmpFormat::Indexed1));
  // Files of their own, as Windows opens no two names of one file at once.
  Image large{255, 255, std::vector<std::uint32_t>(255 * 255, 0xFF000000 | Paint(1))};
  large.At(7, 7) = 0xFF000000 | Paint(2);
  const Bytes picture = BmpFile(large, BmpFormat::Indexed1);
  for (int frame = 1; frame < 1500; ++frame) WriteFile(folder.Path() / PictureName(frame), picture);
  const ToolRun run = Bmp2spr(folder.Path());
  ExpectReport(run, "EPictureSizeError", "Picture hero_1.bmp is 255 x 255, not 1 x 1 as hero_0.bmp", BMP2SPR_NAME);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  ExpectPeakBelow(run, 16 * 1024);
#endif
}

#if !defined(_WIN32)
// The deflate stream of `rows` rows, each made by `row`, without holding
// them: zlib's, as a PNG's IDAT holds it.
Bytes Deflated(int rows, const std::function<const Bytes&(int)>& row) {
  z_stream stream{};
  EXPECT_EQ(deflateInit(&stream, 1), Z_OK);
  Bytes out, room(1 << 16);
  const auto drain = [&](int flush) {
    do {
      stream.next_out = room.data();
      stream.avail_out = static_cast<uInt>(room.size());
      deflate(&stream, flush);
      out.insert(out.end(), room.data(), room.data() + room.size() - stream.avail_out);
    } while (stream.avail_out == 0);
  };
  for (int y = 0; y < rows; ++y) {
    Bytes line = row(y);
    stream.next_in = line.data();
    stream.avail_in = static_cast<uInt>(line.size());
    drain(Z_NO_FLUSH);
  }
  drain(Z_FINISH);
  deflateEnd(&stream);
  return out;
}

// The largest sheet, 16384 x 16384 pixels of 4,096 frames of 255 x 255,
// is held as its file and, unless it is in spr2bmp's own form, 4 bytes a
// pixel (a PNG, while decoded, also its rows), and no more than the 16 MiB
// of any packing besides. Not under Windows, whose 32-bit process has room
// for no two such blocks.
TEST(Bmp2spr, HoldsTheLargestSheetInItsFileAndItsPixels) {
  constexpr int Side = 16384, Cell = 255, Grid = 64, Frames = Grid * Grid;
  // Each frame a pixel of color 9 at its top left, the rest fuchsia.
  std::vector<Frame> frames{{0, 0, 1, 1, {9}}};
  frames.resize(Frames, {0, 0, 1, 1, {}, static_cast<std::uint32_t>(DirectoryEnd(Frames))});
  const Bytes expected = SpriteFile(Cell, Cell, frames);
  const std::uint32_t color = Paint(9);
  const auto u32 = [](Bytes& bytes, std::uint32_t value) {
    for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<std::uint8_t>(value >> 8 * k));
  };
  const auto marked = [](int y) { return y % Cell == 0 && y / Cell < Grid; };

  // The headers that spr2bmp writes; those of 8 bits with a table of
  // fuchsia and color 9; and a PNG of the same palette.
  for (const int bits : {32, 8, 0}) {
    const bool png = bits == 0;
    SCOPED_TRACE(png ? "PNG" : std::to_string(bits) + " bits");
    const std::string image = png ? "hero_sheet.png" : "hero_sheet.bmp";
    std::string json = "{\"frames\": {";
    for (int frame = 0; frame < Frames; ++frame)
      json += std::string(frame ? ", " : "") + "\"hero_" + std::to_string(frame) + ".png\": {\"frame\": {\"x\": " +
              std::to_string(frame % Grid * Cell) + ", \"y\": " + std::to_string(frame / Grid * Cell) +
              ", \"w\": 255, \"h\": 255}}";
    json += "}, \"meta\": {\"image\": \"" + image + "\", \"size\": {\"w\": 16384, \"h\": 16384}}}";
    Workspace folder(Bytes{7, 7, 7});
    WriteFile(folder.Path() / "hero_sheet.json", Bytes(json.begin(), json.end()));
    std::uint64_t fileSize = 0;
    long decodedKiB = 0;
    if (png) {
      // Each row its filter byte and an index a pixel.
      Bytes plain(1 + Side), mark = plain;
      for (std::size_t cell = 0; cell < Grid; ++cell) mark[1 + cell * Cell] = 1;
      Bytes palette;
      for (const std::uint32_t entry : {Fuchsia, color})
        for (const int shift : {16, 8, 0}) palette.push_back(static_cast<std::uint8_t>(entry >> shift));
      const Bytes file = PngOf({PngHeader(Side, Side, 8, 3), PngChunk("PLTE", palette),
                                PngChunk("IDAT", Deflated(Side, [&](int y) -> const Bytes& { return marked(y) ? mark : plain; })),
                                PngChunk("IEND", {})});
      WriteFile(folder.Path() / image, file);
      fileSize = file.size();
      decodedKiB = (std::int64_t{Side} * (1 + Side) + 4LL * Side * Side) / 1024;
    } else {
      const std::uint32_t table = bits == 8 ? 256 * 4 : 0, pixelsAt = 54 + table;
      const std::uint64_t rowSize = std::uint64_t{Side} * bits / 8;
      fileSize = pixelsAt + rowSize * Side;
      Bytes header{'B', 'M'};
      u32(header, static_cast<std::uint32_t>(fileSize));
      u32(header, 0);
      u32(header, pixelsAt);
      for (const std::uint32_t field : {40u, std::uint32_t{Side}, std::uint32_t{Side}}) u32(header, field);
      header.push_back(1), header.push_back(0), header.push_back(static_cast<std::uint8_t>(bits)), header.push_back(0);
      for (const std::uint32_t field : {0u, static_cast<std::uint32_t>(rowSize * Side), 0u, 0u, 0u, 0u}) u32(header, field);
      if (bits == 8) {
        for (const std::uint32_t entry : {Fuchsia, color}) u32(header, entry);
        header.resize(pixelsAt);
      }
      // Rows from the bottom up, written as they are made, so that the test
      // holds little while the tool runs.
      Bytes plain(rowSize);
      for (std::size_t x = 0; x < Side; ++x)
        if (bits == 32) plain[4 * x] = 0xFF, plain[4 * x + 1] = 0, plain[4 * x + 2] = 0xFF, plain[4 * x + 3] = 0;
      Bytes mark = plain;
      for (std::size_t cell = 0; cell < Grid; ++cell) {
        if (bits == 8) {
          mark[cell * Cell] = 1;
        } else {
          for (int k = 0; k < 3; ++k) mark[4 * cell * Cell + k] = static_cast<std::uint8_t>(color >> 8 * k);
        }
      }
      std::ofstream sheet(folder.Path() / image, std::ios::binary);
      sheet.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
      for (int y = Side - 1; y >= 0; --y) {
        const Bytes& row = marked(y) ? mark : plain;
        sheet.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(row.size()));
      }
      ASSERT_TRUE(sheet.flush()) << "the sheet could not be written";
      if (bits == 8) decodedKiB = 4L * Side * Side / 1024;
    }
    const ToolRun run = Bmp2spr(folder.Path(), {"--sheet", "hero_sheet.json", "hero.spr", "low.pal", "high.pal"});
    ExpectSuccess(run);
    EXPECT_EQ(ReadFile(folder.Path() / "hero.spr"), expected);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    ExpectPeakBelow(run, static_cast<long>(fileSize / 1024) + decodedKiB + 16 * 1024);
#endif
  }
}
#endif

}  // namespace
