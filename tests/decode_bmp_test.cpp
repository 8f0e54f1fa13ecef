// Reading a picture strictly: each form that editors save is read whole and
// right, and what a file does not hold is refused with its reason.

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "base/errors.h"
#include "bmp2spr/read_picture.h"
#include "sprite/sprite.h"
#include "support/expect_pixels.h"
#include "support/pack_fixtures.h"

namespace {

// Stores the value little-endian, as BMP headers do. The caller must leave room for four bytes
// from `at`, since the index is not checked.
void Put32(Bytes& file, std::size_t at, std::uint32_t value) {
  for (int k = 0; k < 4; ++k) file[at + k] = static_cast<std::uint8_t>(value >> 8 * k);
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
        BmpFormat::V4Bitfields32, BmpFormat::Bitfields56, BmpFormat::V5Rgb24, BmpFormat::V5Bitfields32TopDown,
        BmpFormat::Indexed8, BmpFormat::Indexed4, BmpFormat::Indexed1, BmpFormat::Os2Indexed8, BmpFormat::Os2Indexed4,
        BmpFormat::Os2Indexed1}) {
    SCOPED_TRACE(FormatName(format));
    const Image image = TwoColors();
    const Bytes file = BmpFile(image, format);
    DecodedPicture picture;
    DecodePicture(file, "hero_0.bmp", MaxCanvas, picture);
    EXPECT_EQ(picture.AsWritten, format == BmpFormat::Rgb32);
    ExpectPixels(picture, image);
  }
}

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

// TwoColors with alpha 0 where k * k % 5 is 1 and the alpha given elsewhere.
Image SeenAndHidden(std::uint32_t seen = 0xFF000000) {
  Image image = TwoColors(0);
  for (int k = 0; k < 13 * 5; ++k)
    if (k * k % 5 != 1) image.Pixels[k] |= seen;
  return image;
}

Image Opaque(Image image) {
  for (std::uint32_t& pixel : image.Pixels) pixel |= 0xFF000000;
  return image;
}

struct AlphaCase {
  const char* what;
  Bytes file;
  Image read;  // alpha 0 or 0xFF
};

// Alpha counts where the picture carries some: in an alpha mask, or in
// the fourth byte of a 32-bit picture without bit fields once a pixel
// there is other than 0. A fourth byte of 0 throughout, as most writers
// leave it, is no alpha, and in spr2bmp's own pictures that byte is never
// alpha. Alpha 1 to 254 counts as seen.
TEST(DecodePicture, TakesAlphaWhereThePictureCarriesSome) {
  const Image fuchsia{13, 5, std::vector<std::uint32_t>(13 * 5, 0x00FF00FF)};
  const Bytes own = BmpFile(TwoColors(), BmpFormat::Rgb32);
  const AlphaCase cases[] = {
      {"the fourth byte 0 or 255", BmpFile(SeenAndHidden(), BmpFormat::Rgba32), SeenAndHidden()},
      {"the fourth byte 0 or 128", BmpFile(SeenAndHidden(0x80000000), BmpFormat::Rgba32), SeenAndHidden()},
      {"the fourth byte 0 throughout", BmpFile(TwoColors(0), BmpFormat::Rgba32), TwoColors()},
      {"spr2bmp's own with its resolution set", Changed(Changed(own, 38, 2835), 42, 2835), TwoColors()},
      {"spr2bmp's own with one fourth byte 255", WithByte(own, 54 + 4 * 20 + 3, 255), TwoColors()},
      {"a V4 alpha mask", BmpFile(SeenAndHidden(), BmpFormat::V4Bitfields32), SeenAndHidden()},
      {"a 56-byte header's alpha mask", BmpFile(SeenAndHidden(), BmpFormat::Bitfields56), SeenAndHidden()},
      {"a V5 alpha mask of 0", Changed(BmpFile(SeenAndHidden(), BmpFormat::V5Bitfields32TopDown), 66, 0),
       Opaque(SeenAndHidden())},
      {"an alpha mask of 0 throughout over fuchsia", BmpFile(fuchsia, BmpFormat::V4Bitfields32), fuchsia},
  };
  for (const AlphaCase& alpha : cases) {
    SCOPED_TRACE(alpha.what);
    DecodedPicture picture;
    try {
      DecodePicture(alpha.file, "hero_0.bmp", MaxCanvas, picture);
    } catch (const EPictureFormatError& error) {
      ADD_FAILURE() << error.Message;
      continue;
    }
    ExpectPixels(picture, alpha.read);
  }
}

// Each channel of a bit field scaled to 8 bits: a narrow one by its
// largest value, a wide one by its top bits.
TEST(DecodePicture, ScalesEachBitFieldToEightBits) {
  struct Field {
    std::uint32_t red, green, blue, word, read;
  };
  const Field fields[] = {
      {0xF800, 0x07E0, 0x001F, 31u << 11 | 32u << 5 | 1, 0xFFFF8108},
      {0x3FF00000, 0x000FFC00, 0x000003FF, 1023u << 20 | 512u << 10 | 7, 0xFFFF8001},
      {0x00000003, 0x0000000C, 0x00000030, 1u | 2u << 2 | 3u << 4, 0xFF55AAFF},
  };
  for (const Field& field : fields) {
    SCOPED_TRACE(field.red);
    Bytes file = BmpFile({1, 1, {0}}, BmpFormat::Bitfields32);
    Put32(file, 54, field.red), Put32(file, 58, field.green), Put32(file, 62, field.blue), Put32(file, 66, field.word);
    DecodedPicture picture;
    DecodePicture(file, "hero_0.bmp", MaxCanvas, picture);
    EXPECT_EQ(PixelAt(picture, 0, 0), field.read);
  }
}

// A picture 0 pixels wide or high has no pixels, as the empty file that
// stands for an empty canvas, and is one of 0 x 0.
TEST(DecodePicture, ReadsAPictureOfNoPixelsAsOfNoSize) {
  for (const Image& image : {Image{0, 5, {}}, Image{7, 0, {}}}) {
    SCOPED_TRACE(std::to_string(image.Width) + " x " + std::to_string(image.Height));
    DecodedPicture picture;
    picture.Width = picture.Height = 3;
    DecodePicture(BmpFile(image, BmpFormat::Rgb24), "hero_0.bmp", MaxCanvas, picture);
    EXPECT_EQ(picture.Width, 0);
    EXPECT_EQ(picture.Height, 0);
  }
}

// Of a picture wider or higher than the bound given, only the size is read:
// its pixels are not looked for, even where the file does not hold them.
TEST(DecodePicture, ReadsOnlyTheSizeOfAPictureBeyondItsBound) {
  const Image wide = TwoColors();
  const Image high{wide.Height, wide.Width, wide.Pixels};
  const struct {
    const Image& image;
    BmpFormat format;
    int maxSide;
    bool pixels;
  } cases[] = {
      {wide, BmpFormat::Rgb24, 13, true},
      {wide, BmpFormat::Rgb24, 12, false},
      {high, BmpFormat::Rgb24TopDown, 13, true},
      {high, BmpFormat::Rgb24TopDown, 12, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(FormatName(c.format)) + " of " + std::to_string(c.image.Width) + " x " +
                 std::to_string(c.image.Height) + " within " + std::to_string(c.maxSide));
    Bytes file = BmpFile(c.image, c.format);
    if (!c.pixels) file.resize(14 + 40);  // its headers alone
    DecodedPicture picture;
    DecodePicture(file, "hero_0.bmp", c.maxSide, picture);
    if (c.pixels) {
      ExpectPixels(picture, c.image);
    } else {
      EXPECT_EQ(picture.Width, c.image.Width);
      EXPECT_EQ(picture.Height, c.image.Height);
      EXPECT_EQ(picture.Top, nullptr);
    }
  }
}

// The reason is the part of the message after the picture's name, which the loop puts before it.
struct Refused {
  const char* what;
  Bytes file;
  std::string reason;
};

TEST(DecodePicture, RefusesWhatTheFileDoesNotHold) {
  const Bytes rows32 = BmpFile({8, 32, std::vector<std::uint32_t>(8 * 32, 0xFF0C1830)}, BmpFormat::Rgb24);
  const Bytes largest = BmpFile({255, 255, std::vector<std::uint32_t>(255 * 255, 0xFF0C1830)}, BmpFormat::Rgb24);
  const Bytes indexed8 = BmpFile(TwoColors(), BmpFormat::Indexed8);  // a table of 2 colors, the pixels from 62
  const Bytes indexed4 = BmpFile(TwoColors(), BmpFormat::Indexed4);
  const Bytes os2 = BmpFile(TwoColors(), BmpFormat::Os2Indexed8);  // a table of 256 colors, the pixels from 794
  const Bytes rgb24 = BmpFile(TwoColors(), BmpFormat::Rgb24);
  const Bytes bitfields = BmpFile(TwoColors(), BmpFormat::Bitfields32);
  const Bytes indexed1 = BmpFile(TwoColors(), BmpFormat::Indexed1);
  // A table of 1 color, the pixels from 58.
  const Bytes oneColor = BmpFile({8, 1, std::vector<std::uint32_t>(8, 0xFF0C1830)}, BmpFormat::Indexed1);
  // Fuchsia seen where TwoColors has its second color, and the first hidden.
  Image fuchsiaSeen = TwoColors(0);
  for (std::uint32_t& pixel : fuchsiaSeen.Pixels)
    if (pixel == 0xFCA804) pixel = 0xFFFF00FF;
  const Refused cases[] = {
      {"cut short after 16 of its 32 rows", Cut(rows32, 54 + 16 * 24),
       "cut short: the file holds 438 of the 822 bytes its header gives"},
      {"cut short, the file's size not given", Changed(Cut(rows32, 54 + 16 * 24), 2, 0),
       "cut short: its pixels end at byte 822, the file holds 438"},
      {"a header of 255 x 255 with no pixels", Cut(largest, 54),
       "cut short: the file holds 54 of the 195894 bytes its header gives"},
      {"an image size past the end", Changed(rgb24, 34, 1000), "cut short: its pixels end at byte 1054, the file holds 254"},
      {"cut short in its header", Cut(rgb24, 40), "cut short in its header"},
      {"a byte short of its header", Cut(rgb24, 14 + 40 - 1), "cut short in its header"},
      {"a byte short of its OS/2 header", Cut(os2, 14 + 12 - 1), "cut short in its header"},
      {"cut short in its bit fields", Cut(bitfields, 60), "cut short in its bit fields"},
      {"an 8-bit index past its table", WithByte(indexed8, 62 + 16, 2),
       "color index 2 at x 0, y 3 is past its color table of 2 colors"},
      {"a 4-bit index past its table", WithByte(indexed4, 62, 0x0F),
       "color index 15 at x 1, y 4 is past its color table of 2 colors"},
      {"a table of more colors than 8 bits tell apart", Changed(indexed8, 46, 257),
       "a color table of 257 colors, more than 8 bits tell apart"},
      {"a table of more colors than 1 bit tells apart", Changed(indexed1, 46, 3),
       "a color table of 3 colors, more than 1 bit tells apart"},
      {"an index past a table of 1 color", WithByte(oneColor, 54 + 4, 0x20),
       "color index 1 at x 2, y 0 is past its color table of 1 color"},
      {"pixels that start inside the table", Changed(indexed8, 10, 61), "its pixels start at byte 61, inside its color table"},
      {"an OS/2 table cut short by its pixels", Changed(os2, 10, 793),
       "its pixels start at byte 793, inside its color table"},
      {"pixels that start inside the header", Changed(rgb24, 10, 53), "its pixels start at byte 53, inside its header"},
      {"compression 0x80000000", Changed(rgb24, 30, 0x80000000), "compressed (method 2147483648), which is not read"},
      {"compression 0xFFFFFFFF", Changed(rgb24, 30, 0xFFFFFFFF), "compressed (method 4294967295), which is not read"},
      {"run-length compression", BmpFile(TwoColors(), BmpFormat::Rle8), "compressed (method 1), which is not read"},
      {"a JPEG inside, of 0 bits", Changed(Changed(rgb24, 26, 1), 30, 4),
       "compressed (method 4, a JPEG inside), which is not read"},
      {"a PNG inside, of 0 bits", Changed(Changed(rgb24, 26, 1), 30, 5),
       "compressed (method 5, a PNG inside), which is not read"},
      {"bit fields of 24 bits", Changed(rgb24, 30, 3), "bit fields in a picture of 24 bits per pixel"},
      {"bit fields of 1 bit", Changed(indexed1, 30, 3), "bit fields in a picture of 1 bit per pixel"},
      {"bit fields that are not one run", Changed(bitfields, 54, 0x00FF00F0), "bit fields that are not each one run of bits"},
      {"no red bits", Changed(bitfields, 54, 0), "bit fields that are not each one run of bits"},
      {"16 bits", Changed(rgb24, 26, 1 | 16 << 16), "16 bits per pixel, which are not read"},
      {"2 planes", Changed(rgb24, 26, 2 | 24 << 16), "2 planes, not 1"},
      {"0 planes", Changed(rgb24, 26, 0 | 24 << 16), "0 planes, not 1"},
      {"an alpha mask that hides every color", BmpFile(TwoColors(0), BmpFormat::V4Bitfields32),
       "its alpha 0 hides every color that is not fuchsia (the first, 0C1830 at x 0, y 0), which would leave the "
       "frame empty"},
      {"a fourth byte that hides every color but fuchsia", BmpFile(fuchsiaSeen, BmpFormat::Rgba32),
       "its alpha 0 hides every color that is not fuchsia (the first, 0C1830 at x 0, y 0), which would leave the "
       "frame empty"},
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
      DecodePicture(refused.file, "hero_1.bmp", MaxCanvas, picture);
      ADD_FAILURE() << "read as a picture of " << picture.Width << " x " << picture.Height;
    } catch (const EPictureFormatError& error) {
      EXPECT_EQ(error.Message, "Cannot read picture hero_1.bmp: " + refused.reason);
    }
  }
}

}  // namespace
