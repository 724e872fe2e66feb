// Crashes on request after installing the crash handler (and the log for
// the fatal-message case). Usage: crash_child segv|abort|fatal|fpe|thread
#include "utils/CrashHandler.h"
#include "utils/Logger.h"

#include <QtGlobal>

#include <pthread.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

// Calling this function makes the program need the library that defines it, so that library is
// among the loaded modules.
extern "C" int crashNoBuildIdMarker();

namespace {

// The volatile store cannot be optimised away.
__attribute__((noinline)) void writeThroughBadPointer(volatile int* p) { *p = 1; }

// Volatile operands keep the compiler from working out 1 / 0 itself, so the division traps at run
// time.
__attribute__((noinline)) int divide(int a, int b) {
  volatile int numerator = a, denominator = b;
  return numerator / denominator;
}

} // namespace

int main(int argc, char** argv)
{
    // Exit code 2 means the setup was wrong.
    if (argc < 2 || crashNoBuildIdMarker() != 42)
        return 2;
    Logger::install();
    CrashHandler::install();
    const char* mode = argv[1];
    if (std::strcmp(mode, "segv") == 0)
        writeThroughBadPointer(reinterpret_cast<volatile int*>(0x10));
    else if (std::strcmp(mode, "abort") == 0)
        std::abort();
    else if (std::strcmp(mode, "fatal") == 0)
        qFatal("fatal message %d", 7);
    else if (std::strcmp(mode, "fpe") == 0)
        return divide(1, 0);
    else if (std::strcmp(mode, "thread") == 0) {
        std::thread worker([]() {
            pthread_setname_np(pthread_self(), "scan-worker");
            writeThroughBadPointer(nullptr);
        });
        worker.join();
    }
    // Reached for an unknown mode, so 3 means that nothing crashed.
    return 3;
}
