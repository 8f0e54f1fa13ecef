#include "os/posix/interrupts.h"

#include <signal.h>

#include <atomic>

#include "os/posix/open_files.h"

namespace os::interrupts {

namespace {

// The signal that came, or 0.
std::atomic<int> Noted{0};

std::shared_mutex Gate;

std::atomic<bool> Settled{false};

}  // namespace

void Watch() {
  struct sigaction action {};
  action.sa_handler = [](int signal) { Noted = signal; };
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  // Those whose default action ends the process, but for SIGPIPE and SIGXFSZ,
  // which make a write fail instead, and for those that the system sends on
  // a fault of the process itself (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT,
  // SIGSYS, SIGTRAP), after which it cannot go on.
  const auto watch = [&](int signal) {
    // A signal ignored by whoever started the tool (a shell's background
    // job ignores SIGINT) stays ignored.
    struct sigaction before {};
    if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler != SIG_IGN)
      ::sigaction(signal, &action, nullptr);
  };
  for (const int signal : {SIGALRM, SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPOLL, SIGPROF, SIGVTALRM, SIGXCPU,
                           SIGUSR1, SIGUSR2, SIGPWR, SIGSTKFLT})
    watch(signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) watch(signal);
}

std::shared_lock<std::shared_mutex> HoldOff() { return std::shared_lock(Gate); }

void Settle(bool settled) { Settled = settled; }

void EndIfNoted() {
  const int signal = Noted.load();
  if (signal == 0 || Settled) return;
  // Held for good: whatever other threads go on to do, they create, write,
  // close or discard nothing more.
  Gate.lock();
  if (Settled) {
    Gate.unlock();
    return;
  }
  open_files::DiscardAll();
  // Ended by the signal itself, as the shell expects.
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

}  // namespace os::interrupts
