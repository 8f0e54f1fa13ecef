#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct ToolRun {
  int ExitCode;
  std::string Output;  // standard output, byte for byte
  std::string Errors;  // standard error, byte for byte
  // The child's peak resident size. Linux counts in it what the child still
  // shared with the tests when it started the tool, so it errs high. Empty
  // where the system gives no figure of the tool's own (Wine).
  std::optional<long> PeakResidentKiB;
  int Signal = 0;  // the signal that ended the tool, if one did
};

// The end of a line of text that the programs write, as the system ends it.
#if defined(_WIN32)
inline constexpr const char* LineEnd = "\r\n";
#else
inline constexpr const char* LineEnd = "\n";
#endif

// Whether RunTool can limit the size of the files that the tool writes.
extern const bool CanLimitFileSize;

// Runs the built spr2bmp with `arguments` in `folder`. With `fileSizeLimit`
// every file it writes is limited to that many bytes, so a write beyond it
// falls short as on a full disk.
ToolRun RunTool(const std::vector<std::string>& arguments, const std::filesystem::path& folder,
                std::optional<long> fileSizeLimit = std::nullopt);

// Runs the program at `program` (spr2bmp, bmp2spr, or a copy of or a link
// to one of them) as RunTool runs spr2bmp.
ToolRun RunExecutable(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                      const std::filesystem::path& folder);

#if defined(_WIN32)
// Runs the built spr2bmp as RunTool does, with arguments of any characters,
// as a program that starts it through CreateProcessW gives them.
ToolRun RunTool(const std::vector<std::wstring>& arguments, const std::filesystem::path& folder);
#else
// Runs the built spr2bmp as RunTool does, and sends it `signal` as soon as
// the file `once` exists; with `ignored`, the tool starts with that signal
// ignored, as a shell starts a background job with SIGINT.
ToolRun RunToolInterrupted(const std::vector<std::string>& arguments, const std::filesystem::path& folder,
                           int signal, const std::filesystem::path& once, bool ignored = false);
// Runs the program at `program` as RunExecutable does; stops it as soon as
// it holds a file in `folder` open for writing, calls `whileStopped` with a
// name that leads to that file (/proc/PID/fd/N), then sends it `signal` and
// lets it go on.
ToolRun RunExecutableStopped(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                             const std::filesystem::path& folder, int signal,
                             const std::function<void(const std::filesystem::path&)>& whileStopped);

// Runs the built spr2bmp as RunTool does, with its standard output a pipe
// that nobody reads, closed before the tool starts.
ToolRun RunToolIntoAClosedPipe(const std::vector<std::string>& arguments, const std::filesystem::path& folder);
#endif
