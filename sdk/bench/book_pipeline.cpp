#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>

#include "../tests/support/book_spread.h"
#include "varnel/bookscan/book_pipeline.h"

// BookPipeline::detect on a drawn 12 MP open-book photograph with an empty
// model folder: classical detection plus the whole geometry preparation, on
// two cores.
static void BM_BookPipelineDetect12MP(benchmark::State& state) {
  const int threadsBefore = cv::getNumThreads();
  cv::setNumThreads(2);
  book_spread::Options options;
  options.size = cv::Size(4000, 3000);
  options.creaseCore = 0.005;
  const auto spread = book_spread::draw(options);
  varnel::bookscan::PipelineConfig config;
  config.threads = 2;
  varnel::bookscan::BookPipeline pipeline(config);
  for (auto _ : state) {
    auto result = pipeline.detect(spread.image, varnel::bookscan::Layout::Automatic);
    if (!result.ok || result.pages.size() != 2) state.SkipWithError(result.message.c_str());
    benchmark::DoNotOptimize(result);
  }
  cv::setNumThreads(threadsBefore);
}
BENCHMARK(BM_BookPipelineDetect12MP)->Unit(benchmark::kMillisecond)->UseRealTime();
