// Page quadrilaterals, spine tracing and the spread split shared by the
// classical and the model page detectors.

#include "bookscan/detection/page_quads.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>

#include <opencv2/imgproc.hpp>

namespace varnel::bookscan {
namespace {

float sideLength(const cv::Point2f& a, const cv::Point2f& b) {
  const float dx = a.x - b.x;
  const float dy = a.y - b.y;
  return static_cast<float>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
}

std::vector<cv::Point2f> mapPoints(const std::vector<cv::Point2f>& points, const cv::Mat& h) {
  std::vector<cv::Point2f> out;
  if (points.empty()) return out;
  cv::perspectiveTransform(points, out, h);
  return out;
}

Quad rectified(cv::Size size) {
  const float w = static_cast<float>(size.width - 1);
  const float h = static_cast<float>(size.height - 1);
  return {cv::Point2f(0, 0), cv::Point2f(w, 0), cv::Point2f(w, h), cv::Point2f(0, h)};
}

// The quad with the corners' perspective that takes in the whole contour.
Quad enclosingQuad(const std::vector<cv::Point>& contour, const Quad& corners) {
  const cv::Size size = quadSize(corners);
  const cv::Mat h = quadHomography(corners);
  std::vector<cv::Point2f> points(contour.begin(), contour.end());
  const std::vector<cv::Point2f> mapped = mapPoints(points, h);
  float minX = 0, minY = 0, maxX = static_cast<float>(size.width - 1), maxY = static_cast<float>(size.height - 1);
  for (const auto& p : mapped) {
    minX = std::min(minX, p.x);
    minY = std::min(minY, p.y);
    maxX = std::max(maxX, p.x);
    maxY = std::max(maxY, p.y);
  }
  const Quad box = {cv::Point2f(minX, minY), cv::Point2f(maxX, minY), cv::Point2f(maxX, maxY),
                    cv::Point2f(minX, maxY)};
  return transform(box, h.inv());
}

// Corners in the quad's order: the one nearest the top left first, then
// clockwise on the screen.
Quad orderedCorners(std::array<cv::Point2f, 4> corners) {
  cv::Point2f centroid(0, 0);
  for (const auto& c : corners) centroid += c;
  centroid *= 0.25f;
  std::stable_sort(corners.begin(), corners.end(), [&](const cv::Point2f& a, const cv::Point2f& b) {
    return ::atan2f(a.y - centroid.y, a.x - centroid.x) < ::atan2f(b.y - centroid.y, b.x - centroid.x);
  });
  int first = 0;
  for (int i = 1; i < 4; ++i)
    if (corners[i].x + corners[i].y < corners[first].x + corners[first].y) first = i;
  Quad ordered;
  for (int i = 0; i < 4; ++i) ordered[i] = corners[(first + i) % 4];
  return ordered;
}

}  // namespace

cv::Size quadSize(const Quad& q) {
  const float w = std::max(sideLength(q[0], q[1]), sideLength(q[3], q[2]));
  const float h = std::max(sideLength(q[0], q[3]), sideLength(q[1], q[2]));
  return {std::max(2, static_cast<int>(std::lround(w))), std::max(2, static_cast<int>(std::lround(h)))};
}

cv::Mat quadHomography(const Quad& q) {
  const Quad r = rectified(quadSize(q));
  return cv::getPerspectiveTransform(q.data(), r.data(), cv::DECOMP_LU);
}

std::vector<cv::Point> largestContour(cv::Mat mask, double minArea) {
  const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_ELLIPSE, {5, 5});
  cv::morphologyEx(mask, mask, cv::MORPH_CLOSE, kernel);
  std::vector<std::vector<cv::Point>> contours;
  cv::findContours(mask, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
  double best = minArea;
  std::vector<cv::Point> result;
  for (auto& c : contours) {
    const double area = std::abs(cv::contourArea(c));
    if (area > best) {
      best = area;
      result = std::move(c);
    }
  }
  return result;
}

Quad contourQuad(const std::vector<cv::Point>& contour) {
  std::vector<cv::Point> hull;
  cv::convexHull(contour, hull);
  const double perimeter = cv::arcLength(hull, true);
  std::vector<cv::Point> approx;
  static constexpr double kFractions[] = {0.012, 0.02, 0.03, 0.045, 0.06};
  for (double f : kFractions) {
    cv::approxPolyDP(hull, approx, f * perimeter, true);
    if (approx.size() == 4 && (cv::isContourConvex(approx) || f == 0.06)) break;
  }
  std::array<cv::Point2f, 4> corners;
  if (approx.size() == 4) {
    for (int i = 0; i < 4; ++i) corners[i] = cv::Point2f(approx[i]);
  } else {
    cv::minAreaRect(contour).points(corners.data());
  }

  return enclosingQuad(contour, orderedCorners(corners));
}

Quad transform(const Quad& quad, const cv::Mat& homography) {
  std::vector<cv::Point2f> in(quad.begin(), quad.end()), out;
  cv::perspectiveTransform(in, out, homography);
  return {out[0], out[1], out[2], out[3]};
}

SpinePath followSpine(const cv::Mat& image, bool probabilityMap) {
  SpinePath path;
  const int R = image.rows;
  const int C = image.cols;
  if (R < 80 || C < 80) return path;

  cv::Mat source;
  image.convertTo(source, CV_32F, probabilityMap ? 1.0 : 1.0 / 255.0);
  cv::Mat response;
  double penalty;
  if (probabilityMap) {
    cv::GaussianBlur(source, response, {3, 7}, 0);
    penalty = 0.025;
  } else {
    cv::Mat v, b;
    cv::GaussianBlur(source, v, {5, std::max(7, (R / 30) | 1)}, 0);
    const int k = std::max(21, (C / 8) | 1);
    cv::GaussianBlur(v, b, {k, 1}, k / 3.0, 0);
    response = cv::max(b - v, 0.0);
    penalty = 0.012;
  }

  const int x0 = static_cast<int>(0.18 * C);
  const int x1 = static_cast<int>(0.82 * C);
  const int n = x1 - x0;
  const int r0 = R / 20;
  const int r1 = R - r0;
  const int N = r1 - r0;
  const int s = std::max(2, C / 180);

  std::vector<double> previous(n, 0.0), current(n, 0.0);
  std::vector<int16_t> offsets(static_cast<size_t>(N) * n);
  std::vector<double> stepCost(2 * s + 1);
  for (int d = -s; d <= s; ++d) stepCost[d + s] = penalty * d * d;
  for (int y = r0; y < r1; ++y) {
    const float* row = response.ptr<float>(y) + x0;
    int16_t* off = offsets.data() + static_cast<size_t>(y - r0) * n;
    for (int j = 0; j < n; ++j) {
      double best = -std::numeric_limits<double>::infinity();
      int bestD = 0;
      const int dLo = std::max(-s, -j);
      const int dHi = std::min(s, n - 1 - j);
      for (int d = dLo; d <= dHi; ++d) {
        const double value = previous[j + d] - stepCost[d + s];
        if (value > best) {
          best = value;
          bestD = d;
        }
      }
      current[j] = best + row[j];
      off[j] = static_cast<int16_t>(bestD);
    }
    std::swap(previous, current);
  }

  std::vector<float> columns(R);
  int j = static_cast<int>(std::max_element(previous.begin(), previous.end()) - previous.begin());
  for (int y = r1 - 1; y >= r0; --y) {
    columns[y] = static_cast<float>(x0 + j);
    j += offsets[static_cast<size_t>(y - r0) * n + j];
  }
  for (int y = 0; y < r0; ++y) columns[y] = columns[r0];
  for (int y = r1; y < R; ++y) columns[y] = columns[r1 - 1];
  cv::Mat smooth;
  cv::GaussianBlur(cv::Mat(R, 1, CV_32F, columns.data()), smooth, {1, std::max(5, (R / 40) | 1)}, 0);

  const double strong = probabilityMap ? 0.45 : 0.035;
  const int w = std::max(3, C / 100);
  double sum = 0.0;
  int strongRows = 0, wideRows = 0, run = 0, longest = 0;
  for (int y = r0; y < r1; ++y) {
    const int xi = std::clamp(static_cast<int>(std::lround(smooth.at<float>(y))), 0, C - 1);
    const float* row = response.ptr<float>(y);
    const float v = row[xi];
    sum += v;
    if (v > strong) {
      ++strongRows;
      run = 0;
    } else {
      longest = std::max(longest, ++run);
    }
    if (!probabilityMap && std::min(row[std::max(0, xi - w)], row[std::min(xi + w, C - 1)]) > 0.008f) ++wideRows;
  }
  path.meanResponse = sum / N;
  path.coverage = static_cast<double>(strongRows) / N;
  path.longestGap = static_cast<double>(longest) / N;
  if (probabilityMap) {
    path.score = path.meanResponse * path.coverage;
    path.valid = path.meanResponse > 0.5 && path.coverage > 0.68 && longest < 0.16 * N;
  } else {
    path.score = std::min(1.0, path.meanResponse / 0.18) * path.coverage;
    path.valid = path.meanResponse > 0.048 && path.coverage > 0.68 &&
                 static_cast<double>(wideRows) / N > 0.55 && longest < 0.16 * N;
  }

  const int t = std::max(1, R / 100);
  for (int y = 0; y < R; y += t) path.points.emplace_back(smooth.at<float>(y), static_cast<float>(y));
  if (path.points.back().y != static_cast<float>(R - 1))
    path.points.emplace_back(smooth.at<float>(R - 1), static_cast<float>(R - 1));
  return path;
}

void splitPages(DetectionResult& result, const Quad& spread, const SpinePath& spine) {
  const cv::Size size = quadSize(spread);
  const float W = static_cast<float>(size.width);
  const float H = static_cast<float>(size.height);
  const Quad r = rectified(size);
  const cv::Mat m = cv::getPerspectiveTransform(r.data(), spread.data(), cv::DECOMP_LU);

  result.spine = mapPoints(spine.points, m);
  float minX = W, maxX = 0;
  for (const auto& p : spine.points) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
  }
  const float margin = std::max(2.0f, 0.004f * W);
  const float leftRight = std::min(W - 1, maxX + margin);
  const float rightLeft = std::max(0.0f, minX - margin);

  std::vector<cv::Point2f> leftOutline{{0, 0}};
  leftOutline.insert(leftOutline.end(), spine.points.begin(), spine.points.end());
  leftOutline.emplace_back(0, H - 1);
  std::vector<cv::Point2f> rightOutline{{W - 1, 0}, {W - 1, H - 1}};
  rightOutline.insert(rightOutline.end(), spine.points.rbegin(), spine.points.rend());

  const Quad boxes[2] = {
      {cv::Point2f(0, 0), cv::Point2f(leftRight, 0), cv::Point2f(leftRight, H - 1), cv::Point2f(0, H - 1)},
      {cv::Point2f(rightLeft, 0), cv::Point2f(W - 1, 0), cv::Point2f(W - 1, H - 1), cv::Point2f(rightLeft, H - 1)}};
  const std::vector<cv::Point2f>* outlines[2] = {&leftOutline, &rightOutline};
  for (int side = 0; side < 2; ++side) {
    PageGeometry page;
    page.outline = mapPoints(*outlines[side], m);
    page.corners = transform(boxes[side], m);
    page.outputSize = quadSize(page.corners);
    result.pages.push_back(std::move(page));
  }
}

int largestContourIndex(const std::vector<std::vector<cv::Point>>& contours) {
  int best = -1;
  double bestArea = -1.0;
  for (size_t i = 0; i < contours.size(); ++i) {
    const double a = std::abs(cv::contourArea(contours[i]));
    if (a > bestArea) {
      bestArea = a;
      best = static_cast<int>(i);
    }
  }
  return best;
}

std::vector<int> firstRowsOf(const cv::Mat& mask, int lo, int hi, bool fromTop) {
  std::vector<int> found;
  for (int x = std::max(lo, 0); x <= std::min(hi, mask.cols - 1); ++x) {
    for (int i = 0; i < mask.rows; ++i) {
      const int y = fromTop ? i : mask.rows - 1 - i;
      if (mask.at<uchar>(y, x)) {
        found.push_back(y);
        break;
      }
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

Quad inImageAnalysisQuad(const std::vector<cv::Point>& contour, cv::Size imageSize, bool* fellBack) {
  Quad q = contourQuad(contour);
  // A region cut by the frame has corners on the frame's edge, and the
  // perspective round trip that encloses the contour can leave one a float's
  // error beyond it. Taken for outside, that corner gave the bounding box,
  // whose corner lies off the paper wherever the page's edge runs at a slant.
  constexpr float kRoundOff = 0.01f;
  const float right = static_cast<float>(imageSize.width - 1), bottom = static_cast<float>(imageSize.height - 1);
  bool inside = true;
  for (const auto& p : q) {
    inside = inside && std::isfinite(p.x) && std::isfinite(p.y) && p.x >= -kRoundOff && p.y >= -kRoundOff &&
             p.x <= right + kRoundOff && p.y <= bottom + kRoundOff;
  }
  if (fellBack) *fellBack = !inside;
  if (inside) {
    for (auto& p : q) p = cv::Point2f(std::clamp(p.x, 0.0f, right), std::clamp(p.y, 0.0f, bottom));
    return q;
  }
  const cv::Rect b = cv::boundingRect(contour);
  const float x0 = static_cast<float>(b.x), y0 = static_cast<float>(b.y);
  const float x1 = static_cast<float>(b.x + b.width - 1), y1 = static_cast<float>(b.y + b.height - 1);
  return {cv::Point2f(x0, y0), cv::Point2f(x1, y0), cv::Point2f(x1, y1), cv::Point2f(x0, y1)};
}

// A hand or a thumb over a page's corner cuts that corner off the region
// found, and a page curling into its gutter rounds another: the region's
// hull has five to eight sides, the cuts short beside the page's own four.
// The quad through the hull's four most prominent corners then leans across
// a cut, and enclosing the region pushes it out past the page's far corner
// onto the desk. The page's four sides, run on past the cuts, meet at its
// corners; the region's outline, which its edges are traced along, then
// runs through them in place of the cuts.
Quad quadOverCutCorner(std::vector<cv::Point>& contour, const Quad& quad, cv::Size imageSize) {
  std::vector<cv::Point> hull;
  cv::convexHull(contour, hull);
  const double perimeter = cv::arcLength(hull, true);
  std::vector<cv::Point> p;
  cv::approxPolyDP(hull, p, 0.012 * perimeter, true);
  const int n = static_cast<int>(p.size());
  if (n < 5 || n > 8 || !cv::isContourConvex(p)) return quad;
  const auto at = [&](int i) { return cv::Point2d(p[static_cast<size_t>((i % n + n) % n)]); };
  std::vector<double> length(static_cast<size_t>(n));
  std::vector<int> order(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    length[static_cast<size_t>(i)] = cv::norm(at(i + 1) - at(i));
    order[static_cast<size_t>(i)] = i;
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](int x, int y) { return length[static_cast<size_t>(x)] > length[static_cast<size_t>(y)]; });
  std::vector<int> sides(order.begin(), order.begin() + 4);
  std::sort(sides.begin(), sides.end());
  const double shortestSide = length[static_cast<size_t>(order[3])];
  double kept = 0.0;
  for (int side : sides) kept += length[static_cast<size_t>(side)];
  if (kept < 0.75 * perimeter || length[static_cast<size_t>(order[4])] > 0.75 * shortestSide) return quad;
  std::array<cv::Point2f, 4> corners;
  std::vector<std::array<cv::Point, 3>> cuts;  // from, to, the corner that stands for them
  for (int k = 0; k < 4; ++k) {
    // The side k runs a -> b; the next side kept, c -> d.
    const int first = sides[static_cast<size_t>(k)], next = sides[static_cast<size_t>((k + 1) % 4)];
    const cv::Point2d a = at(first), b = at(first + 1), c = at(next), d = at(next + 1);
    if (next == (first + 1) % n) {
      corners[static_cast<size_t>(k)] = cv::Point2f(b);
      continue;
    }
    const cv::Point2d u = b - a, v = d - c;
    const double cross = u.x * v.y - u.y * v.x;
    if (std::abs(cross) < 1e-9 * cv::norm(u) * cv::norm(v)) return quad;
    const double t = ((c - a).x * v.y - (c - a).y * v.x) / cross;
    const cv::Point2d corner = a + t * u;
    // The two sides meet beyond the cut and near it: a corner, not the
    // point of a wedge (whose sides, meeting within the cut's length of its
    // ends, stand at least 60 degrees apart).
    const double cutLength = cv::norm(c - b);
    if (t < 1.0 || (corner - c).dot(v) > 0.0) return quad;
    if (cv::norm(corner - b) > cutLength || cv::norm(corner - c) > cutLength) return quad;
    if (corner.x < 0.0 || corner.y < 0.0 || corner.x > imageSize.width - 1.0 || corner.y > imageSize.height - 1.0)
      return quad;
    corners[static_cast<size_t>(k)] = cv::Point2f(corner);
    cuts.push_back({p[static_cast<size_t>((first + 1) % n)], p[static_cast<size_t>(next)],
                    cv::Point(cvRound(corner.x), cvRound(corner.y))});
  }
  // The hull's corners are points of the contour; the cut is the shorter way
  // round between them.
  std::vector<cv::Point> restored = contour;
  for (const auto& cut : cuts) {
    const auto from = std::find(restored.begin(), restored.end(), cut[0]);
    const auto to = std::find(restored.begin(), restored.end(), cut[1]);
    if (from == restored.end() || to == restored.end() || from == to) return quad;
    const size_t m = restored.size(), i = static_cast<size_t>(from - restored.begin()),
                 j = static_cast<size_t>(to - restored.begin());
    double forward = 0.0;
    for (size_t k = i; k != j; k = (k + 1) % m) forward += cv::norm(restored[(k + 1) % m] - restored[k]);
    const bool viaForward = forward <= 0.5 * cv::arcLength(restored, true);
    std::vector<cv::Point> next;
    next.reserve(m + 1);
    const size_t start = viaForward ? j : i, end = viaForward ? i : j;
    // Keep the long way round from start to end, then the corner.
    for (size_t k = start;; k = (k + 1) % m) {
      next.push_back(restored[k]);
      if (k == end) break;
    }
    next.push_back(cut[2]);
    restored = std::move(next);
  }
  const Quad turned = enclosingQuad(restored, orderedCorners(corners));
  const auto area = [](const Quad& q) {
    return std::abs(cv::contourArea(std::vector<cv::Point2f>(q.begin(), q.end())));
  };
  // Both take in the whole region; the page's own is clearly the tighter.
  if (area(turned) >= 0.97 * area(quad)) return quad;
  contour = std::move(restored);
  return turned;
}

}  // namespace varnel::bookscan
