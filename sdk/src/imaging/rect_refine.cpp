// Edge refinement of a classical quadrilateral: its sides come from a closed,
// dilated edge map or from rectangle fits to blobs, so each side is re-fitted
// to the hull points along it and then shifted onto the strongest nearby edge.

#include <algorithm>
#include <array>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "imaging/rect_detector.h"

namespace folica {
namespace rect_detail {

namespace {

struct Line {
  cv::Point2f dir{0, 0};
  cv::Point2f point{0, 0};
};

int roundHalfAway(float v) { return static_cast<int>(std::round(v)); }

// Corner k is where side k-1 meets side k; parallel neighbours leave it be.
void rebuildCorners(std::vector<cv::Point>& quad, const std::array<Line, 4>& lines, int cols, int rows) {
  for (int k = 0; k < 4; ++k) {
    const Line& prev = lines[(k + 3) % 4];
    const Line& next = lines[k];
    const cv::Point2f p = prev.point, v = prev.dir, q = next.point, w = next.dir;
    const float det = w.y * v.x - w.x * v.y;
    if (std::abs(det) < 0.00001f) continue;
    const cv::Point2f qp = q - p;
    const float t = (qp.x * w.y - qp.y * w.x) / det;
    const cv::Point2f corner = p + t * v;
    quad[k] = {std::clamp(roundHalfAway(corner.x), 0, cols - 1), std::clamp(roundHalfAway(corner.y), 0, rows - 1)};
  }
}

// Hull points within a side's tolerance, and how much of the side's length
// they span.
float sidePoints(const std::vector<cv::Point2f>& outline, cv::Point2f a, cv::Point2f d, float len,
                 std::vector<cv::Point2f>& near) {
  const float tolerance = std::max(0.015f * len, 2.0f);
  const float reach = 0.12f * len;
  near.clear();
  float first = len + reach, last = -reach;
  for (const cv::Point2f& h : outline) {
    const cv::Point2f pa = h - a;
    const float t = pa.dot(d) / len;
    const float dist = std::abs(pa.x * d.y - pa.y * d.x) / len;
    if (t >= -reach && t <= len + reach && dist <= tolerance) {
      near.push_back(h);
      first = std::min(first, t);
      last = std::max(last, t);
    }
  }
  return near.empty() ? 0.0f : last - first;
}

void fitSidesToHull(std::vector<cv::Point>& quad, const std::vector<cv::Point>& hull, int cols, int rows) {
  const std::vector<cv::Point2f> corners(hull.begin(), hull.end());
  std::vector<cv::Point2f> dense;
  std::array<Line, 4> lines{};
  for (int k = 0; k < 4; ++k) {
    const cv::Point2f a = quad[k], b = quad[(k + 1) % 4];
    const cv::Point2f d = b - a;
    const float len = std::sqrt(d.dot(d));
    if (len < 0.00001f) continue;
    std::vector<cv::Point2f> near;
    // A long straight run of the hull has only its two ends among the hull's
    // corners; when one end lies just beyond the tolerance, the corners left
    // cluster at the other end and their line can point anywhere. The run
    // itself, sampled every two pixels or so, is fitted instead.
    if (sidePoints(corners, a, d, len, near) < 0.5f * len) {
      if (dense.empty())
        for (size_t i = 0; i < corners.size(); ++i) {
          const cv::Point2f from = corners[i], step = corners[(i + 1) % corners.size()] - from;
          const int n = std::max(1, static_cast<int>(std::sqrt(step.dot(step)) / 2.0f));
          for (int s = 0; s < n; ++s) dense.push_back(from + step * (static_cast<float>(s) / static_cast<float>(n)));
        }
      sidePoints(dense, a, d, len, near);
    }
    if (near.size() >= 2) {
      cv::Vec4f fit;
      cv::fitLine(near, fit, cv::DIST_L2, 0, 0.01, 0.01);
      lines[k] = {{fit[0], fit[1]}, {fit[2], fit[3]}};
    } else {
      lines[k] = {d / len, a};
    }
  }
  rebuildCorners(quad, lines, cols, rows);
}

void shiftSidesToEdges(std::vector<cv::Point>& quad, const cv::Mat& grey, const cv::Mat& gradient) {
  const int rows = grey.rows, cols = grey.cols;
  cv::Point2f c(0, 0);
  for (const cv::Point& p : quad) c += cv::Point2f(p);
  c *= 0.25f;
  const int radius = refineSearchRadius(rows, cols);
  auto inside = [&](int x, int y) { return x >= 0 && x < cols && y >= 0 && y < rows; };

  std::array<Line, 4> lines{};
  for (int k = 0; k < 4; ++k) {
    const cv::Point2f a = quad[k], b = quad[(k + 1) % 4];
    const cv::Point2f d = b - a;
    const float len = std::sqrt(d.dot(d));
    if (len < 0.00001f) {
      lines[k] = {{1, 0}, a};
      continue;
    }
    const cv::Point2f u = d / len;
    const cv::Point2f m = (a + b) * 0.5f;
    const float s = u.x * (c.y - m.y) - u.y * (c.x - m.x);
    const cv::Point2f n = s > 0 ? cv::Point2f(u.y, -u.x) : cv::Point2f(-u.y, u.x);  // away from the centre
    const int samples = std::clamp(static_cast<int>(len / 20.0f), 12, 48);

    float responseAtZero = -1;
    float bestRank = -1000000000.0f;
    int bestOffset = 0;
    float bestResponse = 0;
    for (int o = -radius; o <= radius; ++o) {
      float sum = 0;
      int counted = 0;
      for (int i = 1; i <= samples; ++i) {
        const cv::Point2f p = a + d * (static_cast<float>(i) / static_cast<float>(samples + 1)) + static_cast<float>(o) * n;
        const cv::Point2f pin = p - 2.0f * n, pout = p + 2.0f * n;
        const int px = roundHalfAway(p.x), py = roundHalfAway(p.y);
        const int ix = roundHalfAway(pin.x), iy = roundHalfAway(pin.y);
        const int ox = roundHalfAway(pout.x), oy = roundHalfAway(pout.y);
        if (!inside(px, py) || !inside(ix, iy) || !inside(ox, oy)) continue;
        sum += gradient.at<float>(py, px) +
               2.0f * std::abs(static_cast<float>(grey.at<uchar>(iy, ix)) - static_cast<float>(grey.at<uchar>(oy, ox)));
        ++counted;
      }
      if (counted == 0) continue;
      const float response = sum / static_cast<float>(counted);
      if (o == 0) responseAtZero = response;
      const float rank = response - 2.0f * static_cast<float>(std::abs(o));
      if (rank > bestRank) {
        bestRank = rank;
        bestOffset = o;
        bestResponse = response;
      }
    }
    // A side moves only for a clearly stronger edge.
    int chosen = bestOffset;
    if (responseAtZero > 0 && bestResponse < 1.15f * responseAtZero) chosen = 0;
    lines[k] = {u, a + static_cast<float>(chosen) * n};
  }
  rebuildCorners(quad, lines, cols, rows);
}

}  // namespace

int refineSearchRadius(int rows, int cols) {
  const int r = static_cast<int>(std::round(0.08 * std::min(rows, cols)));
  return std::clamp(r, 10, 50);
}

void refineQuad(std::vector<cv::Point>& quad, const std::vector<cv::Point>& hull, const cv::Mat& grey,
                const cv::Mat& gradient) {
  if (quad.size() != 4 || grey.empty()) return;
  if (!hull.empty()) fitSidesToHull(quad, hull, grey.cols, grey.rows);
  shiftSidesToEdges(quad, grey, gradient);
}

}  // namespace rect_detail
}  // namespace folica
