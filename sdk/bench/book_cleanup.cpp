#include <benchmark/benchmark.h>

#include <cmath>

#include <opencv2/imgproc.hpp>

#include "bookscan/cleanup/desk_strips.h"
#include "bookscan/cleanup/page_cleanup.h"
#include "../tests/support/book_spread.h"
#include "../tests/support/text_page.h"

using namespace varnel::bookscan;

namespace {

// Two flattened 2400 x 3400 pages of text whose gutter sides roll into a dark
// crease, photographed side by side with a spine hairline between them on a
// wooden desk that shows under their bowed bottom edges; each page maps back
// into the photograph through a model grid.
struct CleanupInput {
  cv::Mat photo;
  std::vector<DewarpResult> pages;
  DetectionResult detection;
};

cv::Mat creasedPage(bool gutterOnRight, unsigned seed) {
  leafwright::testing::TextPageOptions o = leafwright::testing::largeTextPageOptions();
  o.size = {2400, 3400};
  o.rows = 36;
  o.marginX = 260;
  o.seed = seed;
  cv::Mat page = leafwright::testing::makeTextPage(o).image;
  for (int y = 0; y < page.rows; ++y)
    for (int j = 0; j < 60; ++j) {
      const double t = j / 60.0;
      cv::Vec3b& p = page.at<cv::Vec3b>(y, gutterOnRight ? page.cols - 1 - j : j);
      for (int c = 0; c < 3; ++c) p[c] = cv::saturate_cast<uchar>(55 + (p[c] - 55) * t * t);
    }
  return page;
}

const CleanupInput& input() {
  static const CleanupInput in = [] {
    CleanupInput s;
    cv::Mat spread;
    cv::hconcat(creasedPage(true, 3), creasedPage(false, 5), spread);
    spread.colRange(2398, 2402).setTo(cv::Scalar(48, 50, 52));
    // Fine wood grain over the desk's own stain, so the outside material is textured at
    // the scale of a few pixels as a photographed table is.
    s.photo = book_spread::desk({4800, 3600}, 7, false);
    for (int y = 3200; y < 3600; ++y)
      for (int x = 0; x < 4800; ++x) {
        const double grain = 6.0 * std::sin((0.97 * y + 0.2 * x) * 2 * CV_PI / 30.0);
        cv::Vec3b& p = s.photo.at<cv::Vec3b>(y, x);
        for (int c = 0; c < 3; ++c) p[c] = cv::saturate_cast<uchar>(p[c] + grain);
      }
    const auto edgeRow = [](int x) { return 3300.0 + 40.0 * std::sin(CV_PI * (x % 2400) / 2399.0); };
    for (int y = 0; y < 3400; ++y)
      for (int x = 0; x < 4800; ++x)
        if (y <= edgeRow(x)) s.photo.at<cv::Vec3b>(y, x) = spread.at<cv::Vec3b>(y, x);
    for (int i = 0; i < 2; ++i) {
      DewarpResult r;
      r.ok = r.usedModel = true;
      r.image = s.photo.colRange(i * 2400, (i + 1) * 2400).clone();
      r.coverage = cv::Mat(r.image.size(), CV_32F, cv::Scalar(1.f));
      r.grid.create(45, 31, CV_32FC2);
      for (int y = 0; y < 45; ++y)
        for (int x = 0; x < 31; ++x) r.grid.at<cv::Vec2f>(y, x) = {-0.92f + 1.84f * x / 30, -0.92f + 1.84f * y / 44};
      s.pages.push_back(r);
      PageGeometry g;
      const float x0 = i * 2400.f, x1 = x0 + 2399.f;
      g.corners = {cv::Point2f(x0, 0), cv::Point2f(x1, 0), cv::Point2f(x1, 3399), cv::Point2f(x0, 3399)};
      g.outline = {g.corners[0], g.corners[1]};
      for (int k = 0; k <= 24; ++k) {
        const int x = static_cast<int>(x1) - k * 2399 / 24;
        g.outline.emplace_back(static_cast<float>(x), static_cast<float>(edgeRow(x)));
      }
      s.detection.pages.push_back(g);
    }
    s.detection.ok = true;
    s.detection.sourceSize = s.photo.size();
    s.detection.experimental = true;
    s.detection.partitionDiagnostics = {0.9, 0.9, 0.8, 0.9};
    for (int y = 0; y <= 3400; y += 850) s.detection.spine.emplace_back(2399.5f, std::min(y, 3399));
    return s;
  }();
  return in;
}

void runCleanup(benchmark::State& state, const char* method) {
  const CleanupInput& in = input();
  DetectionResult detection = in.detection;
  detection.method = method;
  std::string outcome;
  for (auto _ : state) {
    std::vector<DewarpResult> pages = in.pages;
    cleanBookGutter(pages, {}, in.photo, detection);
    benchmark::DoNotOptimize(pages[0].image.data);
    const size_t at = pages[0].geometryNote.find("bottom-crop-v5 ");
    outcome = at == std::string::npos ? "no bottom pass" : pages[0].geometryNote.substr(at + 15, 60);
  }
  state.SetLabel(outcome);
}

}  // namespace

// A classical detection: only the gutter margin cleanup runs.
static void BM_BookCleanup_Classical(benchmark::State& state) { runCleanup(state, "classical-contour"); }
BENCHMARK(BM_BookCleanup_Classical)->Unit(benchmark::kMillisecond)->UseRealTime();

// A detection of the page model: every pass runs, the bottom crop included.
static void BM_BookCleanup_Onnx(benchmark::State& state) {
  runCleanup(state, "onnx-paper-spine-partition-experimental");
}
BENCHMARK(BM_BookCleanup_Onnx)->Unit(benchmark::kMillisecond)->UseRealTime();

// A flattened 2800 x 4000 page of text, fully covered.
static cv::Mat largeFlatPage() {
  leafwright::testing::TextPageOptions o = leafwright::testing::largeTextPageOptions();
  o.size = {2800, 4000};
  o.rows = 44;
  o.marginX = 240;
  return leafwright::testing::makeTextPage(o).image;
}

// Times `paint` on fresh copies of `image`, as the pipeline hands a page
// over: holding its own pixels, fully covered. `paint` returns the share it
// painted, which must not be 0.
template <class Paint>
static void timePainting(benchmark::State& state, const cv::Mat& image, Paint paint, const char* none) {
  const cv::Mat coverage(image.size(), CV_32F, cv::Scalar(1.0f));
  double share = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    DewarpResult page;
    page.image = image.clone();
    page.coverage = coverage.clone();
    state.ResumeTiming();
    share = paint(page);
    benchmark::DoNotOptimize(page.image.data);
  }
  if (share <= 0.0) state.SkipWithError(none);
}

// The page taken from the paper area with its bottom edge curling in above
// a black desk: the strip is found and painted as paper.
static void BM_PaintDeskStrips12MP(benchmark::State& state) {
  cv::Mat image = largeFlatPage();
  cv::RNG rng(3);
  for (int x = 0; x < image.cols; ++x) {
    const int top = image.rows - 20 - static_cast<int>(140 * std::sin(CV_PI * x / (image.cols - 1)));
    for (int y = top; y < image.rows; ++y) image.at<cv::Vec3b>(y, x) = cv::Vec3b::all(static_cast<uchar>(rng.uniform(18, 34)));
  }
  timePainting(state, image, [](DewarpResult& page) { return paintDeskStrips(page); }, "no strip painted");
}
BENCHMARK(BM_PaintDeskStrips12MP)->Unit(benchmark::kMillisecond)->UseRealTime();

// The page lying on the stacked edges of the sheets under it: a lit band
// down its left border, widening from 4 to 60 px, the top sheet's dark edge
// beside it and the page shading into the gutter. The seam and the edge line
// are painted as a capture with automatic corners paints them.
static void BM_PaintBorderSeamAndEdgeLine12MP(benchmark::State& state) {
  cv::Mat image = largeFlatPage();
  for (int y = 0; y < image.rows; ++y) {
    const int start = 4 + 56 * y / (image.rows - 1);
    cv::Vec3b* row = image.ptr<cv::Vec3b>(y);
    for (int x = 0; x < 200; ++x) {
      const double keep = 0.55 + 0.45 * x / 200.0;
      for (int c = 0; c < 3; ++c) row[x][c] = cv::saturate_cast<uchar>(row[x][c] * keep);
    }
    for (int x = 0; x < start; ++x) row[x] = cv::Vec3b(214, 220, 224);
    for (int x = start; x < start + 10; ++x) row[x] = cv::Vec3b(62, 66, 70);
  }
  timePainting(
      state, image,
      [](DewarpResult& page) {
        paintBorderSeam(page);
        return paintPageEdgeLine(page);
      },
      "no edge line painted");
}
BENCHMARK(BM_PaintBorderSeamAndEdgeLine12MP)->Unit(benchmark::kMillisecond)->UseRealTime();
