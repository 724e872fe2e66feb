#pragma once

// Counting this process's threads, for tests that a stopped run leaves none
// behind.
#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include <opencv2/core.hpp>

namespace devset {

inline int threadCount() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  return -1;
}

// OpenCV's worker pool starts its workers only as its work asks for them and
// keeps them, so a run that happens to use more of them than the one before
// raises the count without leaving anything behind. Holding one chunk per
// worker until every chunk has started makes the pool start all of them;
// counted after this, any further thread is one a run left.
inline void startEveryPoolWorker() {
  const int workers = cv::getNumThreads();
  std::atomic<int> started{0};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  cv::parallel_for_(
      cv::Range(0, workers),
      [&](const cv::Range& range) {
        started += range.size();
        while (started.load() < workers && std::chrono::steady_clock::now() < deadline)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
      },
      workers);
}

}  // namespace devset
