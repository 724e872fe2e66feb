#include "bookscan/detection/text_aligned_quad.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "bookscan/text/text_flatness.h"
#include "imaging/banded_filter.h"

namespace varnel::bookscan {

namespace {

// The crop the print is read from: wide enough that body text gives
// characters of several pixels, small enough to cost little.
constexpr int kReadWidth = 1000;
// Lines shorter than this share of the crop say little about its direction.
constexpr double kLongLine = 0.25;
// Fewer lines than this are too little evidence to turn a page by.
constexpr size_t kFewestLines = 10;
// Lines that already run level to within this (slope and its change across
// the crop) leave the corners alone.
constexpr double kLevelEnough = 0.03;
// How tightly steeply climbing lines must meet, as a share of their slope.
constexpr double kSteepRowsMeet = 0.2;

struct Line {
  cv::Vec3d h;  // a x + b y + c = 0 with a^2 + b^2 = 1, normalised coordinates
  double weight = 1.0;
  cv::Point2d left, right;
};

// The point all lines pass nearest to, in the least-squares sense of their
// homogeneous equations (unit vector).
cv::Vec3d commonPoint(const std::vector<Line>& lines, const std::vector<bool>& kept) {
  cv::Matx33d A = cv::Matx33d::zeros();
  for (size_t i = 0; i < lines.size(); ++i)
    if (kept[i]) A += lines[i].weight * (lines[i].h * lines[i].h.t());
  cv::Mat w, u, vt;
  cv::SVD::compute(cv::Mat(A), w, u, vt);
  return cv::Vec3d(vt.at<double>(2, 0), vt.at<double>(2, 1), vt.at<double>(2, 2));
}

// Angle between a line and the direction from its middle to `v`.
double angleOff(const Line& l, const cv::Vec3d& v) {
  const cv::Point2d mid = 0.5 * (l.left + l.right);
  cv::Point2d toV = std::abs(v[2]) < 1e-12 ? cv::Point2d(v[0], v[1]) : cv::Point2d(v[0] / v[2], v[1] / v[2]) - mid;
  const cv::Point2d dir = l.right - l.left;
  const double cross = dir.x * toV.y - dir.y * toV.x, dot = dir.x * toV.x + dir.y * toV.y;
  double a = std::abs(std::atan2(cross, dot));
  return std::min(a, CV_PI - a);
}

cv::Point2d apply(const cv::Matx33d& g, cv::Point2d p) {
  const cv::Vec3d q = g * cv::Vec3d(p.x, p.y, 1.0);
  return {q[0] / q[2], q[1] / q[2]};
}

}  // namespace

namespace {

bool turnedToPrint(const cv::Mat& print, std::array<cv::Point2f, 4>& corners, std::string* note, double linesMeet) {
  const auto& c = corners;
  const double width = 0.5 * (cv::norm(c[1] - c[0]) + cv::norm(c[2] - c[3]));
  const double height = 0.5 * (cv::norm(c[3] - c[0]) + cv::norm(c[2] - c[1]));
  if (!(width >= 200 && height >= 200)) return false;
  const int W = kReadWidth, H = std::clamp(static_cast<int>(std::lround(W * height / width)), 200, 4 * W);
  const cv::Point2f rect[4] = {{0.f, 0.f}, {W - 1.f, 0.f}, {W - 1.f, H - 1.f}, {0.f, H - 1.f}};
  // A page far larger than the crop is first reduced by area, so that
  // thin strokes are averaged rather than skipped by the warp's taps.
  const double reduce = std::min(1.0, 1.25 * W / width);
  cv::Mat source = print;
  if (reduce < 0.8) folica::banded::resizeArea(print, source, cv::Size(), reduce, reduce);
  const double sx = static_cast<double>(source.cols) / print.cols, sy = static_cast<double>(source.rows) / print.rows;
  cv::Point2f quad[4];
  for (int i = 0; i < 4; ++i)
    quad[i] = cv::Point2f(static_cast<float>(c[i].x * sx), static_cast<float>(c[i].y * sy));
  const cv::Matx33d M(cv::getPerspectiveTransform(quad, rect));
  cv::Mat crop;
  cv::warpPerspective(source, crop, cv::Mat(M), cv::Size(W, H), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
  const TextFlatness f = measureTextFlatness(crop);
  // How far the lines bow does not tell print from curl: a page held up in
  // the hand curls into it and its lines bow by more than a character
  // height (1.19 to 1.26 as the photo moved by a pixel), yet their straight
  // fits still meet in one point. That they meet (below) is the test.
  if (f.charHeight < 4.0) return false;
  // Normalised coordinates: the crop's centre at 0, its half width 1.
  const double s = 0.5 * (W - 1), cx = 0.5 * (W - 1), cy = 0.5 * (H - 1);
  const auto norm = [&](double x, double y) { return cv::Point2d((x - cx) / s, (y - cy) / s); };
  std::vector<Line> lines;
  for (const FlatnessLine& l : f.fits) {
    if (l.right - l.left < kLongLine * W || std::abs(l.slope) > 0.6) continue;
    const auto yAt = [&](double x) { return l.centreY + l.slope * (x - cx); };
    Line line;
    line.left = norm(l.left, yAt(l.left));
    line.right = norm(l.right, yAt(l.right));
    cv::Vec3d h = cv::Vec3d(line.left.x, line.left.y, 1.0).cross(cv::Vec3d(line.right.x, line.right.y, 1.0));
    h /= std::hypot(h[0], h[1]);
    line.h = h;
    line.weight = (l.right - l.left) / W;
    lines.push_back(line);
  }
  if (lines.size() < kFewestLines) return false;
  // The common point of the lines, twice refitted without those that
  // point elsewhere (a heading set askew, two rows the measure joined).
  std::vector<bool> kept(lines.size(), true);
  cv::Vec3d v = commonPoint(lines, kept);
  for (int round = 0; round < 2; ++round) {
    std::vector<double> off;
    for (const Line& l : lines) off.push_back(angleOff(l, v));
    std::vector<double> sorted = off;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    const double limit = std::max(3.0 * sorted[sorted.size() / 2], 0.004);
    for (size_t i = 0; i < lines.size(); ++i) kept[i] = off[i] <= limit;
    v = commonPoint(lines, kept);
  }
  std::vector<double> off;
  for (size_t i = 0; i < lines.size(); ++i)
    if (kept[i]) off.push_back(angleOff(lines[i], v));
  if (off.size() < kFewestLines || off.size() < 0.6 * lines.size()) return false;
  if (std::abs(v[0]) < 1e-9) return false;
  // k: the lines' slope at the crop's centre; q: how fast it changes across
  // the crop (the lines' perspective).
  const double k = v[1] / v[0], q = v[2] / v[0];
  // Rows that climb steeply across the crop (the camera turned a few
  // degrees to the page) are turned where their fits meet to within a fifth
  // of that climb: a curl bows them a little apart (a page held up over a
  // desk, its rows climbing by 18 %, met to 0.016), and left as they run
  // they come out of the flattening still climbing.
  std::nth_element(off.begin(), off.begin() + off.size() / 2, off.end());
  if (off[off.size() / 2] > std::max(linesMeet, kSteepRowsMeet * std::abs(k))) return false;
  if (std::abs(q) > 0.5 || std::abs(k) > 0.6) return false;
  if (std::abs(k) + std::abs(q) < kLevelEnough) return false;
  // G sends the common point to the horizontal direction and keeps the
  // crop's vertical lines vertical, so its sides stay where they are.
  const cv::Matx33d G = cv::Matx33d(1, 0, 0, -k, 1, 0, 0, 0, 1) * cv::Matx33d(1, 0, 0, 0, 1, 0, -q, 0, 1);
  const double r = cy / s;
  const cv::Point2d tl = apply(G, {-1, -r}), tr = apply(G, {1, -r}), br = apply(G, {1, r}), bl = apply(G, {-1, r});
  // The new top and bottom run level through the crop's inner corners, and
  // further out where print lies beyond them: the lines, and every
  // character-sized blob of ink near the block of lines (a running head,
  // a page number) stay on the page. Blobs further out are the desk's.
  // A row of the block that points elsewhere counts too, where it runs
  // most of the block's width: the last rows of a page held up in the hand
  // curl away from the others at its foot, and below them its last
  // paragraph lies further than blobs are reached from the lines kept
  // (moved by a pixel, a page cut off four lines). A short line set apart
  // (a heading, a caption) is reached as its blobs are: counted as a row,
  // it carries the reach out over whatever lies beyond it.
  const double ch = f.charHeight / s;
  double top = std::max(tl.y, tr.y), bottom = std::min(bl.y, br.y);
  double first = 1e9, last = -1e9, left = 1e9, right = -1e9;
  for (size_t i = 0; i < lines.size(); ++i)
    if (kept[i])
      for (const cv::Point2d& p : {lines[i].left, lines[i].right}) {
        const double x = apply(G, p).x;
        left = std::min(left, x), right = std::max(right, x);
      }
  constexpr double kRowOfTheBlock = 0.75;
  const double blockWidth = right - left;
  for (size_t i = 0; i < lines.size(); ++i) {
    const cv::Point2d a = apply(G, lines[i].left), b = apply(G, lines[i].right);
    if (!kept[i] && std::abs(b.x - a.x) < kRowOfTheBlock * blockWidth) continue;
    for (const cv::Point2d& g : {a, b}) {
      first = std::min(first, g.y), last = std::max(last, g.y);
      left = std::min(left, g.x), right = std::max(right, g.x);
    }
  }
  top = std::min(top, first - 2.0 * ch);
  bottom = std::max(bottom, last + 2.0 * ch);
  const double reach = 8.0 * ch;
  cv::Mat grey, ink, labels, stats, centroids;
  cv::cvtColor(crop, grey, cv::COLOR_BGR2GRAY);
  const int block = 2 * static_cast<int>(std::lround(2.0 * f.charHeight)) + 1;
  folica::banded::adaptiveThreshold(grey, ink, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY_INV, block, 12);
  const int count = folica::banded::connectedComponentsWithStats(ink, labels, stats, centroids, 8);
  const double px = f.charHeight;
  for (int i = 1; i < count; ++i) {
    const int* b = stats.ptr<int>(i);
    const int bw = b[cv::CC_STAT_WIDTH], bh = b[cv::CC_STAT_HEIGHT];
    if (bh < 0.4 * px || bh > 2.5 * px || bw > 6.0 * px || b[cv::CC_STAT_AREA] < 0.1 * bw * bh) continue;
    const double x0 = b[cv::CC_STAT_LEFT], y0 = b[cv::CC_STAT_TOP];
    const cv::Point2d centre = apply(G, norm(x0 + 0.5 * bw, y0 + 0.5 * bh));
    if (centre.y < first - reach || centre.y > last + reach || centre.x < left - reach || centre.x > right + reach)
      continue;
    for (const cv::Point2d& p : {norm(x0, y0), norm(x0 + bw, y0), norm(x0, y0 + bh), norm(x0 + bw, y0 + bh)}) {
      const cv::Point2d g = apply(G, p);
      top = std::min(top, g.y - ch);
      bottom = std::max(bottom, g.y + ch);
    }
  }
  top = std::max(top, std::min(tl.y, tr.y));
  bottom = std::min(bottom, std::max(bl.y, br.y));
  if (bottom - top < r) return false;
  const cv::Matx33d Gi = G.inv(), Mi = M.inv();
  const auto back = [&](double x, double y) {
    const cv::Point2d n = apply(Gi, {x, y});
    const cv::Point2d p = apply(Mi, {n.x * s + cx, n.y * s + cy});
    return cv::Point2f(static_cast<float>(std::clamp(p.x / sx, 0.0, print.cols - 1.0)),
                       static_cast<float>(std::clamp(p.y / sy, 0.0, print.rows - 1.0)));
  };
  const std::array<cv::Point2f, 4> next = {back(tl.x, top), back(tr.x, top), back(br.x, bottom), back(bl.x, bottom)};
  // Where the frame clamps a corner the quad must still be a page.
  const std::vector<cv::Point2f> before(c.begin(), c.end()), after(next.begin(), next.end());
  if (!cv::isContourConvex(after) || cv::contourArea(after) < 0.3 * cv::contourArea(before)) return false;
  corners = next;
  if (note != nullptr)
    *note = cv::format("The page's top and bottom were turned to its printed lines (slope %.1f%%).", 100.0 * k);
  return true;
}

}  // namespace

bool alignQuadToPrint(const cv::Mat& print, std::array<cv::Point2f, 4>& corners, std::string* note,
                      double linesMeet) {
  if (print.empty() || print.type() != CV_8UC3) return false;
  for (const cv::Point2f& p : corners)
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  // A quad the warp cannot read (its corners on one line) leaves the page
  // as the paper area gave it, never the capture without a page.
  try {
    return turnedToPrint(print, corners, note, linesMeet);
  } catch (const cv::Exception&) {
    return false;
  }
}

}  // namespace varnel::bookscan
