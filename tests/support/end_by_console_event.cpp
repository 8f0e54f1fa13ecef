// Writes two pictures into the folder given, closes one and leaves the other
// being written, and then takes the console event given as the console
// hands it to the tool: its handler first, then the default handler, which
// ends the process with STATUS_CONTROL_C_EXIT.

#include <cstdlib>
#include <string>

#include "platform/os.h"
#include "platform/windows/interrupts.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  os::SetUpProcess();
  const std::string folder = argv[2];
  const std::uint8_t bytes[54] = {'B', 'M'};
  const os::Bytes piece(bytes);
  const os::Handle done = os::CreateNew(folder + "\\done.bmp");
  if (done == os::NoHandle || !os::WriteAll(done, {&piece, 1}) || !os::Close(done)) return 2;
  const os::Handle open = os::CreateNew(folder + "\\open.bmp");
  if (open == os::NoHandle || !os::WriteAll(open, {&piece, 1})) return 2;
  if (!os::interrupts::OnConsoleEvent(static_cast<DWORD>(std::atoi(argv[1])))) ExitProcess(STATUS_CONTROL_C_EXIT);
  return 3;
}
