#include "os/windows/interrupts.h"

#include <atomic>

#include "os/windows/open_files.h"

namespace os::interrupts {

namespace {

// Never destroyed: the console's thread may hold it while the process exits.
std::shared_mutex& Gate() {
  static std::shared_mutex& gate = *new std::shared_mutex;
  return gate;
}

std::atomic<bool> Settled{false};

// Installs OnConsoleEvent as the program is loaded, before the C runtime
// starts and long before main: until a handler of the program's own is in
// place, a console event is Wine's default handler's, which ends the process
// with 0. The loader calls the callbacks of the TLS directory before the
// program's entry point, also when the first thread that runs in a process
// is the console's, as for a Ctrl+C that comes while the program is still
// being loaded; the C runtime lists them between its sections .CRT$XLA and
// .CRT$XLZ in the order of their names, so this one, .CRT$XLB, comes before
// its own.
void NTAPI WatchFromTheStart(PVOID, DWORD reason, PVOID) {
  if (reason == DLL_PROCESS_ATTACH) ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}
__attribute__((section(".CRT$XLB"), used)) const PIMAGE_TLS_CALLBACK WatchingFromTheStart = WatchFromTheStart;

}  // namespace

void Settle(bool settled) { Settled = settled; }

std::shared_lock<std::shared_mutex> HoldOff() { return std::shared_lock(Gate()); }

BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // Held for good: whatever the run's threads go on to do, they create,
      // write, close or discard nothing more. The files marked for deletion
      // go as the process ends and the system closes their handles.
      Gate().lock();
      if (Settled) {
        // The run goes on to its end, which Ctrl+C and Ctrl+Break then let
        // it reach; the other events end the process as it returns.
        Gate().unlock();
        if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
        ::TerminateProcess(::GetCurrentProcess(), 0);
      }
      open_files::DiscardAll();
      // Ended here, with the code that Windows gives a process ended by a
      // console event: Wine's handler would end it with 0, which a script
      // takes for a success. At once: the run's threads are stopped
      // where they wait, with nothing of theirs left to finish.
      ::TerminateProcess(::GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
  }
  return FALSE;
}

void WaitIfTaken() { const auto hold = HoldOff(); }

}  // namespace os::interrupts
