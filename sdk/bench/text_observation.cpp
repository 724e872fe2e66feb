#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <opencv2/core.hpp>

#include "../tests/support/text_render.h"
#include "bookscan/native/observations/native_observations.h"

using namespace native_observation;

namespace {

// The tiny CTC reader the tests use, written once into a temporary folder.
std::string tinyModel() {
  static const std::string path = [] {
    const auto folder = std::filesystem::temp_directory_path() / "leafwright_bench_ctc";
    const std::string command = std::string("/usr/bin/python3 '") + LEAFWRIGHT_SOURCE_DIR +
                                "/sdk/tests/textobserve/make_ctc_models.py' '" + folder.string() + "'";
    if (std::system(command.c_str()) != 0) return std::string();
    return (folder / "bookscan_ctc.onnx").string();
  }();
  return path;
}

// 2000 x 3000 page under uneven light with 30 rows of 国.
cv::Mat benchPage() {
  cv::Mat gray(3000, 2000, CV_8UC1);
  for (int y = 0; y < gray.rows; ++y)
    for (int x = 0; x < gray.cols; ++x)
      gray.at<uchar>(y, x) = static_cast<uchar>(200 + 30 * std::sin(x * 0.0015) * std::cos(y * 0.001));
  folica_test::TextRenderer renderer("Noto Sans CJK SC");
  for (int r = 0; r < 30; ++r)
    for (int i = 0; i < 30; ++i) renderer.draw(gray, "\xE5\x9B\xBD", {200 + i * 54, 220 + r * 88}, 44);
  cv::Mat noise(gray.size(), CV_8SC1);
  cv::randn(noise, 0, 3);
  cv::add(gray, noise, gray, cv::noArray(), CV_8U);
  return gray;
}

}  // namespace

// Both observations of one page, as the spread driver runs them, on one core.
static void BM_ObserveLegacyAndSurface_2000x3000(benchmark::State& state) {
  const std::string model = tinyModel();
  if (model.empty()) {
    state.SkipWithError("cannot write the test model");
    return;
  }
  const cv::Mat gray = benchPage();
  const cv::Mat coverage(gray.size(), CV_8UC1, cv::Scalar(255));
  const int threads = cv::getNumThreads();
  cv::setNumThreads(1);
  for (auto _ : state) {
    NativeTextObserver legacyObserver(model), surfaceObserver(model);
    const Observations legacy = observeLegacy(gray, legacyObserver);
    const Observations surface = observeSurface(gray, coverage, surfaceObserver);
    if (legacy.rows.size() != 30 || surface.rows.size() != 30) state.SkipWithError("rows not found");
    benchmark::DoNotOptimize(surface.rows.data());
  }
  cv::setNumThreads(threads);
}
BENCHMARK(BM_ObserveLegacyAndSurface_2000x3000)->Unit(benchmark::kMillisecond)->Iterations(5);
