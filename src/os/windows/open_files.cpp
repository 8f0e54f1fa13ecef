#include "os/windows/open_files.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace os::open_files {

namespace {

// Held by several threads at once, each for its own files, so the table has
// a lock, held only to look at or change it. Never destroyed, nor are the
// pictures out of order: the console's thread may discard while the
// process exits.
struct Files {
  std::mutex Lock;
  std::vector<HANDLE> Written;
};

Files& Table() {
  static Files& files = *new Files;
  return files;
}

}  // namespace

void Add(HANDLE file) {
  Files& table = Table();
  const std::lock_guard hold(table.Lock);
  table.Written.push_back(file);
}

bool Take(HANDLE file) {
  Files& table = Table();
  const std::lock_guard hold(table.Lock);
  const auto at = std::find(table.Written.begin(), table.Written.end(), file);
  if (at == table.Written.end()) return false;
  *at = table.Written.back();
  table.Written.pop_back();
  return true;
}

void DiscardOpen(HANDLE file) {
  LARGE_INTEGER start{};
  if (::SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) ::SetEndOfFile(file);
  FILE_DISPOSITION_INFO remove{TRUE};
  ::SetFileInformationByHandle(file, FileDispositionInfo, &remove, sizeof remove);
}

PicturesOutOfOrder<std::wstring>& OutOfOrder() {
  static PicturesOutOfOrder<std::wstring>& pictures = *new PicturesOutOfOrder<std::wstring>;
  return pictures;
}

void DiscardAll() {
  Files& table = Table();
  const std::lock_guard hold(table.Lock);
  for (const HANDLE file : table.Written) DiscardOpen(file);
  // Each was created under exactly this name; none is held by the tool any
  // more, and one that another process holds goes once it lets go.
  OutOfOrder().RemoveFinishedPastTheFirstGap([](const std::wstring& name) { ::DeleteFileW(name.c_str()); });
}

}  // namespace os::open_files
