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

// Row levelling of a 1600 x 1900 render whose straight rows fan from 1 to
// 7 percent: the measure, the field, the levelled render and its audit.
static void BM_LevelTextRows_1600x1900(benchmark::State& state) {
  TextPageOptions o = largeTextPageOptions();
  o.bend = [](double x, double y) { return (-0.01 - 0.06 * y / 1900.0) * (x - 799.5); };
  const TextPage page = makeTextPage(o);
  for (auto _ : state) {
    auto r = varnel::bookscan::levelTextRows(page.image);
    if (!r.applied) state.SkipWithError("rows not levelled");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_LevelTextRows_1600x1900)->Unit(benchmark::kMillisecond);
