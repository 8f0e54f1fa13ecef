#include "platform/os.h"

#include <windows.h>

#include <new>

#include "platform/command_line.h"
#include "platform/pending_files.h"

namespace os {

namespace {

HANDLE ToWin(Handle file) { return reinterpret_cast<HANDLE>(file); }

// Windows gives up to 4 GiB less one byte per call.
DWORD Chunk(std::size_t size) { return size < MAXDWORD ? static_cast<DWORD>(size) : MAXDWORD; }

bool WriteHandle(HANDLE file, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (size > 0) {
    DWORD written = 0;
    if (!::WriteFile(file, bytes, Chunk(size), &written, nullptr) || written == 0) return false;
    bytes += written;
    size -= written;
  }
  return true;
}

}  // namespace

std::vector<std::string> Arguments(int, char**) {
  // The runtime's argv follows other quoting rules; the tool splits the
  // command line itself.
  return SplitCommandLine(::GetCommandLineA());
}

Handle OpenRead(const std::string& name) {
  // Share mode 0: while the tool holds an input, no other process opens it,
  // and an input that another process holds cannot be opened. A folder is
  // refused by CreateFileA itself; devices such as NUL by the type check.
  const HANDLE file = ::CreateFileA(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return NoHandle;
  if (::GetFileType(file) != FILE_TYPE_DISK) {
    ::CloseHandle(file);
    return NoHandle;
  }
  return reinterpret_cast<Handle>(file);
}

static Handle OpenForWriting(const std::string& name, DWORD disposition) {
  // Shared for deletion only, so that an interrupt can remove the file
  // while it is being written.
  const auto hold = pending::Hold();
  const HANDLE file = ::CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, disposition,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return NoHandle;
  try {
    pending::Add(reinterpret_cast<Handle>(file), name);
  } catch (const std::bad_alloc&) {
    // Created empty: it goes as a picture that could not be written.
    ::CloseHandle(file);
    Discard(name);
    throw;
  }
  return reinterpret_cast<Handle>(file);
}

Handle Create(const std::string& name) { return OpenForWriting(name, CREATE_ALWAYS); }

Handle CreateNew(const std::string& name) { return OpenForWriting(name, CREATE_NEW); }

std::size_t ReadAt(Handle file, std::uint64_t position, void* buffer, std::size_t size) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    const std::uint64_t at = position + done;
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD n = 0;
    // A read from a position at or past the end fails with ERROR_HANDLE_EOF.
    if (!::ReadFile(ToWin(file), bytes + done, Chunk(size - done), &n, &where))
      return ::GetLastError() == ERROR_HANDLE_EOF ? done : ReadFailed;
    if (n == 0) break;
    done += n;
  }
  return done;
}

bool WriteAll(Handle file, std::span<const Bytes> pieces) {
  // Windows gathers writes only for unbuffered files: one call a piece.
  for (const Bytes& piece : pieces)
    if (!WriteHandle(ToWin(file), piece.data(), piece.size())) return false;
  return true;
}

bool Close(Handle file) {
  const auto hold = pending::Hold();
  pending::Drop(file);
  return ::CloseHandle(ToWin(file)) != 0;
}

// The console runs this in a thread of its own. Files removed while open go
// when the process ends, which the default handler, next in line, makes
// happen.
static BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) pending::DiscardAllAndHold();
  return FALSE;
}

// Windows sets no limit on the size of a process's files, so only the
// console's interrupts are to be watched.
void SetUpProcess() { ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

// The console's handler ends the process itself.
void EndIfInterrupted() {}

void Remove(const std::string& name) { ::DeleteFileA(name.c_str()); }

void Discard(const std::string& name) {
  // Emptied first, so that another hard link to the file keeps no partial
  // picture.
  const HANDLE file = ::CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
  ::DeleteFileA(name.c_str());
}

bool WriteAllAt(Handle file, std::uint64_t position, std::span<const Bytes> pieces) {
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(position);
  return ::SetFilePointerEx(ToWin(file), at, nullptr, FILE_BEGIN) && WriteAll(file, pieces);
}

Replaced CloseReplacing(Handle file, const std::string& name, const std::string& target) {
  // Held, so that the console's interrupt finds the file either being
  // written or renamed over the target.
  const auto hold = pending::Hold();
  pending::Drop(file);
  Replaced outcome = Replaced::Yes;
  const DWORD kind = ::GetFileAttributesA(target.c_str());
  if (!::CloseHandle(ToWin(file)))
    outcome = Replaced::NotStored;
  else if ((kind != INVALID_FILE_ATTRIBUTES && (kind & FILE_ATTRIBUTE_DIRECTORY)) ||
           !::MoveFileExA(name.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING))
    outcome = Replaced::NotRenamed;
  if (outcome != Replaced::Yes) Discard(name);
  return outcome;
}

std::string LinkTarget(const std::string& name) {
  const HANDLE file = ::CreateFileA(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return name;
  std::string path(MAX_PATH, '\0');
  DWORD n = ::GetFinalPathNameByHandleA(file, path.data(), static_cast<DWORD>(path.size()), 0);
  if (n >= path.size()) {
    path.resize(n + 1);
    n = ::GetFinalPathNameByHandleA(file, path.data(), static_cast<DWORD>(path.size()), 0);
  }
  ::CloseHandle(file);
  if (n == 0 || n >= path.size()) return name;
  path.resize(n);
  // The system's own form, \\?\C:\..., which the ANSI calls do not all take.
  constexpr std::string_view local = "\\\\?\\";
  if (path.starts_with(local)) path.erase(0, local.size());
  return path;
}

bool FolderNames(const std::string& folder, std::vector<std::string>& names) {
  WIN32_FIND_DATAA entry;
  const HANDLE listing = ::FindFirstFileA((folder + "*").c_str(), &entry);
  if (listing == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_FILE_NOT_FOUND;
  do {
    const std::string_view entryName = entry.cFileName;
    if (entryName != "." && entryName != "..") names.emplace_back(entryName);
  } while (::FindNextFileA(listing, &entry));
  ::FindClose(listing);
  return true;
}

void WriteStdout(const void* data, std::size_t size) {
  // Straight to the handle: no text mode turns LF into CR LF, and no code
  // page conversion touches the bytes.
  WriteHandle(::GetStdHandle(STD_OUTPUT_HANDLE), data, size);
}

void WriteStderrLine(std::string_view line) {
  const HANDLE errors = ::GetStdHandle(STD_ERROR_HANDLE);
  if (WriteHandle(errors, line.data(), line.size())) WriteHandle(errors, "\r\n", 2);
}

std::string ExecutablePath() {
  std::string path(MAX_PATH, '\0');
  while (true) {
    const DWORD n = ::GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) return path.substr(0, n);
    // The name was cut to fit; Windows paths end at 32767 characters.
    if (path.size() > 32768) return {};
    path.resize(path.size() * 2);
  }
}

bool IsLeadByte(std::uint8_t byte) { return ::IsDBCSLeadByteEx(CP_ACP, byte) != 0; }

std::string_view FolderSeparators() { return "\\/"; }

std::uintptr_t CodeOffset(const void* address) {
  // The address as the linker laid it out, so that addr2line can name the
  // function: the image base from the executable's header plus the offset
  // from where the loader put it.
  const auto* image = reinterpret_cast<const unsigned char*>(::GetModuleHandleA(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(image + dos->e_lfanew);
  return nt->OptionalHeader.ImageBase + (static_cast<const unsigned char*>(address) - image);
}

}  // namespace os
