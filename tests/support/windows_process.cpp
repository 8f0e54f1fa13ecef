#include "support/windows_process.h"

#include <stdexcept>

namespace {

// A pipe of which only the child's end is inherited.
void MakePipe(HANDLE& read, HANDLE& write, bool childReads) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  if (!CreatePipe(&read, &write, &inherit, 0)) throw std::runtime_error("CreatePipe");
  // Both ends were created inheritable. A child that also held the write end of its own input
  // would never see that input end.
  SetHandleInformation(childReads ? write : read, HANDLE_FLAG_INHERIT, 0);
}

// Text in the ANSI code page as Windows reads it for the byte-string calls.
std::wstring FromAnsi(const std::string& text) {
  const int size = static_cast<int>(text.size());
  // The first call only measures. With an explicit size, no terminating null is counted or
  // written.
  std::wstring wide(MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide.data(), static_cast<int>(wide.size()));
  return wide;
}

}  // namespace

ChildProcess StartChild(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                        const std::filesystem::path& folder, DWORD creation) {
  std::vector<std::wstring> wide;
  for (const std::string& argument : arguments) wide.push_back(FromAnsi(argument));
  return StartChild(program, wide, folder, creation);
}

ChildProcess StartChild(const std::filesystem::path& program, const std::vector<std::wstring>& arguments,
                        const std::filesystem::path& folder, DWORD creation) {
  std::wstring commandLine = L"\"" + program.wstring() + L"\"";
  for (const std::wstring& argument : arguments) commandLine += L" \"" + argument + L"\"";

  HANDLE inRead, inWrite, outRead, outWrite, errRead, errWrite;
  MakePipe(inRead, inWrite, true);
  MakePipe(outRead, outWrite, false);
  MakePipe(errRead, errWrite, false);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inRead;
  startup.hStdOutput = outWrite;
  startup.hStdError = errWrite;
  PROCESS_INFORMATION started{};
  const BOOL ok = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, creation, nullptr,
                                 folder.wstring().c_str(), &startup, &started);
  CloseHandle(inRead);
  CloseHandle(outWrite);
  CloseHandle(errWrite);
  if (!ok) {
    CloseHandle(inWrite);
    CloseHandle(outRead);
    CloseHandle(errRead);
    throw std::runtime_error("cannot start " + program.string());
  }
  CloseHandle(started.hThread);
  return {started.hProcess, inWrite, outRead, errRead};
}

int EndChild(ChildProcess& child) {
  // Ends the child's input before the wait, which has no time limit: a child that reads to the end
  // can then finish.
  CloseHandle(child.Input);
  CloseHandle(child.Output);
  CloseHandle(child.Errors);
  WaitForSingleObject(child.Process, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(child.Process, &code);
  CloseHandle(child.Process);
  return static_cast<int>(code);
}
