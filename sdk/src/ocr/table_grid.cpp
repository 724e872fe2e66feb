// Table location, grid measurement and border evidence.

#include <algorithm>
#include <cmath>
#include <numeric>

#include <opencv2/imgproc.hpp>

#include "ocr/table_analysis.h"

namespace folica::ocr::table_detail {

namespace {

float medianOf(std::vector<float> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Whether some pixel across [p - tol, p + tol] at position t along is set.
bool bandHit(const cv::Mat& image, bool horizontal, int p, int tol, int t) {
  const int acrossSize = horizontal ? image.rows : image.cols;
  const int lo = std::max(0, p - tol);
  const int hi = std::min(p + tol, acrossSize - 1);
  for (int a = lo; a <= hi; ++a) {
    const uint8_t v = horizontal ? image.at<uint8_t>(a, t) : image.at<uint8_t>(t, a);
    if (v) return true;
  }
  return false;
}

float bandFraction(const cv::Mat& image, bool horizontal, int p, int tol, int s, int e) {
  if (e <= s) return 0;
  int count = 0;
  for (int t = s; t < e; ++t)
    if (bandHit(image, horizontal, p, tol, t)) ++count;
  return static_cast<float>(count) / static_cast<float>(e - s);
}

// Any set pixel in the window [alongLo, alongHi] x [p - tol, p + tol].
bool windowHit(const cv::Mat& image, bool horizontal, int p, int tol, int alongLo, int alongHi) {
  const int alongSize = horizontal ? image.cols : image.rows;
  alongLo = std::max(0, alongLo);
  alongHi = std::min(alongHi, alongSize - 1);
  for (int t = alongLo; t <= alongHi; ++t)
    if (bandHit(image, horizontal, p, tol, t)) return true;
  return false;
}

struct BorderEvaluator {
  const cv::Mat& ink;
  const cv::Mat& longH;
  const cv::Mat& longV;
  const cv::Mat& shortH;
  const cv::Mat& shortV;
  int tolH, tolV;
  double sum = 0, outerSum = 0;
  int count = 0, outerCount = 0;
  cv::Mat labels, stats;
  bool labelled = false;

  void evaluate(Edge& edge, bool horizontal, int p, int from, int to, bool outer) {
    const cv::Mat& longMask = horizontal ? longH : longV;
    const cv::Mat& shortMask = horizontal ? shortH : shortV;
    const int tol = horizontal ? tolH : tolV;
    const int alongSize = horizontal ? ink.cols : ink.rows;
    const int len = to - from;
    const int m = len < 60 ? std::max(3, len / 6) : 10;
    const int s = from + m, e = to - m;
    const bool emptyRange = s >= e;
    float coverage = 0;
    if (!emptyRange)
      coverage = std::max(bandFraction(longMask, horizontal, p, tol, s, e),
                          bandFraction(shortMask, horizontal, p, tol, s, e));
    edge.coverage = coverage;
    bool judged = outer || coverage >= 0.4f;
    if (!judged) {
      const int d = std::min(2 * tol + 2, len / 4);
      if (windowHit(shortMask, horizontal, p, tol, from + d - tol, from + d + tol) ||
          windowHit(shortMask, horizontal, p, tol, to - d - tol, to - d + tol)) {
        judged = true;
      } else {
        if (!labelled) {
          cv::Mat centroids;
          cv::connectedComponentsWithStats(ink, labels, stats, centroids, 8, CV_32S);
          labelled = true;
        }
        const int acrossSize = horizontal ? ink.rows : ink.cols;
        const int lo = std::max(0, p - tol), hi = std::min(p + tol, acrossSize - 1);
        for (int t = std::max(0, from + d); t < std::min(to - d, alongSize) && !judged; ++t) {
          for (int a = lo; a <= hi && !judged; ++a) {
            const int label = horizontal ? labels.at<int>(a, t) : labels.at<int>(t, a);
            if (label == 0) continue;
            const int w = stats.at<int>(label, cv::CC_STAT_WIDTH);
            const int h = stats.at<int>(label, cv::CC_STAT_HEIGHT);
            const int along = horizontal ? w : h;
            const int across = horizontal ? h : w;
            if (static_cast<float>(along) >= 0.4f * static_cast<float>(len) || along > 4 * across) judged = true;
          }
        }
        if (!judged) {
          edge.coverage = 0;
          edge.absent = true;
        }
      }
    }
    if (judged) {
      if (!outer && edge.coverage < 0.1f)
        edge.absent = emptyRange ? true : bandFraction(ink, horizontal, p, tol, s, e) < 0.18f;
      else
        edge.absent = false;
    }
    sum += edge.coverage;
    ++count;
    if (outer) {
      outerSum += edge.coverage;
      ++outerCount;
    }
  }
};

}  // namespace

cv::Mat lineMask(const cv::Mat& ink, bool horizontal, int length) {
  cv::Mat out;
  const cv::Size kernel = horizontal ? cv::Size(length, 1) : cv::Size(1, length);
  cv::morphologyEx(ink, out, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_RECT, kernel));
  return out;
}

std::vector<int> peaks(const std::vector<int>& profile, double threshold, int minDistance) {
  std::vector<int> order(profile.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return profile[a] > profile[b]; });
  std::vector<int> accepted;
  for (int index : order) {
    if (static_cast<double>(profile[static_cast<size_t>(index)]) < threshold) break;
    bool far = true;
    for (int a : accepted)
      if (std::abs(a - index) < minDistance) {
        far = false;
        break;
      }
    if (far) accepted.push_back(index);
  }
  std::sort(accepted.begin(), accepted.end());
  return accepted;
}

std::vector<int> boundaries(const cv::Mat& mask, bool horizontal) {
  const int L = horizontal ? mask.rows : mask.cols;
  const int O = horizontal ? mask.cols : mask.rows;
  std::vector<int> profile(static_cast<size_t>(L));
  for (int i = 0; i < L; ++i) profile[static_cast<size_t>(i)] = cv::countNonZero(horizontal ? mask.row(i) : mask.col(i));
  const std::vector<int> first = peaks(profile, 0.12 * O, std::max(4, static_cast<int>(0.006 * L)));
  std::vector<float> gaps;
  for (size_t i = 1; i < first.size(); ++i) gaps.push_back(static_cast<float>(first[i] - first[i - 1]));
  const float g = first.size() < 2 ? 0.f : medianOf(gaps);
  const int d = std::max(5, static_cast<int>(std::min(0.024f * static_cast<float>(L), 0.5f * g)));
  const int m = std::max(5, std::min(d, static_cast<int>(0.012 * L)));
  std::vector<int> result{0};
  for (int p : peaks(profile, 0.12 * O, d))
    if (p > m && p < L - 1 - m) result.push_back(p);
  result.push_back(L - 1);
  return result;
}

std::vector<int> gridBoundaries(const cv::Mat& mask, bool horizontal, const std::vector<int>& candidates,
                                const std::vector<int>& crossing) {
  if (candidates.size() <= 2) {
    std::vector<int> ends;
    if (!candidates.empty()) ends.push_back(candidates.front());
    if (candidates.size() == 2) ends.push_back(candidates.back());
    return ends;
  }
  std::vector<int> result{candidates.front()};
  const int tol = 4;
  for (size_t k = 1; k + 1 < candidates.size(); ++k) {
    const int p = candidates[k];
    bool keep = false;
    for (size_t j = 1; j < crossing.size() && !keep; ++j) {
      const int a = crossing[j - 1], b = crossing[j], e = b - a;
      const int margin = e < 60 ? std::max(3, e / 6) : 10;
      if (a + margin >= b - margin) continue;
      if (bandFraction(mask, horizontal, p, tol, a + margin, b - margin) < 0.4f) continue;
      const int q = std::min(e / 4, 10);
      keep = windowHit(mask, horizontal, p, tol, a + q - 4, a + q + 4) ||
             windowHit(mask, horizontal, p, tol, b - q - 4, b - q + 4);
    }
    if (keep) result.push_back(p);
  }
  result.push_back(candidates.back());
  return result;
}

void evaluateBorders(Grid& grid, const cv::Mat& longH, const cv::Mat& longV, const cv::Mat& shortH,
                     const cv::Mat& shortV, int tolH, int tolV) {
  const int rows = grid.table.rows, columns = grid.table.columns;
  grid.horizontal.assign(static_cast<size_t>((rows + 1) * columns), Edge{});
  grid.vertical.assign(static_cast<size_t>(rows * (columns + 1)), Edge{});
  BorderEvaluator evaluator{grid.ink, longH, longV, shortH, shortV, tolH, tolV, 0, 0, 0, 0, {}, {}, false};
  for (int r = 0; r <= rows; ++r)
    for (int c = 0; c < columns; ++c)
      evaluator.evaluate(grid.horizontal[static_cast<size_t>(r * columns + c)], true, grid.ys[r], grid.xs[c],
                         grid.xs[c + 1], r == 0 || r == rows);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c <= columns; ++c)
      evaluator.evaluate(grid.vertical[static_cast<size_t>(r * (columns + 1) + c)], false, grid.xs[c], grid.ys[r],
                         grid.ys[r + 1], c == 0 || c == columns);
  const float mean = static_cast<float>(evaluator.sum / evaluator.count);
  const float outerMean = static_cast<float>(evaluator.outerSum / evaluator.outerCount);
  if (mean < 0.45f || outerMean < 0.65f) throw Rejection("grid_borders_not_credible");
}

Outline orderedQuad(const std::vector<cv::Point>& polygon, double scale) {
  std::array<cv::Point2f, 4> points;
  cv::Point2f centre(0, 0);
  for (int i = 0; i < 4; ++i) {
    points[i] = cv::Point2f(static_cast<float>(polygon[static_cast<size_t>(i)].x),
                            static_cast<float>(polygon[static_cast<size_t>(i)].y));
    centre += points[i];
  }
  centre *= 0.25f;
  std::sort(points.begin(), points.end(), [&](const cv::Point2f& a, const cv::Point2f& b) {
    return std::atan2(a.y - centre.y, a.x - centre.x) < std::atan2(b.y - centre.y, b.x - centre.x);
  });
  int first = 0;
  for (int i = 1; i < 4; ++i)
    if (points[i].x + points[i].y < points[first].x + points[first].y) first = i;
  Outline out;
  const float s = static_cast<float>(scale);
  for (int i = 0; i < 4; ++i) {
    const cv::Point2f& p = points[static_cast<size_t>((first + i) % 4)];
    out[static_cast<size_t>(i)] = cv::Point2f(p.x / s, p.y / s);
  }
  return out;
}

std::vector<Outline> locateTables(const cv::Mat& gray) {
  const double s = std::min(1.0, 1800.0 / std::max(gray.cols, gray.rows));
  cv::Mat reduced;
  if (s < 1.0)
    cv::resize(gray, reduced, cv::Size(), s, s, cv::INTER_AREA);
  else
    reduced = gray;
  cv::Mat binary;
  cv::adaptiveThreshold(reduced, binary, 255, cv::ADAPTIVE_THRESH_GAUSSIAN_C, cv::THRESH_BINARY_INV, 31, 10);
  cv::dilate(binary, binary, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3)));
  std::vector<std::vector<cv::Point>> contours;
  cv::findContours(binary, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
  std::vector<std::pair<double, size_t>> order;
  order.reserve(contours.size());
  for (size_t i = 0; i < contours.size(); ++i) order.emplace_back(cv::contourArea(contours[i]), i);
  std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  const double minimum = std::max(3600.0, 0.025 * static_cast<double>(reduced.total()));
  std::vector<Outline> candidates;
  for (const auto& [area, index] : order) {
    if (area < minimum || candidates.size() >= 16) break;
    std::vector<cv::Point> hull;
    cv::convexHull(contours[index], hull, false, true);
    const double perimeter = cv::arcLength(hull, true);
    std::vector<cv::Point> polygon;
    for (double eps : {0.02, 0.01, 0.03}) {
      cv::approxPolyDP(hull, polygon, eps * perimeter, true);
      if (polygon.size() == 4) break;
    }
    if (polygon.size() != 4 || !cv::isContourConvex(polygon)) continue;
    candidates.push_back(orderedQuad(polygon, s));
  }
  return candidates;
}

Grid detectGrid(const cv::Mat& gray, const Outline& quad) {
  Grid grid;
  for (int i = 0; i < 4; ++i)
    grid.table.corners[static_cast<size_t>(i)] = Point{quad[static_cast<size_t>(i)].x, quad[static_cast<size_t>(i)].y};
  auto dist = [](const cv::Point2f& a, const cv::Point2f& b) {
    return std::hypot(static_cast<double>(a.x) - b.x, static_cast<double>(a.y) - b.y);
  };
  const double W = std::max(dist(quad[1], quad[0]), dist(quad[2], quad[3]));
  const double H = std::max(dist(quad[3], quad[0]), dist(quad[2], quad[1]));
  const double ws = std::min(1.0, 2400.0 / std::max(W, H));
  const int Wi = static_cast<int>(ws * W), Hi = static_cast<int>(ws * H);
  if (Wi < 50 || Hi < 50) throw Rejection("table_region_too_small");
  const std::vector<cv::Point2f> src(quad.begin(), quad.end());
  const std::vector<cv::Point2f> dst = {{0.f, 0.f}, {float(Wi), 0.f}, {float(Wi), float(Hi)}, {0.f, float(Hi)}};
  grid.transform = cv::getPerspectiveTransform(src, dst, cv::DECOMP_LU);
  cv::Mat rectified;
  cv::warpPerspective(gray, rectified, grid.transform, cv::Size(Wi + 1, Hi + 1), cv::INTER_LINEAR,
                      cv::BORDER_REPLICATE);
  cv::adaptiveThreshold(rectified, grid.ink, 255, cv::ADAPTIVE_THRESH_GAUSSIAN_C, cv::THRESH_BINARY_INV, 31, 10);
  const cv::Mat longH = lineMask(grid.ink, true, std::max(20, Wi / 26));
  const cv::Mat longV = lineMask(grid.ink, false, std::max(12, Hi / 20));
  const std::vector<int> columnCandidates = boundaries(longV, false);
  const std::vector<int> rowCandidates = boundaries(longH, true);
  grid.xs = gridBoundaries(longV, false, columnCandidates, rowCandidates);
  grid.ys = gridBoundaries(longH, true, rowCandidates, columnCandidates);
  if (grid.ys.size() < 3 || grid.ys.size() > 201 || grid.xs.size() < 3 || grid.xs.size() > 101)
    throw Rejection("no_credible_grid_minimum_2x2");
  grid.table.rows = static_cast<int32_t>(grid.ys.size() - 1);
  grid.table.columns = static_cast<int32_t>(grid.xs.size() - 1);
  std::vector<float> wc, hr;
  for (size_t c = 0; c + 1 < grid.xs.size(); ++c) {
    wc.push_back(static_cast<float>(grid.xs[c + 1] - grid.xs[c]));
    grid.table.column_widths.push_back(static_cast<double>(wc.back()) / ws);
  }
  for (size_t r = 0; r + 1 < grid.ys.size(); ++r) {
    hr.push_back(static_cast<float>(grid.ys[r + 1] - grid.ys[r]));
    grid.table.row_heights.push_back(static_cast<double>(hr.back()) / ws);
  }
  const float mw = medianOf(wc), mh = medianOf(hr);
  const cv::Mat shortH = lineMask(grid.ink, true, std::max(5, static_cast<int>(0.15f * mw)));
  const cv::Mat shortV = lineMask(grid.ink, false, std::max(5, static_cast<int>(0.15f * mh)));
  const int tolV = std::clamp(static_cast<int>(0.07f * mw), 3, 8);
  const int tolH = std::clamp(static_cast<int>(0.12f * mh), 3, 8);
  evaluateBorders(grid, longH, longV, shortH, shortV, tolH, tolV);
  return grid;
}

}  // namespace folica::ocr::table_detail
