#pragma once

#include <cstdlib>
#include <unistd.h>

// tesseract's OpenMP workers spin while they wait; several test programs at
// once on a busy machine then take minutes instead of seconds. The OpenMP
// runtime reads its settings when it is loaded, so a test program that reads
// text starts itself again with one thread when they are not set.
inline void restartWithOneOpenMpThread(char** argv) {
  if (!std::getenv("OMP_THREAD_LIMIT")) {
    setenv("OMP_THREAD_LIMIT", "1", 1);
    setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
    execv("/proc/self/exe", argv);
  }
}
