// Reading a picture strictly: each form that editors save is read whole and
// right, and what a file does not hold is refused with its reason.

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "base/errors.h"
#include "bmp2spr/read_picture.h"
#include "support/pack_fixtures.h"

namespace {

// Stores the value little-endian, as BMP headers do. The caller must leave room for four bytes
// from `at`, since the index is not checked.
void Put32(Bytes& file, std::size_t at, std::uint32_t value) {
  for (int k = 0; k < 4; ++k) file[at + k] = static_cast<std::uint8_t>(value >> 8 * k);
}

// The pixel at (x, y) from the top left as 0xAARRGGBB, alpha 0 or 0xFF.
std::uint32_t PixelAt(const DecodedPicture& picture, int x, int y) {
  const std::uint8_t* pixel = picture.Top + y * picture.Stride + 4 * x;
  // Pixels left as written are blue, green, red and an ignored fourth byte; converted ones are
  // red, green, blue, alpha. Both come out in one form here, so that one expected image serves
  // every format.
  if (picture.AsWritten) return 0xFF000000 | pixel[2] << 16 | pixel[1] << 8 | pixel[0];
  return (pixel[3] ? 0xFF000000 : 0) | pixel[0] << 16 | pixel[1] << 8 | pixel[2];
}

// The sizes are asserted first because a wrong one would index past image.Pixels. A failed
// assertion leaves only this function, and the caller goes on to its next format.
void ExpectPixels(const DecodedPicture& picture, const Image& image) {
  ASSERT_EQ(picture.Width, image.Width);
  ASSERT_EQ(picture.Height, image.Height);
  for (int y = 0; y < image.Height; ++y)
    for (int x = 0; x < image.Width; ++x)
      ASSERT_EQ(PixelAt(picture, x, y), image.Pixels[static_cast<std::size_t>(y) * image.Width + x])
          << "x " << x << ", y " << y;
}

// Two colors in a pattern that no row repeats, 13 columns wide so that rows
// of every depth end inside a byte and are padded.
Image TwoColors(std::uint32_t alpha = 0xFF000000) {
  Image image{13, 5, {}};
  // The choice depends on k modulo 7: remainders 2 and 5 give 4 and take the second color, the
  // others give 0, 1 or 2 and take the first. As 13 is one less than 14, each row starts one step
  // earlier in that cycle, so a row read from the wrong place shows.
  for (int k = 0; k < 13 * 5; ++k) image.Pixels.push_back(alpha | (k * k % 7 < 3 ? 0x0C1830 : 0xFCA804));
  return image;
}

TEST(DecodePicture, ReadsEachFormWhole) {
  for (const BmpFormat format :
       {BmpFormat::Rgb24, BmpFormat::Rgb24TopDown, BmpFormat::Rgb32, BmpFormat::Rgba32, BmpFormat::Bitfields32,
        BmpFormat::V4Bitfields32, BmpFormat::V5Rgb24, BmpFormat::V5Bitfields32TopDown, BmpFormat::Indexed8,
        BmpFormat::Indexed4, BmpFormat::Indexed1, BmpFormat::Os2Indexed8, BmpFormat::Os2Indexed4,
        BmpFormat::Os2Indexed1}) {
    SCOPED_TRACE(FormatName(format));
    const Image image = TwoColors();
    const Bytes file = BmpFile(image, format);
    DecodedPicture picture;
    DecodePicture(file, "hero_0.bmp", picture);
    // Of these forms only plain 32-bit pixels without alpha keep the file's byte order.
    EXPECT_EQ(picture.AsWritten, format == BmpFormat::Rgb32);
    ExpectPixels(picture, image);
  }
}

// Alpha is each pixel's own: where every pixel has alpha 0 the picture is
// background throughout, and in spr2bmp's own pictures the fourth byte is
// not alpha, so that a 255 in one pixel changes no other.
TEST(DecodePicture, TakesEachPixelsAlphaForItself) {
  for (const BmpFormat format : {BmpFormat::Rgba32, BmpFormat::V4Bitfields32, BmpFormat::V5Bitfields32TopDown}) {
    SCOPED_TRACE(FormatName(format));
    // The colors stay in the expected pixels although alpha is 0, so the decoder must keep them
    // too and not clear them to black.
    const Image image = TwoColors(0);
    const Bytes file = BmpFile(image, format);
    DecodedPicture picture;
    DecodePicture(file, "hero_0.bmp", picture);
    ExpectPixels(picture, image);
  }
  const Image image = TwoColors();
  Bytes file = BmpFile(image, BmpFormat::Rgb32);
  // Pixel 20 in file order is x 7 of the second row stored, as a row has 13 pixels; the 3 picks
  // its fourth byte.
  file[54 + 4 * 20 + 3] = 255;
  DecodedPicture picture;
  DecodePicture(file, "hero_0.bmp", picture);
  ExpectPixels(picture, image);
}

// The reason is the part of the message after the picture's name, which the loop puts before it.
struct Refused {
  const char* what;
  Bytes file;
  std::string reason;
};

// Takes the file by value, so that the cases can share one intact original. Four bytes are
// replaced at once, even where a field has only two.
Bytes Changed(Bytes file, std::size_t at, std::uint32_t value) {
  Put32(file, at, value);
  return file;
}

Bytes WithByte(Bytes file, std::size_t at, std::uint8_t value) {
  file[at] = value;
  return file;
}

Bytes Cut(const Bytes& file, std::size_t size) { return Bytes(file.begin(), file.begin() + size); }

TEST(DecodePicture, RefusesWhatTheFileDoesNotHold) {
  // Eight pixels make rows of 24 bytes with no padding, so the whole file is 54 + 32 x 24 = 822
  // bytes, and 16 rows end at 438.
  const Bytes rows32 = BmpFile({8, 32, std::vector<std::uint32_t>(8 * 32, 0xFF0C1830)}, BmpFormat::Rgb24);
  // A row of 765 bytes is padded to 768, which gives 54 + 255 x 768 = 195894.
  const Bytes largest = BmpFile({255, 255, std::vector<std::uint32_t>(255 * 255, 0xFF0C1830)}, BmpFormat::Rgb24);
  // Rows of 13 indices are padded to 16 bytes and stored from the bottom, so byte 62 + 16 is x 0
  // of y 3.
  const Bytes indexed8 = BmpFile(TwoColors(), BmpFormat::Indexed8);  // a table of 2 colors, the pixels from 62
  // The high half of a byte is the left pixel: 0x0F at the first pixel byte puts index 0 at x 0
  // and index 15 at x 1 of the bottom row, y 4.
  const Bytes indexed4 = BmpFile(TwoColors(), BmpFormat::Indexed4);
  const Bytes os2 = BmpFile(TwoColors(), BmpFormat::Os2Indexed8);  // a table of 256 colors, the pixels from 794
  // Rows of 39 bytes are padded to 40, which makes 54 + 5 x 40 = 254 bytes.
  const Bytes rgb24 = BmpFile(TwoColors(), BmpFormat::Rgb24);
  // The three color masks follow the 40-byte info header from byte 54, red first, so a cut at 60
  // falls among them.
  const Bytes bitfields = BmpFile(TwoColors(), BmpFormat::Bitfields32);
  // Offsets into the headers: 2 file size, 10 start of the pixels, 14 info header size, 18 width,
  // 22 height, 26 planes with the bits per pixel in the upper half, 30 compression, 34 image size,
  // 46 colors in the table. A file size of 0 counts as not given, and the reason then names where
  // the pixels end.
  const Refused cases[] = {
      {"cut short after 16 of its 32 rows", Cut(rows32, 54 + 16 * 24),
       "cut short: the file holds 438 of the 822 bytes its header gives"},
      {"cut short, the file's size not given", Changed(Cut(rows32, 54 + 16 * 24), 2, 0),
       "cut short: its pixels end at byte 822, the file holds 438"},
      {"a header of 255 x 255 with no pixels", Cut(largest, 54),
       "cut short: the file holds 54 of the 195894 bytes its header gives"},
      {"an image size past the end", Changed(rgb24, 34, 1000), "cut short: its pixels end at byte 1054, the file holds 254"},
      {"cut short in its header", Cut(rgb24, 40), "cut short in its header"},
      {"cut short in its bit fields", Cut(bitfields, 60), "cut short in its bit fields"},
      {"an 8-bit index past its table", WithByte(indexed8, 62 + 16, 2),
       "color index 2 at x 0, y 3 is past its color table of 2 colors"},
      {"a 4-bit index past its table", WithByte(indexed4, 62, 0x0F),
       "color index 15 at x 1, y 4 is past its color table of 2 colors"},
      {"a table of more colors than 8 bits tell apart", Changed(indexed8, 46, 257),
       "a color table of 257 colors, more than 8 bits tell apart"},
      {"pixels that start inside the table", Changed(indexed8, 10, 61), "its pixels start at byte 61, inside its color table"},
      {"an OS/2 table cut short by its pixels", Changed(os2, 10, 793),
       "its pixels start at byte 793, inside its color table"},
      {"pixels that start inside the header", Changed(rgb24, 10, 53), "its pixels start at byte 53, inside its header"},
      {"compression 0x80000000", Changed(rgb24, 30, 0x80000000), "compressed (method 2147483648), which is not read"},
      {"compression 0xFFFFFFFF", Changed(rgb24, 30, 0xFFFFFFFF), "compressed (method 4294967295), which is not read"},
      {"run-length compression", BmpFile(TwoColors(), BmpFormat::Rle8), "compressed (method 1), which is not read"},
      {"bit fields of 24 bits", Changed(rgb24, 30, 3), "bit fields in a picture of 24 bits per pixel"},
      {"bit fields that are not one run", Changed(bitfields, 54, 0x00FF00F0), "bit fields that are not each one run of bits"},
      {"no red bits", Changed(bitfields, 54, 0), "bit fields that are not each one run of bits"},
      {"16 bits", Changed(rgb24, 26, 1 | 16 << 16), "16 bits per pixel, which are not read"},
      {"2 planes", Changed(rgb24, 26, 2 | 24 << 16), "2 planes, not 1"},
      {"a width below 0", Changed(rgb24, 18, static_cast<std::uint32_t>(-13)), "a width of -13"},
      {"the lowest height", Changed(rgb24, 22, static_cast<std::uint32_t>(INT_MIN)), "a height of -2147483648"},
      {"an OS/2 2.x header", Changed(rgb24, 14, 64), "an info header of 64 bytes, which is not read"},
      {"a PNG file", Bytes{0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0, 1},
       "not a BMP file"},
      {"BM and no more", Bytes{'B', 'M', 0, 0}, "not a BMP file"},
  };
  for (const Refused& refused : cases) {
    SCOPED_TRACE(refused.what);
    DecodedPicture picture;
    try {
      DecodePicture(refused.file, "hero_1.bmp", picture);
      // Reached only when nothing was thrown, so a file accepted by mistake fails the test with
      // the size that was read from it.
      ADD_FAILURE() << "read as a picture of " << picture.Width << " x " << picture.Height;
    } catch (const EPictureFormatError& error) {
      // The whole message is compared, so a case also fails when another check than the one it is
      // meant for refuses the file first.
      EXPECT_EQ(error.Message, "Cannot read picture hero_1.bmp: " + refused.reason);
    }
  }
}

}  // namespace
