#pragma once
// The frame of a console run: the command line, and the report of the
// failure that ends a run.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/errors.h"

// Argument `index` of the command line, 0 being the program; empty for an
// argument that was not given.
std::string ParamStr(int index);

// The number of arguments given after the program, empty ones included.
int ParamCount();

// Whether argument 1 is `option`; if so it is taken off the command line,
// and the arguments after it move down by one.
bool TakeOption(std::string_view option);
// The same for an option with a value, argument 2, which is taken off too:
// the value, empty where none follows; nothing where argument 1 is not
// `option`.
std::optional<std::string> TakeOptionValue(std::string_view option);

// The report of a failure: "Exception <kind> in module <module> at
// <offset>." LF, the message with a closing "." added unless it is empty or
// has one, CR LF; cut at 1023 bytes.
std::string FailureReport(const Exception& failure, std::string_view module, std::uintptr_t offset);

// Takes the command line, runs `body`, and returns the exit code: 0, or 1
// after the first failure has been reported on standard output.
int RunProgram(int argc, char** argv, const std::function<void()>& body);

// The failure that the last RunProgram reported, null after a run without
// one: for a caller that runs the program again and again in one process
// and reads what failed as fields, not as the report's text (the page).
const Exception* LastFailure();
