#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bookscan/native/driver/native_driver.h"
#include "nativespread/spread_fixture.h"

using namespace varnel::bookscan;
using namespace varnel::bookscan::native_spread;

namespace {

// The tiny CTC reader of the tests, written once into a temporary folder.
std::string tinyRecognizer() {
  static const std::string path = [] {
    const auto folder = std::filesystem::temp_directory_path() / "leafwright_bench_native_ctc";
    const std::string command = std::string("/usr/bin/python3 '") + LEAFWRIGHT_SOURCE_DIR +
                                "/sdk/tests/textobserve/make_ctc_models.py' '" + folder.string() + "'";
    if (std::system(command.c_str()) != 0) return std::string();
    return (folder / "bookscan_ctc.onnx").string();
  }();
  return path;
}

}  // namespace

// Both pages of a 4000 x 3000 photographed spread of hanzi rows, with the
// drawn geometry given as the manual one and a bilevel page at scale 8.
// Run pinned to two cores: taskset -c 0,1.
static void BM_ProcessNative_4000x3000(benchmark::State& state) {
  const std::string model = tinyRecognizer();
  if (model.empty()) {
    state.SkipWithError("cannot write the test model");
    return;
  }
  const book_spread::Spread spread = spread_fixture::hanziSpread({4000, 3000});
  const DetectionResult geometry = surface_fixture::spreadDetection(spread);
  detail::PictureOptions options;
  options.geometry = &geometry;
  options.regionsGiven = true;
  int pages = 0;
  for (auto _ : state) {
    const NativeSpread result = processNative(spread.image, std::filesystem::path(), model, 8, {}, {}, false,
                                              StageTimings(), std::string(), &options, nullptr, std::string());
    pages = static_cast<int>(!result.pages[0].page.empty()) + static_cast<int>(!result.pages[1].page.empty());
    benchmark::DoNotOptimize(result.pages[0].binary.data);
  }
  state.counters["pages"] = pages;
}
BENCHMARK(BM_ProcessNative_4000x3000)->Unit(benchmark::kSecond)->Iterations(1);
