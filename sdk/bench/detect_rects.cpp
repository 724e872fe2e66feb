#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "../tests/support/photo_scenes.h"
#include "../tests/support/preview_frame.h"
#include "../tests/support/textbook_scanner.h"
#include "common/image.h"
#include "folica/folica.h"

// Runs the detection on `image` for every iteration; `found` judges the
// result. Argument 2 of the benchmark is the OpenCV thread count.
template <typename Check>
static void detectLoop(benchmark::State& state, const folica_image* image, Check found) {
  setenv("FOLICA_DOCALIGNER_MODEL", "/nonexistent/document-model.onnx", 1);
  const int threadsBefore = cv::getNumThreads();
  if (state.range(2) > 0) cv::setNumThreads(static_cast<int>(state.range(2)));
  folica_rect_detect_config config = folica_create_default_rect_detect_config();
  config.refine_edges = 1;
  for (auto _ : state) {
    folica_detection_result* result = folica_detect_rects(const_cast<folica_image*>(image), &config);
    if (!result || !found(*result)) state.SkipWithError("page not found");
    benchmark::DoNotOptimize(result);
    folica_free_detection_result(result);
  }
  cv::setNumThreads(threadsBefore);
}

// folica_detect_rects on a camera-like frame with one rotated page, on the
// classical path (no model installed). The 1920x1080 frame is the live
// preview case. Argument 2 is the OpenCV thread count (1 = one core).
static void BM_DetectRectsClassical(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  cv::Mat frame(h, w, CV_8UC4, cv::Scalar(50, 55, 60, 255));
  for (int y = 0; y < h; ++y) frame.row(y) += cv::Scalar::all(10 * std::sin(y * 30.0 / h));
  const cv::RotatedRect page(cv::Point2f(w * 0.5f, h * 0.52f), cv::Size2f(w * 0.34f, h * 0.8f), 8);
  cv::Point2f corners[4];
  page.points(corners);
  std::vector<cv::Point> poly(corners, corners + 4);
  cv::fillConvexPoly(frame, poly, cv::Scalar(232, 235, 236, 255), cv::LINE_AA);
  cv::Mat noise(h, w, CV_8UC4);
  cv::randu(noise, cv::Scalar::all(0), cv::Scalar::all(6));
  frame += noise;
  folica::ImagePtr image(folica::wrapImage(frame, FOLICA_PIXEL_BGRA));
  detectLoop(state, image.get(), [](const folica_detection_result& r) { return r.count == 1; });
}
BENCHMARK(BM_DetectRectsClassical)
    ->ArgNames({"width", "height", "threads"})
    ->Args({1920, 1080, 1})
    ->Args({4208, 3120, 1})
    ->Args({1920, 1080, 0})
    ->Args({4208, 3120, 0})
    ->Unit(benchmark::kMillisecond);

// The same on phone-photo-like scenes: a printed page on a wooden desk with
// perspective, curl, uneven light, noise and JPEG, as a document camera or a
// phone sees it.
static void BM_DetectRectsPhoto(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const float s = h / 1080.0f;
  const photo::Quad quad = photo::outline({w * 0.5f, h * 0.52f}, 600 * s, 850 * s, -7, 0.04f);
  const photo::Scene scene =
      photo::photograph(cv::Size(w, h), photo::Desk::DarkWood, photo::Content::Letter, quad, 5);
  folica::ImagePtr image(folica::wrapImage(scene.image, FOLICA_PIXEL_BGR));
  const float tolerance = 0.015f * photo::diagonal(cv::Size(w, h));
  detectLoop(state, image.get(), [&](const folica_detection_result& r) {
    return r.count == 1 && photo::cornerError(r.rects[0].corners, scene.page) <= tolerance;
  });
}
BENCHMARK(BM_DetectRectsPhoto)
    ->ArgNames({"width", "height", "threads"})
    ->Args({1920, 1080, 1})
    ->Args({4208, 3120, 1})
    ->Unit(benchmark::kMillisecond);

// folica_detect_rects beside the textbook contour scanner (grey, 5x5 blur,
// Canny 75/200, closing, largest convex four-point contour on a 500-row
// copy) on one core, on the same photo-like scene at full size (12 MP),
// as a 1920x1080 frame and as the 640-wide copies the live preview uses
// (16:9 and 4:3).
// Argument 2 picks the method: 0 the detector, 1 the scanner.
static void BM_DetectRectsVersusScanner(benchmark::State& state) {
  setenv("FOLICA_DOCALIGNER_MODEL", "/nonexistent/document-model.onnx", 1);
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  static const photo::Scene scene = photo::photograph(
      cv::Size(4000, 3000), photo::Desk::DarkWood, photo::Content::Letter,
      photo::outline({2000, 1560}, 1800, 2400, -7, 0.04f), 5);
  cv::Mat frame;
  cv::resize(scene.image, frame, cv::Size(w, h), 0, 0, cv::INTER_AREA);
  const int threadsBefore = cv::getNumThreads();
  cv::setNumThreads(1);
  folica::ImagePtr image(folica::wrapImage(frame, FOLICA_PIXEL_BGR));
  folica_rect_detect_config config = folica_create_default_rect_detect_config();
  config.refine_edges = 1;
  for (auto _ : state) {
    if (state.range(2) == 0) {
      folica_detection_result* result = folica_detect_rects(image.get(), &config);
      if (!result || result->count != 1) state.SkipWithError("page not found");
      folica_free_detection_result(result);
    } else {
      const auto quad = textbook::scan(frame);
      if (!quad) state.SkipWithError("scanner found nothing");
      benchmark::DoNotOptimize(quad);
    }
  }
  cv::setNumThreads(threadsBefore);
}
BENCHMARK(BM_DetectRectsVersusScanner)
    ->ArgNames({"width", "height", "scanner"})
    ->Args({4000, 3000, 0})
    ->Args({4000, 3000, 1})
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->Args({640, 360, 0})
    ->Args({640, 360, 1})
    ->Args({640, 480, 0})
    ->Args({640, 480, 1})
    ->Unit(benchmark::kMillisecond);

// The same comparison on what the live preview really hands the detector:
// the 640-wide copies (Qt's fast scaling) of every real photo of the
// document set, landscape (640 x 474-480) and portrait (640 x 660-862)
// alike. One iteration detects once on every frame; the ratio of the two
// medians is the preview's cost against the scanner's on real material.
// Argument 0 picks the method: 0 the detector, 1 the scanner.
static std::vector<cv::Mat> previewCopiesOf(const std::string& folder) {
  std::vector<std::filesystem::path> files;
  const std::filesystem::path dir = std::string(LEAFWRIGHT_SOURCE_DIR) + "/sdk/tests/data/real/" + folder;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (entry.path().extension() == ".jpg") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  std::vector<cv::Mat> copies;
  for (const auto& file : files) {
    const cv::Mat photo = cv::imread(file.string(), cv::IMREAD_COLOR);
    if (!photo.empty()) copies.push_back(devset::previewCopy(photo));
  }
  return copies;
}

static const std::vector<cv::Mat>& realPreviewFrames() {
  static const std::vector<cv::Mat> frames = previewCopiesOf("document");
  return frames;
}

static void detectOnEveryFrame(benchmark::State& state, const std::vector<cv::Mat>& frames) {
  setenv("FOLICA_DOCALIGNER_MODEL", "/nonexistent/document-model.onnx", 1);
  if (frames.empty()) {
    state.SkipWithError("no real document photos");
    return;
  }
  const int threadsBefore = cv::getNumThreads();
  cv::setNumThreads(1);
  std::vector<folica::ImagePtr> images;
  for (const cv::Mat& frame : frames) images.emplace_back(folica::wrapImage(frame, FOLICA_PIXEL_BGR));
  folica_rect_detect_config config = folica_create_default_rect_detect_config();
  config.refine_edges = 1;
  for (auto _ : state) {
    for (size_t i = 0; i < frames.size(); ++i) {
      if (state.range(0) == 0) {
        folica_detection_result* result = folica_detect_rects(images[i].get(), &config);
        benchmark::DoNotOptimize(result);
        folica_free_detection_result(result);
      } else {
        const auto quad = textbook::scan(frames[i]);
        benchmark::DoNotOptimize(quad);
      }
    }
  }
  state.counters["frames"] = static_cast<double>(frames.size());
  cv::setNumThreads(threadsBefore);
}

static void BM_DetectRectsRealPreviewFrames(benchmark::State& state) { detectOnEveryFrame(state, realPreviewFrames()); }
BENCHMARK(BM_DetectRectsRealPreviewFrames)->ArgNames({"scanner"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Only the 16:9 frames (640 x 360, the video frames of the set): the preview's
// own working size, on textured desks, where the detector's fixed steps
// weigh most against the scanner's.
static void BM_DetectRectsRealWidePreviewFrames(benchmark::State& state) {
  static const std::vector<cv::Mat> wide = [] {
    std::vector<cv::Mat> frames;
    for (const cv::Mat& frame : realPreviewFrames())
      if (frame.cols * 9 == frame.rows * 16) frames.push_back(frame);
    return frames;
  }();
  detectOnEveryFrame(state, wide);
}
BENCHMARK(BM_DetectRectsRealWidePreviewFrames)->ArgNames({"scanner"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The preview frames of white sheets on pale grounds, where no edge look
// outlines a sheet and the pale look searches every frame: its cost on a
// 640-wide frame is what these take beyond the desk frames' detector.
static void BM_DetectRectsPalePreviewFrames(benchmark::State& state) {
  static const std::vector<cv::Mat> frames = previewCopiesOf("document_pale");
  detectOnEveryFrame(state, frames);
}
BENCHMARK(BM_DetectRectsPalePreviewFrames)->ArgNames({"scanner"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
