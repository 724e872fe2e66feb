/*
 * Runs the GoogleTest suite and returns its result as exit code.
 */
#include <gtest/gtest.h>

#include "support/one_omp_thread.h"

int main(int argc, char** argv) {
  // Sees argv complete here, since InitGoogleTest strips the flags it recognises.
  restartWithOneOpenMpThread(argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
