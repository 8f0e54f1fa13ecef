#include "os/os.h"

#include <windows.h>

#include <algorithm>
#include <new>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "os/command_line.h"
#include "os/temporary_names.h"
#include "os/windows/file_names.h"
#include "os/windows/interrupts.h"
#include "os/windows/open_files.h"
#include "os/windows/utf16.h"

namespace OS_BACKEND {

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
  // The runtime's argv follows other quoting rules, and holds names in the
  // ANSI code page, approximated where a character is not in it; the tool
  // splits the command line itself, as typed.
  return SplitCommandLine(ToUtf8(::GetCommandLineW()));
}

Handle OpenRead(const std::string& name, std::uint64_t& size) {
  // Share mode 0: while the tool holds an input, no other process opens it,
  // and an input that another process holds cannot be opened. A folder is
  // refused by CreateFileW itself; pipes and devices by their names, and
  // anything else that is not on a disk by the type check.
  const std::wstring wide = FileCallName(name);
  if (wide.empty()) return NoHandle;
  const HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return NoHandle;
  LARGE_INTEGER opened;
  if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileSizeEx(file, &opened)) {
    ::CloseHandle(file);
    return NoHandle;
  }
  size = static_cast<std::uint64_t>(opened.QuadPart);
  return reinterpret_cast<Handle>(file);
}

// Discards a file just made for writing, with nothing written to it yet.
static void DiscardNew(HANDLE file) {
  open_files::DiscardOpen(file);
  ::CloseHandle(file);
}

// Puts a file just made for writing on the record of files being written.
// Out of memory, it goes as a file that could not be written.
static Handle Recorded(HANDLE file) {
  try {
    open_files::Add(file);
  } catch (const std::bad_alloc&) {
    DiscardNew(file);
    throw;
  }
  return reinterpret_cast<Handle>(file);
}

static Handle OpenForWriting(const std::string& name, DWORD disposition) {
  const std::wstring wide = FileCallName(name);
  if (wide.empty()) return NoHandle;
  // With the right to delete it, so that a picture that cannot be written
  // whole goes through this very handle; shared with no one, so that no
  // other process renames, deletes or opens it while it is written.
  const auto hold = interrupts::HoldOff();
  const HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, disposition,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return NoHandle;
  // A link may lead to a pipe or a device, which its name does not show:
  // let go before anything is written to it.
  if (::GetFileType(file) != FILE_TYPE_DISK) {
    ::CloseHandle(file);
    return NoHandle;
  }
  return Recorded(file);
}

Handle Create(const std::string& name) { return OpenForWriting(name, CREATE_ALWAYS); }

Handle CreateNew(const std::string& name) { return OpenForWriting(name, CREATE_NEW); }

std::size_t ReadAt(Handle file, std::uint64_t position, void* buffer, std::size_t size, std::size_t enough) {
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
    if (done >= enough) break;
  }
  return done;
}

bool WriteAll(Handle file, std::span<const Bytes> pieces) {
  const auto hold = interrupts::HoldOff();
  // Windows gathers writes only for unbuffered files: one call a piece.
  for (const Bytes& piece : pieces)
    if (!WriteHandle(ToWin(file), piece.data(), piece.size())) return false;
  return true;
}

bool Close(Handle file) {
  // Windows reports a write that fails at WriteFile, which WriteAll checks;
  // CloseHandle fails only for a handle that is not open, so there is
  // nothing left to discard when it does.
  const auto hold = interrupts::HoldOff();
  open_files::Take(ToWin(file));
  auto numbered = open_files::OutOfOrder().Take(file);
  const bool closed = ::CloseHandle(ToWin(file)) != 0;
  if (numbered && closed) open_files::OutOfOrder().Finish(std::move(*numbered));
  return closed;
}

void Discard(Handle file) {
  const auto hold = interrupts::HoldOff();
  open_files::Take(ToWin(file));
  open_files::OutOfOrder().Take(file);
  open_files::DiscardOpen(ToWin(file));
  ::CloseHandle(ToWin(file));
}

// Windows sets no limit on the size of a process's files, and the console's
// interrupts are watched from the moment the program is loaded.
void SetUpProcess() {}

// The console's handler discards the pictures and ends the process itself.
void EndIfInterrupted() { interrupts::WaitIfTaken(); }

bool Remove(const std::string& name) {
  // A file that another process holds open without sharing it for deletion
  // cannot be deleted; one that it holds shared so goes once it lets go.
  return ::DeleteFileW(FileCallName(name).c_str()) || ::GetLastError() == ERROR_FILE_NOT_FOUND;
}

void StartOutOfOrder(std::size_t count) { open_files::OutOfOrder().Start(count); }

void NumberOutOfOrder(Handle file, std::size_t number, const std::string& name) {
  open_files::OutOfOrder().Number(file, number, FileCallName(name));
}

void EndOutOfOrder() { open_files::OutOfOrder().End(); }

unsigned UsableProcessors() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (!::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) || process == 0)
    return std::max(1u, std::thread::hardware_concurrency());
  unsigned count = 0;
  for (; process != 0; process &= process - 1) ++count;
  return count;
}

bool WriteAllAt(Handle file, std::uint64_t position, std::span<const Bytes> pieces) {
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(position);
  return ::SetFilePointerEx(ToWin(file), at, nullptr, FILE_BEGIN) && WriteAll(file, pieces);
}

// Windows has no call that starts writing a file out without waiting for it.
bool StartWritingOut(Handle, std::uint64_t, std::uint64_t) { return false; }

// Marks the file to go as its last handle closes, or keeps it again.
static bool GoesAsItCloses(HANDLE file, bool goes) {
  FILE_DISPOSITION_INFO disposition{goes};
  return ::SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

// Whether a file can take the place of `name`, which exists, as far as can
// be told before one is written: not where another process holds it open
// without sharing it for deletion, nor where it is a symbolic link that
// leads nowhere (whose attributes are the link's own), which the rename
// would put the file in the place of.
static bool CanBeReplaced(const std::wstring& name) {
  const HANDLE file = ::CreateFileW(name.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    ::CloseHandle(file);
    return true;
  }
  const DWORD error = ::GetLastError();
  return error != ERROR_SHARING_VIOLATION && error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

// A number of this run's own, from which it draws temporary names that no
// other run draws.
static std::uint64_t NameSeed() {
  LARGE_INTEGER now{};
  ::QueryPerformanceCounter(&now);
  return static_cast<std::uint64_t>(::GetCurrentProcessId()) << 40 ^ static_cast<std::uint64_t>(now.QuadPart);
}

Handle CreateReplacement(const std::string& target) {
  const std::wstring wideTarget = FileCallName(target);
  if (wideTarget.empty()) return NoHandle;
  WIN32_FILE_ATTRIBUTE_DATA old;
  const bool exists = ::GetFileAttributesExW(wideTarget.c_str(), GetFileExInfoStandard, &old);
  if (exists ? (old.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0
             : ::GetLastError() != ERROR_FILE_NOT_FOUND)
    return NoHandle;
  // What ReplaceFileW would keep of the old file and a new one can be
  // given as it is made: its access rights, its attributes and its
  // creation time.
  SECURITY_ATTRIBUTES security{sizeof security, nullptr, FALSE};
  std::vector<unsigned char> rights;
  FILE_BASIC_INFO kept{};
  if (exists) {
    DWORD size = 0;
    ::GetFileSecurityW(wideTarget.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &size);
    rights.resize(size);
    if (size == 0 || !::GetFileSecurityW(wideTarget.c_str(), DACL_SECURITY_INFORMATION, rights.data(), size, &size))
      return NoHandle;
    security.lpSecurityDescriptor = rights.data();
    kept.CreationTime.LowPart = old.ftCreationTime.dwLowDateTime;
    kept.CreationTime.HighPart = static_cast<LONG>(old.ftCreationTime.dwHighDateTime);
    // Marked for archiving whatever the old one was, as its bytes are new.
    kept.FileAttributes =
        (old.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED)) |
        FILE_ATTRIBUTE_ARCHIVE;
  }
  if (exists && !CanBeReplaced(wideTarget)) return NoHandle;
  std::string name;
  std::wstring wideName;
  const auto hold = interrupts::HoldOff();
  interrupts::Settle(false);
  HANDLE file = INVALID_HANDLE_VALUE;
  // Never an existing name: a file that a killed run left, or any other,
  // is neither opened nor removed.
  const std::uint64_t seed = NameSeed();
  for (int attempt = 0; file == INVALID_HANDLE_VALUE && attempt < TemporaryNames; ++attempt) {
    TemporaryName(target, attempt, seed, name);
    wideName = FileCallName(name);
    file = ::CreateFileW(wideName.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, &security, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) return NoHandle;
  }
  if (file == INVALID_HANDLE_VALUE) return NoHandle;
  // Until CloseReplacing, the file goes however the process ends, even
  // killed outright; where the system cannot do that, it stays named.
  GoesAsItCloses(file, true);
  if (exists && !::SetFileInformationByHandle(file, FileBasicInfo, &kept, sizeof kept)) {
    DiscardNew(file);
    return NoHandle;
  }
  return Recorded(file);
}

Replaced CloseReplacing(Handle file, const std::string& target) {
  // The rename goes through the handle while the file is still open, so
  // that exactly the file written takes the target's place. Its request is
  // made first, as making it may run out of memory: FILE_RENAME_INFO ends
  // in the name, of any length.
  const std::wstring wideTarget = FileCallName(target);
  std::vector<unsigned char> request(sizeof(FILE_RENAME_INFO) + wideTarget.size() * sizeof(wchar_t));
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(request.data());
  rename->ReplaceIfExists = TRUE;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>(wideTarget.size() * sizeof(wchar_t));
  std::copy(wideTarget.begin(), wideTarget.end(), rename->FileName);

  // Held off, so that the console's interrupt finds the file either being
  // written or in the target's place, and then ends nothing.
  const auto hold = interrupts::HoldOff();
  const HANDLE handle = ToWin(file);
  open_files::Take(handle);
  const bool renamed =
      !wideTarget.empty() && GoesAsItCloses(handle, false) &&
      ::SetFileInformationByHandle(handle, FileRenameInfo, rename, static_cast<DWORD>(request.size()));
  if (renamed)
    interrupts::Settle(true);
  else
    open_files::DiscardOpen(handle);
  // As for Close, a close that fails leaves nothing to discard.
  ::CloseHandle(handle);
  return renamed ? Replaced::Yes : Replaced::NotRenamed;
}

static HANDLE OpenToLookAt(const std::wstring& name) {
  return ::CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// Whether `name` opens the file that `file` holds: the same volume, and the
// same number on it.
static bool NamesFile(const std::wstring& name, HANDLE file) {
  const HANDLE other = OpenToLookAt(name);
  if (other == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION held, named;
  const bool same = ::GetFileInformationByHandle(file, &held) && ::GetFileInformationByHandle(other, &named) &&
                    held.dwVolumeSerialNumber == named.dwVolumeSerialNumber &&
                    held.nFileIndexHigh == named.nFileIndexHigh && held.nFileIndexLow == named.nFileIndexLow;
  ::CloseHandle(other);
  return same;
}

std::string LinkTarget(const std::string& name) {
  const HANDLE file = OpenToLookAt(FileCallName(name));
  if (file == INVALID_HANDLE_VALUE) return name;
  std::wstring path;
  DWORD n = 0;
  try {
    path.resize(MAX_PATH);
    n = ::GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()), 0);
    if (n >= path.size()) {
      path.resize(n + 1);
      n = ::GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()), 0);
    }
  } catch (const std::bad_alloc&) {
    ::CloseHandle(file);
    throw;
  }
  if (n < path.size()) path.resize(n);
  // Kept in the system's own long form, \\?\C:\... or \\?\UNC\server\...,
  // which the file calls take as it stands: made full again without it, a
  // name that ends in a dot or a space would lose them and lead to another
  // file, and nul.spr would be the device NUL. Wine gives such a name
  // without its trailing dot, so the path is taken only if it leads back.
  const bool found = n != 0 && n == path.size() && NamesFile(path, file);
  ::CloseHandle(file);
  return found ? ToUtf8(path) : name;
}

Listed FolderNames(const std::string& folder, std::vector<std::string>& names) {
  WIN32_FIND_DATAW entry;
  const HANDLE listing = ::FindFirstFileW(FileCallName(folder + "*").c_str(), &entry);
  if (listing == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_FILE_NOT_FOUND ? Listed::Whole : Listed::NotOpened;
  bool more;
  try {
    do {
      const std::wstring_view entryName = entry.cFileName;
      if (entryName != L"." && entryName != L"..") names.push_back(ToUtf8(entryName));
    } while ((more = ::FindNextFileW(listing, &entry)));
  } catch (const std::bad_alloc&) {
    ::FindClose(listing);
    throw;
  }
  // Any other error than the end of the folder leaves names out.
  const Listed outcome = more || ::GetLastError() == ERROR_NO_MORE_FILES ? Listed::Whole : Listed::NotRead;
  ::FindClose(listing);
  return outcome;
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
  std::wstring path(MAX_PATH, L'\0');
  while (true) {
    const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) return ToUtf8(std::wstring_view(path).substr(0, n));
    // The name was cut to fit; Windows paths end at 32767 characters.
    if (path.size() > 32768) return {};
    path.resize(path.size() * 2);
  }
}

std::string ReportText(std::string_view text) {
  // A character that the code page lacks is shown as "?", never as a
  // character that the system takes for a near one ("a" for a full-width
  // one), which would name another file. The UTF-8 code page takes no flag.
  const std::wstring wide = ToUtf16(text);
  const UINT page = ::GetACP();
  const DWORD flags = page == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  const int size = static_cast<int>(wide.size());
  std::string bytes(::WideCharToMultiByte(page, flags, wide.data(), size, nullptr, 0, nullptr, nullptr), '\0');
  ::WideCharToMultiByte(page, flags, wide.data(), size, bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr);
  return bytes;
}

bool IsLeadByte(std::uint8_t byte) { return ::IsDBCSLeadByteEx(CP_ACP, byte) != 0; }

std::string_view FolderSeparators() { return "\\/:"; }

bool SameFileName(std::string_view a, std::string_view b) {
  // The comparison that NTFS and FAT make: character by character, each
  // put in upper case by the system's table, whatever the user's locale.
  const std::wstring wideA = ToUtf16(a), wideB = ToUtf16(b);
  return ::CompareStringOrdinal(wideA.data(), static_cast<int>(wideA.size()), wideB.data(),
                                static_cast<int>(wideB.size()), TRUE) == CSTR_EQUAL;
}

// The image base that the linker gave the program, at the address of this
// absolute symbol (src/CMakeLists.txt defines it).
extern "C" const char LinkedImageBase[];

std::uintptr_t CodeOffset(const void* address) {
  // The address as the linker laid it out, so that addr2line can name the
  // function: the linker's image base plus the offset from where the loader
  // put the program.
  const auto* image = reinterpret_cast<const unsigned char*>(::GetModuleHandleA(nullptr));
  return reinterpret_cast<std::uintptr_t>(LinkedImageBase) + (static_cast<const unsigned char*>(address) - image);
}

}  // namespace OS_BACKEND
