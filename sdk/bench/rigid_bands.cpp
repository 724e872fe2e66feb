#include <benchmark/benchmark.h>

#include <cmath>

#include <opencv2/core.hpp>

#include "../tests/support/text_page.h"
#include "bookscan/bands/rigid_bands.h"

using namespace leafwright::testing;

// Native envelope row repair of a 1600 x 2300 render with rows tilted one
// degree, followed by the dewarper's audit of the repaired grid, on one core.
static void BM_NativeEnvelopeRowsAndAudit_1600x2300(benchmark::State& state) {
  TextPageOptions o = largeTextPageOptions();
  o.size = {1600, 2300};
  o.rows = 24;
  o.bend = tiltBend(std::tan(M_PI / 180.0), 1600);
  const TextPage page = makeTextPage(o);
  const cv::Mat established = varnel::bookscan::identityGrid();
  const int threads = cv::getNumThreads();
  cv::setNumThreads(1);
  for (auto _ : state) {
    auto r = varnel::bookscan::refineNativeEnvelopeRows(page.image);
    if (!r.applied) state.SkipWithError("repair not applied");
    auto audit = varnel::bookscan::auditEstablishedTextRows(page.image, established, r.mesh);
    benchmark::DoNotOptimize(audit);
  }
  cv::setNumThreads(threads);
}
BENCHMARK(BM_NativeEnvelopeRowsAndAudit_1600x2300)->Unit(benchmark::kMillisecond);

// Rigid text bands of a 1600 x 1600 render whose rows keep a bow, on two cores.
static void BM_RefineRigidTextBands_1600x1600(benchmark::State& state) {
  TextPageOptions o = largeTextPageOptions();
  o.size = {1600, 1600};
  o.rows = 18;
  o.bend = [](double x, double y) {
    const double u = 2 * x / 1600 - 1;
    return 6.0 * (0.7 + 0.3 * y / 1600) * u * u;
  };
  const TextPage page = makeTextPage(o);
  const int threads = cv::getNumThreads();
  cv::setNumThreads(2);
  for (auto _ : state) {
    auto r = varnel::bookscan::refineRigidTextBands(page.image);
    if (!r.applied) state.SkipWithError("rigid bands not applied");
    benchmark::DoNotOptimize(r);
  }
  cv::setNumThreads(threads);
}
BENCHMARK(BM_RefineRigidTextBands_1600x1600)->Unit(benchmark::kMillisecond)->UseRealTime();
