// The module _spr2bmp, over which the package spr2bmp gives its Python
// calls: the programs' own steps, each run with the GIL released.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

#include "array_pictures.h"
#include "base/errors.h"
#include "bmp2spr/pack_frames.h"
#include "calls.h"
#include "rgba_frames.h"
#include "spr2bmp/extract_frames.h"
#include "spr2bmp/opened_sprite.h"
#include "sprite/palette.h"

namespace py = pybind11;

namespace {

using Palettes = std::array<TColor, 256>;

Palettes ReadBothPalettes(const std::string& low, const std::string& high) {
  Palettes colors{};
  ReadPalettes(low, high, colors);
  return colors;
}

// A sprite file opened with its palettes, as spr2bmp opens it, until
// closed. Frames are made for several threads at once: one at a time on
// the opened sprite's canvas, many at once on canvases of their own. No
// lock is waited for while holding the GIL, which the holder of the lock
// may be waiting for.
class Sprite {
 public:
  Sprite(const std::string& sprite, const std::string& low, const std::string& high) {
    RunStep([&] { Opened.emplace(sprite, ReadBothPalettes(low, high)); });
    Header = Opened->Frames.Header;
  }

  void Close() {
    RunStep([&] {
      const std::unique_lock hold(OpenLock);
      Opened.reset();
    });
  }

  std::size_t Count() const { return Header.FrameCount; }
  py::tuple Canvas() const { return py::make_tuple(Header.CanvasWidth, Header.CanvasHeight); }

  py::list Records() {
    const std::vector<FrameEntry> directory = RunStep([&] {
      const std::shared_lock hold(OpenLock);
      return Open().Frames.Directory;
    });
    py::list records;
    for (const FrameEntry& entry : directory)
      records.append(py::make_tuple(entry.Left, entry.Top, entry.Columns, entry.Rows, entry.DataOffset));
    return records;
  }

  // Frames `first` to `first + count - 1` as an array of count x height x
  // width x 4.
  py::array_t<std::uint8_t> Rgba(std::size_t first, std::size_t count) {
    // Not NumPy's memory, for which it asks the system for huge pages: on a
    // machine whose memory the page cache has fragmented, the first touch of
    // 390 MB of them waited up to 150 ms for the system to compact it, where
    // the threads that fill the array fault its small pages in 35.
    auto* const out = new std::uint8_t[count * RgbaBytes(Header)];
    const py::capsule owner(out, [](void* pixels) { delete[] static_cast<std::uint8_t*>(pixels); });
    const py::array_t<std::uint8_t> pixels(
        {count, std::size_t{Header.CanvasHeight}, std::size_t{Header.CanvasWidth}, std::size_t{4}}, out, owner);
    RunStep([&] {
      const std::shared_lock hold(OpenLock);
      OpenedSprite& opened = Open();
      if (count == 1) {
        const std::lock_guard canvas(CanvasLock);
        FrameAsRgba(opened.Frames, first, opened.Canvas, opened.Blocks, out);
      } else {
        FramesAsRgba(opened.Frames, opened.Blocks.Handle(), first, count, out);
      }
    });
    return pixels;
  }

  py::bytes Bmp(std::size_t frame) {
    const std::size_t size = BmpBytes(Header);
    py::bytes bmp(nullptr, size);
    auto* const out = reinterpret_cast<std::uint8_t*>(PyBytes_AS_STRING(bmp.ptr()));
    RunStep([&] {
      const std::shared_lock hold(OpenLock);
      OpenedSprite& opened = Open();
      const std::lock_guard canvas(CanvasLock);
      FrameAsBmp(opened.Frames, frame, opened.Canvas, opened.Blocks, out);
    });
    return bmp;
  }

 private:
  OpenedSprite& Open() {
    if (!Opened) throw py::value_error("the sprite file is closed");
    return *Opened;
  }

  SpriteHeader Header;
  // Held shared by every call that reads the sprite, and whole by Close.
  std::shared_mutex OpenLock;
  std::mutex CanvasLock;  // for the opened sprite's canvas and reader
  std::optional<OpenedSprite> Opened;
};

void Extract(const std::string& sprite, const std::string& low, const std::string& high) {
  RunStep([&] {
    OpenedSprite opened(sprite, ReadBothPalettes(low, high));
    WriteEveryFrame(opened);
  });
}

// Packs `frames`, arrays of uint8 of height x width x 3 or 4, into the
// sprite file as bmp2spr packs pictures; what it did, as counts.
py::tuple Pack(const std::vector<py::array_t<std::uint8_t, 0>>& frames, const std::string& low,
               const std::string& high, const std::string& sprite, bool nearest) {
  std::vector<ArrayPicture> pictures;
  pictures.reserve(frames.size());
  for (const py::array_t<std::uint8_t, 0>& frame : frames) {
    if (frame.ndim() != 3 || (frame.shape(2) != 3 && frame.shape(2) != 4))
      throw py::value_error("a frame is an array of height x width x 3 (RGB) or 4 (RGBA)");
    pictures.push_back({frame.data(),
                        static_cast<std::size_t>(frame.shape(0)),
                        static_cast<std::size_t>(frame.shape(1)),
                        static_cast<std::size_t>(frame.shape(2)),
                        {frame.strides(0), frame.strides(1), frame.strides(2)}});
  }
  const PackedSprite packed = RunStep([&] {
    const Palettes colors = ReadBothPalettes(low, high);
    return PackSpriteFile(sprite, ArrayPictures(pictures), colors, nearest);
  });
  return py::make_tuple(packed.Pictures, packed.NearestPixels, packed.NearestPictures);
}

}  // namespace

PYBIND11_MODULE(_spr2bmp, module) {
  module.doc() = "The programs' steps under the package spr2bmp; names are bytes, as the system takes them.";
  TranslateFailures();
  module.attr("FAILURES") = FailureRows();
  py::class_<Sprite>(module, "OpenedSprite")
      .def(py::init<const std::string&, const std::string&, const std::string&>(), py::arg("sprite"),
           py::arg("low"), py::arg("high"))
      .def("close", &Sprite::Close)
      .def("count", &Sprite::Count)
      .def("canvas", &Sprite::Canvas)
      .def("records", &Sprite::Records)
      .def("rgba", &Sprite::Rgba, py::arg("first"), py::arg("count"))
      .def("bmp", &Sprite::Bmp, py::arg("frame"));
  module.def("extract", &Extract, py::arg("sprite"), py::arg("low"), py::arg("high"));
  module.def("pack", &Pack, py::arg("frames"), py::arg("low"), py::arg("high"), py::arg("sprite"),
             py::arg("nearest"));
}
