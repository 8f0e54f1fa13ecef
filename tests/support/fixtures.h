#pragma once
// Sprite and palette files made by the tests, and a reader of the pictures
// that the tool writes, independent of the tool's own BMP code.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

struct Frame {
  std::uint8_t Left, Top, Columns, Rows;
  Bytes Block;  // Rows x Columns indices; laid out after the directory
  // The block's position, for a block that the test places itself; Block is
  // then left out.
  std::optional<std::uint32_t> At = std::nullopt;
};

// A sprite file with the frames' blocks stored one after another behind
// the directory, in directory order, but for those placed with At.
Bytes SpriteFile(std::uint8_t width, std::uint8_t height, const std::vector<Frame>& frames);

// A palette file of 128 distinct colors: record k holds levels that depend
// on k and `seed`, all within 0 to 63.
Bytes RampPalette(int seed);
// The color of record k of RampPalette(seed) as a picture stores it, 0x00RRGGBB.
std::uint32_t RampColor(int seed, int k);

void WriteFile(const std::filesystem::path& path, const Bytes& bytes);
Bytes ReadFile(const std::filesystem::path& path);

// A 32-bit bottom-up BMP as the tool writes it.
struct Picture {
  int Width, Height;
  // 0x00RRGGBB read from the pixel's blue, green and red bytes.
  std::uint32_t Pixel(int x, int y) const;
  Bytes File;
};
Picture ReadPicture(const std::filesystem::path& path);

// The names in a folder, sorted.
std::vector<std::string> FolderNames(const std::filesystem::path& folder);

// A new empty folder, removed when the object goes.
class TempFolder {
 public:
  TempFolder();
  // Inside `parent` rather than the system's folder for temporary files.
  explicit TempFolder(const std::filesystem::path& parent);
  ~TempFolder();
  const std::filesystem::path& Path() const { return Folder; }

 private:
  std::filesystem::path Folder;
};
