#include "bookscan/detection/page_ends.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "bookscan/detection/page_quads.h"
#include "imaging/banded_filter.h"

namespace varnel::bookscan {

namespace {

// How far beyond each of its ends the page is looked at, as a share of its
// height: a page number or a running head stands two or three line heights
// from the print, and the chord cuts a curled foot by a few more.
constexpr double kBeyond = 0.12;
// The view the print is read in: the longer side in pixels, so that body
// text gives marks of several pixels.
constexpr int kViewSide = 1400;

struct Mark {
  cv::Rect box;
  int beside = 0;  // marks beside it on its line
};

// The straight line through two points, as y at column x.
struct Side {
  cv::Point2f a, b;
  double at(double x) const { return a.y + (b.y - a.y) * (x - a.x) / std::max(1e-6, static_cast<double>(b.x - a.x)); }
};

}  // namespace

bool endsClearOfPrint(const cv::Mat& print, double sx, double sy, std::array<cv::Point2f, 4>& corners,
                      std::string* note) {
  if (print.empty() || sx <= 0.0 || sy <= 0.0) return false;
  Quad q = corners;
  for (cv::Point2f& p : q) p = cv::Point2f(static_cast<float>(p.x * sx), static_cast<float>(p.y * sy));
  const cv::Size size = quadSize(q);
  if (size.width < 100 || size.height < 100) return false;
  // The page with kBeyond of its height more above and below, along its sides.
  Quad wide = q;
  const float e = static_cast<float>(kBeyond);
  wide[0] = q[0] + (q[0] - q[3]) * e;
  wide[1] = q[1] + (q[1] - q[2]) * e;
  wide[2] = q[2] + (q[2] - q[1]) * e;
  wide[3] = q[3] + (q[3] - q[0]) * e;
  const cv::Size wideSize = quadSize(wide);
  const double scale = static_cast<double>(kViewSide) / std::max(wideSize.width, wideSize.height);
  const int W = std::max(60, static_cast<int>(std::lround(wideSize.width * scale)));
  const int H = std::max(60, static_cast<int>(std::lround(wideSize.height * scale)));
  const cv::Mat toView = cv::Mat(cv::Matx33d(scale, 0, 0, 0, scale, 0, 0, 0, 1)) * quadHomography(wide);
  cv::Mat grey, view;
  if (print.channels() == 3)
    cv::cvtColor(print, grey, cv::COLOR_BGR2GRAY);
  else
    grey = print;
  // Beyond the photo reads as dark, not as paper.
  cv::warpPerspective(grey, view, toView, cv::Size(W, H), scale < 1.0 ? cv::INTER_AREA : cv::INTER_LINEAR,
                      cv::BORDER_CONSTANT, cv::Scalar(0));
  std::vector<cv::Point2f> old(q.begin(), q.end());
  cv::perspectiveTransform(old, old, toView);
  const Side top{old[0], old[1]}, bottom{old[3], old[2]};

  // The print against the paper around it; only print on paper about as
  // light as the page's own counts (not the grain of a desk or a cover).
  cv::Mat ground;
  const int k = std::max(15, (std::min(W, H) / 40) | 1);
  folica::banded::close(view, ground, cv::getStructuringElement(cv::MORPH_RECT, {k, k}));
  cv::Mat inside = cv::Mat::zeros(view.size(), CV_8U);
  {
    std::vector<cv::Point> polygon;
    for (const cv::Point2f& p : old) polygon.emplace_back(cvRound(p.x), cvRound(p.y));
    cv::fillPoly(inside, std::vector<std::vector<cv::Point>>{polygon}, cv::Scalar(255));
  }
  std::vector<uchar> levels;
  for (int y = 0; y < H; y += 2)
    for (int x = 0; x < W; x += 2)
      if (inside.at<uchar>(y, x)) levels.push_back(ground.at<uchar>(y, x));
  if (levels.size() < 100) return false;
  std::nth_element(levels.begin(), levels.begin() + static_cast<long>(levels.size() / 2), levels.end());
  const double paper = levels[levels.size() / 2];
  if (paper < 60.0) return false;
  // A small photo's print, enlarged, is soft: its marks stand less far below
  // the paper.
  cv::Mat ink;
  folica::banded::adaptiveThreshold(view, ink, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY_INV,
                                    std::max(15, (std::min(W, H) / 30) | 1), scale > 1.5 ? 10 : 18);
  ink &= ground >= 0.75 * paper;

  cv::Mat labels, stats, centroids;
  const int n = cv::connectedComponentsWithStats(ink, labels, stats, centroids, 8, CV_32S);
  std::vector<Mark> marks;
  for (int i = 1; i < n; ++i) {
    const cv::Rect r(stats.at<int>(i, cv::CC_STAT_LEFT), stats.at<int>(i, cv::CC_STAT_TOP),
                     stats.at<int>(i, cv::CC_STAT_WIDTH), stats.at<int>(i, cv::CC_STAT_HEIGHT));
    if (r.height >= 0.004 * H && r.height <= 0.04 * H && r.width <= 0.12 * W && stats.at<int>(i, cv::CC_STAT_AREA) >= 4)
      marks.push_back({r, 0});
  }
  if (marks.size() < 30) return false;
  // Marks on one line lie within half the taller one's height of each
  // other's middle: only marks in the same or the next bands of rows as
  // tall as the tallest mark are compared.
  const int band = static_cast<int>(std::ceil(0.04 * H)) + 1;
  std::vector<std::vector<size_t>> bands(static_cast<size_t>(H / band + 2));
  for (size_t i = 0; i < marks.size(); ++i)
    bands[static_cast<size_t>((marks[i].box.y + marks[i].box.height / 2) / band)].push_back(i);
  for (size_t b = 0; b < bands.size(); ++b)
    for (const size_t i : bands[b]) {
      Mark& m = marks[i];
      const double cy = m.box.y + 0.5 * m.box.height;
      for (size_t nb = b == 0 ? 0 : b - 1; nb <= std::min(bands.size() - 1, b + 1); ++nb)
        for (const size_t j : bands[nb]) {
          if (j == i) continue;
          const Mark& o = marks[j];
          const int gapX = std::max(o.box.x - (m.box.x + m.box.width), m.box.x - (o.box.x + o.box.width));
          if (gapX > 3 * std::max(m.box.height, o.box.height)) continue;
          m.beside += std::abs(o.box.y + 0.5 * o.box.height - cy) <= 0.5 * std::max(m.box.height, o.box.height);
        }
    }
  std::vector<int> heights;
  for (const Mark& m : marks) heights.push_back(m.box.height);
  std::nth_element(heights.begin(), heights.begin() + static_cast<long>(heights.size() / 2), heights.end());
  const double glyph = heights[heights.size() / 2];

  // For each end: how far out (view rows) the side must move at the view's
  // first and last columns; 0 where it cuts no line of print.
  const double limit = kBeyond / (1.0 + 2.0 * kBeyond) * H - glyph;
  double moves[2][2] = {{0.0, 0.0}, {0.0, 0.0}};
  bool movedEnd[2] = {false, false};
  for (int end = 0; end < 2; ++end) {
    const Side& side = end == 0 ? top : bottom;
    // How far beyond the side a mark reaches (positive: outside the page),
    // and how far its near edge lies beyond it.
    const auto far = [&](const Mark& m) {
      const double x = m.box.x + 0.5 * m.box.width, line = side.at(x);
      return end == 0 ? line - m.box.y : m.box.y + m.box.height - line;
    };
    const auto nearEdge = [&](const Mark& m) {
      const double x = m.box.x + 0.5 * m.box.width, line = side.at(x);
      return end == 0 ? line - (m.box.y + m.box.height) : m.box.y - line;
    };
    // Print the side cuts off: marks of a line of print whose middle lies
    // beyond the side, up against it, with the page's print going on just
    // inside (the lines of a text block, not a cover's pattern beyond the
    // blank margin).
    const auto printWithin = [&](const Mark& m) {
      for (const Mark& o : marks) {
        if (far(o) >= 0.0 || o.beside < 2) continue;
        const int gapX = std::max(o.box.x - (m.box.x + m.box.width), m.box.x - (o.box.x + o.box.width));
        const int gapY = std::max(o.box.y - (m.box.y + m.box.height), m.box.y - (o.box.y + o.box.height));
        if (gapX <= 3.0 * glyph && gapY <= 5.0 * glyph) return true;
      }
      return false;
    };
    std::vector<const Mark*> taken;
    for (const Mark& m : marks)
      if (m.beside >= 2 && far(m) >= 0.5 * m.box.height && nearEdge(m) <= 1.0 * glyph && printWithin(m))
        taken.push_back(&m);
    // An end that cuts no line may still leave out the page number or the
    // running head standing a line or two beyond the print: glyphs of the
    // print's size side by side, wholly beyond the end, within a few line
    // heights of the print, on paper no paler than the page's own (a
    // cookbook page's number under a paper area's corner that rose over its
    // foot; not the lettering of a white label on a box above a page).
    if (taken.size() < 3) {
      taken.clear();
      for (const Mark& m : marks)
        if (m.beside >= 1 && nearEdge(m) > 0.0 && nearEdge(m) <= 4.0 * glyph && m.box.height >= 0.7 * glyph &&
            m.box.height <= 3.0 * glyph && cv::mean(ground(m.box))[0] <= 1.1 * paper && printWithin(m))
          taken.push_back(&m);
      if (taken.size() < 2) continue;
    }
    double reach = 0.0;
    for (const Mark* m : taken) reach = std::max(reach, far(*m));
    // The print that follows on the page's paper: marks with another beside
    // them (a page number of two figures, a word), within a few line
    // heights of the print taken.
    std::vector<bool> in(marks.size(), false);
    for (const Mark* m : taken) in[static_cast<size_t>(m - marks.data())] = true;
    for (bool grew = true; grew;) {
      grew = false;
      for (size_t i = 0; i < marks.size(); ++i) {
        const Mark& m = marks[i];
        if (in[i] || m.beside < 1 || far(m) <= 0.0 || nearEdge(m) > reach + 12.0 * glyph) continue;
        in[i] = true;
        reach = std::max(reach, far(m));
        grew = true;
      }
    }
    // The new side clears every mark taken: a line through the shifts
    // needed at the view's first and last columns.
    double left = 0.0, right = 0.0;
    for (size_t i = 0; i < marks.size(); ++i) {
      if (!in[i]) continue;
      const double t = (marks[i].box.x + 0.5 * marks[i].box.width) / W, need = far(marks[i]) + 0.6 * glyph;
      (t < 0.5 ? left : right) = std::max(t < 0.5 ? left : right, need);
    }
    double deficit = 0.0;
    for (size_t i = 0; i < marks.size(); ++i) {
      if (!in[i]) continue;
      const double t = (marks[i].box.x + 0.5 * marks[i].box.width) / W, need = far(marks[i]) + 0.6 * glyph;
      deficit = std::max(deficit, need - (left * (1.0 - t) + right * t));
    }
    moves[end][0] = std::min(limit, left + deficit);
    moves[end][1] = std::min(limit, right + deficit);
    movedEnd[end] = true;
  }
  if (!movedEnd[0] && !movedEnd[1]) return false;

  // The new ends where they meet the page's sides (the view's first and
  // last columns).
  const auto shifted = [&](const Side& side, double byLeft, double byRight) {
    std::vector<cv::Point2f> ends = {{0.f, static_cast<float>(side.at(0.0) + byLeft)},
                                     {static_cast<float>(W - 1), static_cast<float>(side.at(W - 1.0) + byRight)}};
    cv::perspectiveTransform(ends, ends, toView.inv());
    return ends;
  };
  const auto within = [&](const cv::Point2f& p) {
    return cv::Point2f(std::clamp(static_cast<float>(p.x / sx), 0.f, static_cast<float>(print.cols / sx - 1)),
                       std::clamp(static_cast<float>(p.y / sy), 0.f, static_cast<float>(print.rows / sy - 1)));
  };
  std::array<cv::Point2f, 4> moved = corners;
  if (movedEnd[0]) {
    const std::vector<cv::Point2f> ends = shifted(top, -moves[0][0], -moves[0][1]);
    moved[0] = within(ends[0]);
    moved[1] = within(ends[1]);
  }
  if (movedEnd[1]) {
    const std::vector<cv::Point2f> ends = shifted(bottom, moves[1][0], moves[1][1]);
    moved[3] = within(ends[0]);
    moved[2] = within(ends[1]);
  }
  const std::vector<cv::Point2f> check(moved.begin(), moved.end());
  if (!cv::isContourConvex(check)) return false;
  corners = moved;
  if (note != nullptr) {
    *note = movedEnd[0] && movedEnd[1] ? "The page's top and bottom cut into its print: they now run beyond it."
            : movedEnd[0]                    ? "The page's top cut into its print: it now runs beyond it."
                                             : "The page's bottom cut into its print: it now runs beyond it.";
  }
  return true;
}

}  // namespace varnel::bookscan
