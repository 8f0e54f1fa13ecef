#include <zlib.h>

#include <climits>
#include <new>

#include "png/inflate.h"

namespace {

// zlib's state through the tool's operator new, so that a failed
// allocation is the tool's EOutOfMemory, as every other is.
voidpf Allocate(voidpf, uInt items, uInt size) {
  return ::operator new(static_cast<std::size_t>(items) * size, std::nothrow);
}
void Free(voidpf, voidpf block) { ::operator delete(block); }

struct Stream {
  z_stream Z{};
  Stream() {
    Z.zalloc = Allocate;
    Z.zfree = Free;
    // Raw deflate with the largest window: the PNG reader reads the zlib
    // stream's header itself. With the zlib of the header it was built
    // with, memory is the one thing that this can lack.
    if (inflateInit2(&Z, -MAX_WBITS) != Z_OK) throw std::bad_alloc();
  }
  ~Stream() { inflateEnd(&Z); }
};

}  // namespace

Inflated InflateInto(std::span<const std::span<const std::uint8_t>> data, std::span<std::uint8_t> out) {
  // A picture file is at most 1 MiB and its rows less, far below uInt's range.
  if (out.size() > UINT_MAX) return {};
  Stream stream;
  z_stream& z = stream.Z;
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  // Once `out` is full, a byte more tells whether the data gives more.
  std::uint8_t past;
  const auto room = [&] {
    if (z.avail_out == 0 && z.next_out == out.data() + out.size()) z.next_out = &past, z.avail_out = 1;
    return z.avail_out > 0;
  };
  int status = Z_OK;
  std::size_t piece = 0;
  for (; piece < data.size() && status == Z_OK; ++piece) {
    if (data[piece].size() > UINT_MAX) return {};
    z.next_in = const_cast<Bytef*>(data[piece].data());
    z.avail_in = static_cast<uInt>(data[piece].size());
    while (status == Z_OK && z.avail_in > 0 && room()) status = inflate(&z, Z_NO_FLUSH);
  }
  // What the last input gave that did not fit, or the end of the data.
  if (status == Z_OK && room()) status = inflate(&z, Z_FINISH);
  if (status == Z_MEM_ERROR) throw std::bad_alloc();
  const bool full = z.next_out == &past || z.next_out == &past + 1;
  if (z.next_out == &past + 1) return {InflateEnd::Long, out.size()};
  const std::size_t size = full ? out.size() : out.size() - z.avail_out;
  if (status != Z_STREAM_END) return {InflateEnd::Broken, size};
  if (size < out.size()) return {InflateEnd::Short, size};
  const bool trailing = z.avail_in > 0 || piece < data.size();
  return {trailing ? InflateEnd::Trailing : InflateEnd::Exact, size};
}
