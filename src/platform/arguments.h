#pragma once
// The program's arguments as other users of the machine see them (ps, /proc/PID/cmdline
// read the argument memory of the process): a password given on the command line is
// taken out of that memory at start, after the program has read it.
#include <cstddef>

namespace platform {

// Removes `length` bytes at `from` of the argument `arg` (an element of main's argv) in
// place: the rest of the argument moves left and the freed end is zeroed.
void hideArgumentText(char* arg, std::size_t from, std::size_t length);

}  // namespace platform
