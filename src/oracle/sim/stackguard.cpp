#include "oracle/sim/stackguard.h"

#include "oracle/common/errors.h"

#include <pthread.h>

#include <algorithm>

namespace sim {

namespace {

struct StackBounds {
    const char* low = nullptr;  // the lowest address of the stack (it grows down)
    std::size_t size = 0;
};

const StackBounds& bounds()
{
    thread_local StackBounds b = [] {
        StackBounds r;
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            void* addr = nullptr;
            std::size_t size = 0;
            if (pthread_attr_getstack(&attr, &addr, &size) == 0) {
                r.low = static_cast<const char*>(addr);
                r.size = size;
            }
            pthread_attr_destroy(&attr);
        }
        return r;
    }();
    return b;
}

}  // namespace

std::size_t stackRoom()
{
    const StackBounds& b = bounds();
    const char* here = static_cast<const char*>(__builtin_frame_address(0));
    if (!b.low || here < b.low)
        return std::size_t(-1);  // unknown: no limit we could keep
    return std::size_t(here - b.low);
}

bool stackIsLow()
{
    // A megabyte, or a quarter of a small stack.
    const std::size_t reserve = std::min<std::size_t>(std::size_t(1) << 20, bounds().size / 4);
    return stackRoom() < reserve;
}

void checkStackRoom(int code)
{
    if (stackIsLow())
        ora::raiseError(code);
}

}  // namespace sim
