/*
 * Builds the name from the target's own path, so both share a folder.
 */
#include "os/temporary_names.h"

#include "base/text.h"
#include "os/os.h"

void TemporaryName(std::string_view target, int attempt, std::string& name) {
  constexpr std::size_t LongestName = 255;
  char suffix[TemporaryNameGrowth] = {'.', 'n', 'e', 'w'};
  std::size_t suffixSize = 4;
  // Attempt 12 gives ".new12", filling all six bytes; 100 would overrun the digits.
  if (attempt >= 10) suffix[suffixSize++] = static_cast<char>('0' + attempt / 10);
  if (attempt > 0) suffix[suffixSize++] = static_cast<char>('0' + attempt % 10);

  const std::size_t slash = FindLastOf(target, os::FolderSeparators(), NoLeadByte);
  const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
  std::size_t end = target.size();
  if (end - start + suffixSize > LongestName) {
    // With ".new12", 249 bytes of the name stay; target[end], the first byte cut, exists and shows
    // whether a character is split.
    end = start + LongestName - suffixSize;
    while (end > start && (static_cast<unsigned char>(target[end]) & 0xC0) == 0x80) --end;
  }
  name.assign(target.substr(0, end));
  name.append(suffix, suffixSize);
}
