#pragma once
// Room on the calling thread's stack. The server recurses where statements nest (SQL run
// from PL/SQL run from SQL, subprograms calling themselves); where that recursion could
// go on without bound it stops with an Oracle error while room is left, instead of
// overrunning the stack.
#include <cstddef>

namespace sim {

// Bytes left between the caller's frame and the end of its thread's stack.
std::size_t stackRoom();

// The thread's stack is nearly used up: what may still run below is the deepest work of
// one statement (the compiler, SQLite's own recursion, an error's unwinding).
bool stackIsLow();

// Throws ORA-`code` (no arguments) when the stack is low.
void checkStackRoom(int code);

}  // namespace sim
