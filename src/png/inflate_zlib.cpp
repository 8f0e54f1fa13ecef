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
  int Inflate(std::uint8_t* out, std::size_t size) {
    Z.next_out = out;
    Z.avail_out = static_cast<uInt>(size);
    return inflate(&Z, Z_FINISH);
  }
};

}  // namespace

Inflated InflateInto(std::span<const std::uint8_t> data, std::span<std::uint8_t> out) {
  // A picture file is at most 1 MiB and its rows less, far below uInt's range.
  if (data.size() > UINT_MAX || out.size() > UINT_MAX) return {};
  Stream stream;
  stream.Z.next_in = const_cast<Bytef*>(data.data());
  stream.Z.avail_in = static_cast<uInt>(data.size());
  int status = stream.Inflate(out.data(), out.size());
  const std::size_t size = out.size() - stream.Z.avail_out;
  if (status == Z_BUF_ERROR && size == out.size()) {
    // Full: whether the data ends here or would give more.
    std::uint8_t past;
    status = stream.Inflate(&past, 1);
    if (stream.Z.avail_out == 0) return {InflateEnd::Long, size};
  }
  if (status == Z_MEM_ERROR) throw std::bad_alloc();
  if (status != Z_STREAM_END) return {InflateEnd::Broken, size};
  if (stream.Z.avail_in != 0) return {size == out.size() ? InflateEnd::Trailing : InflateEnd::Short, size};
  return {size == out.size() ? InflateEnd::Exact : InflateEnd::Short, size};
}
