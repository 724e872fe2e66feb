#include <benchmark/benchmark.h>

#include <cmath>

#include <opencv2/imgproc.hpp>

#include "bookscan/native/process_documents.h"
#include "bookscan/native/observations/surface_fit_v3.h"

namespace {

constexpr int kW = 2000, kH = 3000;
constexpr double kEm = 40;

// A 2000 x 3000 rendered page with 30 bowed rows of 40 glyphs (em 40,
// pitch 90), a footer number and a chart that curls the page towards the
// spine, as the text-geometry stage hands them to the fit.
struct Page {
  std::string input;
  cv::Mat chart, gray, coverage;

  Page() {
    gray.create(kH, kW, CV_8UC1);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        gray.at<uchar>(y, x) = cv::saturate_cast<uchar>(205 + 25 * std::sin(x * 0.002) * std::cos(y * 0.0015));
    coverage = cv::Mat(kH, kW, CV_8UC1, cv::Scalar(255));
    chart.create(kH, kW, CV_32FC2);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        chart.at<cv::Vec2f>(y, x) = cv::Vec2f(float(60 + 1.1 * x - 3e-5 * (x - 1000) * (x - 1000)),
                                             float(80 + 1.1 * y + 2e-5 * (x - 2000) * (x - 2000)));
    cv::FileStorage fs("in.json", cv::FileStorage::WRITE | cv::FileStorage::MEMORY | cv::FileStorage::FORMAT_JSON);
    fs << "threshold" << 150.0 << "em" << kEm << "side" << 1 << "frozen_axes" << 1 << "preserve_heading" << 0
       << "rows" << "[";
    for (int r = 0; r <= 30; ++r) {
      const bool footer = r == 30;
      const int count = footer ? 2 : 40;
      const double base = footer ? 2880 : 200 + 90 * r, bow = footer ? 0 : 6 * std::sin(r * 0.4);
      fs << "{" << "numeric" << (footer ? 1 : 0) << "text" << (footer ? "12" : "text") << "font_points" << "[";
      double top = 1e9, bottom = 0;
      for (int i = 0; i < count; ++i) {
        const double x = 300 + 1400.0 * i / 39, u = (x - 1000) / 700;
        const double y = base + bow * u * u;
        const int by = static_cast<int>(y - kEm / 2);
        cv::ellipse(gray, cv::Point2d(x, y), cv::Size2d(16, 18), 0, 0, 360, cv::Scalar(40), cv::FILLED);
        fs << "{" << "x" << x << "y" << y << "box" << "[:" << int(x) - 18 << by << 36 << int(kEm) << "]" << "}";
        top = std::min<double>(top, by);
        bottom = std::max<double>(bottom, by + kEm);
      }
      fs << "]" << "ink_boxes" << "[" << "]" << "left" << 280.0 << "right"
         << (footer ? 360.0 : 1720.0) << "top" << top << "bottom" << bottom << "centre" << (top + bottom - 1) / 2
         << "}";
    }
    fs << "]";
    input = strictJson(fs);
  }
};

void BM_FitSurface(benchmark::State& state) {
  cv::setNumThreads(1);  // the per-page budget is for one core
  const Page page;
  for (auto _ : state) {
    const cv::FileStorage in = openStrictJson(page.input);
    cv::FileStorage out("surface.json", cv::FileStorage::WRITE | cv::FileStorage::MEMORY | cv::FileStorage::FORMAT_JSON);
    fitSurface(in, page.chart, page.gray, page.coverage, out);
    benchmark::DoNotOptimize(out.releaseAndGetString());
  }
}
BENCHMARK(BM_FitSurface)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
