// Reading a BMP file from memory, strictly: every field that the pixels
// depend on is checked against the file before a pixel is read, so that a
// picture that does not hold what its header says is refused instead of
// being guessed at.

#include "bmp/decode.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstdio>

#include "base/bitmap.h"
#include "base/errors.h"
#include "bmp/encode.h"

namespace {

constexpr std::size_t FileHeaderSize = 14;
// OS/2's info header, whose table has 3-byte entries; Windows' of 40 bytes
// and the two that add the bit fields to it; V4 and V5.
constexpr std::uint32_t CoreHeaderSize = 12;
constexpr std::uint32_t InfoHeaderSizes[] = {CoreHeaderSize, 40, 52, 56, 108, 124};
constexpr std::uint32_t Uncompressed = 0, BitFields = 3;
// Bit fields lie at this position of the file: after a 40-byte header, or
// inside a longer one.
constexpr std::size_t MasksAt = FileHeaderSize + 40;

std::uint32_t U16(std::span<const std::uint8_t> file, std::size_t at) { return file[at] | file[at + 1] << 8; }
std::uint32_t U32(std::span<const std::uint8_t> file, std::size_t at) {
  return U16(file, at) | U16(file, at + 2) << 16;
}

[[noreturn]] void Refuse(const std::string& name, const std::string& reason) {
  throw EPictureFormatError(name, reason, RaiseSite());
}

// "1 bit", "4 bits": the reasons read as sentences.
std::string Counted(std::size_t count, const char* noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// What the two methods that hold a whole file of another format hold.
const char* InsideFile(std::uint32_t compression) {
  if (compression == 4) return ", a JPEG inside";
  if (compression == 5) return ", a PNG inside";
  return "";
}

// One channel of a bit-field pixel: its mask, one run of bits.
struct Field {
  std::uint32_t Mask = 0;
  int Shift = 0, Width = 0;

  std::uint8_t Level(std::uint32_t word) const {
    const std::uint32_t value = (word & Mask) >> Shift;
    if (Width >= 8) return static_cast<std::uint8_t>(value >> (Width - 8));
    return static_cast<std::uint8_t>(value * 255 / ((1u << Width) - 1));
  }
};

bool ToField(std::uint32_t mask, Field& field) {
  field = {mask, std::countr_zero(mask), std::popcount(mask)};
  return mask != 0 && ((mask >> field.Shift) & ((mask >> field.Shift) + 1)) == 0;
}

// What the header says of the pixels, once checked against the file.
struct Layout {
  std::uint32_t HeaderSize = 0;
  std::int64_t Width = 0, Height = 0;
  bool TopDown = false;
  unsigned Bits = 0;
  bool HasMasks = false;
  Field Red, Green, Blue, Alpha;  // with HasMasks; Alpha.Mask 0 where there is no alpha
  std::size_t TableAt = 0, TableColors = 0, EntrySize = 4;
  std::size_t PixelsAt = 0, Stride = 0;  // PixelsAt within the file once checked
};

// The fields of the headers, each checked on its own; the sizes against
// the file come after, as a picture larger than a canvas is told by its
// size alone.
Layout ReadHeaders(std::span<const std::uint8_t> file, const std::string& name) {
  if (file.size() < FileHeaderSize + 4 || file[0] != 'B' || file[1] != 'M') Refuse(name, "not a BMP file");
  Layout layout;
  layout.HeaderSize = U32(file, FileHeaderSize);
  if (std::find(std::begin(InfoHeaderSizes), std::end(InfoHeaderSizes), layout.HeaderSize) == std::end(InfoHeaderSizes))
    Refuse(name, "an info header of " + std::to_string(layout.HeaderSize) + " bytes, which is not read");
  if (file.size() < FileHeaderSize + layout.HeaderSize) Refuse(name, "cut short in its header");

  std::uint32_t planes, compression = Uncompressed, colorsUsed = 0;
  if (layout.HeaderSize == CoreHeaderSize) {
    layout.Width = U16(file, 18);
    layout.Height = U16(file, 20);
    planes = U16(file, 22);
    layout.Bits = U16(file, 24);
    layout.EntrySize = 3;
  } else {
    layout.Width = static_cast<std::int32_t>(U32(file, 18));
    const auto height = static_cast<std::int32_t>(U32(file, 22));
    if (layout.Width < 0) Refuse(name, "a width of " + std::to_string(layout.Width));
    if (height == INT_MIN) Refuse(name, "a height of " + std::to_string(height));
    layout.TopDown = height < 0;
    layout.Height = layout.TopDown ? -std::int64_t{height} : height;
    planes = U16(file, 26);
    layout.Bits = U16(file, 28);
    compression = U32(file, 30);
    colorsUsed = U32(file, 46);
  }
  if (planes != 1) Refuse(name, std::to_string(planes) + " planes, not 1");
  // Before the bits, which a JPEG or PNG inside gives as 0.
  if (compression != Uncompressed && compression != BitFields)
    Refuse(name, "compressed (method " + std::to_string(compression) + InsideFile(compression) + "), which is not read");
  if (layout.Bits != 1 && layout.Bits != 4 && layout.Bits != 8 && layout.Bits != 24 && layout.Bits != 32)
    Refuse(name, std::to_string(layout.Bits) + " bits per pixel, which are not read");
  if (compression == BitFields && layout.Bits != 32)
    Refuse(name, "bit fields in a picture of " + Counted(layout.Bits, "bit") + " per pixel");

  layout.TableAt = FileHeaderSize + layout.HeaderSize;
  if (compression == BitFields) {
    layout.HasMasks = true;
    if (layout.HeaderSize == 40) layout.TableAt += 12;
    if (file.size() < layout.TableAt) Refuse(name, "cut short in its bit fields");
    const bool colors = ToField(U32(file, MasksAt), layout.Red) && ToField(U32(file, MasksAt + 4), layout.Green) &&
                        ToField(U32(file, MasksAt + 8), layout.Blue);
    const std::uint32_t alpha = layout.HeaderSize >= 56 ? U32(file, MasksAt + 12) : 0;
    if (!colors || (alpha != 0 && !ToField(alpha, layout.Alpha)))
      Refuse(name, "bit fields that are not each one run of bits");
  }
  if (layout.Bits <= 8) {
    const std::uint32_t most = 1u << layout.Bits;
    if (colorsUsed > most)
      Refuse(name, "a color table of " + Counted(colorsUsed, "color") + ", more than " + Counted(layout.Bits, "bit") +
                       (layout.Bits == 1 ? " tells" : " tell") + " apart");
    // OS/2's table always has every color that the bits tell apart.
    layout.TableColors = colorsUsed == 0 ? most : colorsUsed;
  }
  return layout;
}

// The sizes that the headers give against the file's own.
void CheckExtent(std::span<const std::uint8_t> file, Layout& layout, const std::string& name) {
  const std::uint32_t fileSize = U32(file, 2);
  if (fileSize > file.size())
    Refuse(name, "cut short: the file holds " + std::to_string(file.size()) + " of the " + std::to_string(fileSize) +
                     " bytes its header gives");
  const std::size_t tableEnd = layout.TableAt + layout.TableColors * layout.EntrySize;
  const std::uint32_t pixelsAt = U32(file, 10);
  if (pixelsAt < tableEnd)
    Refuse(name, "its pixels start at byte " + std::to_string(pixelsAt) + ", inside its " +
                     (layout.TableColors ? "color table" : "header"));
  // Each row is padded to a multiple of 4 bytes. In 64 bits, which no
  // field can overflow, where a size_t may have 32.
  layout.Stride = (static_cast<std::size_t>(layout.Width) * layout.Bits + 31) / 32 * 4;
  const std::uint64_t imageSize = layout.HeaderSize == CoreHeaderSize ? 0 : U32(file, 34);
  const std::uint64_t pixelsEnd =
      pixelsAt + std::max(std::uint64_t{layout.Stride} * static_cast<std::uint64_t>(layout.Height), imageSize);
  if (pixelsEnd > file.size())
    Refuse(name, "cut short: its pixels end at byte " + std::to_string(pixelsEnd) + ", the file holds " +
                     std::to_string(file.size()));
  layout.PixelsAt = pixelsAt;
}

// Whether the headers are those that spr2bmp writes for the picture's
// size. Its pixels are then read as they lie, and their fourth byte, which
// the tool writes as 0, is not alpha.
bool IsOwnHeader(std::span<const std::uint8_t> file, const Layout& layout) {
  if (layout.HeaderSize != 40 || layout.Width < 1 || layout.Height < 1) return false;
  const BmpHeader own = EncodeBmpHeader(static_cast<int>(layout.Width), static_cast<int>(layout.Height));
  return std::equal(own.begin(), own.end(), file.begin());
}

// The index of pixel x in a row of 1, 4 or 8 bits a pixel.
unsigned IndexAt(const std::uint8_t* row, int x, unsigned bits) {
  if (bits == 8) return row[x];
  const unsigned perByte = 8 / bits, shift = (perByte - 1 - x % perByte) * bits;
  return row[x / perByte] >> shift & ((1u << bits) - 1);
}

// Whether a fourth byte of a pixel is other than 0. Most writers leave
// that byte 0, as the format calls it unused, and a picture whose fourth
// bytes are all 0 is shown opaque wherever it is shown: it has no alpha.
bool CarriesAlpha(std::span<const std::uint8_t> file, const Layout& layout, int width, int height) {
  std::uint8_t any = 0;
  for (int row = 0; row < height; ++row) {
    const std::uint8_t* in = file.data() + layout.PixelsAt + row * layout.Stride;
    for (int x = 0; x < width; ++x) any |= in[4 * x + 3];
  }
  return any != 0;
}

// Every pixel as red, green, blue and alpha, 0 alpha being background.
void DecodePixels(std::span<const std::uint8_t> file, const Layout& layout, const std::string& name,
                  DecodedPicture& picture) {
  const int width = picture.Width, height = picture.Height;
  const bool fourthByteAlpha = layout.Bits == 32 && !layout.HasMasks && CarriesAlpha(file, layout, width, height);
  std::array<std::array<std::uint8_t, 4>, 256> table;
  for (std::size_t k = 0; k < layout.TableColors; ++k) {
    const std::uint8_t* entry = file.data() + layout.TableAt + k * layout.EntrySize;
    table[k] = {entry[2], entry[1], entry[0], 255};  // the fourth byte of an entry is not alpha
  }
  picture.Pixels.resize(4 * static_cast<std::size_t>(width) * height);
  for (int row = 0; row < height; ++row) {
    const int y = layout.TopDown ? row : height - 1 - row;
    const std::uint8_t* in = file.data() + layout.PixelsAt + row * layout.Stride;
    std::uint8_t* out = picture.Pixels.data() + 4 * static_cast<std::size_t>(width) * y;
    // One loop for each kind of row, without a choice for each pixel.
    if (layout.Bits <= 8) {
      for (int x = 0; x < width; ++x, out += 4) {
        const unsigned index = IndexAt(in, x, layout.Bits);
        if (index >= layout.TableColors)
          Refuse(name, "color index " + std::to_string(index) + " at x " + std::to_string(x) + ", y " +
                           std::to_string(y) + " is past its color table of " + Counted(layout.TableColors, "color"));
        std::copy(table[index].begin(), table[index].end(), out);
      }
    } else if (layout.HasMasks) {
      for (int x = 0; x < width; ++x, out += 4, in += 4) {
        const std::uint32_t word = in[0] | in[1] << 8 | in[2] << 16 | static_cast<std::uint32_t>(in[3]) << 24;
        const bool seen = layout.Alpha.Mask == 0 || (word & layout.Alpha.Mask) != 0;
        out[0] = layout.Red.Level(word), out[1] = layout.Green.Level(word), out[2] = layout.Blue.Level(word);
        out[3] = seen ? 255 : 0;
      }
    } else if (fourthByteAlpha) {
      for (int x = 0; x < width; ++x, out += 4, in += 4)
        out[0] = in[2], out[1] = in[1], out[2] = in[0], out[3] = in[3] == 0 ? 0 : 255;
    } else {  // 24 bits, or 32 without alpha
      const unsigned step = layout.Bits / 8;
      for (int x = 0; x < width; ++x, out += 4, in += step) out[0] = in[2], out[1] = in[1], out[2] = in[0], out[3] = 255;
    }
  }
  picture.Top = picture.Pixels.data();
  picture.Stride = 4 * static_cast<std::ptrdiff_t>(width);
  if (fourthByteAlpha || layout.Alpha.Mask != 0) RefuseHiddenFrame(picture, name);
}

}  // namespace

void RefuseHiddenFrame(const DecodedPicture& picture, const std::string& name) {
  int hiddenX = -1, hiddenY = -1;
  for (int y = 0; y < picture.Height; ++y) {
    const std::uint8_t* pixel = picture.Top + y * picture.Stride;
    for (int x = 0; x < picture.Width; ++x, pixel += 4) {
      const TColor color = pixel[0] | pixel[1] << 8 | pixel[2] << 16;
      if (color == clFuchsia) continue;
      if (pixel[3] != 0) return;
      if (hiddenX < 0) hiddenX = x, hiddenY = y;
    }
  }
  if (hiddenX < 0) return;
  const std::uint8_t* pixel = picture.Top + hiddenY * picture.Stride + 4 * hiddenX;
  char color[7];
  std::snprintf(color, sizeof color, "%02X%02X%02X", pixel[0], pixel[1], pixel[2]);
  Refuse(name, "its alpha 0 hides every color that is not fuchsia (the first, " + std::string(color) + " at x " +
                   std::to_string(hiddenX) + ", y " + std::to_string(hiddenY) + "), which would leave the frame empty");
}

void DecodePicture(std::span<const std::uint8_t> file, const std::string& name, int maxSide,
                   DecodedPicture& picture) {
  picture.Clear();
  if (file.empty()) return;
  Layout layout = ReadHeaders(file, name);
  // Beyond the bound the size is all that is told, for the caller to refuse.
  picture.Width = static_cast<int>(std::min(layout.Width, std::int64_t{INT_MAX}));
  picture.Height = static_cast<int>(std::min(layout.Height, std::int64_t{INT_MAX}));
  if (layout.Width > maxSide || layout.Height > maxSide) return;
  CheckExtent(file, layout, name);
  // No pixels, as in the empty file that stands for an empty canvas.
  if (layout.Width == 0 || layout.Height == 0) {
    picture.Width = picture.Height = 0;
    return;
  }
  if (!IsOwnHeader(file, layout)) {
    DecodePixels(file, layout, name, picture);
    return;
  }
  picture.Stride = -4 * static_cast<std::ptrdiff_t>(picture.Width);
  picture.Top = file.data() + layout.PixelsAt + 4 * static_cast<std::size_t>(picture.Width) * (picture.Height - 1);
  picture.AsWritten = true;
}
