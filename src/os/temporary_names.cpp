#include "os/temporary_names.h"

#include "os/os.h"

void TemporaryName(std::string_view target, int attempt, std::uint64_t seed, std::string& name) {
  constexpr std::size_t LongestName = 255;
  char suffix[TemporaryNameGrowth] = {'.', 'n', 'e', 'w'};
  std::size_t suffixSize = 4;
  if (attempt > 0) {
    // SplitMix64: neighbouring seeds and attempts give unrelated names.
    std::uint64_t mixed = seed + static_cast<std::uint64_t>(attempt) * 0x9E3779B97F4A7C15u;
    mixed = (mixed ^ mixed >> 30) * 0xBF58476D1CE4E5B9u;
    mixed = (mixed ^ mixed >> 27) * 0x94D049BB133111EBu;
    mixed ^= mixed >> 31;
    for (int digit = 7; digit >= 0; --digit) suffix[suffixSize++] = "0123456789abcdef"[mixed >> (4 * digit) & 0xF];
  }

  // In a name as the tool holds it, bytes or UTF-8, no byte of a longer
  // character is a separator.
  const std::size_t slash = target.find_last_of(os::FolderSeparators());
  const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
  std::size_t end = target.size();
  if (end - start + suffixSize > LongestName) {
    end = start + LongestName - suffixSize;
    while (end > start && (static_cast<unsigned char>(target[end]) & 0xC0) == 0x80) --end;
  }
  name.assign(target.substr(0, end));
  name.append(suffix, suffixSize);
}
