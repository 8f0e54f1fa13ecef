#pragma once
// The arguments of a command line given as one string, as Windows hands it
// to a program.

#include <string>
#include <string_view>
#include <vector>

// Splits at runs of blanks, every byte from 0x01 to 0x20. A double quote
// starts or ends a stretch in which blanks belong to the argument; the quotes
// are dropped, and stretches that touch form one argument. There is no
// escape: a backslash is an ordinary byte, also before a quote.
std::vector<std::string> SplitCommandLine(std::string_view line);
