#pragma once
// The names that the tool hands to the system's wide file calls.

#include <string>
#include <string_view>

// A full path, as GetFullPathNameW gives it, in the form that opens a file
// on a disk whatever the path's length, without asking for a system
// setting: "\\?\" before a drive's path, "\\?\UNC\" for a share's. Empty
// for a name of a device or a pipe ("\\.\pipe\x", "\\.\NUL", which is how
// GetFullPathNameW gives NUL, CON, COM1, ..., "\\server\pipe\x"), which is
// refused before it is opened: opening a pipe connects to its server.
std::wstring LongForm(std::wstring_view fullPath);

// The name, UTF-8, made full against the current folder and put in its long
// form; empty for a name that is no file on a disk.
std::wstring FileCallName(const std::string& name);
