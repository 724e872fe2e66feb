// Recognition on a busy machine. This program keeps the OpenMP runtime's
// defaults (no OMP_THREAD_LIMIT), as a host application does, so that the
// engine's own thread setting is what is tested.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "folica/folica.h"
#include "ocr/ocr_fixture.h"
#include "support/photo_scenes.h"

namespace {

using namespace folica_test;

double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double processCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Timing {
  double wall = 0;
  double threadCpu = 0;
  double processCpu = 0;
};

// One full recognition of the page; the text must come back each time.
Timing recognise(const folica_image* image) {
  const folica_ocr_config config = folica_create_default_ocr_config();
  const auto started = std::chrono::steady_clock::now();
  const double thread0 = threadCpuSeconds(), process0 = processCpuSeconds();
  folica_ocr_result* result = folica_ocr_image(image, &config);
  Timing t;
  t.threadCpu = threadCpuSeconds() - thread0;
  t.processCpu = processCpuSeconds() - process0;
  t.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_NE(result, nullptr);
  if (result) {
    EXPECT_EQ(result->success, 1);
    folica_free_ocr_result(result);
  }
  return t;
}

// Busy processes, one spinning loop each, until the hog goes out of scope.
class CpuHog {
 public:
  explicit CpuHog(int processes) {
    for (int i = 0; i < processes; ++i) {
      const pid_t pid = fork();
      if (pid == 0) {
        volatile unsigned long spin = 0;
        for (;;) spin = spin + 1;
      }
      if (pid > 0) children_.push_back(pid);
    }
  }
  ~CpuHog() {
    for (pid_t pid : children_) kill(pid, SIGKILL);
    for (pid_t pid : children_) waitpid(pid, nullptr, 0);
  }
  size_t size() const { return children_.size(); }

 private:
  std::vector<pid_t> children_;
};

// Plain single-threaded work of a fixed size: what any computation on one
// thread suffers from the same load.
double referenceWallSeconds() {
  const auto started = std::chrono::steady_clock::now();
  volatile double x = 1.0;
  for (long i = 0; i < 60000000; ++i) x = x * 1.0000001 + 1e-9;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

// A letter page photographed flat, text at a reading size.
cv::Mat letterPage() {
  cv::RNG rng(17);
  cv::Mat page = photo::renderPage(photo::Content::Letter, cv::Size(900, 640), rng);
  cv::Mat grey;
  cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
  return grey;
}

using BusyMachine = OcrTest;

TEST_F(BusyMachine, RecognitionSlowsOnlyInProportionToTheLoad) {
  auto image = imageOf(letterPage());
  recognise(image.get());  // models loaded, caches warm

  // tesseract's work stays on the calling thread: the whole process spends
  // little more CPU than that thread (the page preparation before
  // tesseract may use a few short parallel loops of the image library).
  const Timing quietRun = recognise(image.get());
  EXPECT_LT(quietRun.processCpu, quietRun.threadCpu * 1.25 + 0.05)
      << "process CPU " << quietRun.processCpu << " s, calling thread " << quietRun.threadCpu << " s";

  // Under a hog of twice the core count, a fairly scheduled single thread
  // gets about half a core, so recognition may take 3x its quiet time. On a
  // machine already busy with other programs (a shared CI runner, where the
  // scheduler also groups this test with its hog) a plain single-threaded
  // computation slows down far more than that; recognition, which also runs
  // a few short parallel loops of the image library, may then take up to
  // 2.5 times what that computation suffers. Waiting OpenMP workers make it
  // tens of times slower still. A spoiled measurement is repeated.
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  double worst = 0, allowed = 0;
  for (int attempt = 0; attempt < 2; ++attempt) {
    const double quiet = std::min(recognise(image.get()).wall, quietRun.wall);
    const double referenceQuiet = referenceWallSeconds();
    double loaded = 0, referenceLoaded = 0;
    {
      CpuHog hog(2 * cores);
      ASSERT_EQ(static_cast<int>(hog.size()), 2 * cores);
      referenceLoaded = referenceWallSeconds();
      loaded = recognise(image.get()).wall;
      referenceLoaded = (referenceLoaded + referenceWallSeconds()) / 2;
    }
    worst = loaded / quiet;
    const double proportion = referenceLoaded / referenceQuiet;
    allowed = std::max(3.0, 2.5 * proportion);
    std::printf("attempt %d: recognition %.2f s quiet, %.2f s under %d busy processes (%.1fx); "
                "single-thread reference %.1fx\n",
                attempt + 1, quiet, loaded, 2 * cores, worst, proportion);
    if (worst <= allowed) break;
  }
  EXPECT_LE(worst, allowed);
}

}  // namespace
