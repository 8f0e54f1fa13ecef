// In the page, inflating is fflate's inflateSync, which the pack worker
// gives the module as Module.inflateSync (workers/pack_worker.js).
#include <emscripten.h>

#include <vector>

#include "png/inflate.h"

namespace {

// The bytes written, or -1 where the data is broken or cut short, -2 where
// it gives more than `room` bytes, -3 where it fills `room` and bytes
// follow its end. fflate writes into a buffer of room + 1 bytes and stops
// at the end of the block that fills it, so that a picture's rows never
// take more; bytes after the end are told by inflating all but the last
// byte, which succeeds only where the data ended before it.
EM_JS(int, InflateWithFflate, (const std::uint8_t* data, std::size_t size, std::uint8_t* out, std::size_t room), {
  // Addresses past 2 GiB come as numbers below 0.
  data >>>= 0, size >>>= 0, out >>>= 0, room >>>= 0;
  const input = HEAPU8.subarray(data, data + size);
  const inflated = (bytes) => Module.inflateSync(bytes, { out: new Uint8Array(room + 1) });
  let rows;
  try {
    if (size === 0) return -1;
    rows = inflated(input);
  } catch {
    return -1;
  }
  if (rows.length > room) return -2;
  HEAPU8.set(rows, out);
  if (rows.length === room) {
    try {
      inflated(input.subarray(0, size - 1));
      return -3;
    } catch {
    }
  }
  return rows.length;
});

}  // namespace

Inflated InflateInto(std::span<const std::span<const std::uint8_t>> data, std::span<std::uint8_t> out) {
  // fflate takes the data whole: the page packs one picture at a time.
  std::vector<std::uint8_t> joined;
  for (const auto piece : data) joined.insert(joined.end(), piece.begin(), piece.end());
  const int written = InflateWithFflate(joined.data(), joined.size(), out.data(), out.size());
  switch (written) {
    case -1: return {InflateEnd::Broken, 0};
    case -2: return {InflateEnd::Long, out.size()};
    case -3: return {InflateEnd::Trailing, out.size()};
    default:
      const auto size = static_cast<std::size_t>(written);
      return {size == out.size() ? InflateEnd::Exact : InflateEnd::Short, size};
  }
}
