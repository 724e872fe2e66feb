#pragma once

// Synthetic camera scenes: bright pages drawn on a desk, with the corners
// they were drawn at.

#include <algorithm>
#include <array>
#include <cmath>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "common/image.h"
#include "folica/folica_detect.h"
#include "support/photo_scenes.h"

namespace scenes {

using Quad = std::array<cv::Point2f, 4>;

// A dark desk, plain or with a wood-like grain.
inline cv::Mat desk(int width, int height, bool textured) {
  cv::Mat img(height, width, CV_8UC3, cv::Scalar(45, 50, 55));
  if (textured) {
    for (int y = 0; y < height; ++y) {
      const double v = 50 + 14 * std::sin(y * 0.045) + 6 * std::sin(y * 0.23 + 1.0);
      img.row(y).setTo(cv::Scalar(v * 0.8, v * 0.95, v * 1.1));
    }
  }
  return img;
}

// What a camera adds to the drawn scene: a little optical blur and sensor
// noise.
inline void camera(cv::Mat& img, double noise = 3.0, uint64_t seed = 7) {
  cv::GaussianBlur(img, img, cv::Size(0, 0), 1.0);
  cv::Mat n(img.size(), CV_16SC(img.channels()));
  cv::RNG rng(seed);
  rng.fill(n, cv::RNG::NORMAL, cv::Scalar::all(0), cv::Scalar::all(noise));
  cv::Mat wide;
  img.convertTo(wide, CV_16SC(img.channels()));
  wide += n;
  wide.convertTo(img, img.type());
}

// A rectangle of the given size centred at `centre`, turned by `degrees`,
// optionally foreshortened (top edge narrower by `perspective` of its width).
inline Quad page(cv::Point2f centre, float w, float h, float degrees, float perspective = 0) {
  return photo::outline(centre, w, h, degrees, perspective);
}

// Fills the page with paper and a few dark text lines.
inline void drawPage(cv::Mat& img, const Quad& q, int paper = 235, bool text = true) {
  constexpr int kShift = 4;
  std::vector<cv::Point> pts;
  for (const auto& p : q) pts.emplace_back(cvRound(p.x * (1 << kShift)), cvRound(p.y * (1 << kShift)));
  cv::fillConvexPoly(img, pts, cv::Scalar(paper, paper, paper - 5), cv::LINE_AA, kShift);
  if (!text) return;
  for (int line = 0; line < 8; ++line) {
    const float t = 0.15f + line * 0.09f;
    const cv::Point2f l = q[0] + (q[3] - q[0]) * t, r = q[1] + (q[2] - q[1]) * t;
    const cv::Point2f a = l + (r - l) * 0.15f, b = l + (r - l) * (line % 3 == 2 ? 0.55f : 0.85f);
    cv::line(img, a, b, cv::Scalar(60, 60, 60), 2, cv::LINE_AA);
  }
}

// The corner order the detectors promise: top-left, top-right,
// bottom-right, bottom-left on screen.
inline Quad screenOrder(Quad q) {
  std::stable_sort(q.begin(), q.end(), [](auto a, auto b) { return a.x + a.y < b.x + b.y; });
  if (!((q[1].y - q[1].x) < (q[2].y - q[2].x))) std::swap(q[1], q[2]);
  return {q[0], q[1], q[3], q[2]};
}

inline float maxCornerError(const folica_detected_rect& r, const Quad& expected) {
  float worst = 0;
  for (int i = 0; i < 4; ++i)
    worst = std::max(worst, static_cast<float>(cv::norm(cv::Point2f(r.corners[i].x, r.corners[i].y) - expected[i])));
  return worst;
}

inline float diagonal(const cv::Mat& img) { return std::sqrt(float(img.cols * img.cols + img.rows * img.rows)); }

// A record over the matrix's pixels (no copy, no reference counting).
inline void recordOf(const cv::Mat& m, folica_image& r) {
  r.data = m.data;
  r.width = m.cols;
  r.height = m.rows;
  r.channels = m.channels();
  r.stride = static_cast<int32_t>(m.step[0]);
  r.data_size = static_cast<int32_t>(m.step[0] * m.rows);
  r.format = m.channels() == 4 ? FOLICA_PIXEL_BGRA : m.channels() == 3 ? FOLICA_PIXEL_BGR : FOLICA_PIXEL_GRAY8;
}

}  // namespace scenes
