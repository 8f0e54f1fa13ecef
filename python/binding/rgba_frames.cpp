#include "rgba_frames.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "bmp/encode.h"
#include "os/os.h"
#include "spr2bmp/render.h"

namespace {

// A thread pays for itself from about this many bytes of pixels; frames are
// handed out this many at a time.
constexpr std::size_t BytesPerThread = 1 << 20;
constexpr std::size_t FramesPerTake = 16;
constexpr unsigned MostThreads = 8;

void Render(const SpriteFrames& sprite, std::size_t frame, TBitmap& canvas, TStream& blocks) {
  RenderFrame(canvas, sprite.Directory[frame], sprite.Header.CanvasWidth, sprite.Header.CanvasHeight, sprite.Colors,
              blocks);
}

}  // namespace

std::size_t RgbaBytes(const SpriteHeader& header) {
  return std::size_t{4} * header.CanvasWidth * header.CanvasHeight;
}

void FrameAsRgba(const SpriteFrames& sprite, std::size_t frame, TBitmap& canvas, TStream& blocks, std::uint8_t* rgba) {
  Render(sprite, frame, canvas, blocks);
  const int width = sprite.Header.CanvasWidth, height = sprite.Header.CanvasHeight;
  if (width == 0 || height == 0) return;
  const TPixel background = ToPixel(clFuchsia);
  for (int y = 0; y < height; ++y) {
    const TPixel* line = canvas.ScanLine(y);
    std::uint8_t* out = rgba + std::size_t{4} * width * y;
    for (int x = 0; x < width; ++x, out += 4) {
      // A pixel is 0x00RRGGBB, a color 0x00BBGGRR: as bytes, R, G, B, A.
      const std::uint32_t value = ToColor(line[x]) | (line[x] == background ? 0 : 0xFF000000u);
      std::memcpy(out, &value, 4);
    }
  }
}

void FramesAsRgba(const SpriteFrames& sprite, os::Handle file, std::size_t first, std::size_t count,
                  std::uint8_t* rgba) {
  const std::size_t bytes = RgbaBytes(sprite.Header);
  const std::size_t worth = count * std::max<std::size_t>(bytes, 64) / BytesPerThread;
  const unsigned threads =
      worth < 2 ? 1 : static_cast<unsigned>(std::min<std::size_t>({worth, os::UsableProcessors(), MostThreads}));

  std::atomic<std::size_t> next{0};
  std::mutex lock;
  std::size_t failedAt = count;
  std::exception_ptr failure;
  const auto work = [&] {
    TBitmap canvas;
    canvas.Canvas.Brush.Color = clFuchsia;
    THandleStream blocks(file);
    for (std::size_t from; (from = next.fetch_add(FramesPerTake)) < count;) {
      for (std::size_t k = from; k < std::min(count, from + FramesPerTake); ++k) {
        try {
          os::StopIfInterrupted();
          FrameAsRgba(sprite, first + k, canvas, blocks, rgba + k * bytes);
        } catch (...) {
          const std::lock_guard hold(lock);
          if (k < failedAt) failedAt = k, failure = std::current_exception();
          next = count;  // the others stop at their next take
          return;
        }
      }
    }
  };
  std::vector<std::thread> helpers;
  try {
    for (unsigned k = 1; k < threads; ++k) helpers.emplace_back(work);
  } catch (const std::exception&) {
    // Fewer threads, as the system had no more: those started do the work.
  }
  work();
  for (std::thread& helper : helpers) helper.join();
  if (failure) std::rethrow_exception(failure);
}

std::size_t BmpBytes(const SpriteHeader& header) {
  const std::size_t pixels = RgbaBytes(header);
  return pixels == 0 ? 0 : sizeof(BmpHeader) + pixels;
}

void FrameAsBmp(const SpriteFrames& sprite, std::size_t frame, TBitmap& canvas, TStream& blocks, std::uint8_t* bmp) {
  Render(sprite, frame, canvas, blocks);
  if (canvas.Bits().empty()) return;
  const BmpHeader header = EncodeBmpHeader(canvas);
  std::memcpy(bmp, header.data(), header.size());
  std::memcpy(bmp + header.size(), canvas.Bits().data(), canvas.Bits().size());
}
