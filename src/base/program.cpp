#include "base/program.h"

#include <cstdio>
#include <new>
#include <optional>
#include <vector>

#include "base/text.h"
#include "os/os.h"

namespace {

std::vector<std::string> Params;
std::optional<Exception> Reported;

std::string_view BaseName(std::string_view path) {
  const auto slash = FindLastOf(path, os::FolderSeparators(), os::IsLeadByte);
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

void Report(const Exception& failure) {
  Reported = failure;
  std::string module = os::ExecutablePath();
  if (module.empty()) module = ParamStr(0);
  // Cut to its file's name in the report's text, which is read by its
  // characters.
  module = os::ReportText(module);
  Exception shown = failure;
  shown.Message = os::ReportText(failure.Message);
  const std::string text = FailureReport(shown, BaseName(module), os::CodeOffset(failure.RaisedAt));
  os::WriteStdout(text.data(), text.size());
}

}  // namespace

std::string ParamStr(int index) {
  return index >= 0 && static_cast<std::size_t>(index) < Params.size() ? Params[index] : std::string();
}

int ParamCount() { return Params.empty() ? 0 : static_cast<int>(Params.size()) - 1; }

bool TakeOption(std::string_view option) {
  if (Params.size() < 2 || Params[1] != option) return false;
  // Argument 0 stays in place, so a following option becomes argument 1 and a further call can
  // take it.
  Params.erase(Params.begin() + 1);
  return true;
}

std::optional<std::string> TakeOptionValue(std::string_view option) {
  if (!TakeOption(option)) return std::nullopt;
  std::string value = ParamStr(1);
  if (Params.size() > 1) Params.erase(Params.begin() + 1);
  return value;
}

std::string FailureReport(const Exception& failure, std::string_view module, std::uintptr_t offset) {
  char position[9];
  // Eight digits and the closing NUL fill the nine bytes; the cast keeps the low 32 bits, so
  // 0x1A2B gives 00001A2B.
  std::snprintf(position, sizeof position, "%08X", static_cast<unsigned>(offset));
  std::string text = "Exception ";
  text.append(failure.Kind).append(" in module ").append(module);
  text.append(" at ").append(position).append(".\n").append(failure.Message);
  if (!failure.Message.empty() && failure.Message.back() != '.') text += '.';
  text += "\r\n";
  if (text.size() > 1023) text.resize(1023);
  return text;
}

const Exception* LastFailure() { return Reported ? &*Reported : nullptr; }

int RunProgram(int argc, char** argv, const std::function<void()>& body) {
  os::SetUpProcess();
  Reported.reset();
  int code = 1;
  try {
    Params = os::Arguments(argc, argv);
    body();
    code = 0;
  } catch (const Exception& failure) {
    Report(failure);
  } catch (const std::bad_alloc&) {
    Report(EOutOfMemory(RaiseSite()));
  }
  // An interrupt that came after the last file was written ends the run all
  // the same, as it asks.
  os::EndIfInterrupted();
  return code;
}
