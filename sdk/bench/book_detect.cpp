#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>

#include "../tests/support/book_spread.h"
#include "bookscan/detection/book_detector.h"

// BookDetector::detect on a drawn 12 MP open-book photograph, classical path
// (no model), analysis side 960, on one core.
static void BM_BookDetectClassical12MP(benchmark::State& state) {
  const int threadsBefore = cv::getNumThreads();
  cv::setNumThreads(1);
  book_spread::Options options;
  options.size = cv::Size(4000, 3000);
  const auto spread = book_spread::draw(options);
  varnel::bookscan::DetectorConfig config;
  config.analysisMaxSide = 960;
  const varnel::bookscan::BookDetector detector(config);
  for (auto _ : state) {
    auto result = detector.detect(spread.image, varnel::bookscan::Layout::Automatic);
    if (!result.ok || result.pages.size() != 2) state.SkipWithError(result.message.c_str());
    benchmark::DoNotOptimize(result);
  }
  cv::setNumThreads(threadsBefore);
}
BENCHMARK(BM_BookDetectClassical12MP)->Unit(benchmark::kMillisecond)->UseRealTime();
