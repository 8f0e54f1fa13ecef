// The floor for spr2bmp: writes the same picture files, but prepares them all
// in memory before its clock starts, and then only creates, writes and closes
// each file with one call apiece, with THREADS threads (default 1) that take
// the files in turn. It prints the seconds that this took.
//
// The pictures are made here from scratch, sharing no code with the tool, so
// that a byte-identical result checks the tool as well.

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ReadAt(std::ifstream& file, std::uint64_t position, std::size_t size) {
  Bytes bytes(size, 0);  // what the file does not hold stays 0
  file.clear();
  file.seekg(static_cast<std::streamoff>(position));
  if (file) file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
  return bytes;
}

void Put32(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: floor SPRITE LOW HIGH [THREADS]\n");
    return 2;
  }
  const int threads = argc == 5 ? std::atoi(argv[4]) : 1;
  std::uint32_t colors[256];
  for (int half = 0; half < 2; ++half) {
    std::ifstream palette(argv[2 + half], std::ios::binary);
    const Bytes levels = ReadAt(palette, 0, 384);
    for (int k = 0; k < 128; ++k)
      colors[128 * half + k] = levels[3 * k] * 4u + levels[3 * k + 1] * 1024u + levels[3 * k + 2] * 262144u;
  }
  colors[0] = 0xFF00FF;

  std::ifstream sprite(argv[1], std::ios::binary);
  const Bytes header = ReadAt(sprite, 0, 4);
  const unsigned count = header[0] | header[1] << 8, width = header[2], height = header[3];
  const Bytes directory = ReadAt(sprite, 4, 8 * count);

  const std::string name = argv[1];
  const auto dot = name.find_last_of("./\\:");
  const std::string stem = dot != std::string::npos && name[dot] == '.' ? name.substr(0, dot) : name;

  std::vector<std::pair<std::string, Bytes>> pictures;
  for (unsigned frame = 0; frame < count; ++frame) {
    const std::uint8_t* record = &directory[8 * frame];
    const unsigned left = record[0], top = record[1], columns = record[2], rows = record[3];
    const std::uint32_t offset = record[4] | record[5] << 8 | record[6] << 16 | std::uint32_t{record[7]} << 24;
    const Bytes block = ReadAt(sprite, offset, columns * rows);

    Bytes picture;
    if (width && height) {
      const std::uint32_t image = 4 * width * height;
      picture.assign(54 + image, 0);
      std::uint8_t* h = picture.data();
      h[0] = 'B', h[1] = 'M';
      Put32(h + 2, 54 + image);
      Put32(h + 10, 54);
      Put32(h + 14, 40);
      Put32(h + 18, width);
      Put32(h + 22, height);
      h[26] = 1, h[28] = 32;
      Put32(h + 34, image);
      std::vector<std::uint32_t> canvas(width * height, colors[0]);
      for (unsigned r = 0; r < rows; ++r)
        for (unsigned c = 0; c < columns; ++c)
          if (left + c < width && top + r < height) canvas[(top + r) * width + left + c] = colors[block[r * columns + c]];
      std::uint8_t* pixel = h + 54;
      for (unsigned y = height; y-- > 0;)
        for (unsigned x = 0; x < width; ++x, pixel += 4) {
          const std::uint32_t color = canvas[y * width + x];
          pixel[0] = color >> 16, pixel[1] = color >> 8, pixel[2] = color;
        }
    }
    pictures.emplace_back(stem + "_" + std::to_string(frame) + ".bmp", std::move(picture));
  }

  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  const auto writeFiles = [&] {
    for (std::size_t k; (k = next++) < pictures.size();) {
      const auto& [path, bytes] = pictures[k];
      const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) || close(fd) != 0) {
        std::perror(path.c_str());
        failed = true;
      }
    }
  };
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> others;
  for (int k = 1; k < threads; ++k) others.emplace_back(writeFiles);
  writeFiles();
  for (std::thread& other : others) other.join();
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  if (failed) return 1;
  std::printf("%.6f\n", elapsed.count());
}
