#include <benchmark/benchmark.h>

#include "bookscan/native/gcs/gcs_fit.h"
#include "../tests/gcsfit/bent_page.h"

namespace {

// The analysis image of one page of a 12 MP spread: about 2000 x 2600,
// curled towards the gutter.
const gcsfit::BentPage& curledPage() {
  static const gcsfit::BentPage page =
      gcsfit::makeBentPage({2000, 2600}, {1700, 2250}, {0.15, 1.2, 0.5, 0.0}, {0.08, 0.0, 0.015}, 2600.0, 52);
  return page;
}

}  // namespace

// The whole GCS fit of one page: features, pose search and refinement,
// geometry, boundary refinement, camera grid and the full-size map.
static void BM_PredictGcsMap_Page(benchmark::State& state) {
  const auto& page = curledPage();
  for (auto _ : state) {
    cv::FileStorage report("gcs.json", cv::FileStorage::WRITE | cv::FileStorage::MEMORY | cv::FileStorage::FORMAT_JSON);
    const cv::Mat map = native_gcs::predictGcsMap(page.image, {1700, 2250}, report, cv::Mat());
    benchmark::DoNotOptimize(map.data);
  }
}
BENCHMARK(BM_PredictGcsMap_Page)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
