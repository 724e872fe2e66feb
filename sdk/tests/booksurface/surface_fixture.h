#pragma once

// Page geometries made from a drawn spread's truth, the way the detector
// hands them to the page-surface layer.

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "bookscan/surface/page_surface.h"
#include "bookscan/control/processing.h"
#include "support/book_spread.h"

namespace surface_fixture {

using varnel::bookscan::DetectionResult;
using varnel::bookscan::PageGeometry;

inline cv::Size nominalSize(const book_spread::Quad& c) {
  const double w = std::max(cv::norm(c[1] - c[0]), cv::norm(c[2] - c[3]));
  const double h = std::max(cv::norm(c[3] - c[0]), cv::norm(c[2] - c[1]));
  return cv::Size(static_cast<int>(std::lround(w)), static_cast<int>(std::lround(h)));
}

// Page `index` of a drawn spread with only its outline and corners: the
// surface fits its edges itself.
inline PageGeometry outlinePage(const book_spread::Spread& s, int index) {
  PageGeometry page;
  page.outline = s.truth.outlines[static_cast<size_t>(index)];
  for (int i = 0; i < 4; ++i) page.corners[static_cast<size_t>(i)] = s.truth.corners[static_cast<size_t>(index)][static_cast<size_t>(i)];
  page.outputSize = nominalSize(s.truth.corners[static_cast<size_t>(index)]);
  return page;
}

inline std::vector<cv::Point2f> slice(const std::vector<cv::Point2f>& v, size_t from, size_t to) {
  return std::vector<cv::Point2f>(v.begin() + static_cast<std::ptrdiff_t>(from), v.begin() + static_cast<std::ptrdiff_t>(to) + 1);
}

// The drawn page with its four edges given explicitly (the left page's
// outline runs top, inner side, bottom; the right page's top, bottom, inner
// side), the inner edges shared point for point.
inline PageGeometry edgePage(const book_spread::Spread& s, int index) {
  PageGeometry page = outlinePage(s, index);
  const auto& o = page.outline;  // 65 + 63 + 65 points
  if (index == 0) {
    page.edges[0] = slice(o, 0, 64);
    page.edges[1] = slice(o, 64, 128);
    page.edges[2] = slice(o, 128, 192);
    page.edges[3] = {o[192], o[0]};
  } else {
    page.edges[0] = slice(o, 0, 64);
    page.edges[1] = {o[64], o[65]};
    page.edges[2] = slice(o, 65, 129);
    page.edges[3] = slice(o, 129, 192);
    page.edges[3].push_back(o[0]);
  }
  return page;
}

inline DetectionResult spreadDetection(const book_spread::Spread& s) {
  DetectionResult d;
  d.ok = true;
  d.sourceSize = s.image.size();
  d.pages = {edgePage(s, 0), edgePage(s, 1)};
  d.spine = s.truth.gutter;
  d.method = "drawn";
  return d;
}

// The message of the exception `f` throws, empty when it throws none.
inline std::string thrown(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// n points evenly from a to b.
inline std::vector<cv::Point2f> line(cv::Point2f a, cv::Point2f b, int n) {
  std::vector<cv::Point2f> out;
  for (int i = 0; i < n; ++i) out.push_back(a + (b - a) * (static_cast<float>(i) / (n - 1)));
  return out;
}

// A page with straight explicit edges between four corners.
inline PageGeometry quadPage(const std::array<cv::Point2f, 4>& c, int points = 9) {
  PageGeometry p;
  p.corners = c;
  for (int i = 0; i < 4; ++i) p.edges[static_cast<size_t>(i)] = line(c[static_cast<size_t>(i)], c[static_cast<size_t>((i + 1) % 4)], points);
  return p;
}

inline PageGeometry rectPage(cv::Rect2f r, int points = 9) {
  PageGeometry p = quadPage({cv::Point2f(r.x, r.y), cv::Point2f(r.x + r.width, r.y),
                             cv::Point2f(r.x + r.width, r.y + r.height), cv::Point2f(r.x, r.y + r.height)},
                            points);
  p.outputSize = cv::Size(static_cast<int>(r.width), static_cast<int>(r.height));
  return p;
}

// Sets the calling thread's cancel flag for the lifetime of the object.
class Cancelled {
 public:
  Cancelled() : scope_(control()) {}

 private:
  static varnel::bookscan::Control control() {
    static const unsigned char flag = 1;
    varnel::bookscan::Control c;
    c.cancelFlag = &flag;
    return c;
  }
  varnel::bookscan::ScopedControl scope_;
};

// Largest distance from the points of `a` to the polyline `b`.
inline double distanceTo(const std::vector<cv::Point2f>& a, const std::vector<cv::Point2f>& b) {
  return book_spread::polylineDistance(a, b);
}

}  // namespace surface_fixture

namespace surface_fixture {

// Moves the points of `points` by `depth` * sin(pi * share) along the
// inward normal of the chord `from` -> `to`, share = position along the
// chord: a detected bottom that bows away from the paper into the page.
inline void bowInward(std::vector<cv::Point2f>& points, cv::Point2f from, cv::Point2f to, float depth) {
  const cv::Point2f d = to - from;
  const float len2 = d.dot(d);
  const float len = std::sqrt(len2);
  const cv::Point2f inward(-d.y / len, d.x / len);  // `from` -> `to` runs right to left along a bottom
  for (auto& p : points) {
    const float share = std::clamp((p - from).dot(d) / len2, 0.f, 1.f);
    p += inward * (depth * std::sin(static_cast<float>(CV_PI) * share));
  }
}

}  // namespace surface_fixture
