#include <cmath>

#include <opencv2/imgproc.hpp>

#include "imaging/image_processor.h"

namespace folica {

namespace {
// OpenCV's own limit on line thickness; larger values make it throw.
constexpr int kMaxThickness = 32767;
}  // namespace

folica_frame_change_result* ImageProcessor::detectFrameChange(const folica_image* a, const folica_image* b,
                                                              const folica_frame_change_config* config) {
  if (!a || !b || !config) return nullptr;
  if (a->width != b->width || a->height != b->height || a->channels != b->channels) return nullptr;
  if (!std::isfinite(config->similarity_threshold) || !std::isfinite(config->pixel_threshold)) return nullptr;
  const cv::Mat ma = wrapPixels(a);
  const cv::Mat mb = wrapPixels(b);
  if (ma.empty() || mb.empty()) return nullptr;

  ImagePtr greyA, greyB;
  cv::Mat ga = ma, gb = mb;
  if (a->channels >= 2) {
    greyA.reset(toGrayscale(a));
    if (!greyA) return nullptr;
    greyB.reset(toGrayscale(b));
    if (!greyB) return nullptr;
    ga = wrapPixels(greyA.get());
    gb = wrapPixels(greyB.get());
  }

  cv::Mat diff;
  cv::absdiff(ga, gb, diff);
  cv::Mat mask;
  cv::threshold(diff, mask, static_cast<double>(config->pixel_threshold), 255.0, cv::THRESH_BINARY);
  const int changed = cv::countNonZero(mask);
  const float total = static_cast<float>(a->width * a->height);

  auto* result = new folica_frame_change_result{};
  result->changed_pixels = changed;
  result->similarity = 1.0f - static_cast<float>(changed) / total;
  result->mean_difference = static_cast<float>(cv::mean(diff)[0]);
  result->changed =
      (changed >= config->min_changed_pixels && config->similarity_threshold > result->similarity) ? 1 : 0;
  return result;
}

folica_image* ImageProcessor::drawRects(const folica_image* image, const folica_detection_result* rects,
                                        const folica_rect_detect_config* config) {
  if (!image || !image->data || !rects || !config) return nullptr;
  const cv::Mat src = wrapPixels(image);
  if (src.empty()) return nullptr;
  // Refused before drawing: a count without an array, corners that have no
  // integer pixel, and a thickness OpenCV would reject.
  if (rects->count > 0 && !rects->rects) return nullptr;
  if (config->line_thickness < 1 || config->line_thickness > kMaxThickness) return nullptr;
  for (int32_t i = 0; i < rects->count; ++i) {
    const folica_detected_rect& rect = rects->rects[i];
    for (int k = 0; k < std::min<int32_t>(rect.corner_count, 4); ++k) {
      const folica_point2f& c = rect.corners[k];
      if (!(std::fabs(c.x) < 2147483520.0f) || !(std::fabs(c.y) < 2147483520.0f)) return nullptr;
    }
  }
  cv::Mat out = src.clone();

  cv::Scalar colour;
  const int r = config->color[0], g = config->color[1], b = config->color[2];
  switch (out.channels()) {
    case 3: colour = cv::Scalar(b, g, r); break;
    case 4: colour = cv::Scalar(b, g, r, 255); break;
    // Summed in 64 bits: the components are any int32 the caller put in.
    default: colour = cv::Scalar(static_cast<double>((int64_t{r} + g + b) / 3)); break;
  }

  for (int32_t i = 0; i < rects->count; ++i) {
    const folica_detected_rect& rect = rects->rects[i];
    if (rect.corner_count < 3) continue;
    const int n = std::min<int32_t>(rect.corner_count, 4);
    cv::Point pts[4];
    for (int k = 0; k < n; ++k)
      pts[k] = cv::Point(static_cast<int>(rect.corners[k].x), static_cast<int>(rect.corners[k].y));
    for (int k = 0; k < n; ++k)
      cv::line(out, pts[k], pts[(k + 1) % n], colour, config->line_thickness, cv::LINE_8, 0);
  }
  return imageFromMat(out);
}

}  // namespace folica
