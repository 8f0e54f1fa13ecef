#pragma once
// JSON text for what the page's modules hand the page as data.

#include <string>
#include <string_view>

// `text` as a JSON string, quoted; its bytes are UTF-8 as the page's names
// are, so only quotes, backslashes and control characters are escaped.
std::string JsonString(std::string_view text);
