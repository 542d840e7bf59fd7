// The names that Windows keeps for its devices. A file of such a name
// cannot be made there: opening it opens the device, in any folder.
#pragma once

#include <cstddef>

// True when Windows takes the file name (one part of a path, no folder) for
// a device: CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0 to COM9, LPT0 to LPT9
// and COM or LPT with a superscript 1, 2 or 3, in any case, with any
// extension, and with spaces before the extension or the end ("nul.lib",
// "Aux .txt", "com1. ."). The same on every system, so that a name judged
// here means the same wherever the tools run.
bool is_device_file_name(const char* name, size_t length);
