// hold_file SHAREMODE NAME: opens NAME for reading with the share mode given
// as a number, writes one byte to standard output to say so, and keeps the
// file until its standard input ends.

#include <windows.h>

#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const auto shareMode = static_cast<DWORD>(std::strtoul(argv[1], nullptr, 10));
  const HANDLE file = CreateFileA(argv[2], GENERIC_READ, shareMode, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  DWORD n = 0;
  if (!WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "H", 1, &n, nullptr) || n != 1) return 1;
  char byte;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &n, nullptr) && n > 0) {
  }
  CloseHandle(file);
  return 0;
}
