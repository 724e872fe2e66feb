#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>

#include "bookscan/native/page_body/camera_maps.h"
#include "bookscan/native/page_body/outer_paper.h"
#include "bookscan/surface/page_surface.h"
#include "varnel/bookscan/book_pipeline.h"
#include "../tests/support/book_spread.h"

using namespace varnel::bookscan;
using namespace varnel::bookscan::native_spread;

namespace {

// The left page of a 12 MP spread with its physical page map at the size
// the native pipeline renders (about 1600 x 2200).
struct PageCase {
  book_spread::Spread spread;
  BookPageSurface surface;
  cv::Mat map;
};

const PageCase& page12MP() {
  static const PageCase c = [] {
    PageCase p;
    book_spread::Options o;
    o.size = cv::Size(4000, 3000);
    p.spread = book_spread::draw(o);
    BookPipeline pipeline(PipelineConfig{});
    const DetectionResult d = pipeline.detect(p.spread.image, Layout::Spread);
    if (!d.ok || d.pages.empty()) return p;
    p.surface = buildPageSurface(p.spread.image, d.pages[0]);
    p.map = physicalCameraMap(p.surface, p.spread.image.size(), cv::Size(1600, 2200));
    return p;
  }();
  return c;
}

}  // namespace

// One support-weighted page rendering: the pipeline's page-sized inner loop.
static void BM_RenderPage_1600x2200(benchmark::State& state) {
  const PageCase& p = page12MP();
  if (p.map.empty()) {
    state.SkipWithError("spread not detected");
    return;
  }
  for (auto _ : state) {
    PageRasters r = render(p.spread.image, p.surface.support, p.map);
    benchmark::DoNotOptimize(r.page.data);
  }
}
BENCHMARK(BM_RenderPage_1600x2200)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_AuditMap_1600x2200(benchmark::State& state) {
  const PageCase& p = page12MP();
  if (p.map.empty()) {
    state.SkipWithError("spread not detected");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(auditMap(p.map));
}
BENCHMARK(BM_AuditMap_1600x2200)->Unit(benchmark::kMillisecond);

// Outer paper plan of the same page (band 235 + 44 columns, full height).
static void BM_PlanOuterPaperCleanup_1600x2200(benchmark::State& state) {
  const PageCase& p = page12MP();
  if (p.map.empty()) {
    state.SkipWithError("spread not detected");
    return;
  }
  const PageRasters r = render(p.spread.image, p.surface.support, p.map);
  for (auto _ : state) {
    OuterPaperCleanup plan = planOuterPaperCleanup(p.spread.image, p.map, r.coverage, cv::Mat(), cv::Mat(), false);
    benchmark::DoNotOptimize(plan.pixelCount);
  }
}
BENCHMARK(BM_PlanOuterPaperCleanup_1600x2200)->Unit(benchmark::kMillisecond);
