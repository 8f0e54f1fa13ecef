#pragma once
// Fails one call to the system, the Nth, as the system itself fails it.
//
// The test program is linked with the C library's file calls wrapped
// (GNU ld's --wrap, see tests/CMakeLists.txt): every call that the POSIX
// backend makes passes through here, where it is counted and then either
// made for real or failed.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace faults {

enum class Call { Stat, Open, Fstat, Ftruncate, Seek, Read, Write, Close, Unlink, Truncate, Realpath, Readlink, Opendir, Readdir, Rename,
                  Fchown, Fchmod, Linkat };

// How the chosen call fails. Short makes a read return fewer bytes, and a
// write take fewer bytes, than asked for, and Interrupted makes either fail
// with EINTR, as a signal that comes in the middle of it does; every other
// call fails as with Error. Error fails the call with the errno that the
// system gives for it (EACCES to open or look at a name, EIO to read, seek,
// close or list a folder, EPERM to change a file's owner or mode, ENOSPC to
// write); a close that fails still closes, as on Linux.
enum class Failure { Error, Short, Interrupted };

struct CallMade {
  Call Kind;
  std::string File;  // the name, or the name under which the descriptor was opened
  bool ByArmingThread;  // else by another thread
  bool Failed;
};

// Counts the calls from now on and fails call `number` (1 is the first;
// 0 fails none), from whichever thread it comes. While armed, a close of a
// descriptor that is not open (closed already) fails the test.
void Arm(std::size_t number, Failure failure = Failure::Error);
// Once armed: fails every call of this kind too, as a system that refuses
// them all would.
void FailEvery(Call kind);
// Once armed: raises `signal` in the thread that makes call `number`, just
// before the call is made, as if the signal came then.
void RaiseAt(std::size_t number, int signal);
// Stops counting; the calls made since Arm, in the order they were made.
std::vector<CallMade> Disarm();

// These calls as a layer at which the calls are failed (support/fail_in_turn.h):
// each call fails with Error, and each read or write also falls short and
// is interrupted.
struct SystemCalls {
  using CallMade = faults::CallMade;
  using Failure = faults::Failure;
  static std::vector<Failure> FailuresOf(const CallMade& call) {
    if (call.Kind == Call::Read || call.Kind == Call::Write) return {Failure::Error, Failure::Short, Failure::Interrupted};
    return {Failure::Error};
  }
  static void Arm(std::size_t number, Failure how) { faults::Arm(number, how); }
  static std::vector<CallMade> Disarm() { return faults::Disarm(); }
};

}  // namespace faults
