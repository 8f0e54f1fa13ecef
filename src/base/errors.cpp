#include "base/errors.h"

Exception::Exception(Failure failure, std::initializer_list<std::string_view> parts, const void* raisedAt)
    : Exception(RowOf(failure).Kind, FailureMessage(failure, parts), raisedAt) {
  Row = &RowOf(failure);
  auto part = parts.begin();
  for (const std::string_view name : FailurePartNames(failure)) {
    if (part == parts.end()) break;
    Parts.push_back({name, std::string(*part++)});
  }
}

const void* RaiseSite() {
  // The return address lies just after the call, still inside the caller.
  return __builtin_extract_return_addr(__builtin_return_address(0));
}
