#pragma once
// The failures that end a run. Each knows the name of its kind, its message
// and the code position that raised it, which the failure report prints.

#include <string>

class Exception {
 public:
  Exception(const char* kind, std::string message, const void* raisedAt)
      : Kind(kind), Message(std::move(message)), RaisedAt(raisedAt) {}
  const char* Kind;
  std::string Message;
  const void* RaisedAt;
};

struct EFOpenError : Exception {
  EFOpenError(const std::string& name, const void* at)
      : Exception("EFOpenError", "Cannot open file " + name, at) {}
};

struct EFCreateError : Exception {
  EFCreateError(const std::string& name, const void* at)
      : Exception("EFCreateError", "Cannot create file " + name, at) {}
};

struct EReadError : Exception {
  explicit EReadError(const void* at) : Exception("EReadError", "Stream read error", at) {}
};

struct EWriteError : Exception {
  explicit EWriteError(const void* at) : Exception("EWriteError", "Stream write error", at) {}
};

struct EOutOfMemory : Exception {
  explicit EOutOfMemory(const void* at) : Exception("EOutOfMemory", "Out of memory", at) {}
};

// The code address in the function that calls it: `throw EWriteError(RaiseSite());`
// records where the failure was raised.
[[gnu::noinline]] const void* RaiseSite();
