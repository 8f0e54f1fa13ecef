#include "os/os.h"

#include <dirent.h>
#include <fcntl.h>
#include <link.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <thread>
#include <utility>

#include "os/posix/interrupts.h"
#include "os/posix/open_files.h"
#include "os/temporary_names.h"

namespace OS_BACKEND {

static open_files::FileId IdOf(const struct stat& info) { return {info.st_dev, info.st_ino}; }

std::vector<std::string> Arguments(int argc, char** argv) {
  return {argv, argv + argc};
}

Handle OpenRead(const std::string& name, std::uint64_t& size) {
  // POSIX has no way to deny other processes access to an open file. Opening
  // a pipe or a device can have effects of its own (a writer waiting on a pipe
  // is let through), so the name is looked at first. The type is checked
  // again once the file is open, as the name may have changed in between;
  // not blocking keeps that open from stalling on a pipe that took its place.
  struct stat info;
  if (::stat(name.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return NoHandle;
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return NoHandle;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return NoHandle;
  }
  try {
    open_files::AddInput(fd, IdOf(info));
    size = static_cast<std::uint64_t>(info.st_size);
  } catch (const std::bad_alloc&) {
    ::close(fd);
    throw;
  }
  return fd;
}

// Cuts off what a file written over kept of its old bytes past the new ones;
// false if that fails. An existing picture is written over in place, as ext4
// writes out a file that was emptied and written again as it is closed,
// which costs several times the writing itself.
static bool CutOldTail(int fd, off_t oldSize) {
  if (oldSize < 0) return true;
  const off_t end = ::lseek(fd, 0, SEEK_CUR);
  return end >= 0 && (end >= oldSize || ::ftruncate(fd, end) == 0);
}

// Opens a picture to be written, a new file or, with `existing`, one to be
// written over: a regular file that is none of the inputs (a hard or
// symbolic link may lead to the sprite file).
static Handle Created(const std::string& name, int flags, bool existing) {
  interrupts::StopIfNoted();
  // From the open on, so that an interrupt finds the picture on the table.
  const auto holdOff = interrupts::HoldOff();
  const int fd = ::open(name.c_str(), flags | O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return NoHandle;
  off_t oldSize = -1;
  if (existing) {
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || open_files::IsOpenInput(IdOf(info))) {
      ::close(fd);
      return NoHandle;
    }
    oldSize = info.st_size;
  }
  try {
    open_files::AddPicture(fd, name, oldSize);
  } catch (const std::bad_alloc&) {
    // Out of memory before a byte is written: an existing file is left as it
    // was, and a new one, made by this open under this very name, removed.
    ::close(fd);
    if (!existing) ::unlink(name.c_str());
    throw;
  }
  return fd;
}

Handle CreateNew(const std::string& name) {
  // O_EXCL refuses every name that exists, a link too, even a dangling one.
  return Created(name, O_EXCL, false);
}

Handle Create(const std::string& name) {
  // A name that does not exist yet gives a new regular file, which needs no
  // check; this is the common case, and the cheapest.
  if (const Handle file = CreateNew(name); file != NoHandle || errno != EEXIST) return file;
  // Nothing is lost before the checks: a pipe or device of that name is not
  // opened at all, and an existing file is opened without being emptied and
  // written over only once it passes them. Not blocking keeps a pipe that
  // takes the name in between from stalling the open.
  struct stat info;
  if (::stat(name.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return NoHandle;
  return Created(name, O_NONBLOCK, true);
}

std::size_t ReadAt(Handle file, std::uint64_t position, void* buffer, std::size_t size, std::size_t enough) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(static_cast<int>(file), bytes + done, size - done,
                              static_cast<off_t>(position + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ReadFailed;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
    if (done >= enough) break;
  }
  return done;
}

static bool WriteFd(int fd, std::span<const Bytes> pieces) {
  std::vector<iovec> vector;
  for (const Bytes& piece : pieces)
    if (!piece.empty()) vector.push_back({const_cast<std::uint8_t*>(piece.data()), piece.size()});
  std::span<iovec> left(vector);
  while (!left.empty()) {
    const ssize_t n = ::writev(fd, left.data(), static_cast<int>(left.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    // A write that fell short goes on from the first byte not taken.
    for (auto done = static_cast<std::size_t>(n); done > 0;) {
      const std::size_t taken = std::min(done, left.front().iov_len);
      left.front().iov_base = static_cast<char*>(left.front().iov_base) + taken;
      left.front().iov_len -= taken;
      done -= taken;
      if (left.front().iov_len == 0) left = left.subspan(1);
    }
  }
  return true;
}

bool WriteAll(Handle file, std::span<const Bytes> pieces) {
  bool written;
  {
    const auto holdOff = interrupts::HoldOff();
    written = WriteFd(static_cast<int>(file), pieces);
  }
  interrupts::StopIfNoted();
  return written;
}

bool Close(Handle file) {
  const int fd = static_cast<int>(file);
  bool closed;
  if (open_files::StateOf(fd) != open_files::State::Picture) {
    // An input's close creates, writes and discards nothing, so an interrupt
    // need not wait for it.
    open_files::TakeInput(fd);
    closed = ::close(fd) == 0;
  } else {
    const auto holdOff = interrupts::HoldOff();
    const open_files::Picture record = open_files::TakePicture(fd);
    auto numbered = open_files::OutOfOrder().Take(file);
    if (!CutOldTail(fd, record.OldSize)) {
      open_files::DiscardOpen(fd, record.Name);
      ::close(fd);
      closed = false;
    } else {
      closed = ::close(fd) == 0;
      if (!closed) open_files::DiscardClosed(record.Name);
    }
    if (numbered && closed) open_files::OutOfOrder().Finish(std::move(*numbered));
  }
  EndIfInterrupted();
  return closed;
}

void Discard(Handle file) {
  const int fd = static_cast<int>(file);
  {
    const auto holdOff = interrupts::HoldOff();
    open_files::DiscardOpen(fd, open_files::TakePicture(fd).Name);
    open_files::OutOfOrder().Take(file);
    ::close(fd);
  }
  EndIfInterrupted();
}

void EndIfInterrupted() { interrupts::EndIfNoted(); }

void StartCall() { interrupts::StartCall(); }

void EndCall() { interrupts::EndCall(); }

void StopIfInterrupted() { interrupts::StopIfNoted(); }

void SetUpProcess() {
  // A write beyond the file-size limit then falls short with an error, as on
  // a full disk, and one to a pipe that nobody reads fails, instead of the
  // signal that the system sends for it ending the tool.
  ::signal(SIGXFSZ, SIG_IGN);
  ::signal(SIGPIPE, SIG_IGN);
  interrupts::Watch();
}

bool Remove(const std::string& name) { return ::unlink(name.c_str()) == 0 || errno == ENOENT; }

void StartOutOfOrder(std::size_t count) { open_files::OutOfOrder().Start(count); }

void NumberOutOfOrder(Handle file, std::size_t number, const std::string& name) {
  open_files::OutOfOrder().Number(file, number, name);
}

void EndOutOfOrder() { open_files::OutOfOrder().End(); }

unsigned UsableProcessors() {
  cpu_set_t usable;
  if (::sched_getaffinity(0, sizeof usable, &usable) == 0) return static_cast<unsigned>(std::max(1, CPU_COUNT(&usable)));
  // More processors than a set holds: the machine's.
  return std::max(1u, std::thread::hardware_concurrency());
}

bool WriteAllAt(Handle file, std::uint64_t position, std::span<const Bytes> pieces) {
  return ::lseek(static_cast<int>(file), static_cast<off_t>(position), SEEK_SET) >= 0 && WriteAll(file, pieces);
}

bool StartWritingOut([[maybe_unused]] Handle file, [[maybe_unused]] std::uint64_t position,
                     [[maybe_unused]] std::uint64_t size) {
#if defined(__linux__)
  // ext4 writes a file out to the disk before it lets it replace another by
  // rename, so that a crash cannot leave it empty; started here as the file
  // is made, the rename need not wait for all of it. Held off as a write is,
  // so that an interrupt never discards the file under it.
  const auto holdOff = interrupts::HoldOff();
  ::sync_file_range(static_cast<int>(file), static_cast<off_t>(position), static_cast<off_t>(size),
                    SYNC_FILE_RANGE_WRITE);
  return true;
#else
  return false;
#endif
}

constexpr mode_t SetIdBits = S_ISUID | S_ISGID;

// Gives the file made to replace another the old file's owner and group
// where the process may (root may), else its group alone where it may (one
// of the user's groups), and then its mode but the set-user-ID and
// set-group-ID bits, exactly, whatever the umask; false if the mode cannot
// be given. The owner first: changing it clears those bits. They come once
// the file is written (GiveSetId), as the system clears them at a write by
// any but root.
static bool TakeOver(int fd, const struct stat& old) {
  if (::fchown(fd, old.st_uid, old.st_gid) != 0) ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  const mode_t mode = old.st_mode & 07777 & ~SetIdBits;
  struct stat made;
  return ::fstat(fd, &made) == 0 && ((made.st_mode & 07777) == mode || ::fchmod(fd, mode) == 0);
}

// Adds the set-user-ID and set-group-ID bits `setId` to the mode of the
// file; false if they cannot be given.
static bool GiveSetId(int fd, mode_t setId) {
  struct stat made;
  return ::fstat(fd, &made) == 0 && ::fchmod(fd, (made.st_mode & 07777) | setId) == 0;
}

// A number of this run's own, from which it draws temporary names that no
// other run draws.
static std::uint64_t NameSeed() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<std::uint64_t>(::getpid()) << 40 ^ static_cast<std::uint64_t>(now.tv_sec) * 1000000000u ^
         static_cast<std::uint64_t>(now.tv_nsec);
}

// The name of descriptor `fd` in /proc, through which alone an unnamed file
// can be given a name.
static void SelfName(int fd, char (&self)[32]) { std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd); }

Handle CreateReplacement(const std::string& target) {
  struct stat old;
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (exists ? !S_ISREG(old.st_mode) : errno != ENOENT) return NoHandle;
  // A symbolic link that leads nowhere: the rename would put the file in the
  // link's place, so it is refused, link and all left as they are.
  if (char byte; !exists && (::readlink(target.c_str(), &byte, 1) >= 0 || errno != ENOENT)) return NoHandle;
  // Never more than the old file allows, from the open on.
  const mode_t mode = exists ? old.st_mode & 0777 : 0666;
  std::string name;
  name.reserve(target.size() + TemporaryNameGrowth);
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);

  interrupts::Settle(false);
  interrupts::StopIfNoted();
  const auto holdOff = interrupts::HoldOff();
  int fd = -1;
#if defined(O_TMPFILE)
  // Refused by file systems that have no unnamed files (FAT, some network
  // ones) and by kernels older than 3.11, each in a way of its own. Without
  // /proc (a chroot, a sandbox) it could never be named: then it is named
  // from the start, before any work is spent on it.
  fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
  if (fd >= 0) {
    char self[32];
    SelfName(fd, self);
    struct stat named;
    if (::stat(self, &named) != 0) {
      ::close(fd);
      fd = -1;
    }
  }
#endif
  // Never an existing name: a file that a killed run left, or any other,
  // is neither opened nor removed.
  const std::uint64_t seed = fd < 0 ? NameSeed() : 0;
  for (int attempt = 0; fd < 0 && attempt < TemporaryNames; ++attempt) {
    TemporaryName(target, attempt, seed, name);
    fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST) return NoHandle;
  }
  if (fd < 0) return NoHandle;
  const auto abandon = [&] {
    ::close(fd);
    if (!name.empty()) ::unlink(name.c_str());
  };
  if (exists && !TakeOver(fd, old)) {
    abandon();
    return NoHandle;
  }
  try {
    open_files::AddPicture(fd, name, -1, exists ? old.st_mode & SetIdBits : 0);
  } catch (const std::bad_alloc&) {
    abandon();
    throw;
  }
  return fd;
}

// Gives the unnamed file a temporary name beside `target`, in `name`, which
// holds every one without allocating: no call puts a file in another's
// place by its descriptor alone. false if none can be given.
static bool NameUnnamed(int fd, const std::string& target, std::string& name) {
  char self[32];
  SelfName(fd, self);
  const std::uint64_t seed = NameSeed();
  for (int attempt = 0; attempt < TemporaryNames; ++attempt) {
    TemporaryName(target, attempt, seed, name);
    if (::linkat(AT_FDCWD, self, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    if (errno != EEXIST) break;
  }
  name.clear();
  return false;
}

Replaced CloseReplacing(Handle file, const std::string& target) {
  // An interrupt that came before discards the file, which is still being
  // written; one that comes from the rename on ends nothing, as the target
  // is replaced whole by then.
  interrupts::StopIfNoted();
  const int fd = static_cast<int>(file);
  // Room for the name to be given to an unnamed file, made before the file
  // is touched.
  std::string name;
  name.reserve(target.size() + TemporaryNameGrowth);
  Replaced outcome = Replaced::Yes;
  {
    const auto holdOff = interrupts::HoldOff();
    open_files::Picture record = open_files::TakePicture(fd);
    if (!record.Name.empty()) name = std::move(record.Name);
    // After the last write, which would clear them.
    if (record.SetId != 0 && !GiveSetId(fd, record.SetId)) {
      open_files::DiscardOpen(fd, name);
      ::close(fd);
      outcome = Replaced::NotRenamed;
    } else if (name.empty() && !NameUnnamed(fd, target, name)) {
      // From the name given to an unnamed file to its rename, a process
      // killed outright leaves it; that is the time of two calls.
      ::close(fd);
      outcome = Replaced::NotRenamed;
    } else if (::close(fd) != 0) {
      open_files::DiscardClosed(name);
      outcome = Replaced::NotStored;
    } else if (::rename(name.c_str(), target.c_str()) != 0) {
      open_files::DiscardClosed(name);
      outcome = Replaced::NotRenamed;
    } else {
      interrupts::Settle(true);
    }
  }
  EndIfInterrupted();
  return outcome;
}

std::string LinkTarget(const std::string& name) {
  const std::unique_ptr<char, decltype(&std::free)> target(::realpath(name.c_str(), nullptr), &std::free);
  return target ? std::string(target.get()) : name;
}

Listed FolderNames(const std::string& folder, std::vector<std::string>& names) {
  DIR* const listing = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!listing) return Listed::NotOpened;
  Listed outcome = Listed::Whole;
  try {
    // readdir gives no entry both at the end and on a failure, which only
    // errno tells apart.
    for (errno = 0; const dirent* entry = ::readdir(listing); errno = 0) {
      const std::string_view entryName = entry->d_name;
      if (entryName != "." && entryName != "..") names.emplace_back(entryName);
    }
    if (errno != 0) outcome = Listed::NotRead;
  } catch (const std::bad_alloc&) {
    ::closedir(listing);
    throw;
  }
  ::closedir(listing);
  return outcome;
}

void WriteStdout(const void* data, std::size_t size) {
  const Bytes text[] = {{static_cast<const std::uint8_t*>(data), size}};
  WriteFd(STDOUT_FILENO, text);
}

void WriteStderrLine(std::string_view line) {
  const Bytes text[] = {{reinterpret_cast<const std::uint8_t*>(line.data()), line.size()},
                        {reinterpret_cast<const std::uint8_t*>("\n"), 1}};
  WriteFd(STDERR_FILENO, text);
}

// Whether `path` names the running executable itself.
static bool IsRunningExecutable(const std::string& path) {
  struct stat named, running;
  return ::stat(path.c_str(), &named) == 0 && ::stat("/proc/self/exe", &running) == 0 &&
         named.st_dev == running.st_dev && named.st_ino == running.st_ino;
}

std::string ExecutablePath() {
  char path[4096];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path);
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof path) return {};
  std::string name(path, n);
  // Once the executable's name is removed or given to another file, Linux
  // appends " (deleted)" to it; a name that really ends so still leads to
  // the executable.
  constexpr std::string_view deleted = " (deleted)";
  if (name.ends_with(deleted) && !IsRunningExecutable(name)) name.resize(name.size() - deleted.size());
  return name;
}

std::string ReportText(std::string_view text) { return std::string(text); }

bool IsLeadByte(std::uint8_t) { return false; }

std::string_view FolderSeparators() { return "/"; }

bool SameFileName(std::string_view a, std::string_view b) { return a == b; }

std::uintptr_t CodeOffset(const void* address) {
  // The first object that the loader lists is the executable; its load bias
  // is 0 for a fixed-address build and the load address for a position-
  // independent one.
  std::uintptr_t bias = 0;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        *static_cast<std::uintptr_t*>(data) = info->dlpi_addr;
        return 1;
      },
      &bias);
  return reinterpret_cast<std::uintptr_t>(address) - bias;
}

}  // namespace OS_BACKEND
