#include "base/failure_table.h"

namespace {

// Hands each piece of `failure`'s message to `text` and each name of a part
// in braces to `part`, in order.
template <typename Text, typename Part>
void EachPiece(Failure failure, Text text, Part part) {
  const std::string_view pattern = RowOf(failure).Message;
  std::size_t from = 0;
  for (std::size_t open; (open = pattern.find('{', from)) != std::string_view::npos;) {
    text(pattern.substr(from, open - from));
    from = pattern.find('}', open) + 1;
    part(pattern.substr(open + 1, from - open - 2));
  }
  text(pattern.substr(from));
}

}  // namespace

std::string FailureMessage(Failure failure, std::initializer_list<std::string_view> parts) {
  auto given = parts.begin();
  std::string message;
  EachPiece(
      failure, [&](std::string_view text) { message.append(text); },
      [&](std::string_view) {
        if (given != parts.end()) message.append(*given++);
      });
  return message;
}

std::vector<std::string_view> FailurePartNames(Failure failure) {
  std::vector<std::string_view> names;
  EachPiece(failure, [](std::string_view) {}, [&](std::string_view name) { names.push_back(name); });
  return names;
}
