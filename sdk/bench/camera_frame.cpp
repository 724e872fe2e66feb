// The per-frame work of a camera preview: YUYV to BGRA, then the rotation and
// mirror transform the host asked for.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "device/capture_camera.h"
#include "platform/video_source.h"

namespace {

void frameArgs(benchmark::internal::Benchmark* b) {
  for (auto size : {std::pair{1920, 1080}, std::pair{3840, 2160}})
    for (int rotation : {0, 90, 180})
      b->Args({size.first, size.second, rotation});
}

void BM_CameraFrame(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0));
  const int h = static_cast<int>(state.range(1));
  const int rotation = static_cast<int>(state.range(2));
  // Mirrored left-right as a document camera usually is.
  const int flip = 1;
  std::vector<uint8_t> yuyv(static_cast<size_t>(w) * h * 2);
  for (size_t i = 0; i < yuyv.size(); ++i) yuyv[i] = static_cast<uint8_t>(i * 31);
  std::vector<uint8_t> bgra(static_cast<size_t>(w) * h * 4);
  std::vector<uint8_t> out(bgra.size());
  for (auto _ : state) {
    folica::convertYuyvToBgra(yuyv.data(), static_cast<int64_t>(w) * 2, w, h, bgra.data(), static_cast<int64_t>(w) * 4);
    int ow = 0, oh = 0;
    folica::transformFrame(bgra.data(), w, h, static_cast<int64_t>(w) * 4, rotation, flip, out.data(), &ow, &oh);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::to_string(w) + "x" + std::to_string(h) + " rotation " + std::to_string(rotation) + " mirrored");
}
BENCHMARK(BM_CameraFrame)->Apply(frameArgs)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CameraFrameConvertOnly(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0));
  const int h = static_cast<int>(state.range(1));
  std::vector<uint8_t> yuyv(static_cast<size_t>(w) * h * 2, 128);
  std::vector<uint8_t> bgra(static_cast<size_t>(w) * h * 4);
  for (auto _ : state) {
    folica::convertYuyvToBgra(yuyv.data(), static_cast<int64_t>(w) * 2, w, h, bgra.data(), static_cast<int64_t>(w) * 4);
    benchmark::DoNotOptimize(bgra.data());
  }
}
BENCHMARK(BM_CameraFrameConvertOnly)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
