/*
 * Helpers that format numbers and take file names apart; ChangeFileExt uses FindLastOf to find
 * where an extension starts.
 */
#include "base/text.h"

#include <charconv>

std::string IntToStr(int value) {
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  return {digits, end};
}

bool NoLeadByte(std::uint8_t) { return false; }

std::string ChangeFileExt(std::string_view name, std::string_view extension) {
  // Separators are searched for along with the dot, so a folder's dot is not mistaken for an
  // extension: "a.b/c" finds the "/", and the whole name stays as the stem.
  const auto dot = FindLastOf(name, ".\\/:", NoLeadByte);
  const auto stem = dot != std::string_view::npos && name[dot] == '.' ? name.substr(0, dot) : name;
  std::string result;
  result.reserve(stem.size() + extension.size());
  result.append(stem).append(extension);
  return result;
}

std::size_t FindLastOf(std::string_view text, std::string_view characters, bool (*isLeadByte)(std::uint8_t)) {
  std::size_t last = std::string_view::npos;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (isLeadByte(static_cast<std::uint8_t>(text[at])))
      ++at;  // past the trail byte; a lead byte at the very end stands alone
    else if (characters.find(text[at]) != std::string_view::npos)
      last = at;
  }
  return last;
}
