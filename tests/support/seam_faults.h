#pragma once
// Fails one call of the seam to the system (os/os.h), the Nth, as the
// backend itself reports a failure of that call.
//
// The fault tests link the tool's code built with OS_SEAM_FAULTS, where the
// backend defines its calls in os::backend and the os:: calls that the rest
// of the tool makes are those of seam_faults.cpp: each call that can fail is
// counted there and then either forwarded to the backend or failed. A call
// added to the seam but not there leaves an os:: call undefined, and the
// fault tests do not link.

#include <cstddef>
#include <string>
#include <vector>

namespace seam {

// The calls that report a failure; the others (the process's setup, its
// arguments, interrupts, discarding, comparing names, standard output and
// error, the processor count, the hint to write a file out, text and code
// positions) report none, and are forwarded uncounted.
enum class Call {
  OpenRead, Create, CreateNew, ReadAt, WriteAll, WriteAllAt, Close, Remove, CreateReplacement, CloseReplacing, LinkTarget, FolderNames,
  ExecutablePath
};

// How the chosen call fails: with what the backend returns on failure
// (NoHandle, ReadFailed, false, the name itself for LinkTarget, an empty
// path), having done nothing; except that a close of a file being written
// discards it, and of an input closes it, as the backend does where closing
// fails. CloseReplacing fails as NotRenamed with Error and as NotStored with
// PartWay, the file discarded; FolderNames as NotOpened with Error and as
// NotRead with PartWay, some names perhaps read.
enum class Failure { Error, PartWay };

// The ways in which a call of this kind fails.
std::vector<Failure> FailuresOf(Call kind);

struct CallMade {
  Call Kind;
  std::string File;  // the name, or the name under which the handle was opened
  bool ByArmingThread;  // else by another thread
  bool Failed;
};

// Counts the calls from now on and fails call `number` (1 is the first;
// 0 fails none), from whichever thread it comes.
void Arm(std::size_t number, Failure failure = Failure::Error);
// Once armed: fails every call of this kind too.
void FailEvery(Call kind);
// Once armed: holds the first call of this kind on the file `name` until a
// file that was written has been closed, by another thread therefore, or
// for a minute at most; so that a run of several threads is in the state
// that they otherwise reach only by chance.
void HoldUntilAFileIsWritten(Call kind, const std::string& name);
// Stops counting; the calls made since Arm, in the order they were made.
std::vector<CallMade> Disarm();

}  // namespace seam
