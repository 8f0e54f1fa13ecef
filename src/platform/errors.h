#pragma once
// The failures that end a run. Each knows the name of its kind, its message
// and the code position that raised it, which the failure report prints.
// The kinds and their messages are those of platform/failure_table.h.

#include <string>

#include "platform/failure_table.h"

class Exception {
 public:
  Exception(const char* kind, std::string message, const void* raisedAt)
      : Kind(kind), Message(std::move(message)), RaisedAt(raisedAt) {}
  Exception(Failure failure, std::initializer_list<std::string_view> parts, const void* raisedAt)
      : Exception(RowOf(failure).Kind, FailureMessage(failure, parts), raisedAt) {}
  const char* Kind;
  std::string Message;
  const void* RaisedAt;
};

struct EFOpenError : Exception {
  EFOpenError(const std::string& name, const void* at) : Exception(Failure::FOpen, {name}, at) {}
};

struct EFCreateError : Exception {
  EFCreateError(const std::string& name, const void* at) : Exception(Failure::FCreate, {name}, at) {}
};

struct EReadError : Exception {
  explicit EReadError(const void* at) : Exception(Failure::Read, {}, at) {}
};

struct EWriteError : Exception {
  explicit EWriteError(const void* at) : Exception(Failure::Write, {}, at) {}
};

struct EOutOfMemory : Exception {
  explicit EOutOfMemory(const void* at) : Exception(Failure::OutOfMemory, {}, at) {}
};

// The code address in the function that calls it: `throw EWriteError(RaiseSite());`
// records where the failure was raised.
[[gnu::noinline]] const void* RaiseSite();
