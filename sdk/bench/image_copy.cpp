#include <benchmark/benchmark.h>

#include <vector>

#include "folica/folica.h"

// The copy every host-supplied frame goes through at the boundary.
static void BM_ImageCreateCopy_4208x3120_BGRA(benchmark::State& state) {
  const int w = 4208, h = 3120;
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * 4 * h, 128);
  folica_image_view view{pixels.data(), static_cast<int64_t>(pixels.size()), w * 4, w, h, FOLICA_PIXEL_BGRA};
  for (auto _ : state) {
    folica_image* out = nullptr;
    if (folica_image_create_copy(&view, &out) != 0) state.SkipWithError("copy failed");
    benchmark::DoNotOptimize(out);
    folica_image_release(out);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(pixels.size()));
}
BENCHMARK(BM_ImageCreateCopy_4208x3120_BGRA)->Unit(benchmark::kMillisecond);
