/*
 * Makes chosen system calls fail, fall short or come with a signal. With the linker's --wrap
 * option, a call to open arrives at __wrap_open, while __real_open is the library's own. Each
 * wrapper asks Fails, which logs the call in the shared State and decides, and then either sets
 * errno and returns a failure or goes on to the real call. Arm comes first, as it clears what
 * FailEvery and RaiseAt set; Disarm returns the log. Names of open descriptors are kept as well,
 * which also exposes a close of one that is not open.
 */
#include "support/system_faults.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <map>
#include <mutex>
#include <thread>

extern "C" {
// C linkage keeps these names unmangled; the linker matches __real_ and __wrap_ followed by the
// exact C name.
int __real_stat(const char* name, struct stat* info);
int __real_open(const char* name, int flags, ...);
int __real_fstat(int fd, struct stat* info);
int __real_ftruncate(int fd, off_t size);
off_t __real_lseek(int fd, off_t offset, int whence);
ssize_t __real_pread(int fd, void* buffer, size_t size, off_t position);
ssize_t __real_writev(int fd, const iovec* pieces, int count);
int __real_close(int fd);
int __real_unlink(const char* name);
int __real_truncate(const char* name, off_t size);
char* __real_realpath(const char* name, char* resolved);
ssize_t __real_readlink(const char* name, char* buffer, size_t size);
DIR* __real_opendir(const char* name);
dirent* __real_readdir(DIR* listing);
int __real_rename(const char* from, const char* to);
int __real_fchown(int fd, uid_t owner, gid_t group);
int __real_fchmod(int fd, mode_t mode);
int __real_linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags);
}

namespace faults {

namespace {

struct {
  std::mutex Lock;
  bool Armed = false;
  std::size_t FailAt = 0;
  std::optional<Call> FailKind;
  Failure How = Failure::Error;
  // Separate from FailAt, so one call can both raise the signal and fail; 0 raises none.
  std::size_t RaiseAt = 0;
  int Signal = 0;
  std::thread::id Arming;
  std::vector<CallMade> Calls;
  std::map<int, std::string> Names;  // of the descriptors opened while armed
  std::map<DIR*, std::string> Listings;  // of the folders opened while armed
} State;

// Counts the call, on the file named `name` or opened as `fd`; whether it is
// the one to fail. Nothing is allocated unless armed, so that the test of
// allocations counts the tool's alone.
bool Fails(Call kind, const char* name, int fd = -1) {
  int signal = 0;
  bool fails;
  {
    const std::lock_guard hold(State.Lock);
    if (!State.Armed) return false;
    std::string file;
    if (name) {
      file = name;
    } else {
      const auto known = State.Names.find(fd);
      file = known != State.Names.end() ? known->second : "descriptor " + std::to_string(fd);
    }
    // Calls are numbered from 1 in the order in which they take Lock: with four calls logged, this
    // one is number 5.
    const std::size_t number = State.Calls.size() + 1;
    fails = number == State.FailAt || State.FailKind == kind;
    if (number == State.RaiseAt) signal = State.Signal;
    State.Calls.push_back({kind, std::move(file), std::this_thread::get_id() == State.Arming, fails});
  }
  // Raised after Lock is released, because a handler runs in this thread before raise returns, and
  // one that made a wrapped call would wait for a lock its own thread holds. The signal arrives
  // before the real call is made.
  if (signal != 0) ::raise(signal);
  return fails;
}

bool Fails(Call kind, int fd) { return Fails(kind, nullptr, fd); }

Failure How() {
  const std::lock_guard hold(State.Lock);
  return State.How;
}

// Sets errno as the last step, after the bookkeeping in Fails, so that the caller finds this error
// and not one left by the work in between.
template <class Result>
Result Failing(int error, Result result) {
  errno = error;
  return result;
}

}  // namespace

// Forgets all descriptors opened earlier. One that was opened before Arm must not be closed while
// armed, or __wrap_close reports it as not open.
void Arm(std::size_t number, Failure failure) {
  const std::lock_guard hold(State.Lock);
  State.Armed = true;
  State.FailAt = number;
  State.FailKind.reset();
  State.How = failure;
  State.RaiseAt = 0;
  State.Arming = std::this_thread::get_id();
  State.Calls.clear();
  State.Names.clear();
  State.Listings.clear();
}

void FailEvery(Call kind) {
  const std::lock_guard hold(State.Lock);
  State.FailKind = kind;
}

// Call it after Arm, which sets the number back to 0. The number counts the same calls as Arm's.
void RaiseAt(std::size_t number, int signal) {
  const std::lock_guard hold(State.Lock);
  State.RaiseAt = number;
  State.Signal = signal;
}

std::vector<CallMade> Disarm() {
  const std::lock_guard hold(State.Lock);
  State.Armed = false;
  return std::move(State.Calls);
}

}  // namespace faults

using faults::Call;
using faults::Fails;
using faults::Failing;

extern "C" {

int __wrap_stat(const char* name, struct stat* info) {
  return Fails(Call::Stat, name) ? Failing(EACCES, -1) : __real_stat(name, info);
}

int __wrap_open(const char* name, int flags, ...) {
  mode_t mode = 0;
  // The mode may be read only if the caller passed one, which these flags tell. O_TMPFILE is made
  // of several bits and shares one with O_DIRECTORY, so the whole mask is compared; a simple test
  // would take a plain open of a folder for one with a mode.
  if (flags & O_CREAT || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list rest;
    va_start(rest, flags);
    mode = va_arg(rest, mode_t);
    va_end(rest);
  }
  // Decided before the real open, so a failed call neither creates nor truncates a file.
  if (Fails(Call::Open, name)) return Failing(EACCES, -1);
  const int fd = __real_open(name, flags, mode);
  const std::lock_guard hold(faults::State.Lock);
  if (fd >= 0 && faults::State.Armed) faults::State.Names[fd] = name;
  return fd;
}

int __wrap_fstat(int fd, struct stat* info) {
  return Fails(Call::Fstat, fd) ? Failing(EIO, -1) : __real_fstat(fd, info);
}

int __wrap_ftruncate(int fd, off_t size) {
  return Fails(Call::Ftruncate, fd) ? Failing(EIO, -1) : __real_ftruncate(fd, size);
}

off_t __wrap_lseek(int fd, off_t offset, int whence) {
  return Fails(Call::Seek, fd) ? Failing(EIO, off_t{-1}) : __real_lseek(fd, offset, whence);
}

ssize_t __wrap_pread(int fd, void* buffer, size_t size, off_t position) {
  // The three failures look different to the caller: Short is a success with fewer bytes than
  // asked for, Interrupted is EINTR with nothing read, and the rest is EIO.
  if (!Fails(Call::Read, fd)) return __real_pread(fd, buffer, size, position);
  switch (faults::How()) {
    case faults::Failure::Short:
      // One byte, short of any file that the tool reads whole in one call.
      return __real_pread(fd, buffer, std::min<size_t>(size, 1), position);
    case faults::Failure::Interrupted:
      return Failing(EINTR, ssize_t{-1});
    default:
      return Failing(EIO, ssize_t{-1});
  }
}

ssize_t __wrap_writev(int fd, const iovec* pieces, int count) {
  // Interrupted and plain failures write nothing. Short really writes the first half, so the
  // caller must go on from there.
  if (!Fails(Call::Write, fd)) return __real_writev(fd, pieces, count);
  if (faults::How() == faults::Failure::Interrupted) return Failing(EINTR, ssize_t{-1});
  if (faults::How() != faults::Failure::Short) return Failing(ENOSPC, ssize_t{-1});
  // Half of the bytes, as a disk that fills in the middle of a write takes.
  std::size_t total = 0;
  for (int k = 0; k < count; ++k) total += pieces[k].iov_len;
  std::vector<iovec> half;
  // Copies pieces until half of the total is covered and cuts the last one. Pieces of 4 and 12
  // bytes give 16, half is 8, so the copy holds 4 and 4. The bound on half.size() keeps the index
  // within `pieces`, and the caller's own array stays unchanged.
  for (std::size_t left = total / 2; left > 0 && half.size() < static_cast<std::size_t>(count); ) {
    const iovec& piece = pieces[half.size()];
    half.push_back({piece.iov_base, std::min(left, piece.iov_len)});
    left -= half.back().iov_len;
  }
  return __real_writev(fd, half.data(), static_cast<int>(half.size()));
}

int __wrap_close(int fd) {
  const bool fails = Fails(Call::Close, fd);
  bool open = true;
  {
    const std::lock_guard hold(faults::State.Lock);
    // Every descriptor that the run closes, it opened while armed.
    if (faults::State.Armed) open = faults::State.Names.erase(fd) == 1;
  }
  if (!open) ADD_FAILURE() << "close of descriptor " << fd << ", which is not open";
  // Closes the descriptor even when a failure is to be reported, as Linux frees it although close
  // returns an error. The caller must not try again.
  const int result = __real_close(fd);
  return fails ? Failing(EIO, -1) : result;
}

int __wrap_unlink(const char* name) {
  return Fails(Call::Unlink, name) ? Failing(EACCES, -1) : __real_unlink(name);
}

int __wrap_truncate(const char* name, off_t size) {
  return Fails(Call::Truncate, name) ? Failing(EACCES, -1) : __real_truncate(name, size);
}

char* __wrap_realpath(const char* name, char* resolved) {
  return Fails(Call::Realpath, name) ? Failing(EACCES, static_cast<char*>(nullptr)) : __real_realpath(name, resolved);
}

ssize_t __wrap_readlink(const char* name, char* buffer, size_t size) {
  return Fails(Call::Readlink, name) ? Failing(EACCES, ssize_t{-1}) : __real_readlink(name, buffer, size);
}

DIR* __wrap_opendir(const char* name) {
  if (Fails(Call::Opendir, name)) return Failing(EACCES, static_cast<DIR*>(nullptr));
  DIR* const listing = __real_opendir(name);
  const std::lock_guard hold(faults::State.Lock);
  // readdir is given only the DIR pointer, so the name is kept by it. An address used again for a
  // later folder takes the new name.
  if (listing && faults::State.Armed) faults::State.Listings[listing] = name;
  return listing;
}

// Counted on the folder listed. A failure comes as the system gives it: no
// entry, with errno set, where the entries of a large folder come in several
// calls to the system and the next of them fails.
dirent* __wrap_readdir(DIR* listing) {
  // Copied out under a lock of its own, because Fails takes the same mutex, which one thread
  // cannot lock twice.
  std::string folder;
  {
    const std::lock_guard hold(faults::State.Lock);
    const auto known = faults::State.Listings.find(listing);
    if (known != faults::State.Listings.end()) folder = known->second;
  }
  return Fails(Call::Readdir, folder.c_str()) ? Failing(EIO, static_cast<dirent*>(nullptr)) : __real_readdir(listing);
}

// Counted on the file renamed.
int __wrap_rename(const char* from, const char* to) {
  return Fails(Call::Rename, from) ? Failing(EACCES, -1) : __real_rename(from, to);
}

// EPERM is what a process without the right to change the owner gets; the file keeps its owner.
int __wrap_fchown(int fd, uid_t owner, gid_t group) {
  return Fails(Call::Fchown, fd) ? Failing(EPERM, -1) : __real_fchown(fd, owner, group);
}

int __wrap_fchmod(int fd, mode_t mode) {
  return Fails(Call::Fchmod, fd) ? Failing(EPERM, -1) : __real_fchmod(fd, mode);
}

// Counted on the name given.
int __wrap_linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
  return Fails(Call::Linkat, to) ? Failing(EACCES, -1) : __real_linkat(fromFolder, from, toFolder, to, flags);
}

}  // extern "C"
