#pragma once
// Names inside the tool are UTF-8 on Windows too; the system's wide calls
// take and give UTF-16. A name may hold a surrogate without its pair, which
// Windows allows: it is kept through both conversions, as three bytes in
// the manner of UTF-8, so that every name the system gives comes back to it
// unchanged.

#include <string>
#include <string_view>

std::string ToUtf8(std::wstring_view text);

// The inverse of ToUtf8; a byte that starts no sequence of it stands for
// U+FFFD.
std::wstring ToUtf16(std::string_view text);
