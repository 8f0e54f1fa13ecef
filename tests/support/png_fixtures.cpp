#include "support/png_fixtures.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

namespace {

void PutBig32(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

struct FormLayout {
  int Depth, Type;
};

FormLayout LayoutOf(PngForm form) {
  switch (form) {
    case PngForm::Grey1: return {1, 0};
    case PngForm::Grey2: return {2, 0};
    case PngForm::Grey4: return {4, 0};
    case PngForm::Grey8: return {8, 0};
    case PngForm::Grey16: return {16, 0};
    case PngForm::GreyAlpha8: return {8, 4};
    case PngForm::GreyAlpha16: return {16, 4};
    case PngForm::Rgb8: return {8, 2};
    case PngForm::Rgb16: return {16, 2};
    case PngForm::Rgba8: return {8, 6};
    case PngForm::Rgba16: return {16, 6};
    case PngForm::Palette1: return {1, 3};
    case PngForm::Palette2: return {2, 3};
    case PngForm::Palette4: return {4, 3};
    case PngForm::Palette8: return {8, 3};
  }
  throw std::logic_error("no such form");
}

int Channels(int type) { return type == 4 ? 2 : type == 2 ? 3 : type == 6 ? 4 : 1; }

// Writes samples of `depth` bits, most significant first.
struct RowWriter {
  Bytes& Row;
  int Depth;
  std::size_t Bits = 0;
  void Put(std::uint32_t sample) {
    if (Depth == 16) {
      Row.push_back(static_cast<std::uint8_t>(sample >> 8));
      Row.push_back(static_cast<std::uint8_t>(sample));
    } else if (Depth == 8) {
      Row.push_back(static_cast<std::uint8_t>(sample));
    } else {
      if (Bits % 8 == 0) Row.push_back(0);
      Row.back() |= static_cast<std::uint8_t>(sample << (8 - Depth - Bits % 8));
      Bits += Depth;
    }
  }
};

std::uint8_t Paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// `row` filtered by `filter` against `above` (empty for a pass's first row).
Bytes Filtered(const Bytes& row, const Bytes& above, int filter, int pixelBytes) {
  Bytes out{static_cast<std::uint8_t>(filter)};
  for (std::size_t k = 0; k < row.size(); ++k) {
    const int a = k >= static_cast<std::size_t>(pixelBytes) ? row[k - pixelBytes] : 0;
    const int b = above.empty() ? 0 : above[k];
    const int c = above.empty() || k < static_cast<std::size_t>(pixelBytes) ? 0 : above[k - pixelBytes];
    const int predicted = filter == 1 ? a : filter == 2 ? b : filter == 3 ? (a + b) / 2 : filter == 4 ? Paeth(a, b, c) : 0;
    out.push_back(static_cast<std::uint8_t>(row[k] - predicted));
  }
  return out;
}

}  // namespace

const char* PngFormName(PngForm form) {
  static const char* const names[] = {"Grey1", "Grey2", "Grey4", "Grey8", "Grey16", "GreyAlpha8", "GreyAlpha16", "Rgb8",
                                      "Rgb16", "Rgba8", "Rgba16", "Palette1", "Palette2", "Palette4", "Palette8"};
  return names[static_cast<int>(form)];
}

Bytes PngChunk(const std::string& type, const Bytes& data) {
  Bytes chunk(12 + data.size());
  const auto put = [&](std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) chunk[at + k] = static_cast<std::uint8_t>(v >> (24 - 8 * k));
  };
  put(0, static_cast<std::uint32_t>(data.size()));
  std::copy(type.begin(), type.end(), chunk.begin() + 4);
  std::copy(data.begin(), data.end(), chunk.begin() + 8);
  put(8 + data.size(), static_cast<std::uint32_t>(crc32(0, chunk.data() + 4, static_cast<uInt>(4 + data.size()))));
  return chunk;
}

Bytes PngHeader(std::uint32_t width, std::uint32_t height, int depth, int type, int interlace) {
  Bytes data;
  PutBig32(data, width);
  PutBig32(data, height);
  for (const int field : {depth, type, 0, 0, interlace}) data.push_back(static_cast<std::uint8_t>(field));
  return PngChunk("IHDR", data);
}

Bytes Zlib(const Bytes& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  Bytes out(size);
  if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), 9) != Z_OK)
    throw std::runtime_error("compress2 failed");
  out.resize(size);
  return out;
}

Bytes PngOf(const std::vector<Bytes>& chunks) {
  Bytes file{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  for (const Bytes& chunk : chunks) file.insert(file.end(), chunk.begin(), chunk.end());
  return file;
}

Bytes PngFile(const Image& image, PngForm form, PngOptions options) {
  const auto [depth, type] = LayoutOf(form);
  const int channels = Channels(type);
  const std::uint32_t widen = depth == 16 ? 257 : 1;
  std::vector<Bytes> chunks{PngHeader(image.Width, image.Height, depth, type, options.Interlaced)};

  // The palette in the order the colors come, hidden ones with alpha 0.
  std::vector<std::uint32_t> palette;
  const auto indexOf = [&](std::uint32_t pixel) {
    const auto at = std::find(palette.begin(), palette.end(), pixel);
    return static_cast<std::uint32_t>(at - palette.begin());
  };
  std::uint32_t key = 0;
  bool hidden = false;
  for (const std::uint32_t pixel : image.Pixels) {
    if (type == 3 && indexOf(pixel) == palette.size()) palette.push_back(pixel >> 24 == 0 ? pixel & 0xFFFFFF : pixel | 0xFF000000);
    if (pixel >> 24 == 0 && !hidden) key = pixel, hidden = true;
  }
  if (type == 3) {
    if (palette.size() > (1u << depth)) throw std::logic_error("more colors than the palette's bits tell apart");
    Bytes entries, alphas;
    for (const std::uint32_t color : palette) {
      for (const int shift : {16, 8, 0}) entries.push_back(static_cast<std::uint8_t>(color >> shift));
      alphas.push_back(color >> 24 == 0 ? 0 : 255);
    }
    chunks.push_back(PngChunk("PLTE", entries));
    while (!alphas.empty() && alphas.back() == 255) alphas.pop_back();
    if (options.Transparency && !alphas.empty()) chunks.push_back(PngChunk("tRNS", alphas));
  } else if (options.Transparency && hidden && (type == 0 || type == 2)) {
    Bytes data;
    const std::uint32_t levels[] = {key >> 16 & 0xFF, key >> 8 & 0xFF, key & 0xFF};
    for (int c = 0; c < (type == 0 ? 1 : 3); ++c) {
      const std::uint32_t sample = depth < 8 ? levels[c] * ((1u << depth) - 1) / 255 : levels[c] * widen;
      data.push_back(static_cast<std::uint8_t>(sample >> 8));
      data.push_back(static_cast<std::uint8_t>(sample));
    }
    chunks.push_back(PngChunk("tRNS", data));
  }

  struct Pass {
    int X, Y, Dx, Dy;
  };
  const std::vector<Pass> passes = options.Interlaced ? std::vector<Pass>{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8},
                                                                          {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2},
                                                                          {0, 1, 1, 2}}
                                                      : std::vector<Pass>{{0, 0, 1, 1}};
  const int pixelBytes = std::max(1, channels * depth / 8);
  Bytes rows;
  for (const Pass& pass : passes) {
    if (image.Width <= pass.X || image.Height <= pass.Y) continue;
    Bytes above;
    for (int y = pass.Y, number = 0; y < image.Height; y += pass.Dy, ++number) {
      Bytes row;
      RowWriter writer{row, depth};
      for (int x = pass.X; x < image.Width; x += pass.Dx) {
        const std::uint32_t pixel = image.Pixels[static_cast<std::size_t>(y) * image.Width + x];
        const std::uint32_t color = pixel >> 24 == 0 && options.Transparency && (type == 0 || type == 2) ? key : pixel;
        const std::uint32_t red = color >> 16 & 0xFF, green = color >> 8 & 0xFF, blue = color & 0xFF;
        const std::uint32_t alpha = (pixel >> 24) * widen;
        if (type == 3) {
          writer.Put(indexOf(pixel >> 24 == 0 ? pixel & 0xFFFFFF : pixel | 0xFF000000));
        } else if (type == 0 || type == 4) {
          writer.Put(depth < 8 ? red * ((1u << depth) - 1) / 255 : red * widen);
          if (type == 4) writer.Put(alpha);
        } else {
          for (const std::uint32_t level : {red, green, blue}) writer.Put(level * widen);
          if (type == 6) writer.Put(alpha);
        }
      }
      const Bytes filtered = Filtered(row, above, number % 5, pixelBytes);
      rows.insert(rows.end(), filtered.begin(), filtered.end());
      above = row;
    }
  }
  const Bytes stream = Zlib(rows);
  const std::size_t piece = (stream.size() + options.DataChunks - 1) / options.DataChunks;
  for (std::size_t at = 0; at < stream.size(); at += piece)
    chunks.push_back(PngChunk("IDAT", Bytes(stream.begin() + at, stream.begin() + std::min(stream.size(), at + piece))));
  chunks.push_back(PngChunk("IEND", {}));
  return PngOf(chunks);
}
