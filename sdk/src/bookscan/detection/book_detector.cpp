// Book detector: chooses the model or the classical path, works at the
// analysis size and returns checked geometry in photograph pixels.

#include "bookscan/detection/book_detector.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>

#include <opencv2/imgproc.hpp>

#include "bookscan/detection/classical_detection.h"
#include "bookscan/detection/model_detection.h"
#include "bookscan/detection/page_quads.h"
#include "common/onnx_session.h"
#include "imaging/banded_filter.h"

namespace varnel::bookscan {

struct BookDetector::Impl {
  std::string error;
  std::unique_ptr<folica::OnnxSession> session;
};

namespace {

constexpr float kTolerance = 0.001f;

bool clampPoint(cv::Point2f& p, float maxX, float maxY) {
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  if (p.x < -kTolerance || p.y < -kTolerance || p.x > maxX + kTolerance || p.y > maxY + kTolerance) return false;
  p.x = std::clamp(p.x, 0.0f, maxX);
  p.y = std::clamp(p.y, 0.0f, maxY);
  return true;
}

void scalePoints(std::vector<cv::Point2f>& points, double sx, double sy) {
  for (auto& p : points) p = cv::Point2f(static_cast<float>(p.x * sx), static_cast<float>(p.y * sy));
}

}  // namespace

bool geometryWithinImage(DetectionResult& result, int width, int height) {
  if (result.pages.empty() || result.pages.size() > 2) return false;
  const float maxX = static_cast<float>(width - 1);
  const float maxY = static_cast<float>(height - 1);
  for (auto& page : result.pages) {
    for (auto& c : page.corners)
      if (!clampPoint(c, maxX, maxY)) return false;
    for (auto& p : page.outline)
      if (!clampPoint(p, maxX, maxY)) return false;
    const std::vector<cv::Point2f> quad(page.corners.begin(), page.corners.end());
    if (!cv::isContourConvex(quad) || cv::contourArea(quad, true) < 16.0) return false;
  }
  for (auto& p : result.spine)
    if (!clampPoint(p, maxX, maxY)) return false;
  return true;
}

BookDetector::BookDetector(DetectorConfig config) : config_(std::move(config)), impl_(std::make_shared<Impl>()) {
  config_.analysisMaxSide = std::clamp(config_.analysisMaxSide, 256, 2048);
  config_.threads = std::clamp(config_.threads, 1, 16);
  if (config_.modelPath.empty()) return;
  // Inference goes through OpenCV dnn, which has no per-session thread
  // setting; the detector never touches the process-wide thread count.
  try {
    impl_->session = std::make_unique<folica::OnnxSession>(config_.modelPath);
  } catch (const std::exception& e) {
    impl_->error = e.what();
    impl_->session.reset();
  }
}

const std::string& BookDetector::modelError() const { return impl_->error; }
bool BookDetector::hasModel() const { return impl_->session != nullptr; }

DetectionResult BookDetector::detect(const cv::Mat& image, Layout layout) const { return run(image, layout, false); }

DetectionResult BookDetector::detectPaperArea(const cv::Mat& image, Layout layout) const {
  return run(image, layout, true);
}

DetectionResult BookDetector::run(const cv::Mat& image, Layout layout, bool paperOnly) const {
  const auto start = std::chrono::steady_clock::now();
  DetectionResult result;
  result.sourceSize = cv::Size(image.cols, image.rows);
  const auto finish = [&]() {
    result.sourceSize = cv::Size(image.cols, image.rows);
    result.elapsedMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return result;
  };

  const int channels = image.channels();
  if (image.empty() || image.depth() != CV_8U || (channels != 1 && channels != 3 && channels != 4)) {
    result.message = "Detection requires a nonempty 8-bit gray, BGR, or BGRA image.";
    return finish();
  }
  if (image.rows < 80 || image.cols < 80) {
    result.message = "Image is too small for reliable page geometry.";
    return finish();
  }

  try {
    cv::Mat bgr;
    if (channels == 4)
      cv::cvtColor(image, bgr, cv::COLOR_BGRA2BGR);
    else if (channels == 1)
      cv::cvtColor(image, bgr, cv::COLOR_GRAY2BGR);
    else
      bgr = image;

    const double s = std::min(1.0, static_cast<double>(config_.analysisMaxSide) / std::max(image.rows, image.cols));
    const cv::Size analysis(std::max(1, static_cast<int>(std::nearbyint(image.cols * s))),
                            std::max(1, static_cast<int>(std::nearbyint(image.rows * s))));

    std::string modelError = impl_->error;
    if (paperOnly) {
      cv::Mat reduced = bgr;
      if (analysis != bgr.size()) folica::banded::resizeArea(bgr, reduced, analysis);
      neutraliseLight(reduced);
      result = paperAreaDetection(reduced, layout, bgr);
    } else if (impl_->session) {
      try {
        result = modelDetection(bgr, analysis, layout, *impl_->session, config_.experimental);
      } catch (const std::exception& e) {
        modelError = e.what();
        DetectionResult fresh;
        fresh.sourceSize = cv::Size(image.cols, image.rows);
        result = std::move(fresh);
      }
    }

    if (!paperOnly && (!impl_->session || !modelError.empty())) {
      if (layout == Layout::DominantPage) {
        result.method = "onnx-dominant-page-unavailable";
        result.message = "Dominant-page retry requires local segmentation; original image retained. " + modelError;
        return finish();
      }
      if (config_.experimental) {
        result.experimental = true;
        result.method = "onnx-paper-spine-partition-experimental-unavailable";
        result.reason = "neural_model_unavailable";
        result.message = "Experimental neural partition unavailable: " + modelError + "; original image retained.";
        return finish();
      }
      cv::Mat reduced = bgr;
      if (analysis != bgr.size()) folica::banded::resizeArea(bgr, reduced, analysis);
      neutraliseLight(reduced);
      result = classicalDetection(reduced, layout, bgr);
      if (!modelError.empty()) {
        result.method += "-model-unavailable";
        result.message = "Local detector unavailable: " + modelError + " Classical fallback: " + result.message;
      }
    }

    const double sx = static_cast<double>(image.cols) / analysis.width;
    const double sy = static_cast<double>(image.rows) / analysis.height;
    for (auto& page : result.pages) {
      for (auto& c : page.corners) c = cv::Point2f(static_cast<float>(c.x * sx), static_cast<float>(c.y * sy));
      scalePoints(page.outline, sx, sy);
      page.outputSize = quadSize(page.corners);
    }
    scalePoints(result.spine, sx, sy);
    if (result.ok && !geometryWithinImage(result, image.cols, image.rows)) {
      result.ok = false;
      result.pages.clear();
      result.spine.clear();
      result.message +=
          " Detected page geometry extends outside the photo or is degenerate; retain the original and adjust the "
          "visible boundary manually.";
    }
  } catch (const std::exception& e) {
    result.ok = false;
    result.pages.clear();
    result.spine.clear();
    result.message = std::string("Detection failed; retain the original: ") + e.what();
  }
  return finish();
}

}  // namespace varnel::bookscan
