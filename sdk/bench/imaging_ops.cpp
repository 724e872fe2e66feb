#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>

#include "common/image.h"
#include "folica/folica.h"

namespace {

// A 4208 x 3120 BGR still, the camera's largest capture, with some texture so
// that the interpolation does real work.
folica::ImagePtr still(int width, int height) {
  cv::Mat m(height, width, CV_8UC3);
  cv::randu(m, cv::Scalar::all(0), cv::Scalar::all(255));
  return folica::ImagePtr(folica::wrapImage(m, FOLICA_PIXEL_BGR));
}

template <class F>
void runImageOp(benchmark::State& state, const folica_image* input, F&& op) {
  for (auto _ : state) {
    folica_image* out = op(input);
    if (!out) {
      state.SkipWithError("operation failed");
      break;
    }
    benchmark::DoNotOptimize(out);
    folica_image_release(out);
  }
}

void BM_Rotate90_4208x3120_BGR(benchmark::State& state) {
  auto in = still(4208, 3120);
  runImageOp(state, in.get(), [](const folica_image* i) { return folica_rotate_image(i, 90.0); });
}
BENCHMARK(BM_Rotate90_4208x3120_BGR)->Unit(benchmark::kMillisecond);

void BM_Rotate7_4208x3120_BGR(benchmark::State& state) {
  auto in = still(4208, 3120);
  runImageOp(state, in.get(), [](const folica_image* i) { return folica_rotate_image(i, 7.0); });
}
BENCHMARK(BM_Rotate7_4208x3120_BGR)->Unit(benchmark::kMillisecond);

void BM_CropPerspective_4208x3120_BGR(benchmark::State& state) {
  auto in = still(4208, 3120);
  // A slightly skewed page covering most of the frame.
  const folica_point2f corners[4] = {{310, 220}, {3950, 180}, {4010, 2950}, {260, 2890}};
  runImageOp(state, in.get(), [&](const folica_image* i) { return folica_crop_perspective(i, corners, 0, 0); });
}
BENCHMARK(BM_CropPerspective_4208x3120_BGR)->Unit(benchmark::kMillisecond);

void BM_TextWatermark_3840x2160_BGR(benchmark::State& state) {
  cv::Mat m(2160, 3840, CV_8UC3, cv::Scalar(230, 230, 230));
  folica::ImagePtr in(folica::wrapImage(m, FOLICA_PIXEL_BGR));
  folica_watermark_config config = folica_create_default_watermark_config("乐页扫描 Leafwright 2026");
  runImageOp(state, in.get(), [&](const folica_image* i) { return folica_watermark_image(i, &config); });
}
BENCHMARK(BM_TextWatermark_3840x2160_BGR)->Unit(benchmark::kMillisecond);

}  // namespace
