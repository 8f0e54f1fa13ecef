#pragma once
// Interrupts: the console's control events that end the process (Ctrl+C,
// Ctrl+Break, the console window closing, the user logging off and the
// system shutting down), from which a run ends without leaving a broken
// picture. Windows hands each to the handler in a thread of its own, while
// the run's threads go on. The handler, OnConsoleEvent, is installed as the
// program is loaded, before any other of its code runs (interrupts.cpp).

#include <windows.h>

#include <shared_mutex>

namespace os::interrupts {

// Held by a thread through each call that creates, writes, closes or
// discards a picture, so that an interrupt waits for the call under way to
// finish and never finds a picture half made, half written, half closed or
// half discarded.
std::shared_lock<std::shared_mutex> HoldOff();

// For an event that ends the process: waits for the calls under way, holds
// off every later one for good, discards every picture being written through
// its handle (and the pictures out of order that an interrupt takes back),
// and ends the process with exit code STATUS_CONTROL_C_EXIT. Returns FALSE,
// for the next handler, for any other event. Allocates nothing.
BOOL WINAPI OnConsoleEvent(DWORD event);

// Once the run's outcome can no longer change (the new sprite file is in
// its place), an interrupt ends nothing: the run finishes as it succeeded.
// Called while holding off, with true; with false before a file to take
// another's place is made, as a process may make several (the fault tests'
// runs do).
void Settle(bool settled);

// Once an interrupt has been taken, waits for the process to end by it, so
// that a run does not end as if it had finished. Never called while holding
// off.
void WaitIfTaken();

}  // namespace os::interrupts
