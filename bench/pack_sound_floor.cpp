// The sound floor for bmp2spr: the least that a packer must do which never
// opens a pipe or a device and never leaves the sprite file half written.
// It lists the pictures' folder, and with THREADS threads that take the
// pictures in turn looks at each picture's name, refusing anything but a
// regular file, opens it, reads it whole with one read and closes it; then
// it writes SIZE bytes, the size of the sprite file that bmp2spr makes of
// them, into a new file beside SPRITE, a megabyte at a time as a packer
// that writes as it goes does, and renames it over SPRITE. It prints the
// seconds that all of this took; the benchmark times it as a whole process,
// as it times bmp2spr. It decodes nothing and packs nothing.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: pack_sound_floor SPRITE SIZE THREADS\n");
    return 2;
  }
  const std::string name = argv[1];
  const std::size_t size = std::strtoull(argv[2], nullptr, 10);
  const int threads = std::atoi(argv[3]);
  const auto dot = name.find_last_of("./");
  const std::string stem = (dot != std::string::npos && name[dot] == '.' ? name.substr(0, dot) : name) + "_";
  const auto slash = stem.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : stem.substr(0, slash + 1);
  const std::string_view prefix = std::string_view(stem).substr(slash == std::string::npos ? 0 : slash + 1);
  const std::vector<char> block(1 << 20, 1);
  const std::string temporary = name + ".new";
  bool failed = false;

  const auto start = std::chrono::steady_clock::now();
  std::vector<std::string> names;
  DIR* const listing = opendir(folder.c_str());
  if (!listing) {
    std::perror(folder.c_str());
    return 1;
  }
  std::size_t pictures = 0;
  while (const dirent* entry = readdir(listing)) {
    names.emplace_back(entry->d_name);
    pictures += names.back().starts_with(prefix) && names.back().ends_with(".bmp");
  }
  closedir(listing);

  std::atomic<std::size_t> next{0};
  std::atomic<bool> unread{false};
  const auto readFiles = [&] {
    std::vector<char> buffer(1 << 20);
    struct stat info;
    for (std::size_t k; (k = next++) < pictures;) {
      const std::string picture = stem + std::to_string(k) + ".bmp";
      if (stat(picture.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        std::perror(picture.c_str());
        unread = true;
        continue;
      }
      const int fd = open(picture.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0 || read(fd, buffer.data(), buffer.size()) != info.st_size || close(fd) != 0) {
        std::perror(picture.c_str());
        unread = true;
      }
    }
  };
  std::vector<std::thread> others;
  for (int k = 1; k < threads; ++k) others.emplace_back(readFiles);
  readFiles();
  for (std::thread& other : others) other.join();

  const int out = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  bool written = out >= 0;
  for (std::size_t at = 0; written && at < size; at += block.size()) {
    const std::size_t part = std::min(block.size(), size - at);
    written = write(out, block.data(), part) == static_cast<ssize_t>(part);
  }
  const bool closed = out >= 0 && close(out) == 0;
  if (!written || !closed || rename(temporary.c_str(), name.c_str()) != 0) {
    std::perror(temporary.c_str());
    unlink(temporary.c_str());
    failed = true;
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  if (failed || unread) return 1;
  std::printf("%.6f\n", elapsed.count());
}
