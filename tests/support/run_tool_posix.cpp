#include "support/run_tool.h"

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

const bool CanLimitFileSize = true;

namespace {

// Reads the pipe until its writers have closed it, then closes it.
std::string ReadToEnd(int pipe) {
  std::string text;
  char chunk[4096];
  for (ssize_t n; (n = read(pipe, chunk, sizeof chunk)) > 0;) text.append(chunk, n);
  close(pipe);
  return text;
}

struct Interrupt {
  int Signal;
  std::filesystem::path Once;
  bool Ignored;
  // Where the signal waits for a file in this folder open for writing, not
  // for Once, and for this to be called while the tool is stopped.
  std::filesystem::path WritingIn;
  std::function<void(const std::filesystem::path&)> WhileStopped;
};

// A file in `folder` that `child` holds open for writing, as /proc/PID/fd/N.
std::optional<std::filesystem::path> FileOpenForWriting(pid_t child, const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  const fs::path process = "/proc/" + std::to_string(child);
  const std::string inFolder = folder.string() + "/";
  std::error_code error;
  for (fs::directory_iterator entry(process / "fdinfo", error), end; !error && entry != end; entry.increment(error)) {
    const fs::path file = process / "fd" / entry->path().filename();
    std::error_code gone;  // the descriptor closed meanwhile
    if (!fs::read_symlink(file, gone).string().starts_with(inFolder)) continue;
    std::ifstream info(entry->path());
    for (std::string key, flags; info >> key;)
      if (key == "flags:" && info >> flags && (std::stoul(flags, nullptr, 8) & O_ACCMODE) != O_RDONLY) return file;
  }
  return std::nullopt;
}

ToolRun Run(const std::filesystem::path& program, const std::vector<std::string>& arguments,
            const std::filesystem::path& folder, std::optional<long> fileSizeLimit,
            std::optional<Interrupt> interrupt = std::nullopt, bool outputClosed = false) {
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  int outEnds[2], errEnds[2];
  if (pipe(outEnds) != 0 || pipe(errEnds) != 0) throw std::runtime_error("pipe");
  if (outputClosed) close(outEnds[0]);
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork");
  if (child == 0) {
    dup2(outEnds[1], STDOUT_FILENO);
    dup2(errEnds[1], STDERR_FILENO);
    for (int end : {outEnds[0], outEnds[1], errEnds[0], errEnds[1]})
      if (end != outEnds[0] || !outputClosed) close(end);
    if (chdir(folder.c_str()) != 0) _exit(126);
    // The tool starts as a shell starts it: no signal ignored or blocked,
    // whatever the test runner may have set.
    for (int signal = 1; signal < NSIG; ++signal)
      if (struct sigaction action; sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN)
        std::signal(signal, SIG_DFL);
    if (interrupt && interrupt->Ignored) std::signal(interrupt->Signal, SIG_IGN);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // No core file from the signals that the tests send.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    if (fileSizeLimit) {
      const rlimit limit{static_cast<rlim_t>(*fileSizeLimit), static_cast<rlim_t>(*fileSizeLimit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    // A tool to be stopped while it writes runs at the lowest priority, so
    // that on a loaded machine the test, looking for the file, gets the
    // processor before the tool is through with writing it.
    if (interrupt && interrupt->WhileStopped) setpriority(PRIO_PROCESS, 0, 19);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(outEnds[1]);
  close(errEnds[1]);
  if (interrupt) {
    // Until the file exists, or the tool has ended (and is left to wait4).
    const auto ended = [child] {
      siginfo_t info{};
      return waitid(P_PID, child, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == child;
    };
    if (interrupt->WhileStopped) {
      std::optional<std::filesystem::path> file;
      while (!(file = FileOpenForWriting(child, interrupt->WritingIn)) && !ended()) usleep(50);
      if (file && kill(child, SIGSTOP) == 0) {
        siginfo_t info{};
        waitid(P_PID, child, &info, WSTOPPED | WNOWAIT);
        interrupt->WhileStopped(*file);
      }
      // A signal that ends a stopped process comes as it goes on.
      kill(child, interrupt->Signal);
      kill(child, SIGCONT);
    } else {
      while (!std::filesystem::exists(interrupt->Once) && !ended()) usleep(50);
      kill(child, interrupt->Signal);
    }
  }
  // One after the other: the tool writes at most a line to standard error,
  // far less than a pipe holds, so it never waits for it to be read.
  ToolRun run{-1, outputClosed ? std::string() : ReadToEnd(outEnds[0]), ReadToEnd(errEnds[0]), {}};
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) throw std::runtime_error("wait4");
  run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.Signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  run.PeakResidentKiB = usage.ru_maxrss;
  return run;
}

}  // namespace

ToolRun RunTool(const std::vector<std::string>& arguments, const std::filesystem::path& folder,
                std::optional<long> fileSizeLimit) {
  return Run(SPR2BMP_PATH, arguments, folder, fileSizeLimit);
}

ToolRun RunExecutable(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                      const std::filesystem::path& folder) {
  return Run(program, arguments, folder, std::nullopt);
}

ToolRun RunToolInterrupted(const std::vector<std::string>& arguments, const std::filesystem::path& folder,
                           int signal, const std::filesystem::path& once, bool ignored) {
  return Run(SPR2BMP_PATH, arguments, folder, std::nullopt, Interrupt{signal, once, ignored, {}, {}});
}

ToolRun RunToolIntoAClosedPipe(const std::vector<std::string>& arguments, const std::filesystem::path& folder) {
  return Run(SPR2BMP_PATH, arguments, folder, std::nullopt, std::nullopt, true);
}

ToolRun RunExecutableStopped(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                             const std::filesystem::path& folder, int signal,
                             const std::function<void(const std::filesystem::path&)>& whileStopped) {
  return Run(program, arguments, folder, std::nullopt, Interrupt{signal, {}, false, folder, whileStopped});
}
