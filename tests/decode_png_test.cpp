// Reading a PNG picture strictly: each form is read whole and right,
// interlaced or not, and each field that a file breaks is refused with its
// reason.

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

#include "base/errors.h"
#include "png/decode.h"
#include "sprite/sprite.h"
#include "support/expect_pixels.h"
#include "support/png_fixtures.h"

namespace {

// Two colors (or two levels of grey) in a pattern that no row repeats, 13
// columns wide so that rows of every depth end inside a byte.
Image TwoColors(std::uint32_t first = 0x0C1830, std::uint32_t second = 0xFCA804, int width = 13, int height = 5) {
  Image image{width, height, {}};
  for (int k = 0; k < width * height; ++k) image.Pixels.push_back(0xFF000000 | (k * k % 7 < 3 ? first : second));
  return image;
}

std::uint32_t Grey(std::uint32_t level) { return level * 0x010101; }

// Of each form's bits, two levels of grey that they hold exactly.
Image GreyFor(PngForm form, int width = 13, int height = 5) {
  switch (form) {
    case PngForm::Grey1: return TwoColors(Grey(0), Grey(0xFF), width, height);
    case PngForm::Grey2: return TwoColors(Grey(0x55), Grey(0xAA), width, height);
    case PngForm::Grey4: return TwoColors(Grey(0x33), Grey(0xEE), width, height);
    default: return TwoColors(Grey(0x30), Grey(0xC7), width, height);
  }
}

bool IsGrey(PngForm form) { return form <= PngForm::GreyAlpha16; }
bool HasAlphaChannel(PngForm form) {
  return form == PngForm::GreyAlpha8 || form == PngForm::GreyAlpha16 || form == PngForm::Rgba8 || form == PngForm::Rgba16;
}

// The image with alpha 0 where k * k % 5 is 1, those pixels of the color
// `key` where a tRNS key gives them (a color that no pixel seen has).
Image SeenAndHidden(Image image, std::optional<std::uint32_t> key) {
  for (std::size_t k = 0; k < image.Pixels.size(); ++k)
    if (k * k % 5 == 1) image.Pixels[k] = key.value_or(image.Pixels[k]) & 0xFFFFFF;
  return image;
}

constexpr PngForm AllForms[] = {PngForm::Grey1,    PngForm::Grey2,    PngForm::Grey4,      PngForm::Grey8,
                                PngForm::Grey16,   PngForm::GreyAlpha8, PngForm::GreyAlpha16, PngForm::Rgb8,
                                PngForm::Rgb16,    PngForm::Rgba8,    PngForm::Rgba16,     PngForm::Palette1,
                                PngForm::Palette2, PngForm::Palette4, PngForm::Palette8};

void ExpectRead(const Bytes& file, const Image& image) {
  DecodedPicture picture;
  try {
    DecodePng(file, "hero_0.png", MaxCanvas, picture);
  } catch (const EPictureFormatError& error) {
    FAIL() << error.Message;
  }
  EXPECT_FALSE(picture.AsWritten);
  ExpectPixels(picture, image);
}

// Every form, opaque and with its alpha (a channel, or tRNS), each
// interlaced or not, in sizes whose Adam7 passes are empty, cut or whole,
// and the zlib stream whole in one IDAT or split over three.
TEST(DecodePng, ReadsEachFormWhole) {
  const std::pair<int, int> sizes[] = {{13, 5}, {1, 1}, {3, 2}, {9, 17}};
  for (const PngForm form : AllForms)
    for (const auto& [width, height] : sizes)
      for (const bool interlaced : {false, true})
        for (const bool alpha : {false, true}) {
          SCOPED_TRACE(std::string(PngFormName(form)) + " of " + std::to_string(width) + " x " + std::to_string(height) +
                       (interlaced ? ", interlaced" : "") + (alpha ? ", with alpha" : ""));
          Image image = IsGrey(form) ? GreyFor(form, width, height) : TwoColors(0x0C1830, 0xFCA804, width, height);
          // A hidden pixel where the image has more than one, so that it is
          // not all background.
          // A palette or grey of 1 bit holds 2 colors: the second, hidden.
          if (alpha && (form == PngForm::Palette1 || form == PngForm::Grey1)) {
            for (std::uint32_t& pixel : image.Pixels)
              if (pixel != image.Pixels[0]) pixel &= 0xFFFFFF;
          } else if (alpha && image.Pixels.size() > 1) {
            const bool keyed = form == PngForm::Rgb8 || form == PngForm::Rgb16 || IsGrey(form);
            image = SeenAndHidden(image, keyed && !HasAlphaChannel(form)
                                             ? std::optional<std::uint32_t>(IsGrey(form) ? 0 : 0xFF00FF)
                                             : std::nullopt);
          }
          const PngOptions options{interlaced, alpha, width == 9 ? 3 : 1};
          ExpectRead(PngFile(image, form, options), image);
        }
}

// Ancillary chunks tell nothing of the pixels: passed over, once whole;
// so is a palette where the pixels are of RGB.
TEST(DecodePng, PassesOverAncillaryChunks) {
  const Image image = TwoColors();
  Bytes file = PngFile(image, PngForm::Rgb8);
  const Bytes text = PngChunk("tEXt", {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'x'});
  const Bytes palette = PngChunk("PLTE", {1, 2, 3});
  file.insert(file.begin() + 33, text.begin(), text.end());
  file.insert(file.begin() + 33, palette.begin(), palette.end());
  file.insert(file.end() - 12, text.begin(), text.end());
  ExpectRead(file, image);
}

// A 16-bit sample is read where it is an 8-bit level times 257, as tools
// widen 8-bit pictures; alpha of any value but 0 is seen.
TEST(DecodePng, ReadsSixteenBitsExactlyOrRefuses) {
  const Bytes alpha = PngOf({PngHeader(1, 1, 16, 6), PngChunk("IDAT", Zlib({0, 0x0C, 0x0C, 0x18, 0x18, 0x30, 0x30, 0, 1})),
                             PngChunk("IEND", {})});
  ExpectRead(alpha, Image{1, 1, {0xFF0C1830}});
  const Bytes odd = PngOf({PngHeader(2, 1, 16, 2), PngChunk("IDAT", Zlib({0, 0, 0, 0, 0, 0, 0, 0x0C, 0x0C, 0x18, 0x19, 0, 0})),
                           PngChunk("IEND", {})});
  DecodedPicture picture;
  try {
    DecodePng(odd, "hero_0.png", MaxCanvas, picture);
    ADD_FAILURE() << "read";
  } catch (const EPictureFormatError& error) {
    EXPECT_EQ(error.Message,
              "Cannot read picture hero_0.png: a 16-bit sample of 6169 at x 1, y 0, which is no 8-bit level times 257");
  }
}

// No bytes are a canvas of 0 x 0; beyond the bound only IHDR is read.
TEST(DecodePng, ReadsNoBytesAsNoSizeAndOnlyTheSizeBeyondItsBound) {
  DecodedPicture picture;
  picture.Width = picture.Height = 3;
  DecodePng({}, "hero_0.png", MaxCanvas, picture);
  EXPECT_EQ(picture.Width, 0);
  EXPECT_EQ(picture.Height, 0);
  const Bytes header = PngOf({PngHeader(256, 7, 8, 2)});  // IHDR alone
  DecodePng(header, "hero_0.png", MaxCanvas, picture);
  EXPECT_EQ(picture.Width, 256);
  EXPECT_EQ(picture.Height, 7);
  EXPECT_EQ(picture.Top, nullptr);
}

Bytes Rows(int width, int height, int bytesPerPixel, std::uint8_t filter = 0, std::uint8_t value = 0) {
  Bytes rows;
  for (int y = 0; y < height; ++y) {
    rows.push_back(filter);
    rows.insert(rows.end(), static_cast<std::size_t>(width) * bytesPerPixel, value);
  }
  return rows;
}

Bytes Edited(Bytes file, std::size_t at, std::initializer_list<std::uint8_t> bytes) {
  std::copy(bytes.begin(), bytes.end(), file.begin() + at);
  return file;
}

Bytes Cut(const Bytes& file, std::size_t size) { return Bytes(file.begin(), file.begin() + size); }

// The 4 bytes at `at` in hexadecimal, as a reason gives a CRC or Adler-32.
std::string HexAt(const Bytes& bytes, std::size_t at) {
  char text[9];
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X", bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3]);
  return text;
}

struct Refused {
  const char* what;
  Bytes file;
  std::string reason;
};

TEST(DecodePng, RefusesWhatTheFileDoesNotHold) {
  const Bytes ihdr = PngHeader(4, 3, 8, 2), end = PngChunk("IEND", {});
  const Bytes rows = Rows(4, 3, 3), data = PngChunk("IDAT", Zlib(rows));
  const Bytes good = PngOf({ihdr, data, end});  // IDAT at byte 33
  const auto with = [&](std::vector<Bytes> middle) {
    middle.insert(middle.begin(), ihdr);
    middle.push_back(end);
    return PngOf(middle);
  };
  const auto ofHeader = [&](const Bytes& header, const Bytes& rowBytes) {
    return PngOf({header, PngChunk("IDAT", Zlib(rowBytes)), end});
  };
  const Bytes stream = Zlib(rows);
  Bytes trailing = stream;
  trailing.insert(trailing.end() - 4, 0);
  Bytes badAdler = stream;
  badAdler.back() ^= 1;
  Bytes filter5 = rows;
  filter5[2 * 13] = 5;
  const Bytes palette = PngChunk("PLTE", {1, 2, 3, 4, 5, 6});
  Bytes indices = Rows(4, 3, 1);
  indices[1 + 5 + 2] = 2;
  const Bytes hidden = PngOf({PngHeader(2, 1, 8, 6), PngChunk("IDAT", Zlib({0, 1, 2, 3, 0, 0xFF, 0, 0xFF, 0xFF})), end});
  const Refused cases[] = {
      {"a BMP file", Bytes{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0}, "not a PNG file"},
      {"its signature's line end changed", Edited(good, 4, {'\n'}), "not a PNG file"},
      {"a signature alone", Cut(good, 8), "cut short: a chunk at byte 8 where the file holds 0 bytes more, and a chunk takes at least 12"},
      {"a bad CRC", Edited(good, 29, {0, 0, 0, 0}),
       "chunk IHDR at byte 8 has a CRC of 00000000, its bytes give " + HexAt(good, 29)},
      {"IHDR's data changed under its CRC", Edited(good, 16 + 3, {5}),
       "chunk IHDR at byte 8 has a CRC of " + HexAt(good, 29) + ", its bytes give " + HexAt(PngHeader(5, 3, 8, 2), 21)},
      {"cut short in IDAT", Cut(good, 33 + 12), "cut short: chunk IDAT at byte 33 gives " +
                                                    std::to_string(data.size() - 12) + " bytes of data, the file holds 0"},
      {"no IEND", Cut(good, good.size() - 12), "cut short: a chunk at byte " + std::to_string(good.size() - 12) +
                                                   " where the file holds 0 bytes more, and a chunk takes at least 12"},
      {"a chunk length over 2^31 - 1", Edited(good, 33, {0x80, 0, 0, 0}), "chunk IDAT at byte 33 has a length of 2147483648, over 2^31 - 1"},
      {"a chunk type not of letters", Edited(good, 33 + 4, {'I', 'D', '4', 'T'}), "a chunk at byte 33 whose type is not four letters"},
      {"IDAT first", PngOf({data, ihdr, end}), "its first chunk is IDAT, not IHDR"},
      {"an IHDR of 12 bytes", PngOf({PngChunk("IHDR", Bytes(12, 1)), data, end}), "an IHDR of 12 bytes, not 13"},
      {"a width of 0", ofHeader(PngHeader(0, 3, 8, 2), rows), "a width of 0"},
      {"a height of 0", ofHeader(PngHeader(4, 0, 8, 2), rows), "a height of 0"},
      {"a width of 2^31", ofHeader(PngHeader(0x80000000, 3, 8, 2), rows), "a width of 2147483648"},
      {"a palette of 16 bits", ofHeader(PngHeader(4, 3, 16, 3), rows), "color type 3 of 16 bits, which is not a form of PNG"},
      {"RGB of 4 bits", ofHeader(PngHeader(4, 3, 4, 2), rows), "color type 2 of 4 bits, which is not a form of PNG"},
      {"RGBA of 1 bit", ofHeader(PngHeader(4, 3, 1, 6), rows), "color type 6 of 1 bit, which is not a form of PNG"},
      {"grey with alpha of 2 bits", ofHeader(PngHeader(4, 3, 2, 4), rows), "color type 4 of 2 bits, which is not a form of PNG"},
      {"grey of 3 bits", ofHeader(PngHeader(4, 3, 3, 0), rows), "color type 0 of 3 bits, which is not a form of PNG"},
      {"color type 1", ofHeader(PngHeader(4, 3, 8, 1), rows), "color type 1 of 8 bits, which is not a form of PNG"},
      {"color type 5", ofHeader(PngHeader(4, 3, 8, 5), rows), "color type 5 of 8 bits, which is not a form of PNG"},
      {"compression method 1", ofHeader(PngChunk("IHDR", {0, 0, 0, 4, 0, 0, 0, 3, 8, 2, 1, 0, 0}), rows), "compression method 1, not 0"},
      {"filter method 1", ofHeader(PngChunk("IHDR", {0, 0, 0, 4, 0, 0, 0, 3, 8, 2, 0, 1, 0}), rows), "filter method 1, not 0"},
      {"interlace method 2", ofHeader(PngHeader(4, 3, 8, 2, 2), rows), "interlace method 2, not 0 or 1"},
      {"no IDAT", with({}), "no IDAT chunk"},
      {"a second IHDR", with({ihdr, data}), "a second IHDR chunk, at byte 33"},
      {"IDAT chunks apart", with({data, PngChunk("tEXt", {'a', 0}), data}),
       "IDAT chunks apart, the second run at byte " + std::to_string(33 + data.size() + 14)},
      {"an unknown critical chunk", with({PngChunk("ZZZZ", {}), data}), "a chunk ZZZZ, which is not read"},
      {"an IEND of 1 byte", PngOf({ihdr, data, PngChunk("IEND", {0})}), "an IEND of 1 byte, not 0"},
      {"a byte after IEND", [&] { Bytes file = good; file.push_back(0); return file; }(), "1 byte after its IEND chunk"},
      {"IDAT inflating longer", with({PngChunk("IDAT", Zlib(Rows(4, 4, 3)))}),
       "its IDAT data inflates to more than the 39 bytes its IHDR gives"},
      {"IDAT inflating shorter", with({PngChunk("IDAT", Zlib(Rows(4, 2, 3)))}),
       "its IDAT data inflates to 26 of the 39 bytes its IHDR gives"},
      {"IDAT inflating a byte shorter", with({PngChunk("IDAT", Zlib(Cut(rows, 38)))}),
       "its IDAT data inflates to 38 of the 39 bytes its IHDR gives"},
      {"a byte between the deflate data and its Adler-32", with({PngChunk("IDAT", trailing)}),
       "its IDAT data holds bytes between its deflate data and its Adler-32"},
      {"a bad Adler-32", with({PngChunk("IDAT", badAdler)}),
       "its IDAT data has an Adler-32 of " + HexAt(badAdler, badAdler.size() - 4) + ", its rows give " +
           HexAt(stream, stream.size() - 4)},
      {"deflate data cut short", with({PngChunk("IDAT", Cut(stream, stream.size() - 6))}),
       "its IDAT data is not whole deflate data (it breaks off at byte 0 of the rows)"},
      {"deflate data broken", with({PngChunk("IDAT", {0x78, 0x9C, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0})}),
       "its IDAT data is not whole deflate data (it breaks off at byte 0 of the rows)"},
      {"a zlib header of another method", with({PngChunk("IDAT", Edited(stream, 0, {0x77}))}),
       "IDAT data that does not start as a zlib stream of deflate data"},
      {"a zlib header with a dictionary", with({PngChunk("IDAT", Edited(stream, 0, {0x78, 0xBB}))}),
       "IDAT data that does not start as a zlib stream of deflate data"},
      {"IDAT of 5 bytes", with({PngChunk("IDAT", Cut(stream, 5))}), "IDAT data of 5 bytes, too short for a zlib stream"},
      {"filter type 5", with({PngChunk("IDAT", Zlib(filter5))}), "filter type 5 on row 2, not 0 to 4"},
      {"filter type 255 interlaced", ofHeader(PngHeader(1, 1, 8, 0, 1), {255, 0}), "filter type 255 on row 0 of pass 1, not 0 to 4"},
      {"a palette index past PLTE", PngOf({PngHeader(4, 3, 8, 3), palette, PngChunk("IDAT", Zlib(indices)), end}),
       "palette index 2 at x 2, y 1 is past its PLTE of 2 colors"},
      {"a palette picture without PLTE", ofHeader(PngHeader(4, 3, 8, 3), Rows(4, 3, 1)), "a palette picture without a PLTE chunk"},
      {"a tRNS longer than PLTE", PngOf({PngHeader(4, 3, 8, 3), palette, PngChunk("tRNS", {0, 0, 0}), PngChunk("IDAT", Zlib(Rows(4, 3, 1))), end}),
       "a tRNS of 3 entries, longer than its PLTE of 2 colors"},
      {"a tRNS before PLTE", PngOf({PngHeader(4, 3, 8, 3), PngChunk("tRNS", {0}), palette, PngChunk("IDAT", Zlib(Rows(4, 3, 1))), end}),
       "a tRNS chunk before PLTE"},
      {"a second PLTE", PngOf({PngHeader(4, 3, 8, 3), palette, palette, PngChunk("IDAT", Zlib(Rows(4, 3, 1))), end}),
       "a second PLTE chunk, at byte 51"},
      {"a PLTE after IDAT", with({data, palette}), "a PLTE chunk after IDAT, at byte " + std::to_string(33 + data.size())},
      {"a PLTE of 4 bytes", with({PngChunk("PLTE", {1, 2, 3, 4}), data}), "a PLTE of 4 bytes, not 1 to 256 entries of 3"},
      {"a PLTE of 3 colors at 1 bit", PngOf({PngHeader(4, 3, 1, 3), PngChunk("PLTE", Bytes(9, 0)), PngChunk("IDAT", Zlib(Rows(1, 3, 1))), end}),
       "a PLTE of 3 colors, more than 1 bit tells apart"},
      {"a PLTE in a grey picture", PngOf({PngHeader(4, 3, 8, 0), palette, PngChunk("IDAT", Zlib(Rows(4, 3, 1))), end}),
       "a PLTE chunk in a grey picture"},
      {"a tRNS in RGBA", PngOf({PngHeader(4, 3, 8, 6), PngChunk("tRNS", {0, 0}), PngChunk("IDAT", Zlib(Rows(4, 3, 4))), end}),
       "a tRNS chunk in a picture with an alpha channel"},
      {"a tRNS of 2 bytes in RGB", with({PngChunk("tRNS", {0, 0}), data}), "a tRNS of 2 bytes, not the 6 of a color"},
      {"a tRNS level past 4 bits", PngOf({PngHeader(4, 3, 4, 0), PngChunk("tRNS", {0, 16}), PngChunk("IDAT", Zlib(Rows(2, 3, 1))), end}),
       "a tRNS color past 4 bits"},
      {"a second tRNS", with({PngChunk("tRNS", Bytes(6, 0)), PngChunk("tRNS", Bytes(6, 0)), data}), "a second tRNS chunk, at byte 51"},
      {"alpha that hides every color", hidden,
       "its alpha 0 hides every color that is not fuchsia (the first, 010203 at x 0, y 0), which would leave the frame empty"},
  };
  for (const Refused& refused : cases) {
    SCOPED_TRACE(refused.what);
    DecodedPicture picture;
    try {
      DecodePng(refused.file, "hero_1.png", MaxCanvas, picture);
      ADD_FAILURE() << "read as a picture of " << picture.Width << " x " << picture.Height;
    } catch (const EPictureFormatError& error) {
      EXPECT_EQ(error.Message, "Cannot read picture hero_1.png: " + refused.reason);
    }
  }
}

// The rows' size that IHDR gives is bounded before anything is inflated:
// 512 x 512 RGBA rows take 1 MiB and 512 bytes.
TEST(DecodePng, RefusesRowsOverOneMebibyteBeforeInflating) {
  const Bytes file = PngOf({PngHeader(512, 512, 8, 6), PngChunk("IDAT", {0x78, 0x9C, 0, 0, 0, 0}), PngChunk("IEND", {})});
  DecodedPicture picture;
  try {
    DecodePng(file, "hero_1.png", 1 << 16, picture);
    ADD_FAILURE() << "read";
  } catch (const EPictureFormatError& error) {
    EXPECT_EQ(error.Message, "Cannot read picture hero_1.png: rows of 1049088 bytes by its IHDR, more than 1 MiB");
  }
}

}  // namespace
