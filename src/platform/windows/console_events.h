#pragma once
// The console's control events: Ctrl+C, Ctrl+Break, the console window
// closing, the user logging off and the system shutting down. Each ends the
// process through the default handler, next in line; this one discards the
// files being written first, in the console's thread for the event.

#include <windows.h>

namespace os {

BOOL WINAPI OnConsoleEvent(DWORD event);

}  // namespace os
