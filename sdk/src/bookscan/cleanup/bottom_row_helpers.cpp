/*
 * Traces a page pixel back through ctx.map to the photograph and judges the tone there. One test
 * walks from that point along a dark streak to see whether it runs past the page outline, the
 * other checks that no lighter surroundings enclose the point. Both return false as soon as
 * sampleSource fails. A small ordering predicate for value pairs stands apart from them.
 */
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include <opencv2/imgproc.hpp>

#include "bookscan/cleanup/page_cleanup_internal.h"

namespace varnel::bookscan::cleanup {

namespace {

double luma(const cv::Vec3b& c) { return 0.299 * c[2] + 0.587 * c[1] + 0.114 * c[0]; }

// Signed distance of a photograph point from the page outline, positive inside.
double outlineDistance(const std::vector<cv::Point2f>& outline, cv::Point2f p) {
  return cv::pointPolygonTest(outline, p, true);
}

}  // namespace

bool darkRunLeavesPage(const BottomRowContext& ctx, int x, int y, bool sideways) {
  const int width = ctx.page.cols, height = ctx.page.rows;
  const auto at = [&](int px, int py) { return ctx.map.at(static_cast<float>(px), static_cast<float>(py)); };
  const cv::Point2f p0 = at(x, y);
  cv::Point2f dir;
  // The direction is measured in the photograph by mapping two page points, so it follows local
  // warping. Sideways it points to the nearer side edge, otherwise towards larger y.
  if (sideways && x < width / 2)
    dir = at(0, y) - at(std::min(width - 1, 20), y);
  else if (sideways)
    dir = at(width - 1, y) - at(width < 22 ? 0 : width - 21, y);
  else
    dir = at(x, std::min(y + 10, height - 1)) - at(x, std::max(y - 10, 0));
  const double length = std::hypot(static_cast<double>(dir.x), static_cast<double>(dir.y));
  // Written as a negation so that a NaN length also returns here, before the division.
  if (!(length >= 1e-5)) return false;
  const double ux = dir.x / length, uy = dir.y / length;

  cv::Vec3b previous;
  if (!sampleSource(ctx.photograph, p0, previous)) return false;
  const double dark = ctx.reference[static_cast<size_t>(x)] - 4.0;
  if (luma(previous) >= dark) return false;
  int outside = outlineDistance(ctx.outline, p0) < -3.0 ? 1 : 0;
  const double scaled = std::rint(0.02 * ctx.photograph.rows);
  // A photograph of 3000 rows is walked for 60 pixels, one of 1000 rows for 24.
  const double limit = scaled < 25.0 ? 24.0 : scaled;
  for (int s = 2; s <= limit; s += 2) {
    const cv::Point2f p(static_cast<float>(p0.x + s * ux), static_cast<float>(p0.y + s * uy));
    cv::Vec3b c;
    if (!sampleSource(ctx.photograph, p, c)) return false;
    const double l = luma(c);
    if (l >= dark || std::abs(l - luma(previous)) > 32.0) return false;
    const int gbPrev = previous[1] - previous[0], grPrev = previous[1] - previous[2];
    if (std::abs(gbPrev - (c[1] - c[0])) > 14 || std::abs(grPrev - (c[1] - c[2])) > 14) return false;
    previous = c;
    // Three samples in a row must lie over 3 pixels outside, the start point included; one nearer
    // sample resets the count.
    if (outlineDistance(ctx.outline, p) < -3.0) {
      if (outside >= 2) return true;
      ++outside;
    } else {
      outside = 0;
    }
  }
  return false;
}

bool flatSourceTone(const BottomRowContext& ctx, int x, int y) {
  const cv::Point2f p = ctx.map.at(static_cast<float>(x), static_cast<float>(y));
  cv::Vec3b c0;
  if (!sampleSource(ctx.photograph, p, c0)) return false;
  const cv::Vec3b& own = ctx.page.at<cv::Vec3b>(y, x);
  for (int ch = 0; ch < 3; ++ch)
    if (std::abs(own[ch] - c0[ch]) > 8) return false;
  const double l0 = luma(c0);
  static const cv::Point2f kDirections[] = {{1.f, 0.f}, {0.f, 1.f}, {0.7071f, 0.7071f}, {0.7071f, -0.7071f}};
  for (const cv::Point2f& d : kDirections)
    for (int s : {1, 2}) {
      cv::Vec3b a, b;
      if (!sampleSource(ctx.photograph, p + d * static_cast<float>(s), a) ||
          !sampleSource(ctx.photograph, p - d * static_cast<float>(s), b))
        return false;
      // Taking the darker of two opposite samples lets a plain gradient pass. At distance 1, lumas
      // 203 and 230 around 200 pass, 204 and 230 do not.
      if (std::min(luma(a), luma(b)) - l0 > (s == 1 ? 3.5 : 6.0)) return false;
      for (int ch = 0; ch < 3; ++ch)
        if (std::min(a[ch], b[ch]) - c0[ch] > (s == 1 ? 5 : 8)) return false;
    }
  return true;
}

bool largerValueFirst(const std::pair<double, double>& a, const std::pair<double, double>& b) { return a.first > b.first; }

}  // namespace varnel::bookscan::cleanup
