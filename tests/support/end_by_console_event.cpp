// Leaves pictures being written in the folder given, in the scenario given,
// and then takes the console event given as the console hands it to the
// tool, whose handler must end the process with STATUS_CONTROL_C_EXIT:
// - "files": one picture closed, and two being written: one over an
//   earlier picture that has a second name, and one that is renamed, if the
//   system lets it, and whose name an unrelated file takes, as another
//   program could do meanwhile;
// - "held": one picture being written, while this thread holds off
//   interrupts and another takes the event; "held.txt" is written if, after
//   half a second, the picture is still whole and the process still runs;
// - "out-of-order": the pictures of support/pictures_out_of_order.h.
// Exits with 2 if a call fails that should not have, and with 3 if the
// handler returns.

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "os/os.h"
#include "os/windows/interrupts.h"
#include "support/pictures_out_of_order.h"

namespace {

const std::uint8_t Header[54] = {'B', 'M'};
const os::Bytes Piece(Header);

bool Write(os::Handle file) { return file != os::NoHandle && os::WriteAll(file, {&Piece, 1}); }

bool LeaveFiles(const std::string& folder) {
  const std::wstring wide(folder.begin(), folder.end());
  const auto in = [&](const wchar_t* name) { return wide + L"\\" + name; };

  const os::Handle done = os::CreateNew(folder + "\\done.bmp");
  if (!Write(done) || !os::Close(done)) return false;

  const HANDLE earlier = CreateFileW(in(L"other.bmp").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  DWORD n = 0;
  if (earlier == INVALID_HANDLE_VALUE || !WriteFile(earlier, "old", 3, &n, nullptr) || !CloseHandle(earlier) ||
      !CreateHardLinkW(in(L"over.bmp").c_str(), in(L"other.bmp").c_str(), nullptr))
    return false;
  if (!Write(os::Create(folder + "\\over.bmp"))) return false;

  if (!Write(os::CreateNew(folder + "\\open.bmp"))) return false;
  if (MoveFileW(in(L"open.bmp").c_str(), in(L"moved.bmp").c_str())) {
    const HANDLE unrelated = CreateFileW(in(L"open.bmp").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (unrelated == INVALID_HANDLE_VALUE || !WriteFile(unrelated, "unrelated", 9, &n, nullptr) ||
        !CloseHandle(unrelated))
      return false;
  }
  return true;
}

// Returns only if the handler does not take the gate: ends the process
// otherwise, once the hold is let go.
bool TakeTheEventWhileHoldingOff(const std::string& folder, DWORD event) {
  const os::Handle open = os::CreateNew(folder + "\\open.bmp");
  if (!Write(open)) return false;
  std::thread console;
  {
    const auto hold = os::interrupts::HoldOff();
    console = std::thread([event] { os::interrupts::OnConsoleEvent(event); });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(reinterpret_cast<HANDLE>(open), &size) || size.QuadPart != sizeof Header) return false;
    const std::wstring held = std::wstring(folder.begin(), folder.end()) + L"\\held.txt";
    const HANDLE mark = CreateFileW(held.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (mark == INVALID_HANDLE_VALUE || !CloseHandle(mark)) return false;
  }
  console.join();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const auto event = static_cast<DWORD>(std::atoi(argv[1]));
  const std::string folder = argv[2], scenario = argv[3];
  if (scenario == "held") return TakeTheEventWhileHoldingOff(folder, event) ? 3 : 2;
  if (!(scenario == "files" ? LeaveFiles(folder) : LeavePicturesOutOfOrder(folder + "\\"))) return 2;
  os::interrupts::OnConsoleEvent(event);
  return 3;
}
