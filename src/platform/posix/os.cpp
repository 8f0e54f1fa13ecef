#include "platform/os.h"

#include <dirent.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <new>

#include "platform/pending_files.h"

namespace os {

namespace {

// The interrupt that came, or 0. Its handler only notes it, since the
// thread that it interrupts may hold a list of files being written; the
// run ends at its next call that creates, writes or closes a file, or at
// its end, once every picture being written has been discarded.
std::atomic<int> Interrupt{0};

struct FileId {
  dev_t Device;
  ino_t Inode;
  bool operator==(const FileId&) const = default;
};

FileId IdOf(const struct stat& info) { return {info.st_dev, info.st_ino}; }

// The inputs that the tool holds open, by handle. A picture must never be one
// of them: on Windows the unshared open forbids it, here Create checks.
// Pictures are closed by several threads, so the map has a lock.
struct {
  std::mutex Lock;
  std::map<int, FileId> Open;
} Inputs;

bool IsOpenInput(const FileId& file) {
  const std::lock_guard hold(Inputs.Lock);
  return std::ranges::any_of(Inputs.Open, [&](const auto& input) { return input.second == file; });
}

// Existing files that are being written over, by handle, with the size that
// they had. ext4 writes out a file that was emptied and written again as it
// is closed, which costs several times the writing itself; so an existing
// picture is written over in place, and what is left of it past the new
// picture is cut off as it is closed.
struct {
  std::mutex Lock;
  std::map<int, off_t> Sizes;
} Overwritten;

}  // namespace

std::vector<std::string> Arguments(int argc, char** argv) {
  return {argv, argv + argc};
}

Handle OpenRead(const std::string& name) {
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
    const std::lock_guard hold(Inputs.Lock);
    Inputs.Open[fd] = IdOf(info);
  } catch (const std::bad_alloc&) {
    ::close(fd);
    throw;
  }
  return fd;
}

// Takes the open file to be written over, if it is a regular file that is
// none of the inputs (a hard or symbolic link may lead to the sprite file).
static bool FreeToOverwrite(int fd) {
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || IsOpenInput(IdOf(info))) return false;
  const std::lock_guard hold(Overwritten.Lock);
  Overwritten.Sizes[fd] = info.st_size;
  return true;
}

// Cuts off what a file written over kept of its old bytes past the new ones;
// false if that fails.
static bool CutOldTail(int fd) {
  off_t size;
  {
    const std::lock_guard hold(Overwritten.Lock);
    const auto entry = Overwritten.Sizes.find(fd);
    if (entry == Overwritten.Sizes.end()) return true;
    size = entry->second;
    Overwritten.Sizes.erase(entry);
  }
  const off_t end = ::lseek(fd, 0, SEEK_CUR);
  return end >= 0 && (end >= size || ::ftruncate(fd, end) == 0);
}

// Opens the file and, if `take` accepts it, counts it as being written.
static Handle Created(const std::string& name, int flags, bool (*take)(int fd)) {
  EndIfInterrupted();
  const auto hold = pending::Hold();
  const int fd = ::open(name.c_str(), flags | O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return NoHandle;
  try {
    if (!take(fd)) {
      ::close(fd);
      return NoHandle;
    }
    pending::Add(fd, name);
  } catch (const std::bad_alloc&) {
    // Out of memory once the file is open: it goes as a picture that could
    // not be written, its old size forgotten with its old tail.
    CutOldTail(fd);
    ::close(fd);
    Discard(name);
    throw;
  }
  return fd;
}

Handle CreateNew(const std::string& name) {
  // O_EXCL refuses every name that exists, a link too, even a dangling one.
  return Created(name, O_EXCL, [](int) { return true; });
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
  return Created(name, O_NONBLOCK, FreeToOverwrite);
}

std::size_t ReadAt(Handle file, std::uint64_t position, void* buffer, std::size_t size) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(static_cast<int>(file), bytes + done, size - done,
                              static_cast<off_t>(position + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ReadFailed;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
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
  const bool written = WriteFd(static_cast<int>(file), pieces);
  EndIfInterrupted();
  return written;
}

bool Close(Handle file) {
  {
    const std::lock_guard hold(Inputs.Lock);
    Inputs.Open.erase(static_cast<int>(file));
  }
  bool closed;
  {
    const auto hold = pending::Hold();
    pending::Drop(file);
    const bool cut = CutOldTail(static_cast<int>(file));
    closed = ::close(static_cast<int>(file)) == 0 && cut;
  }
  EndIfInterrupted();
  return closed;
}

void EndIfInterrupted() {
  const int signal = Interrupt.load();
  if (signal == 0) return;
  pending::DiscardAllAndHold();
  // Ended by the signal itself, as the shell expects.
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

void SetUpProcess() {
  // A write beyond the file-size limit then falls short with an error, as on a
  // full disk, instead of killing the tool with SIGXFSZ.
  ::signal(SIGXFSZ, SIG_IGN);
  // Interrupts are only noted, and end the run at its next call here.
  struct sigaction action {};
  action.sa_handler = [](int signal) { Interrupt = signal; };
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGINT, SIGTERM}) {
    // A signal ignored by whoever started the tool (a shell's background
    // job ignores SIGINT) stays ignored.
    struct sigaction before {};
    if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler != SIG_IGN)
      ::sigaction(signal, &action, nullptr);
  }
}

void Remove(const std::string& name) { ::unlink(name.c_str()); }

void Discard(const std::string& name) {
  // Emptied first, so that another hard link to the file keeps no partial
  // picture. Through a symbolic link the file written is the link's target:
  // that is removed, and the user's link stays.
  ::truncate(name.c_str(), 0);
  const std::unique_ptr<char, decltype(&std::free)> target(::realpath(name.c_str(), nullptr), &std::free);
  ::unlink(target ? target.get() : name.c_str());
}

bool WriteAllAt(Handle file, std::uint64_t position, std::span<const Bytes> pieces) {
  if (::lseek(static_cast<int>(file), static_cast<off_t>(position), SEEK_SET) < 0) return false;
  return WriteAll(file, pieces);
}

Replaced CloseReplacing(Handle file, const std::string& name, const std::string& target) {
  // An interrupt that came before discards the file, which is still being
  // written; one that comes from here on finds the target replaced whole.
  EndIfInterrupted();
  Replaced outcome = Replaced::Yes;
  {
    const auto hold = pending::Hold();
    pending::Drop(file);
    struct stat info;
    if (::close(static_cast<int>(file)) != 0)
      outcome = Replaced::NotStored;
    else if ((::stat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) ||
             ::rename(name.c_str(), target.c_str()) != 0)
      outcome = Replaced::NotRenamed;
    if (outcome != Replaced::Yes) Discard(name);
  }
  EndIfInterrupted();
  return outcome;
}

std::string LinkTarget(const std::string& name) {
  const std::unique_ptr<char, decltype(&std::free)> target(::realpath(name.c_str(), nullptr), &std::free);
  return target ? std::string(target.get()) : name;
}

bool FolderNames(const std::string& folder, std::vector<std::string>& names) {
  DIR* const listing = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!listing) return false;
  try {
    while (const dirent* entry = ::readdir(listing)) {
      const std::string_view entryName = entry->d_name;
      if (entryName != "." && entryName != "..") names.emplace_back(entryName);
    }
  } catch (const std::bad_alloc&) {
    ::closedir(listing);
    throw;
  }
  ::closedir(listing);
  return true;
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

bool IsLeadByte(std::uint8_t) { return false; }

std::string_view FolderSeparators() { return "/"; }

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

}  // namespace os
