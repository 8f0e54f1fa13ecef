#pragma once
// A folder with the inputs of a run: the palettes low.pal and high.pal and a
// sprite file.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/picture_name.h"
#include "support/run_tool.h"

inline constexpr std::uint32_t Fuchsia = 0xFF00FF;
inline constexpr int LowSeed = 1, HighSeed = 2;

// The color that byte `index` paints with low.pal and high.pal.
std::uint32_t Paint(int index);

// A name of 4,000 bytes: folders of 200 bytes and a sprite file's name.
std::string LongName();

// Writes low.pal, high.pal and the given sprite file into `folder`.
void WriteInputs(const std::filesystem::path& folder, const Bytes& sprite,
                 const std::filesystem::path& spriteName = "hero.spr");

// A folder holding low.pal, high.pal and the given sprite file.
struct Workspace : TempFolder {
  explicit Workspace(const Bytes& sprite, const std::filesystem::path& spriteName = "hero.spr") {
    WriteInputs(Path(), sprite, spriteName);
  }
  ToolRun Run(const std::vector<std::string>& arguments = {"hero.spr", "low.pal", "high.pal"},
              std::optional<long> fileSizeLimit = std::nullopt) const {
    return RunTool(arguments, Path(), fileSizeLimit);
  }
};
