#pragma once

#include <filesystem>

// The name of `path` in Windows' long form, "\\?\" and the full name, which
// the system's calls take as it stands, without its old limit of 260
// characters.
inline std::filesystem::path LongForm(const std::filesystem::path& path) {
  return L"\\\\?\\" + std::filesystem::absolute(path).wstring();
}
