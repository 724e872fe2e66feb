#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>

#include "../tests/support/text_page.h"
#include "bookscan/text/text_lines.h"

using namespace leafwright::testing;

// Text-line refinement of a bent 1000 x 1200 render, the dewarper's usual
// call, on one core.
static void BM_RefineTextLines_1000x1200(benchmark::State& state) {
  TextPageOptions o;
  o.bend = parabolicBend(6.0, 1000);
  const TextPage page = makeTextPage(o);
  const int threads = cv::getNumThreads();
  cv::setNumThreads(1);
  for (auto _ : state) {
    auto r = varnel::bookscan::refineTextLines(page.image);
    if (!r.applied) state.SkipWithError("refinement not applied");
    benchmark::DoNotOptimize(r);
  }
  cv::setNumThreads(threads);
}
BENCHMARK(BM_RefineTextLines_1000x1200)->Unit(benchmark::kMillisecond);

// Joint text surface of a bent 1600 x 1900 render.
static void BM_RefineJointTextSurface_1600x1900(benchmark::State& state) {
  TextPageOptions o = largeTextPageOptions();
  o.bend = pageFieldBend(9.6, o.size);
  const TextPage page = makeTextPage(o);
  for (auto _ : state) {
    auto r = varnel::bookscan::refineJointTextSurface(page.image);
    if (!r.applied) state.SkipWithError("surface not applied");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_RefineJointTextSurface_1600x1900)->Unit(benchmark::kMillisecond);
