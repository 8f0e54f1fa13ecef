#include "os/windows/file_names.h"

#include <windows.h>

#include "os/windows/utf16.h"

namespace {

bool IsDrivePath(std::wstring_view path) {
  return path.size() >= 3 && ((path[0] | 0x20) >= L'a' && (path[0] | 0x20) <= L'z') && path[1] == L':' &&
         path[2] == L'\\';
}

bool EqualsAsciiNoCase(std::wstring_view text, std::wstring_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t k = 0; k < text.size(); ++k)
    if ((text[k] >= L'A' && text[k] <= L'Z' ? text[k] | 0x20 : text[k]) != lower[k]) return false;
  return true;
}

// "server\share\..." of a share that is no pipe: "\\server\pipe\x" names a
// pipe of that machine.
bool IsShare(std::wstring_view unc) {
  const auto server = unc.find(L'\\');
  if (server == 0 || server == std::wstring_view::npos) return false;
  const std::wstring_view share = unc.substr(server + 1, unc.find(L'\\', server + 1) - server - 1);
  return !share.empty() && !EqualsAsciiNoCase(share, L"pipe");
}

}  // namespace

std::wstring LongForm(std::wstring_view fullPath) {
  const std::wstring_view longPrefix = L"\\\\?\\", devicePrefix = L"\\\\.\\", uncPrefix = L"\\\\";
  if (fullPath.starts_with(longPrefix) || fullPath.starts_with(devicePrefix)) {
    // "\\.\C:\x" is a drive's path too; anything else behind "\\.\" is a device.
    const std::wstring_view rest = fullPath.substr(4);
    if (IsDrivePath(rest)) return std::wstring(longPrefix).append(rest);
    const std::wstring_view unc = rest.substr(0, 4);
    if (fullPath.starts_with(longPrefix) && EqualsAsciiNoCase(unc, L"unc\\") && IsShare(rest.substr(4)))
      return std::wstring(fullPath);
    return {};
  }
  if (fullPath.starts_with(uncPrefix))
    return IsShare(fullPath.substr(2)) ? std::wstring(L"\\\\?\\UNC\\").append(fullPath.substr(2)) : std::wstring();
  return IsDrivePath(fullPath) ? std::wstring(longPrefix).append(fullPath) : std::wstring();
}

std::wstring FileCallName(const std::string& name) {
  const std::wstring wide = ToUtf16(name);
  // A name in the long form is taken as it stands, as Windows takes it.
  if (wide.starts_with(L"\\\\?\\")) return LongForm(wide);
  std::wstring full(MAX_PATH, L'\0');
  while (true) {
    const DWORD n = ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n == 0) return {};
    if (n < full.size()) {
      full.resize(n);
      return LongForm(full);
    }
    full.resize(n);  // the size needed, its closing zero included
  }
}
