#include "support/run_tool.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

const bool CanLimitFileSize = true;

static ToolRun Run(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                   const std::filesystem::path& folder, std::optional<long> fileSizeLimit) {
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) throw std::runtime_error("pipe");
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork");
  if (child == 0) {
    dup2(pipeEnds[1], STDOUT_FILENO);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    if (chdir(folder.c_str()) != 0) _exit(126);
    if (fileSizeLimit) {
      // A write past the limit then fails with an error instead of a signal.
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{static_cast<rlim_t>(*fileSizeLimit), static_cast<rlim_t>(*fileSizeLimit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(pipeEnds[1]);
  ToolRun run{-1, {}, 0};
  char chunk[4096];
  for (ssize_t n; (n = read(pipeEnds[0], chunk, sizeof chunk)) > 0;) run.Output.append(chunk, n);
  close(pipeEnds[0]);
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) throw std::runtime_error("wait4");
  run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.PeakResidentKiB = usage.ru_maxrss;
  return run;
}

ToolRun RunTool(const std::vector<std::string>& arguments, const std::filesystem::path& folder,
                std::optional<long> fileSizeLimit) {
  return Run(SPR2BMP_PATH, arguments, folder, fileSizeLimit);
}

ToolRun RunToolCopy(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                    const std::filesystem::path& folder) {
  return Run(program, arguments, folder, std::nullopt);
}
