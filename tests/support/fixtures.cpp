/*
 * Builds sprite files and palettes in memory, moves whole files to and from disk, and reads back
 * 32-bit bottom-up BMP pictures. RampPalette and RampColor share one formula for levels, so a test
 * can work out the color expected of a palette index. File errors are thrown as exceptions, except
 * while a temporary folder is being removed.
 */
#include "support/fixtures.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <stdexcept>

#include "sprite/sprite.h"

namespace fs = std::filesystem;

namespace {

// For example, seed 1, record 2, channel 1 gives 2 * 3 + 1 * 4 = 10.
std::uint8_t RampLevel(int seed, int k, int channel) {
  return static_cast<std::uint8_t>((k * (channel * 2 + 1) + seed * (channel + 3)) % 64);
}

// Little-endian. The top byte is widened to unsigned before its shift, which could otherwise reach
// the sign bit of an int; at() throws if the file is too short.
std::int32_t GetI32(const Bytes& file, std::size_t at) {
  return static_cast<std::int32_t>(file.at(at) | file.at(at + 1) << 8 | file.at(at + 2) << 16 |
                                   static_cast<std::uint32_t>(file.at(at + 3)) << 24);
}

}  // namespace

Bytes SpriteFile(std::uint8_t width, std::uint8_t height, const std::vector<Frame>& frames) {
  std::vector<FrameEntry> directory;
  // Blocks of 6 and 4 bytes get DirectoryEnd and DirectoryEnd + 6; a frame with At takes no room.
  auto offset = static_cast<std::uint32_t>(DirectoryEnd(frames.size()));
  for (const Frame& frame : frames) {
    directory.push_back({frame.Left, frame.Top, frame.Columns, frame.Rows, frame.At.value_or(offset)});
    if (!frame.At) offset += static_cast<std::uint32_t>(frame.Block.size());
  }
  Bytes file = EncodeDirectory({static_cast<std::uint16_t>(frames.size()), width, height}, directory);
  // Skips the same frames as the loop above, or the offsets in the directory would not match the
  // blocks.
  for (const Frame& frame : frames)
    if (!frame.At) file.insert(file.end(), frame.Block.begin(), frame.Block.end());
  return file;
}

Bytes RampPalette(int seed) {
  Bytes file;
  for (int k = 0; k < 128; ++k)
    for (int channel = 0; channel < 3; ++channel) file.push_back(RampLevel(seed, k, channel));
  return file;
}

// Levels are scaled by 4: seed 0, record 1 has levels 1, 3, 5 and so the color 0x040C14.
std::uint32_t RampColor(int seed, int k) {
  return std::uint32_t{RampLevel(seed, k, 0)} * 4 << 16 | std::uint32_t{RampLevel(seed, k, 1)} * 4 << 8 |
         std::uint32_t{RampLevel(seed, k, 2)} * 4;
}

void WriteFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Flushed here because the stream's destructor would hide a failed write.
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  // In one piece: byte by byte, the pictures of large canvases take long
  // under the sanitizers.
  Bytes bytes(fs::file_size(path));
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
    throw std::runtime_error("cannot read " + path.string());
  return bytes;
}

Picture ReadPicture(const fs::path& path) {
  Picture picture{0, 0, ReadFile(path)};
  // An empty file gives a picture of 0 x 0 instead of an exception.
  if (!picture.File.empty()) {
    picture.Width = GetI32(picture.File, 18);
    picture.Height = GetI32(picture.File, 22);
  }
  return picture;
}

std::uint32_t Picture::Pixel(int x, int y) const {
  // Bytes 10 to 13 hold where the pixels start. In a 3 x 2 picture with pixels at 54, (1, 0) lies
  // in the second stored row, at 54 + (1 * 3 + 1) * 4 = 70.
  const std::size_t at = GetI32(File, 10) + (static_cast<std::size_t>(Height - 1 - y) * Width + x) * 4;
  return std::uint32_t{File.at(at + 2)} << 16 | std::uint32_t{File.at(at + 1)} << 8 | File.at(at);
}

std::vector<std::string> FolderNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  // Directory iteration has no set order, and callers compare the list as a whole.
  std::sort(names.begin(), names.end());
  return names;
}

TempFolder::TempFolder() : TempFolder(fs::temp_directory_path()) {}

TempFolder::TempFolder(const fs::path& parent) {
  std::random_device random;
  Folder = parent / ("spr2bmp-test-" + std::to_string(random()));
  fs::create_directories(Folder);
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  fs::remove_all(Folder, ignored);
}
