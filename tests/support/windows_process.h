#pragma once
// Child processes of the Windows tests, with their standard input, output
// and error connected to pipes of the test.

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

struct ChildProcess {
  HANDLE Process;
  HANDLE Input;   // the write end of the child's standard input
  HANDLE Output;  // the read end of the child's standard output
  HANDLE Errors;  // the read end of the child's standard error
};

// Starts `program` in `folder`, with the CreateProcessW flags `creation`
// (CREATE_SUSPENDED: its first thread not started). Each argument is put
// between double quotes, which keeps its blanks for both the C runtime's and
// the tool's splitting. Arguments of bytes are in the ANSI code page, as a
// program that starts another through CreateProcessA gives them.
ChildProcess StartChild(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                        const std::filesystem::path& folder, DWORD creation = 0);
ChildProcess StartChild(const std::filesystem::path& program, const std::vector<std::wstring>& arguments,
                        const std::filesystem::path& folder, DWORD creation = 0);

// Closes the child's standard input, output and error and waits for it to end;
// returns its exit code.
int EndChild(ChildProcess& child);
