#include <benchmark/benchmark.h>

#include "bookscan/surface/page_surface.h"
#include "../tests/support/book_spread.h"

using namespace varnel::bookscan;

namespace {

const book_spread::Spread& spread12MP() {
  static const book_spread::Spread spread = [] {
    book_spread::Options o;
    o.size = cv::Size(4000, 3000);
    o.creaseCore = 0.005;
    return book_spread::draw(o);
  }();
  return spread;
}

PageGeometry leftPage(const book_spread::Spread& spread) {
  PageGeometry page;
  page.outline = spread.truth.outlines[0];
  for (int i = 0; i < 4; ++i) page.corners[i] = spread.truth.corners[0][i];
  const auto& c = page.corners;
  page.outputSize = cv::Size(static_cast<int>(std::max(cv::norm(c[1] - c[0]), cv::norm(c[2] - c[3]))),
                             static_cast<int>(std::max(cv::norm(c[3] - c[0]), cv::norm(c[2] - c[1]))));
  return page;
}

}  // namespace

// The geometry-only flat page of one page of a 12 MP spread photograph at
// the pipeline's default pixel budget.
static void BM_RectifyPageSurface_12MP(benchmark::State& state) {
  const auto& spread = spread12MP();
  const PageGeometry page = leftPage(spread);
  for (auto _ : state) {
    DewarpResult r = rectifyPageSurface(spread.image, page, 12000000, 0);
    if (!r.ok) state.SkipWithError(r.message.c_str());
    benchmark::DoNotOptimize(r.image.data);
  }
}
BENCHMARK(BM_RectifyPageSurface_12MP)->Unit(benchmark::kMillisecond)->UseRealTime();

// Its parts: the page surface from the detected outline, and the ink audit.
static void BM_BuildPageSurface_12MP(benchmark::State& state) {
  const auto& spread = spread12MP();
  const PageGeometry page = leftPage(spread);
  for (auto _ : state) benchmark::DoNotOptimize(buildPageSurface(spread.image, page).support.data);
}
BENCHMARK(BM_BuildPageSurface_12MP)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_SourceInkAudit_12MP(benchmark::State& state) {
  const auto& spread = spread12MP();
  const PageGeometry page = leftPage(spread);
  const BookPageSurface surface = buildPageSurface(spread.image, page);
  for (auto _ : state) benchmark::DoNotOptimize(excludedSourceInkFraction(spread.image, page, surface));
}
BENCHMARK(BM_SourceInkAudit_12MP)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_SamplePageGrid_12MP(benchmark::State& state) {
  const auto& spread = spread12MP();
  const PageGeometry page = leftPage(spread);
  const BookPageSurface surface = buildPageSurface(spread.image, page);
  const BoundaryGridResult grid = constrainPageGrid(cv::Mat(), cv::Matx33d::eye(), spread.image.size(), surface);
  DewarpResult out;
  for (auto _ : state)
    samplePageGrid(spread.image, surface, grid.grid, cv::Matx33d::eye(), spread.image.size(), page.outputSize, out);
}
BENCHMARK(BM_SamplePageGrid_12MP)->Unit(benchmark::kMillisecond)->UseRealTime();
