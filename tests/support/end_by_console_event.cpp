// Writes pictures into the folder given, closes one and leaves the others
// being written, and then takes the console event given as the console
// hands it to the tool: its handler first, then the default handler, which
// ends the process with STATUS_CONTROL_C_EXIT. Of the pictures being
// written, one is written over an earlier picture that has a second name,
// and one is renamed, if the system lets it, and an unrelated file takes
// its name, as another program could do meanwhile.

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/os.h"
#include "platform/windows/interrupts.h"

namespace {

const std::uint8_t Header[54] = {'B', 'M'};
const os::Bytes Piece(Header);

bool Write(os::Handle file) { return file != os::NoHandle && os::WriteAll(file, {&Piece, 1}); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  os::SetUpProcess();
  const std::wstring folder(argv[2], argv[2] + std::strlen(argv[2]));
  const auto in = [&](const wchar_t* name) { return folder + L"\\" + name; };

  const os::Handle done = os::CreateNew(std::string(argv[2]) + "\\done.bmp");
  if (!Write(done) || !os::Close(done)) return 2;

  const HANDLE earlier = CreateFileW(in(L"other.bmp").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  DWORD n = 0;
  if (earlier == INVALID_HANDLE_VALUE || !WriteFile(earlier, "old", 3, &n, nullptr) || !CloseHandle(earlier) ||
      !CreateHardLinkW(in(L"over.bmp").c_str(), in(L"other.bmp").c_str(), nullptr))
    return 2;
  if (!Write(os::Create(std::string(argv[2]) + "\\over.bmp"))) return 2;

  if (!Write(os::CreateNew(std::string(argv[2]) + "\\open.bmp"))) return 2;
  if (MoveFileW(in(L"open.bmp").c_str(), in(L"moved.bmp").c_str())) {
    const HANDLE unrelated = CreateFileW(in(L"open.bmp").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (unrelated == INVALID_HANDLE_VALUE || !WriteFile(unrelated, "unrelated", 9, &n, nullptr) ||
        !CloseHandle(unrelated))
      return 2;
  }

  if (!os::interrupts::OnConsoleEvent(static_cast<DWORD>(std::atoi(argv[1])))) ExitProcess(STATUS_CONTROL_C_EXIT);
  return 3;
}
