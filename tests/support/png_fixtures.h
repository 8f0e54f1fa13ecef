#pragma once
// PNG files that the tests make: every form that bmp2spr reads, written by
// code of the tests' own (deflated by zlib), and the pieces of a PNG file
// for the tests that break one field.

#include <cstdint>
#include <string>
#include <vector>

#include "support/pack_fixtures.h"

enum class PngForm {
  Grey1, Grey2, Grey4, Grey8, Grey16, GreyAlpha8, GreyAlpha16,
  Rgb8, Rgb16, Rgba8, Rgba16,
  Palette1, Palette2, Palette4, Palette8,
};
const char* PngFormName(PngForm form);

struct PngOptions {
  bool Interlaced = false;
  // Where the form has no alpha channel, the pixels of alpha 0 (which must
  // share one color) given by tRNS; a palette's tRNS ends at its last
  // hidden entry.
  bool Transparency = false;
  int DataChunks = 1;  // the IDAT chunks that the zlib stream is split into
};

// The image as a PNG file of the form, each row filtered by the filter
// type of its number modulo 5. A grey form takes grey pixels whose levels
// its bits hold; a palette form at most as many colors as its bits tell
// apart; a 16-bit form writes each level times 257.
Bytes PngFile(const Image& image, PngForm form, PngOptions options = {});

// The pieces: a chunk (its length, type, data and CRC), IHDR's chunk, a
// zlib stream, and a file of the signature and the chunks.
Bytes PngChunk(const std::string& type, const Bytes& data);
Bytes PngHeader(std::uint32_t width, std::uint32_t height, int depth, int type, int interlace = 0);
Bytes Zlib(const Bytes& data);
Bytes PngOf(const std::vector<Bytes>& chunks);
