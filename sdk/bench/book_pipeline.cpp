#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "../tests/support/book_spread.h"
#include "../tests/support/single_page_choice.h"
#include "varnel/bookscan/book_effect.h"
#include "varnel/bookscan/book_pipeline.h"

// BookPipeline::detect on a drawn 12 MP open-book photograph with an empty
// model folder: classical detection plus the whole geometry preparation, on
// two cores.
static void BM_BookPipelineDetect12MP(benchmark::State& state) {
  const int threadsBefore = cv::getNumThreads();
  cv::setNumThreads(2);
  book_spread::Options options;
  options.size = cv::Size(4000, 3000);
  options.creaseCore = 0.005;
  const auto spread = book_spread::draw(options);
  varnel::bookscan::PipelineConfig config;
  config.threads = 2;
  varnel::bookscan::BookPipeline pipeline(config);
  for (auto _ : state) {
    auto result = pipeline.detect(spread.image, varnel::bookscan::Layout::Automatic);
    if (!result.ok || result.pages.size() != 2) state.SkipWithError(result.message.c_str());
    benchmark::DoNotOptimize(result);
  }
  cv::setNumThreads(threadsBefore);
}
BENCHMARK(BM_BookPipelineDetect12MP)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole default Book capture of one real 12 MP photograph without models
// (a photo of the development set enlarged to 4000 x 3000), as the Book
// module runs it in single-page mode: automatic layout with the side left
// to the single-page choice (of a spread only the page kept is flattened),
// detection and geometry, flattening by the text stages, gutter cleanup,
// then the black and white effect of the page kept, on two cores. The
// counters give each stage's share.
static void BM_BookCaptureRealPhoto12MP(benchmark::State& state, const char* file) {
  constexpr int kAutomaticSide = -1;
  const int threadsBefore = cv::getNumThreads();
  cv::setNumThreads(2);
  cv::Mat photo = cv::imread(std::string(LEAFWRIGHT_SOURCE_DIR) + "/sdk/tests/data/real/" + file, cv::IMREAD_COLOR);
  if (photo.empty()) {
    state.SkipWithError("development-set photo missing");
    return;
  }
  cv::Mat image;
  cv::resize(photo, image, photo.cols < photo.rows ? cv::Size(3000, 4000) : cv::Size(4000, 3000), 0, 0,
             cv::INTER_CUBIC);
  photo.release();
  varnel::bookscan::PipelineConfig config;
  config.threads = 2;
  config.glyphWarmup = true;
  config.automatic = true;
  varnel::bookscan::BookPipeline pipeline(config);
  // A first capture warms the pipeline and the allocator up; the app's
  // later captures are what this measures. It is of the mirrored photo: the
  // text stages keep what they found on the renders seen last, and a later
  // capture is of another page, so nothing of the measured one may be known.
  // The app holds one photograph per capture; the process's peak memory
  // should be that of a capture, not of this benchmark's spare copies, so
  // the photograph is mirrored back once the first capture is done.
  cv::Mat mirrored;
  cv::flip(image, mirrored, 1);
  image.release();
  pipeline.process(mirrored, varnel::bookscan::Layout::Automatic, nullptr, kAutomaticSide);
  cv::flip(mirrored, image, 1);
  mirrored.release();
  double detectMs = 0, flattenMs = 0, effectMs = 0, totalMs = 0, textMs = 0, samplingMs = 0, sheetMs = 0, floorMs = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto result = pipeline.process(image, varnel::bookscan::Layout::Automatic, nullptr, kAutomaticSide);
    const auto flattened = std::chrono::steady_clock::now();
    const int kept = result.success ? devset::capturedPage(result.detection, image.size()) : -1;
    if (kept < 0 || static_cast<size_t>(kept) >= result.pages.size()) {
      state.SkipWithError(result.message.c_str());
      break;
    }
    const auto& page = result.pages[static_cast<size_t>(kept)];
    varnel::bookscan::BookEffectRequest request;
    request.image = page.image;
    request.coverage = page.coverage;
    // The app's default look: black and white at the fine quality.
    request.preset = 2;
    varnel::bookscan::BookEffectResult effect;
    if (zv_bookscan_render_effect(&request, &effect) != 0) {
      state.SkipWithError(effect.error.c_str());
      break;
    }
    const auto end = std::chrono::steady_clock::now();
    const double pipelineMs = std::chrono::duration<double, std::milli>(flattened - start).count();
    detectMs += result.detection.elapsedMs + result.geometryMs;
    flattenMs += pipelineMs - result.detection.elapsedMs - result.geometryMs;
    // Within flattening: the text stages that refine the grid, and the
    // sampling of the page from the photograph.
    for (const auto& each : result.pages) {
      textMs += each.refinementMs;
      samplingMs += each.samplingMs;
    }
    // The sheet fit and the scoring of the base grids, as the record gives it.
    for (const auto& each : result.pages)
      if (const size_t at = each.geometryNote.find("base grid candidates ("); at != std::string::npos)
        sheetMs += std::atof(each.geometryNote.c_str() + at + 22);
    // The whole-row measure of each page and of its plain crop at the saved
    // size, against which the flattened page is kept: what it adds once the
    // page is flattened (the plain crop is cut and measured beside the
    // flattening, on the core it leaves idle).
    static const std::string floorKey = "by the whole-row bow at the saved size (";
    for (const auto& each : result.pages)
      if (const size_t at = each.geometryNote.find(floorKey); at != std::string::npos)
        floorMs += std::atof(each.geometryNote.c_str() + at + floorKey.size());
    effectMs += std::chrono::duration<double, std::milli>(end - flattened).count();
    totalMs += std::chrono::duration<double, std::milli>(end - start).count();
    benchmark::DoNotOptimize(effect);
  }
  if (totalMs > 0) {
    state.counters["detect_share"] = detectMs / totalMs;
    state.counters["flatten_cleanup_share"] = flattenMs / totalMs;
    state.counters["effect_share"] = effectMs / totalMs;
    state.counters["text_stages_share"] = textMs / totalMs;
    state.counters["sampling_share"] = samplingMs / totalMs;
    state.counters["sheet_fit_share"] = sheetMs / totalMs;
    state.counters["plain_crop_floor_share"] = floorMs / totalMs;
  }
  cv::setNumThreads(threadsBefore);
}
// A page filling the frame, a spread of two whole pages, and a lamp-lit
// cookbook page whose pale print the black and white deepens region by region.
BENCHMARK_CAPTURE(BM_BookCaptureRealPhoto12MP, page, "book/paperedge_1.jpg")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_BookCaptureRealPhoto12MP, spread, "openbook/ndl_1029114_5.jpg")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_BookCaptureRealPhoto12MP, pale_print_page, "openbook_hard/soviet_cookbook_129.jpg")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
