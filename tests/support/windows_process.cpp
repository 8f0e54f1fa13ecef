#include "support/windows_process.h"

#include <stdexcept>

namespace {

// A pipe of which only the child's end is inherited.
void MakePipe(HANDLE& read, HANDLE& write, bool childReads) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  if (!CreatePipe(&read, &write, &inherit, 0)) throw std::runtime_error("CreatePipe");
  SetHandleInformation(childReads ? write : read, HANDLE_FLAG_INHERIT, 0);
}

}  // namespace

ChildProcess StartChild(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                        const std::filesystem::path& folder) {
  std::string commandLine = "\"" + program.string() + "\"";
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
  const std::string workingFolder = folder.string();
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
