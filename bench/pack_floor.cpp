// The floor for bmp2spr: reads every picture of a sprite file whole, with
// THREADS threads that take the pictures in turn, and writes one file of
// SIZE bytes, the size of the sprite file that bmp2spr makes of them, with
// one call. It prints the seconds that this took. It decodes nothing and
// packs nothing: what is left is the least that reading the pictures and
// writing the file costs.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: pack_floor SPRITE SIZE OUTPUT THREADS\n");
    return 2;
  }
  const std::string name = argv[1];
  const std::size_t size = std::strtoull(argv[2], nullptr, 10);
  const int threads = std::atoi(argv[4]);
  const auto dot = name.find_last_of("./");
  const std::string stem = dot != std::string::npos && name[dot] == '.' ? name.substr(0, dot) : name;

  std::vector<std::string> pictures;
  struct stat info;
  for (int frame = 0;; ++frame) {
    std::string picture = stem + "_" + std::to_string(frame) + ".bmp";
    if (stat(picture.c_str(), &info) != 0) break;
    pictures.push_back(std::move(picture));
  }
  const std::vector<char> sprite(size, 1);

  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  const auto readFiles = [&] {
    std::vector<char> buffer(1 << 20);
    for (std::size_t k; (k = next++) < pictures.size();) {
      const int fd = open(pictures[k].c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0 || read(fd, buffer.data(), buffer.size()) < 0 || close(fd) != 0) {
        std::perror(pictures[k].c_str());
        failed = true;
      }
    }
  };
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> others;
  for (int k = 1; k < threads; ++k) others.emplace_back(readFiles);
  readFiles();
  for (std::thread& other : others) other.join();
  const int out = open(argv[3], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out < 0 || write(out, sprite.data(), size) != static_cast<ssize_t>(size) || close(out) != 0) {
    std::perror(argv[3]);
    failed = true;
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  if (failed) return 1;
  std::printf("%.6f\n", elapsed.count());
}
