#pragma once
// Interrupts: the signals that end a process, from which a run ends without
// leaving a broken picture. A signal is only noted as it comes, since the
// thread that it stops may be anywhere; the run ends at its next call that
// creates, writes, closes or discards a file, or as it ends.

#include <shared_mutex>

namespace os::interrupts {

// Notes every signal that ends a process by default and that was not
// ignored when the process started.
void Watch();

// Held by a thread through each call that creates, writes, closes or
// discards a picture, so that an interrupt waits for the call under way to
// finish and never finds a picture half made, half closed or half discarded.
std::shared_lock<std::shared_mutex> HoldOff();

// Once the run's outcome can no longer change (the new sprite file is in
// its place), an interrupt ends nothing: the run finishes as it succeeded.
// Called while holding off, with true; with false before a file to take
// another's place is made, as a process may make several (the fault tests'
// runs do).
void Settle(bool settled);

// If a signal has been noted and the run has not settled: waits for the
// calls under way, discards every picture being written, and ends the
// process by that signal. Never called while holding off.
void EndIfNoted();

// Where a run would end before creating a file, or after writing one that
// its caller holds: EndIfNoted, but in a call of the Python package
// (os::StartCall) throws os::Interrupted instead, as a step's failure
// would, unless the thread is unwinding already.
void StopIfNoted();

// os::StartCall and os::EndCall.
void StartCall();
void EndCall();

}  // namespace os::interrupts
