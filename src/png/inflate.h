#pragma once
// Inflating, the one step of reading a PNG file that a library does: the
// zlib library on Linux and Windows (inflate_zlib.cpp), fflate in the page
// (inflate_fflate.cpp). The PNG reader checks the zlib stream's header and
// its Adler-32 itself, and hands the library only the deflate data between
// them, with the room for exactly the size that IHDR gives, so that both
// libraries accept and refuse the same pictures.

#include <cstddef>
#include <cstdint>
#include <span>

enum class InflateEnd {
  Exact,     // the deflate data fills `out` and ends with its last byte
  Short,     // the data ends, whole, having given fewer bytes
  Long,      // the data gives more bytes than `out` holds
  Trailing,  // the data fills `out` exactly, and bytes follow its end
  Broken,    // not deflate data, or cut short
};

struct Inflated {
  InflateEnd End = InflateEnd::Broken;
  std::size_t Size = 0;  // the bytes written into `out`
};

// Inflates the raw deflate data `data` (RFC 1951) into `out`, writing at
// most out.size() bytes. std::bad_alloc where the library finds no memory.
Inflated InflateInto(std::span<const std::uint8_t> data, std::span<std::uint8_t> out);
