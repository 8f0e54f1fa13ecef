#include "support/pictures_out_of_order.h"

#include <cstdint>

#include "os/os.h"

bool LeavePicturesOutOfOrder(const std::string& prefix) {
  static const std::uint8_t header[54] = {'B', 'M'}, old[3] = {'o', 'l', 'd'};
  const os::Bytes picture(header), earlier(old);
  const auto write = [](os::Handle file, const os::Bytes& bytes) {
    return file != os::NoHandle && os::WriteAll(file, {&bytes, 1});
  };
  const auto name = [&](int frame) { return prefix + std::to_string(frame) + ".bmp"; };

  const os::Handle before = os::CreateNew(name(5));
  if (!write(before, earlier) || !os::Close(before)) return false;
  os::StartOutOfOrder(6);
  // 1 closed before 0, so that closing 0 moves the first not finished past
  // both.
  for (const int frame : {1, 3, 0, 2, 4}) {
    const os::Handle file = os::CreateNew(name(frame));
    if (file == os::NoHandle) return false;
    os::NumberOutOfOrder(file, frame, name(frame));
    if (!write(file, picture) || (frame != 2 && !os::Close(file))) return false;
  }
  return os::CreateNew(name(5)) == os::NoHandle;
}
