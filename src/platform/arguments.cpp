/*
 * Removes part of a C argument string in place, shifting its tail left and zeroing the freed
 * bytes.
 */
#include "platform/arguments.h"

#include <algorithm>
#include <cstring>

namespace platform {

void hideArgumentText(char* arg, std::size_t from, std::size_t length)
{
    if (!arg)
        return;
    const std::size_t size = std::strlen(arg);
    if (from >= size)
        return;
    // Clamps the length to what is left: size 10, from 8, length 5 removes 2 bytes.
    length = std::min(length, size - from);
    std::memmove(arg + from, arg + from + length, size - from - length);
    std::memset(arg + size - length, 0, length);
}

}  // namespace platform
