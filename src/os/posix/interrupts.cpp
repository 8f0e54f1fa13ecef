#include "os/posix/interrupts.h"

#include <signal.h>

#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>

#include "os/os.h"
#include "os/posix/open_files.h"

namespace os::interrupts {

namespace {

// The signal that came, or 0.
std::atomic<int> Noted{0};

std::shared_mutex Gate;

std::atomic<bool> Settled{false};

// Set by the first call of the Python package, for the process's life: an
// interrupt then ends calls, never the process.
std::atomic<bool> InCalls{false};

// The calls under way, and the handler of SIGINT that they took over.
std::mutex CallsLock;
std::size_t Calls = 0;
bool Watching = false;
struct sigaction Previous {};

void NoteAndHandOn(int signal, siginfo_t* info, void* context) {
  Noted = signal;
  if (Previous.sa_flags & SA_SIGINFO)
    Previous.sa_sigaction(signal, info, context);
  else
    Previous.sa_handler(signal);
}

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
  if (signal == 0 || Settled || InCalls) return;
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

void StopIfNoted() {
  if (!InCalls) return EndIfNoted();
  if (Noted.load() != 0 && std::uncaught_exceptions() == 0) throw Interrupted{};
}

void StartCall() {
  const std::lock_guard hold(CallsLock);
  InCalls = true;
  if (Calls++ > 0) return;
  Noted = 0;
  struct sigaction before {};
  if (::sigaction(SIGINT, nullptr, &before) != 0 || before.sa_handler == SIG_IGN || before.sa_handler == SIG_DFL)
    return;
  Previous = before;
  struct sigaction action {};
  action.sa_sigaction = NoteAndHandOn;
  action.sa_flags = SA_SIGINFO | SA_RESTART | (before.sa_flags & SA_ONSTACK);
  action.sa_mask = before.sa_mask;
  Watching = ::sigaction(SIGINT, &action, nullptr) == 0;
}

void EndCall() {
  const std::lock_guard hold(CallsLock);
  if (--Calls > 0 || !Watching) return;
  Watching = false;
  // Unless the interpreter has been given another handler meanwhile.
  struct sigaction now {};
  if (::sigaction(SIGINT, nullptr, &now) == 0 && now.sa_sigaction == NoteAndHandOn)
    ::sigaction(SIGINT, &Previous, nullptr);
}

}  // namespace os::interrupts
