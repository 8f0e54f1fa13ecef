/*
 * Builds a message in one left-to-right scan of the pattern in the failure's table row.
 */
#include "base/failure_table.h"

std::string FailureMessage(Failure failure, std::initializer_list<std::string_view> parts) {
  const std::string_view pattern = RowOf(failure).Message;
  auto part = parts.begin();
  std::string message;
  std::size_t from = 0;
  for (std::size_t open; (open = pattern.find('{', from)) != std::string_view::npos;) {
    message.append(pattern, from, open - from);
    // Once the parts run out, further braces are dropped with nothing in their place.
    if (part != parts.end()) message.append(*part++);
    from = pattern.find('}', open) + 1;
  }
  return message.append(pattern.substr(from));
}
