// Reading a PNG file from memory, strictly: the chunks are walked and
// checked whole before anything is inflated, and the rows must inflate to
// the size that IHDR gives them, no more and no less.

#include "png/decode.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "base/errors.h"
#include "png/inflate.h"

namespace {

constexpr std::uint8_t Signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint32_t MaxLength = 0x7FFFFFFF;  // of a chunk, a width and a height
enum ColorType : unsigned { Grey = 0, Rgb = 2, Palette = 3, GreyAlpha = 4, Rgba = 6 };

std::uint32_t U32(const std::uint8_t* at) {
  return static_cast<std::uint32_t>(at[0]) << 24 | at[1] << 16 | at[2] << 8 | at[3];
}

[[noreturn]] void Refuse(const std::string& name, const std::string& reason) {
  throw EPictureFormatError(name, reason, RaiseSite());
}

std::string Counted(std::size_t count, const char* noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

std::string Hex(std::uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(value));
  return text;
}

// Eight bytes a step, by a table for each of them: the CRC of a large
// picture's IDAT took a fifth of its reading a byte a step.
std::uint32_t Crc32(const std::uint8_t* bytes, std::size_t size) {
  static const auto tables = [] {
    std::array<std::array<std::uint32_t, 256>, 8> entries{};
    for (std::uint32_t k = 0; k < 256; ++k) {
      std::uint32_t c = k;
      for (int bit = 0; bit < 8; ++bit) c = c & 1 ? 0xEDB88320 ^ c >> 1 : c >> 1;
      entries[0][k] = c;
    }
    for (std::size_t t = 1; t < 8; ++t)
      for (std::size_t k = 0; k < 256; ++k)
        entries[t][k] = entries[0][entries[t - 1][k] & 0xFF] ^ entries[t - 1][k] >> 8;
    return entries;
  }();
  const auto word = [](const std::uint8_t* at) {
    return at[0] | at[1] << 8 | at[2] << 16 | static_cast<std::uint32_t>(at[3]) << 24;
  };
  std::uint32_t crc = 0xFFFFFFFF;
  for (; size >= 8; bytes += 8, size -= 8) {
    const std::uint32_t low = word(bytes) ^ crc, high = word(bytes + 4);
    crc = tables[7][low & 0xFF] ^ tables[6][low >> 8 & 0xFF] ^ tables[5][low >> 16 & 0xFF] ^ tables[4][low >> 24] ^
          tables[3][high & 0xFF] ^ tables[2][high >> 8 & 0xFF] ^ tables[1][high >> 16 & 0xFF] ^ tables[0][high >> 24];
  }
  for (; size > 0; ++bytes, --size) crc = tables[0][(crc ^ *bytes) & 0xFF] ^ crc >> 8;
  return crc ^ 0xFFFFFFFF;
}

std::uint32_t Adler32(std::span<const std::uint8_t> bytes) {
  std::uint32_t a = 1, b = 0;
  // 5552 bytes is the most that can be summed before b overflows 32 bits.
  // Eight bytes a step, b taking a eight times and each byte by its place,
  // so that the step does not wait on each byte's sum.
  for (std::size_t from = 0; from < bytes.size(); from += 5552) {
    const std::size_t to = std::min(bytes.size(), from + 5552);
    std::size_t k = from;
    for (; k + 8 <= to; k += 8) {
      const std::uint8_t* x = bytes.data() + k;
      b += 8 * a + 8 * x[0] + 7 * x[1] + 6 * x[2] + 5 * x[3] + 4 * x[4] + 3 * x[5] + 2 * x[6] + x[7];
      a += x[0] + x[1] + x[2] + x[3] + x[4] + x[5] + x[6] + x[7];
    }
    for (; k < to; ++k) a += bytes[k], b += a;
    a %= 65521, b %= 65521;
  }
  return b << 16 | a;
}

struct Chunk {
  std::string Type;
  std::size_t At = 0;  // of its length field, in the file
  std::span<const std::uint8_t> Data;
};

// The chunk at `at`, its length and CRC checked against the file.
Chunk ChunkAt(std::span<const std::uint8_t> file, std::size_t at, const std::string& name) {
  if (file.size() - at < 12)
    Refuse(name, "cut short: a chunk at byte " + std::to_string(at) + " where the file holds " +
                     Counted(file.size() - at, "byte") + " more, and a chunk takes at least 12");
  Chunk chunk;
  chunk.At = at;
  chunk.Type.assign(reinterpret_cast<const char*>(file.data() + at + 4), 4);
  if (!std::all_of(chunk.Type.begin(), chunk.Type.end(),
                   [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }))
    Refuse(name, "a chunk at byte " + std::to_string(at) + " whose type is not four letters");
  const std::uint32_t length = U32(file.data() + at);
  if (length > MaxLength) Refuse(name, "chunk " + chunk.Type + " at byte " + std::to_string(at) + " has a length of " +
                                           std::to_string(length) + ", over 2^31 - 1");
  if (length > file.size() - at - 12)
    Refuse(name, "cut short: chunk " + chunk.Type + " at byte " + std::to_string(at) + " gives " +
                     Counted(length, "byte") + " of data, the file holds " + std::to_string(file.size() - at - 12));
  chunk.Data = file.subspan(at + 8, length);
  const std::uint32_t stored = U32(file.data() + at + 8 + length), crc = Crc32(file.data() + at + 4, 4 + length);
  if (stored != crc)
    Refuse(name, "chunk " + chunk.Type + " at byte " + std::to_string(at) + " has a CRC of " + Hex(stored) +
                     ", its bytes give " + Hex(crc));
  return chunk;
}

struct Header {
  std::uint32_t Width = 0, Height = 0;
  unsigned Depth = 0, Type = 0;
  bool Interlaced = false;

  unsigned Channels() const {
    switch (Type) {
      case GreyAlpha: return 2;
      case Rgb: return 3;
      case Rgba: return 4;
      default: return 1;
    }
  }
  std::size_t RowBytes(std::size_t width) const { return (width * Channels() * Depth + 7) / 8; }
  unsigned PixelBytes() const { return std::max(1u, Channels() * Depth / 8); }
};

bool DepthOfType(unsigned depth, unsigned type) {
  switch (type) {
    case Grey: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case Palette: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case Rgb: case GreyAlpha: case Rgba: return depth == 8 || depth == 16;
    default: return false;
  }
}

Header ReadHeader(const Chunk& chunk, const std::string& name) {
  if (chunk.Type != "IHDR") Refuse(name, "its first chunk is " + chunk.Type + ", not IHDR");
  if (chunk.Data.size() != 13) Refuse(name, "an IHDR of " + Counted(chunk.Data.size(), "byte") + ", not 13");
  const std::uint8_t* data = chunk.Data.data();
  Header header{U32(data), U32(data + 4), data[8], data[9], data[12] == 1};
  for (const auto& [side, value] : {std::pair{"width", header.Width}, std::pair{"height", header.Height}})
    if (value == 0 || value > MaxLength) Refuse(name, std::string("a ") + side + " of " + std::to_string(value));
  if (!DepthOfType(header.Depth, header.Type))
    Refuse(name, "color type " + std::to_string(header.Type) + " of " + Counted(header.Depth, "bit") +
                     ", which is not a form of PNG");
  if (data[10] != 0) Refuse(name, "compression method " + std::to_string(data[10]) + ", not 0");
  if (data[11] != 0) Refuse(name, "filter method " + std::to_string(data[11]) + ", not 0");
  if (data[12] > 1) Refuse(name, "interlace method " + std::to_string(data[12]) + ", not 0 or 1");
  return header;
}

// What the chunks after IHDR give.
struct Contents {
  std::span<const std::uint8_t> Palette;  // 3 bytes an entry
  std::span<const std::uint8_t> Transparency;
  bool HasTransparency = false;
  std::vector<std::span<const std::uint8_t>> Data;  // the IDAT chunks' data in order
};

void CheckPalette(const Header& header, const Chunk& chunk, const std::string& name) {
  if (header.Type == Grey || header.Type == GreyAlpha) Refuse(name, "a PLTE chunk in a grey picture");
  const std::size_t size = chunk.Data.size();
  if (size == 0 || size % 3 != 0 || size > 3 * 256)
    Refuse(name, "a PLTE of " + Counted(size, "byte") + ", not 1 to 256 entries of 3");
  if (header.Type == Palette && size / 3 > std::size_t{1} << header.Depth)
    Refuse(name, "a PLTE of " + Counted(size / 3, "color") + ", more than " + Counted(header.Depth, "bit") +
                     (header.Depth == 1 ? " tells" : " tell") + " apart");
}

void CheckTransparency(const Header& header, const Contents& contents, const Chunk& chunk, const std::string& name) {
  const std::size_t size = chunk.Data.size();
  switch (header.Type) {
    case Palette:
      if (contents.Palette.empty()) Refuse(name, "a tRNS chunk before PLTE");
      if (size > contents.Palette.size() / 3)
        Refuse(name, "a tRNS of " + std::to_string(size) + (size == 1 ? " entry" : " entries") + ", longer than its PLTE of " +
                         Counted(contents.Palette.size() / 3, "color"));
      return;
    case Grey:
    case Rgb:
      if (size != (header.Type == Grey ? 2u : 6u))
        Refuse(name, "a tRNS of " + Counted(size, "byte") + ", not the " + (header.Type == Grey ? "2" : "6") +
                         " of a color");
      for (std::size_t k = 0; k < size; k += 2)
        if ((chunk.Data[k] << 8 | chunk.Data[k + 1]) >> header.Depth != 0)
          Refuse(name, "a tRNS color past " + Counted(header.Depth, "bit"));
      return;
    default:
      Refuse(name, "a tRNS chunk in a picture with an alpha channel");
  }
}

// The chunks from `at` on to IEND, each checked and in its place.
Contents ReadChunks(std::span<const std::uint8_t> file, std::size_t at, const Header& header, const std::string& name) {
  Contents contents;
  bool dataEnded = false;
  for (;;) {
    const Chunk chunk = ChunkAt(file, at, name);
    at += 12 + chunk.Data.size();
    const std::string& type = chunk.Type;
    const auto once = [&](bool seen) {
      if (seen) Refuse(name, "a second " + type + " chunk, at byte " + std::to_string(chunk.At));
    };
    const auto beforeData = [&] {
      if (!contents.Data.empty()) Refuse(name, "a " + type + " chunk after IDAT, at byte " + std::to_string(chunk.At));
    };
    if (type == "IDAT") {
      if (dataEnded) Refuse(name, "IDAT chunks apart, the second run at byte " + std::to_string(chunk.At));
      contents.Data.push_back(chunk.Data);
      continue;
    }
    dataEnded = !contents.Data.empty();
    if (type == "IEND") {
      if (!chunk.Data.empty()) Refuse(name, "an IEND of " + Counted(chunk.Data.size(), "byte") + ", not 0");
      break;
    } else if (type == "PLTE") {
      once(!contents.Palette.empty());
      beforeData();
      if (contents.HasTransparency) Refuse(name, "a PLTE chunk after tRNS");
      CheckPalette(header, chunk, name);
      contents.Palette = chunk.Data;
    } else if (type == "tRNS") {
      once(contents.HasTransparency);
      beforeData();
      CheckTransparency(header, contents, chunk, name);
      contents.Transparency = chunk.Data;
      contents.HasTransparency = true;
    } else if (type == "IHDR") {
      once(true);
    } else if (type[0] >= 'A' && type[0] <= 'Z') {
      // A critical chunk that this reader does not know changes what the
      // picture is: it is not guessed past.
      Refuse(name, "a chunk " + type + ", which is not read");
    }
    // Any other chunk is ancillary (its first letter lower case), which
    // tells nothing of the pixels: checked whole, then passed over.
  }
  if (at != file.size()) Refuse(name, Counted(file.size() - at, "byte") + " after its IEND chunk");
  if (contents.Data.empty()) Refuse(name, "no IDAT chunk");
  if (header.Type == Palette && contents.Palette.empty()) Refuse(name, "a palette picture without a PLTE chunk");
  return contents;
}

// Adam7's passes, or the whole picture as one.
struct Pass {
  unsigned X, Y, Dx, Dy;
};
constexpr Pass WholePicture[] = {{0, 0, 1, 1}};
constexpr Pass Adam7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                          {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

std::span<const Pass> Passes(const Header& header) {
  if (header.Interlaced) return Adam7;
  return WholePicture;
}

std::size_t PassWidth(const Header& header, const Pass& pass) { return (header.Width - pass.X + pass.Dx - 1) / pass.Dx; }
std::size_t PassHeight(const Header& header, const Pass& pass) {
  return (header.Height - pass.Y + pass.Dy - 1) / pass.Dy;
}

// The bytes of every pass's rows, each after its filter byte; a pass of no
// pixels has no rows. In 64 bits, as a size_t may have 32.
std::uint64_t RowsSize(const Header& header) {
  std::uint64_t size = 0;
  for (const Pass& pass : Passes(header)) {
    if (header.Width <= pass.X || header.Height <= pass.Y) continue;
    size += PassHeight(header, pass) * (1 + std::uint64_t{header.RowBytes(PassWidth(header, pass))});
  }
  return size;
}

// The pieces of the IDAT chunks' data without its first `front` and last
// `back` bytes, which may lie in several of them; `bytes` gets those bytes.
std::vector<std::span<const std::uint8_t>> Between(const std::vector<std::span<const std::uint8_t>>& pieces,
                                                   std::size_t front, std::size_t back,
                                                   std::vector<std::uint8_t>& bytes) {
  std::size_t total = 0;
  for (const auto piece : pieces) total += piece.size();
  std::vector<std::span<const std::uint8_t>> between;
  std::size_t at = 0;
  // front <= total - back, as the data holds at least both ends.
  for (const auto piece : pieces) {
    const std::size_t from = std::clamp(front, at, at + piece.size()) - at;
    const std::size_t to = std::clamp(total - back, at, at + piece.size()) - at;
    bytes.insert(bytes.end(), piece.begin(), piece.begin() + from);
    if (from < to) between.push_back(piece.subspan(from, to - from));
    bytes.insert(bytes.end(), piece.begin() + to, piece.end());
    at += piece.size();
  }
  return between;
}

// The zlib stream of the IDAT chunks, its header and Adler-32 read here,
// inflated into `rows`, which must fill them.
void Inflate(const Contents& contents, std::span<std::uint8_t> rows, const std::string& name) {
  std::size_t size = 0;
  for (const auto data : contents.Data) size += data.size();
  if (size < 6) Refuse(name, "IDAT data of " + Counted(size, "byte") + ", too short for a zlib stream");
  std::vector<std::uint8_t> ends;  // the header's 2 bytes, then the Adler-32's 4
  const auto deflated = Between(contents.Data, 2, 4, ends);
  const unsigned method = ends[0], flags = ends[1];
  if ((method & 0x0F) != 8 || method >> 4 > 7 || (method << 8 | flags) % 31 != 0 || (flags & 0x20) != 0)
    Refuse(name, "IDAT data that does not start as a zlib stream of deflate data");
  const Inflated inflated = InflateInto(deflated, rows);
  const std::string rowsSize = std::to_string(rows.size());
  switch (inflated.End) {
    case InflateEnd::Exact:
      break;
    case InflateEnd::Short:
      Refuse(name, "its IDAT data inflates to " + std::to_string(inflated.Size) + " of the " + rowsSize +
                       " bytes its IHDR gives");
    case InflateEnd::Long:
      Refuse(name, "its IDAT data inflates to more than the " + rowsSize + " bytes its IHDR gives");
    case InflateEnd::Trailing:
      Refuse(name, "its IDAT data holds bytes between its deflate data and its Adler-32");
    case InflateEnd::Broken:
      Refuse(name, "its IDAT data is not whole deflate data");
  }
  const std::uint32_t stored = U32(ends.data() + 2), adler = Adler32(rows);
  if (stored != adler)
    Refuse(name, "its IDAT data has an Adler-32 of " + Hex(stored) + ", its rows give " + Hex(adler));
}

std::uint8_t Paeth(int left, int up, int upLeft) {
  const int estimate = left + up - upLeft;
  const int toLeft = std::abs(estimate - left), toUp = std::abs(estimate - up), toUpLeft = std::abs(estimate - upLeft);
  if (toLeft <= toUp && toLeft <= toUpLeft) return static_cast<std::uint8_t>(left);
  return static_cast<std::uint8_t>(toUp <= toUpLeft ? up : upLeft);
}

// Undoes the filter of each row of a pass, in place; `rows` holds the
// pass's rows, each after its filter byte.
void Unfilter(std::uint8_t* rows, std::size_t height, std::size_t rowBytes, unsigned pixelBytes, int pass,
              const std::string& name) {
  const std::uint8_t* above = nullptr;
  for (std::size_t y = 0; y < height; ++y) {
    std::uint8_t* row = rows + y * (1 + rowBytes);
    const unsigned filter = row[0];
    std::uint8_t* out = row + 1;
    const auto up = [&](std::size_t k) -> int { return above ? above[k] : 0; };
    switch (filter) {
      case 0:
        break;
      case 1:
        for (std::size_t k = pixelBytes; k < rowBytes; ++k) out[k] += out[k - pixelBytes];
        break;
      case 2:
        if (above) for (std::size_t k = 0; k < rowBytes; ++k) out[k] += above[k];
        break;
      case 3:
        for (std::size_t k = 0; k < rowBytes; ++k) out[k] += (up(k) + (k >= pixelBytes ? out[k - pixelBytes] : 0)) / 2;
        break;
      case 4:
        for (std::size_t k = 0; k < rowBytes; ++k)
          out[k] += k >= pixelBytes ? Paeth(out[k - pixelBytes], up(k), up(k - pixelBytes)) : Paeth(0, up(k), 0);
        break;
      default:
        Refuse(name, "filter type " + std::to_string(filter) + " on row " + std::to_string(y) +
                         (pass < 0 ? std::string() : " of pass " + std::to_string(pass + 1)) + ", not 0 to 4");
    }
    above = out;
  }
}

// Reads each pixel of a row of a pass as red, green, blue and alpha.
struct PixelReader {
  const Header& Head;
  const Contents& Parts;
  const std::string& Name;
  std::array<std::array<std::uint8_t, 4>, 256> Table{};  // a palette's entries, with tRNS's alpha
  std::size_t TableColors = 0;

  PixelReader(const Header& header, const Contents& contents, const std::string& name)
      : Head(header), Parts(contents), Name(name) {
    TableColors = contents.Palette.size() / 3;
    for (std::size_t k = 0; k < TableColors; ++k) {
      const std::uint8_t* entry = contents.Palette.data() + 3 * k;
      const bool hidden = k < contents.Transparency.size() && contents.Transparency[k] == 0;
      Table[k] = {entry[0], entry[1], entry[2], static_cast<std::uint8_t>(hidden ? 0 : 255)};
    }
  }

  unsigned Sample(const std::uint8_t* row, std::size_t index) const {
    switch (Head.Depth) {
      case 16: return row[2 * index] << 8 | row[2 * index + 1];
      case 8: return row[index];
      default: {
        const unsigned perByte = 8 / Head.Depth, shift = (perByte - 1 - index % perByte) * Head.Depth;
        return row[index / perByte] >> shift & ((1u << Head.Depth) - 1);
      }
    }
  }

  // A color sample as an 8-bit level: exactly, or refused.
  std::uint8_t Level(unsigned sample, std::size_t x, std::size_t y) const {
    switch (Head.Depth) {
      case 16:
        if (sample % 257 != 0)
          Refuse(Name, "a 16-bit sample of " + std::to_string(sample) + " at x " + std::to_string(x) + ", y " +
                           std::to_string(y) + ", which is no 8-bit level times 257");
        return static_cast<std::uint8_t>(sample / 257);
      case 8: return static_cast<std::uint8_t>(sample);
      default: return static_cast<std::uint8_t>(sample * 255 / ((1u << Head.Depth) - 1));
    }
  }

  bool IsKey(const std::uint8_t* row, std::size_t x, unsigned channels) const {
    if (!Parts.HasTransparency) return false;
    for (unsigned c = 0; c < channels; ++c)
      if (Sample(row, x * channels + c) != static_cast<unsigned>(Parts.Transparency[2 * c] << 8 | Parts.Transparency[2 * c + 1]))
        return false;
    return true;
  }

  void Row(const std::uint8_t* row, std::size_t width, const Pass& pass, std::size_t y, DecodedPicture& picture) const {
    std::uint8_t* out = picture.Pixels.data() + 4 * (y * Head.Width + pass.X);
    const std::size_t step = 4 * pass.Dx;
    if (Head.Depth == 8 && (Head.Type == Rgba || (Head.Type == Rgb && !Parts.HasTransparency))) {
      // The forms that editors save most, without a choice for each sample:
      // a large picture's pixels took a tenth of its reading through the
      // loop below.
      const unsigned channels = Head.Channels();
      for (std::size_t k = 0; k < width; ++k, out += step, row += channels)
        out[0] = row[0], out[1] = row[1], out[2] = row[2], out[3] = channels == 4 && row[3] == 0 ? 0 : 255;
      return;
    }
    for (std::size_t k = 0; k < width; ++k, out += step) {
      const std::size_t x = pass.X + k * pass.Dx;
      switch (Head.Type) {
        case Palette: {
          const unsigned index = Sample(row, k);
          if (index >= TableColors)
            Refuse(Name, "palette index " + std::to_string(index) + " at x " + std::to_string(x) + ", y " +
                             std::to_string(y) + " is past its PLTE of " + Counted(TableColors, "color"));
          std::memcpy(out, Table[index].data(), 4);
          break;
        }
        case Grey:
        case GreyAlpha: {
          const unsigned channels = Head.Channels();
          const std::uint8_t level = Level(Sample(row, k * channels), x, y);
          const bool hidden = Head.Type == GreyAlpha ? Sample(row, k * 2 + 1) == 0 : IsKey(row, k, 1);
          out[0] = out[1] = out[2] = level, out[3] = hidden ? 0 : 255;
          break;
        }
        default: {
          const unsigned channels = Head.Channels();
          for (unsigned c = 0; c < 3; ++c) out[c] = Level(Sample(row, k * channels + c), x, y);
          const bool hidden = Head.Type == Rgba ? Sample(row, k * 4 + 3) == 0 : IsKey(row, k, 3);
          out[3] = hidden ? 0 : 255;
        }
      }
    }
  }
};

}  // namespace

void DecodePng(std::span<const std::uint8_t> file, const std::string& name, int maxSide, DecodedPicture& picture) {
  DecodePngWithin(file, name, maxSide, MaxPictureFile, picture);
}

void DecodePngWithin(std::span<const std::uint8_t> file, const std::string& name, int maxSide, std::uint64_t mostRows,
                     DecodedPicture& picture) {
  picture.Clear();
  if (file.empty()) return;
  if (file.size() < sizeof Signature || !std::equal(std::begin(Signature), std::end(Signature), file.begin()))
    Refuse(name, "not a PNG file");
  const Chunk first = ChunkAt(file, sizeof Signature, name);
  const Header header = ReadHeader(first, name);
  // Beyond the bound the size is all that is told, for the caller to refuse.
  picture.Width = static_cast<int>(header.Width);
  picture.Height = static_cast<int>(header.Height);
  if (header.Width > static_cast<unsigned>(maxSide) || header.Height > static_cast<unsigned>(maxSide)) return;
  const Contents contents = ReadChunks(file, sizeof Signature + 12 + first.Data.size(), header, name);

  // The rows' size from IHDR, bounded before anything is inflated.
  const std::uint64_t rowsSize = RowsSize(header);
  if (rowsSize > mostRows)
    Refuse(name, "rows of " + std::to_string(rowsSize) + " bytes by its IHDR, more than " +
                     (mostRows == MaxPictureFile ? std::string("1 MiB") : std::to_string(mostRows) + " bytes"));
  picture.Inflated.resize(static_cast<std::size_t>(rowsSize));
  Inflate(contents, picture.Inflated, name);

  picture.Pixels.resize(4 * static_cast<std::size_t>(header.Width) * header.Height);
  const PixelReader reader(header, contents, name);
  std::uint8_t* rows = picture.Inflated.data();
  const std::span<const Pass> passes = Passes(header);
  for (std::size_t p = 0; p < passes.size(); ++p) {
    const Pass& pass = passes[p];
    if (header.Width <= pass.X || header.Height <= pass.Y) continue;
    const std::size_t width = PassWidth(header, pass), height = PassHeight(header, pass);
    const std::size_t rowBytes = header.RowBytes(width);
    Unfilter(rows, height, rowBytes, header.PixelBytes(), header.Interlaced ? static_cast<int>(p) : -1, name);
    for (std::size_t r = 0; r < height; ++r)
      reader.Row(rows + r * (1 + rowBytes) + 1, width, pass, pass.Y + r * pass.Dy, picture);
    rows += height * (1 + rowBytes);
  }
  picture.Top = picture.Pixels.data();
  picture.Stride = 4 * static_cast<std::ptrdiff_t>(header.Width);
  if (header.Type == GreyAlpha || header.Type == Rgba || contents.HasTransparency) RefuseHiddenFrame(picture, name);
}
