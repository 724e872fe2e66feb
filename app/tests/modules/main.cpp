#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

// tesseract's OpenMP workers spin while they wait, and the OpenMP runtime
// reads its settings when it is loaded: the program starts itself again with
// one passive thread. The seam diagnostics switch is read once per process,
// so it is set here, before anything reads it.
int main(int argc, char** argv)
{
    if (!std::getenv("OMP_THREAD_LIMIT")) {
        setenv("OMP_THREAD_LIMIT", "1", 1);
        setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
        setenv("VARNEL_SEAM_DIAG", "1", 1);
        execv("/proc/self/exe", argv);
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
