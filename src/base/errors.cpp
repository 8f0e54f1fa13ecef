#include "base/errors.h"

const void* RaiseSite() {
  // The return address lies just after the call, still inside the caller.
  return __builtin_extract_return_addr(__builtin_return_address(0));
}
