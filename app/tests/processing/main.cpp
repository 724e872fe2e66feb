#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

// tesseract's OpenMP workers spin while they wait; on a busy machine a few
// recognitions then take minutes instead of seconds. The OpenMP runtime reads
// its settings when it is loaded, so the program starts itself again with one
// thread when they are not set.
int main(int argc, char** argv)
{
    if (!std::getenv("OMP_THREAD_LIMIT")) {
        setenv("OMP_THREAD_LIMIT", "1", 1);
        setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
        execv("/proc/self/exe", argv);
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
