/*
 * Builds the text of file names: numbers in decimal, and names with their extension swapped.
 */
#include "platform/text.h"

#include <charconv>

std::string IntToStr(int value) {
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  return {digits, end};
}

std::string ChangeFileExt(std::string_view name, std::string_view extension) {
  const auto dot = name.find_last_of(".\\/:");
  // In "a.b/c" the last match is the slash, so nothing is cut.
  const auto stem = dot != std::string_view::npos && name[dot] == '.' ? name.substr(0, dot) : name;
  std::string result;
  result.reserve(stem.size() + extension.size());
  result.append(stem).append(extension);
  return result;
}
