#include <benchmark/benchmark.h>

#include <cmath>

#include "bookscan/native/observations/surface_rasterization.h"
#include "bookscan/native/v5/v5_fields.h"

namespace {

constexpr int kW = 2000, kH = 3000;

std::vector<double> scaled(std::vector<double> t, double s) {
  for (double& v : t) v *= s;
  return t;
}

void writeList(cv::FileStorage& fs, const char* key, const std::vector<double>& v) {
  fs << key << "[:";
  for (double x : v) fs << x;
  fs << "]";
}

// Both fields and a gain profile over a 2000 x 3000 page.
void BM_ComposeFields(benchmark::State& state) {
  cv::setNumThreads(1);  // the per-page budget is for one core
  std::vector<double> cx = {0, 6, -4, 7, 3, -5, 4, 2, 0};
  std::vector<double> cy(153);
  for (int i = 0; i < 9; ++i)
    for (int j = 0; j < 17; ++j) cy[17 * i + j] = 6 * std::sin(i * 0.7) * std::cos(j * 0.4);
  cv::FileStorage fs("c.json", cv::FileStorage::WRITE | cv::FileStorage::MEMORY | cv::FileStorage::FORMAT_JSON);
  fs << "width" << kW << "height" << kH;
  writeList(fs, "x", cx);
  writeList(fs, "y", cy);
  writeList(fs, "x_knots", scaled(v5::uniformKnots(9), kW - 1));
  writeList(fs, "y_knots", scaled(v5::uniformKnots(17), kH - 1));
  writeList(fs, "gain_knots", {0, 200, 2800, kH - 1});
  writeList(fs, "gain_values", {0, 1, 1, 0});
  const std::string text = fs.releaseAndGetString();
  cv::Mat source(kH, kW, CV_32FC2);
  for (int r = 0; r < kH; ++r)
    for (int c = 0; c < kW; ++c) source.at<cv::Vec2f>(r, c) = cv::Vec2f(1.2f * c + 30, 1.2f * r + 0.01f * c);
  for (auto _ : state) {
    cv::FileStorage doc(text, cv::FileStorage::READ | cv::FileStorage::MEMORY);
    benchmark::DoNotOptimize(composeFields(doc, source));
  }
}
BENCHMARK(BM_ComposeFields)->Unit(benchmark::kMillisecond)->UseRealTime();

// 1200 glyphs in 30 bowed and unevenly spaced rows, 240 of them held out.
void BM_FitV5Fields(benchmark::State& state) {
  cv::setNumThreads(1);  // the per-page budget is for one core
  cv::FileStorage fs("in.json", cv::FileStorage::WRITE | cv::FileStorage::MEMORY | cv::FileStorage::FORMAT_JSON);
  fs << "width" << kW << "height" << kH << "multicolumn" << 0 << "glyphs" << "[";
  for (int r = 0; r < 30; ++r)
    for (int s = 0; s < 40; ++s) {
      const double x = 150 + 1700.0 * s / 39;
      const double y = 200 + 2600.0 * r / 29;
      fs << "{" << "row" << r << "slot" << s << "x" << x + 20 * std::sin(6.28 * x / kW) << "y"
         << y + 8 * std::sin(3.14 * x / kW) << "holdout" << ((r + s) % 5 == 2 ? 1 : 0) << "}";
    }
  fs << "]";
  const std::string text = fs.releaseAndGetString();
  for (auto _ : state) {
    cv::FileStorage in(text, cv::FileStorage::READ | cv::FileStorage::MEMORY);
    cv::FileStorage out("out.json", cv::FileStorage::WRITE | cv::FileStorage::MEMORY | cv::FileStorage::FORMAT_JSON);
    fitV5Fields(in, out);
    benchmark::DoNotOptimize(out.releaseAndGetString());
  }
}
BENCHMARK(BM_FitV5Fields)->Unit(benchmark::kMillisecond)->UseRealTime();

// A surface of 9 control columns and 20 row segments over 2000 x 3000.
void BM_RasterizeSurface(benchmark::State& state) {
  cv::setNumThreads(1);  // the per-page budget is for one core
  const int n = 9, R = 21;
  cv::FileStorage fs("s.json", cv::FileStorage::WRITE | cv::FileStorage::MEMORY | cv::FileStorage::FORMAT_JSON);
  fs << "width" << kW << "height" << kH << "left" << 40.0 << "span" << 1920.0;
  std::vector<double> knots = {0, 0, 0, 0};
  for (int i = 1; i <= n - 4; ++i) knots.push_back(double(i) / (n - 3));
  knots.insert(knots.end(), 4, 1.0);
  std::vector<double> rows;
  for (int i = 0; i < R; ++i) rows.push_back(std::round((kH - 1) * double(i) / (R - 1)));
  rows.back() = kH - 1;
  const std::size_t P = 2 * n * (R - 1);
  std::vector<double> c(4 * P, 0.0);
  for (int s = 0; s + 1 < R; ++s)
    for (int j = 0; j < n; ++j) {
      const std::size_t at = s * 2 * n + 2 * j;
      c[2 * P + at + 1] = 1.0;
      c[3 * P + at] = 100 + 220.0 * j + 3 * std::sin(s * 0.3);
      c[3 * P + at + 1] = rows[s] + 5 * std::sin(j * 0.5);
    }
  writeList(fs, "knots", knots);
  writeList(fs, "rows", rows);
  writeList(fs, "coefficients", c);
  const std::string text = fs.releaseAndGetString();
  for (auto _ : state) {
    cv::FileStorage doc(text, cv::FileStorage::READ | cv::FileStorage::MEMORY);
    benchmark::DoNotOptimize(rasterizeSurface(doc));
  }
}
BENCHMARK(BM_RasterizeSurface)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

