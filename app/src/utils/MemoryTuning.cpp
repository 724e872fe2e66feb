#include "utils/MemoryTuning.h"

// Any C library header defines __GLIBC__; without one the check below would
// silently drop the setting.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace MemoryTuning {

void returnLargeBlocksToTheSystem()
{
#if defined(__GLIBC__)
    // Setting the threshold also turns off its growth; the trim threshold
    // keeps glibc's default.
    mallopt(M_MMAP_THRESHOLD, 8 * 1024 * 1024);
    // The library asks for the same two heaps when it starts, but glibc fixes
    // its limit when the ninth heap is made, and by then the window's and the
    // pool's threads have theirs: the setting only holds when made here.
    mallopt(M_ARENA_MAX, 2);
#endif
}

void releaseFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace MemoryTuning
