// The one place that builds stb_image, for BMP files from memory alone.

#include <climits>
#include <cstdlib>
#include <new>

#include "pack/pack_errors.h"
#include "pack/read_picture.h"

namespace {

// The decoder allocates through operator new, as the rest of the tool does,
// so that running out of memory in it is seen as anywhere else.
void* Allocate(std::size_t size) noexcept { return ::operator new(size, std::nothrow); }
void Free(void* memory) noexcept { ::operator delete(memory); }

}  // namespace

#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_FAILURE_USERMSG
#define STBI_MALLOC(size) Allocate(size)
#define STBI_FREE(memory) Free(memory)
// Only the decoders left out grow a buffer; the BMP decoder never does.
#define STBI_REALLOC_SIZED(memory, oldSize, size) nullptr
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

void DecodedPixelsFree::operator()(std::uint8_t* pixels) const { stbi_image_free(pixels); }

void DecodePicture(std::span<const std::uint8_t> file, const std::string& name, DecodedPicture& picture) {
  picture = {};
  if (file.empty()) return;
  // The decoder takes an int for the length; a picture file is far shorter.
  const int size = static_cast<int>(file.size());
  int width = 0, height = 0, channels = 0;
  // The size alone is enough to refuse a picture larger than a canvas. A
  // top-down picture gives its height as negative. A file that the decoder
  // refuses is left to it to say why.
  const auto extent = [](int length) { return length == INT_MIN ? INT_MAX : std::abs(length); };
  if (stbi_info_from_memory(file.data(), size, &width, &height, &channels) &&
      (extent(width) > 255 || extent(height) > 255)) {
    picture.Width = extent(width);
    picture.Height = extent(height);
    return;
  }
  picture.Decoded.reset(stbi_load_from_memory(file.data(), size, &width, &height, &channels, 4));
  if (!picture.Decoded) {
    const std::string reason = stbi_failure_reason() ? stbi_failure_reason() : "not a BMP file";
    if (reason == "Out of memory") throw std::bad_alloc();
    throw EPictureFormatError(name, reason, RaiseSite());
  }
  picture.Width = width;
  picture.Height = height;
  picture.Top = picture.Decoded.get();
  picture.Stride = 4 * static_cast<std::ptrdiff_t>(width);
}
