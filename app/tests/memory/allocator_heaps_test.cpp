#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "support/process_memory.h"

#if defined(__GLIBC__)

// Each heap keeps the free space at its top and the buffers freed in it; the
// program's workers (the thread pool's, the camera's, the window's) each got a
// heap of their own, some 70 on a 15-core machine, and the process grew by
// hundreds of MB over a session that used a fraction of that at any time.
// Each test runs in a process of its own, whose main() makes the program's
// allocator settings first thing; the library is not started here.
TEST(AllocatorHeaps, ManyWorkersAllocatingAtOnceShareAFewHeaps)
{
    constexpr int kWorkers = 24;
    std::mutex mutex;
    std::condition_variable changed;
    int holding = 0;
    bool release = false;
    std::vector<std::thread> workers;
    for (int i = 0; i < kWorkers; ++i)
        workers.emplace_back([&] {
            // Below the size served from the system: it comes from a heap.
            std::vector<char> block(256 * 1024, char(1));
            std::unique_lock<std::mutex> lock(mutex);
            ++holding;
            changed.notify_all();
            changed.wait(lock, [&] { return release; });
        });
    int heaps = 0;
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return holding == kWorkers; });
        heaps = processmemory::allocatorHeaps();
        release = true;
    }
    changed.notify_all();
    for (auto& w : workers)
        w.join();
    EXPECT_GE(heaps, 1);
    EXPECT_LE(heaps, 2) << kWorkers << " workers holding a block each";
}
#endif
