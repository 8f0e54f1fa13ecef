#include "support/windows_process.h"

#include <stdexcept>

namespace {

// A pipe of which only the child's end is inherited.
void MakePipe(HANDLE& read, HANDLE& write, bool childReads) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  if (!CreatePipe(&read, &write, &inherit, 0)) throw std::runtime_error("CreatePipe");
  SetHandleInformation(childReads ? write : read, HANDLE_FLAG_INHERIT, 0);
}

// The name as the byte-string calls take it, in the ANSI code page; the
// path's own string() gives UTF-8.
std::string AnsiName(const std::filesystem::path& path) {
  const std::wstring wide = path.wstring();
  const int size = static_cast<int>(wide.size());
  std::string name(WideCharToMultiByte(CP_ACP, 0, wide.data(), size, nullptr, 0, nullptr, nullptr), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), size, name.data(), static_cast<int>(name.size()), nullptr, nullptr);
  return name;
}

}  // namespace

ChildProcess StartChild(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                        const std::filesystem::path& folder) {
  std::string commandLine = "\"" + AnsiName(program) + "\"";
  for (const std::string& argument : arguments) commandLine += " \"" + argument + "\"";

  HANDLE inRead, inWrite, outRead, outWrite, errRead, errWrite;
  MakePipe(inRead, inWrite, true);
  MakePipe(outRead, outWrite, false);
  MakePipe(errRead, errWrite, false);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inRead;
  startup.hStdOutput = outWrite;
  startup.hStdError = errWrite;
  PROCESS_INFORMATION started{};
  const std::string workingFolder = AnsiName(folder);
  const BOOL ok = CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                 workingFolder.c_str(), &startup, &started);
  CloseHandle(inRead);
  CloseHandle(outWrite);
  CloseHandle(errWrite);
  if (!ok) {
    CloseHandle(inWrite);
    CloseHandle(outRead);
    CloseHandle(errRead);
    throw std::runtime_error("cannot start " + commandLine);
  }
  CloseHandle(started.hThread);
  return {started.hProcess, inWrite, outRead, errRead};
}

int EndChild(ChildProcess& child) {
  CloseHandle(child.Input);
  CloseHandle(child.Output);
  CloseHandle(child.Errors);
  WaitForSingleObject(child.Process, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(child.Process, &code);
  CloseHandle(child.Process);
  return static_cast<int>(code);
}
