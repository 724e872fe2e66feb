/*
 * Shrinks or enlarges a photograph to a working size and measures it there in three steps that
 * share one Features record. The paper outline comes first and yields a mask, a contour and, if
 * the shape is clean enough, four sampled sides. Dark and light blobs inside that mask are then
 * chained into text lines and blocks, which also give the glyph size em. Straight segments come
 * last, because they are filtered by the mask, by em and by distance to the lines and sides. A
 * step that finds nothing leaves its fields at their defaults, and later steps read an empty mask
 * or side as no restriction.
 */
#include "bookscan/native/gcs/gcs_features.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>

#include <opencv2/imgproc.hpp>

#include "bookscan/control/line_segments.h"
#include "bookscan/native/native_math.h"
#include "bookscan/native/surface_fit.h"
#include "imaging/banded_filter.h"

namespace native_gcs {

namespace {

// One connected blob in working-image pixels. right and bottom are exclusive edges (left + width,
// top + height), and size is the longer side of the box.
struct Component {
  cv::Point_<double> centre;
  double left = 0, right = 0, top = 0, bottom = 0, height = 0, size = 0;
};

// Interpolates between the two nearest ranks of a sorted copy, so the caller's order survives. For
// {1, 2, 4, 8} and q = 0.5 the position is 1.5 and the result 3. An empty list throws, so callers
// check for that first.
double quantile(std::vector<double> values, double q) {
  if (values.empty()) throw std::runtime_error("Empty native statistic");
  std::sort(values.begin(), values.end());
  const double pos = static_cast<double>(values.size() - 1) * q;
  const auto lo = static_cast<std::size_t>(std::floor(pos));
  const auto hi = static_cast<std::size_t>(std::ceil(pos));
  return values[lo] + (values[hi] - values[lo]) * (pos - static_cast<double>(lo));
}

double medianOf(std::vector<double> values) { return quantile(std::move(values), 0.5); }

struct UnionFind {
  std::vector<int> parent;
  explicit UnionFind(std::size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), 0); }
  int find(int x) {
    while (parent[x] != x) {
      // Path halving: each visited node is hung under its grandparent, which shortens later
      // searches without changing any root.
      parent[x] = parent[parent[x]];
      x = parent[x];
    }
    return x;
  }
  // The root of b's set goes under the root of a's set.
  void join(int a, int b) {
    const int ra = find(a);
    const int rb = find(b);
    if (ra != rb) parent[rb] = ra;
  }
};

std::vector<Component> components(const cv::Mat& mask) {
  cv::Mat labels, stats, centroids;
  const int n = folica::banded::connectedComponentsWithStats(mask, labels, stats, centroids, 8);
  std::vector<Component> out;
  // Label 0 is the background, so blobs start at 1.
  for (int l = 1; l < n; ++l) {
    const double x = stats.at<int>(l, cv::CC_STAT_LEFT);
    const double y = stats.at<int>(l, cv::CC_STAT_TOP);
    const double w = stats.at<int>(l, cv::CC_STAT_WIDTH);
    const double h = stats.at<int>(l, cv::CC_STAT_HEIGHT);
    const int area = stats.at<int>(l, cv::CC_STAT_AREA);
    // Drops specks, long thin strokes and blobs too large for print. In a mask 1000 rows high,
    // heights from 3 to 50 pass, and neither side may exceed 15 times the other.
    if (area < 8 || h < 3 || h > 0.05 * mask.rows || w > 0.2 * mask.cols || w / h > 15 ||
        w / h < 1.0 / 15)
      continue;
    Component c;
    c.centre = {centroids.at<double>(l, 0), centroids.at<double>(l, 1)};
    c.left = x;
    c.right = x + w;
    c.top = y;
    c.bottom = y + h;
    c.height = h;
    c.size = std::max(w, h);
    out.push_back(c);
  }
  return out;
}

// Whether a parabola through the centres fits within 0.6 heights `hm` and
// its ends stay nearly level.
bool fitsLevelParabola(const std::vector<Component>& group, double hm) {
  const int n = static_cast<int>(group.size());
  cv::Mat A(n, 3, CV_64F), y(n, 1, CV_64F);
  for (int i = 0; i < n; ++i) {
    const double x = group[i].centre.x;
    A.at<double>(i, 0) = x * x;
    A.at<double>(i, 1) = x;
    A.at<double>(i, 2) = 1.0;
    y.at<double>(i) = group[i].centre.y;
  }
  double norms[3];
  // Scales each column to unit length before solving: at x = 1000 the squared column holds 1e6
  // beside a constant 1, which would condition the system badly. The residual can use the scaled
  // matrix and solution together, but a and b must be divided back before they serve as slopes.
  for (int c = 0; c < 3; ++c) {
    norms[c] = cv::norm(A.col(c));
    if (norms[c] > 0) A.col(c) /= norms[c];
  }
  cv::Mat s;
  cv::solve(A, y, s, cv::DECOMP_SVD);
  const double rms = cv::norm(y - A * s) / std::sqrt(static_cast<double>(n));
  if (rms > 0.6 * hm) return false;
  const double a = norms[0] > 0 ? s.at<double>(0) / norms[0] : 0.0;
  const double b = norms[1] > 0 ? s.at<double>(1) / norms[1] : 0.0;
  const double x0 = group.front().centre.x;
  const double x1 = group.back().centre.x;
  // The slope 2ax + b is linear in x, so checking both ends bounds it over the whole line. This
  // relies on the group being sorted by centre x; 0.6 is about 31 degrees.
  return std::abs(2 * a * x0 + b) <= 0.6 && std::abs(2 * a * x1 + b) <= 0.6;
}

// A hanzi falls apart into several components (radicals and strokes
// stacked above one another) whose centres scatter over the whole glyph
// height, while the median component is only part of a glyph: measured
// against that, every line of Chinese print failed the fit and the page's
// model rested on a few lines. The parts that overlap horizontally by half
// the narrower one are joined into one glyph cell (a Latin letter keeps its
// dot or accent), as long as the cell stays within two of the group's tall
// components, so parts of two rows never become one cell.
std::vector<Component> glyphCells(const std::vector<Component>& group) {
  std::vector<double> heights;
  for (const Component& c : group) heights.push_back(c.height);
  const double tallest = 2.0 * quantile(heights, 0.9);
  std::vector<Component> cells;
  for (const Component& c : group) {
    if (!cells.empty()) {
      Component& cell = cells.back();
      const double overlap = std::min(cell.right, c.right) - std::max(cell.left, c.left);
      const double top = std::min(cell.top, c.top), bottom = std::max(cell.bottom, c.bottom);
      // Only the last cell is compared, which works because the group arrives sorted by centre x.
      // With widths 10 and 6, an overlap of 3 is enough to merge, provided the merged height stays
      // within the limit.
      if (overlap >= 0.5 * std::min(cell.right - cell.left, c.right - c.left) && bottom - top <= tallest) {
        cell.left = std::min(cell.left, c.left);
        cell.right = std::max(cell.right, c.right);
        cell.top = top;
        cell.bottom = bottom;
        cell.height = bottom - top;
        cell.centre = {(cell.left + cell.right) / 2, (top + bottom) / 2};
        continue;
      }
    }
    cells.push_back(c);
  }
  return cells;
}

// Accepts a group (sorted by centre x) as a text line when a parabola
// through the centres of its glyph cells fits within 0.6 glyph heights and
// its ends stay nearly level.
bool smoothLevelLine(const std::vector<Component>& group, double hm) {
  const std::vector<Component> cells = glyphCells(group);
  // A parabola has three coefficients and passes through any three centres with distinct x, so
  // fewer than four cells would prove nothing. The raw components are judged instead.
  if (cells.size() < 4) return fitsLevelParabola(group, hm);
  std::vector<double> heights;
  for (const Component& c : cells) heights.push_back(c.height);
  return fitsLevelParabola(cells, std::max(hm, medianOf(heights)));
}

}  // namespace

// Reads gray, pageMask and pictureMask, so both masks must be final before the call. When no
// usable blob is found it returns early with ink set, but no lines and em still at its default.
void textFeatures(Features& f) {
  const cv::Mat& gray = f.gray;
  // The threshold window is a twentieth of the shorter side, forced odd as adaptiveThreshold
  // requires, and at least 31. A 1600 x 1200 image gives 60, then 61.
  int s = std::min(gray.rows, gray.cols) / 20;
  s |= 1;
  if (s < 32) s = 31;
  cv::Mat dark, light;
  folica::banded::adaptiveThreshold(gray, dark, 255, cv::ADAPTIVE_THRESH_GAUSSIAN_C, cv::THRESH_BINARY_INV, s, 15);
  // A mean above 127.5 in a 0/255 mask means that more than half the pixels count as ink. A global
  // Otsu threshold then replaces the local one, and is inverted if its ink is still the majority.
  if (cv::mean(dark)[0] > 127.5) {
    cv::threshold(gray, dark, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
    if (cv::mean(dark)[0] > 127.5) cv::bitwise_not(dark, dark);
  }
  folica::banded::adaptiveThreshold(gray, light, 255, cv::ADAPTIVE_THRESH_GAUSSIAN_C, cv::THRESH_BINARY, s, -15);
  if (cv::mean(light)[0] > 127.5) light.setTo(0);
  // The masks are applied after thresholding, so the local windows see the real greys across a
  // mask edge and no false strokes appear along it.
  if (!f.pageMask.empty()) {
    dark.setTo(0, f.pageMask == 0);
    light.setTo(0, f.pageMask == 0);
  }
  if (!f.pictureMask.empty()) {
    dark.setTo(0, f.pictureMask != 0);
    light.setTo(0, f.pictureMask != 0);
  }
  f.ink = dark;

  std::vector<Component> all = components(dark);
  {
    std::vector<Component> more = components(light);
    all.insert(all.end(), more.begin(), more.end());
  }
  if (all.empty()) return;
  std::vector<double> heights;
  for (const auto& c : all) heights.push_back(c.height);
  const double m0 = medianOf(heights);
  std::vector<Component> kept;
  // With a median height of 20, blobs from 5 to 80 high stay.
  for (const auto& c : all)
    if (c.height >= 0.25 * m0 && c.height <= 4 * m0) kept.push_back(c);
  if (kept.empty()) return;
  heights.clear();
  for (const auto& c : kept) heights.push_back(c.height);
  const double reach = 2.5 * std::max(quantile(heights, 0.9), m0);

  std::vector<double> xs;
  for (const auto& c : kept) xs.push_back(c.centre.x);
  const std::vector<std::int32_t> order = referenceArgsort(xs);
  UnionFind sets(kept.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    const Component& a = kept[order[i]];
    for (std::size_t j = i + 1; j < order.size(); ++j) {
      const Component& b = kept[order[j]];
      const double gap = b.left - a.right;
      // The first gap wider than reach ends the search for this component and keeps the pair loop
      // short. The next limit depends on the heights of the pair itself, so it only skips that
      // pair.
      if (gap > reach) break;
      const double mh = (a.height + b.height) / 2;
      if (gap > 2.5 * mh) continue;
      // For two blobs 20 high, the centres must differ by less than 10 vertically and the boxes
      // must share more than 6 rows; the gap test above allows up to 50 between them.
      if (std::abs(b.centre.y - a.centre.y) >= 0.5 * mh) continue;
      const double overlap = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
      if (overlap <= 0.3 * std::min(a.height, b.height)) continue;
      sets.join(order[i], order[j]);
    }
  }
  std::vector<std::vector<Component>> groups;
  {
    // Groups are numbered by their first member in kept, so their order does not depend on which
    // element became the root.
    std::vector<int> groupOfRoot(kept.size(), -1);
    for (std::size_t i = 0; i < kept.size(); ++i) {
      const int r = sets.find(static_cast<int>(i));
      if (groupOfRoot[r] < 0) {
        groupOfRoot[r] = static_cast<int>(groups.size());
        groups.emplace_back();
      }
      groups[groupOfRoot[r]].push_back(kept[i]);
    }
  }
  struct Line {
    std::vector<Component> members;
    double Y = 0, H = 0;
  };
  std::vector<Line> lines;
  for (auto& g : groups) {
    if (g.size() < 4) continue;
    // The tests below take front and back as the ends of the line, and the glyph merging needs
    // left-to-right order too.
    std::stable_sort(g.begin(), g.end(),
                     [](const Component& a, const Component& b) { return a.centre.x < b.centre.x; });
    std::vector<double> hs;
    for (const auto& c : g) hs.push_back(c.height);
    const double hm = medianOf(hs);
    if (hm < 0.3 * m0) continue;
    if (g.back().centre.x - g.front().centre.x < 3 * hm) continue;
    if (!smoothLevelLine(g, hm)) continue;
    Line line;
    std::vector<double> ys;
    for (const auto& c : g) ys.push_back(c.centre.y);
    line.Y = medianOf(ys);
    line.H = hm;
    // The raw components are kept, not the merged glyph cells, so the points of a line are blob
    // centres. The move empties g, so everything read from it has to come earlier.
    line.members = std::move(g);
    lines.push_back(std::move(line));
  }
  UnionFind blockSets(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    for (std::size_t j = i + 1; j < lines.size(); ++j) {
      const auto& li = lines[i].members;
      const auto& lj = lines[j].members;
      const double spanI = li.back().centre.x - li.front().centre.x;
      const double spanJ = lj.back().centre.x - lj.front().centre.x;
      const double m = std::min(spanI, spanJ);
      if (m <= 0) continue;
      const double overlap = std::min(li.back().centre.x, lj.back().centre.x) -
                             std::max(li.front().centre.x, lj.front().centre.x);
      // Two lines share a block when their centre spans overlap by more than half the shorter one
      // and their median y differ by less than 14 of the larger height, 280 pixels for a height of
      // 20. Joins are transitive, so a long column can form one block.
      if (overlap <= 0.5 * m) continue;
      if (std::abs(lines[i].Y - lines[j].Y) >= 14 * std::max(lines[i].H, lines[j].H)) continue;
      blockSets.join(static_cast<int>(i), static_cast<int>(j));
    }
  }
  std::vector<std::vector<int>> blocks;
  {
    std::vector<int> blockOfRoot(lines.size(), -1);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const int r = blockSets.find(static_cast<int>(i));
      if (blockOfRoot[r] < 0) {
        blockOfRoot[r] = static_cast<int>(blocks.size());
        blocks.emplace_back();
      }
      blocks[blockOfRoot[r]].push_back(static_cast<int>(i));
    }
  }
  double sizeSum = 0;
  std::size_t sizeCount = 0;
  int highConfidence = 0;
  for (auto& block : blocks) {
    std::stable_sort(block.begin(), block.end(), [&](int a, int b) { return lines[a].Y < lines[b].Y; });
    for (int li : block) {
      const auto& members = lines[li].members;
      FeatureLine out;
      std::vector<double> hs;
      double hSum = 0;
      for (const auto& c : members) {
        out.points.push_back(c.centre);
        out.boxes.emplace_back(c.left, c.top, c.right - c.left, c.bottom - c.top);
        hs.push_back(c.height);
        hSum += c.height;
        sizeSum += c.size;
        ++sizeCount;
      }
      out.block = f.blocks;
      const double mean = hSum / static_cast<double>(hs.size());
      // Demands at least 12 components, a length of at least 8 median heights, and a height
      // deviation of at most half the mean. Short or ragged lines stay in the record without the
      // flag.
      out.high_confidence =
          members.size() >= 12 &&
          (out.points.back().x - out.points.front().x) / std::max(1e-6, medianOf(hs)) >= 8 &&
          native_math::deviation(hs) / std::max(1e-6, mean) <= 0.5;
      if (out.high_confidence) ++highConfidence;
      f.lines.push_back(std::move(out));
    }
    ++f.blocks;
  }
  // em is the mean longer box side over the components of accepted lines, and 20 when no line was
  // accepted. It is therefore positive, which the divisions by em rely on.
  f.em = sizeCount > 0 ? sizeSum / static_cast<double>(sizeCount) : 20.0;
  f.confidence_filter = highConfidence >= 2;
}

std::vector<cv::Point_<double>> sampleArc(const std::vector<cv::Point_<double>>& P) {
  const std::size_t n = P.size();
  if (n < 2) return {};
  std::vector<double> s(n, 0.0);
  for (std::size_t i = 1; i < n; ++i) s[i] = s[i - 1] + std::hypot(P[i].x - P[i - 1].x, P[i].y - P[i - 1].y);
  const double S = s[n - 1];
  if (S < 1) return {};
  std::vector<cv::Point_<double>> out;
  out.reserve(50);
  for (int f = 0; f < 50; ++f) {
    // Spaces 50 positions evenly along the length: for S = 100 they run 3, 4.92, 6.84 and so on up
    // to 97, leaving out the stretches next to the corners.
    const double g = 0.03 * S + f * (0.97 * S - 0.03 * S) / 49;
    // upper_bound finds the first vertex strictly beyond g. As g is above 0, k is at least 1, and
    // s[k] > g >= s[k - 1] keeps the divisor positive even when the polyline repeats a point.
    std::size_t k = static_cast<std::size_t>(std::upper_bound(s.begin(), s.end(), g) - s.begin());
    k = std::min(k, n - 1);
    const double t = (g - s[k - 1]) / (s[k] - s[k - 1]);
    out.push_back(P[k - 1] + t * (P[k] - P[k - 1]));
  }
  return out;
}

// Aims at pieces about two em long, and at least one. With em 20, a length of 90 gives 2.25 and so
// 2 pieces, while 15 rounds to 0 and is raised to 1.
int segmentPieces(double length, double em) {
  return std::max(1, static_cast<int>(std::nearbyint(length / (2 * em))));
}

namespace {

double contourArea(const std::vector<cv::Point>& c) { return std::abs(cv::contourArea(c)); }

// Returns -1 only for an empty list: the start value of -1 lets even a contour of zero area win.
// On a tie the earlier one stays.
int largestContour(const std::vector<std::vector<cv::Point>>& contours) {
  int best = -1;
  double bestArea = -1;
  for (std::size_t i = 0; i < contours.size(); ++i) {
    const double a = contourArea(contours[i]);
    if (a > bestArea) {
      bestArea = a;
      best = static_cast<int>(i);
    }
  }
  return best;
}

// The four sides of the filled page region, or nothing when its outline is
// not a clean quadrilateral well inside the image.
bool pageSides(const cv::Mat& filled, Features& f) {
  // boundary is written only after every test has passed, so it holds either four sampled sides or
  // none. The full pixel chain is requested because the sides are cut out of it by index.
  std::vector<std::vector<cv::Point>> contours;
  cv::findContours(filled, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
  const int ci = largestContour(contours);
  if (ci < 0) return false;
  const std::vector<cv::Point>& C = contours[ci];
  const double A = contourArea(C);
  if (A < 0.15 * static_cast<double>(filled.total())) return false;
  const cv::Rect r = cv::boundingRect(C);
  // A region touching the image border may be cut off there, and that edge would be mistaken for a
  // side of the page.
  if (!(r.x > 0 && r.y > 0 && r.x + r.width < filled.cols && r.y + r.height < filled.rows)) return false;
  std::vector<cv::Point> H;
  cv::convexHull(C, H, false, true);
  // A hull more than 15 % larger than the region means dents in the outline.
  if (contourArea(H) / A > 1.15) return false;
  std::vector<cv::Point> Q;
  cv::approxPolyDP(H, Q, 0.01 * cv::arcLength(H, true), true);
  if (Q.size() != 4) return false;
  const double qa = contourArea(Q) / A;
  if (qa < 0.85 || qa > 1.15) return false;
  // Maps the four corners back to indices in the full outline. Sorting puts them in outline order,
  // and two corners landing on the same index leave fewer than four, which is rejected.
  std::vector<int> corners;
  for (const cv::Point& q : Q) {
    int best = 0;
    double bestD = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < C.size(); ++i) {
      const double d = std::hypot(double(C[i].x - q.x), double(C[i].y - q.y));
      if (d < bestD) {
        bestD = d;
        best = static_cast<int>(i);
      }
    }
    corners.push_back(best);
  }
  std::sort(corners.begin(), corners.end());
  corners.erase(std::unique(corners.begin(), corners.end()), corners.end());
  if (corners.size() != 4) return false;
  struct Arc {
    std::vector<cv::Point_<double>> points;
    double key = 0;
  };
  std::vector<Arc> horizontal, vertical;
  for (int k = 0; k < 4; ++k) {
    Arc arc;
    const int from = corners[k];
    const int to = corners[(k + 1) % 4];
    // Walks the closed outline from one corner to the next, both included. The fourth side wraps:
    // with corners 10, 400, 900 and 1300 it runs from 1300 to the end and on from 0 to 10.
    for (int i = from;; i = (i + 1) % static_cast<int>(C.size())) {
      arc.points.emplace_back(C[i].x, C[i].y);
      if (i == to) break;
    }
    const cv::Point_<double> d = arc.points.back() - arc.points.front();
    const double angle = std::atan2(std::abs(d.y), std::abs(d.x)) * 180.0 / CV_PI;
    const double chord = std::hypot(d.x, d.y);
    double sx = 0, sy = 0;
    for (const auto& p : arc.points) {
      sx += p.x;
      sy += p.y;
    }
    const double count = static_cast<double>(arc.points.size());
    // Up to 30 degrees counts as horizontal and from 60 as vertical; a side in between rejects the
    // page, as does a chord under a quarter of the box's width or height.
    if (angle <= 30) {
      if (chord < 0.25 * r.width) return false;
      arc.key = sy / count;
      horizontal.push_back(std::move(arc));
    } else {
      if (angle < 60 || chord < 0.25 * r.height) return false;
      arc.key = sx / count;
      vertical.push_back(std::move(arc));
    }
  }
  if (horizontal.size() != 2 || vertical.size() != 2) return false;
  const auto byKey = [](const Arc& a, const Arc& b) { return a.key < b.key; };
  std::stable_sort(horizontal.begin(), horizontal.end(), byKey);
  std::stable_sort(vertical.begin(), vertical.end(), byKey);
  // The order is top, bottom, left, right, by mean y and mean x. Points keep the outline's running
  // direction, so opposite sides run opposite ways.
  std::array<std::vector<cv::Point_<double>>, 4> sides = {
      sampleArc(horizontal[0].points), sampleArc(horizontal[1].points), sampleArc(vertical[0].points),
      sampleArc(vertical[1].points)};
  for (const auto& side : sides)
    if (side.empty()) return false;
  f.boundary = std::move(sides);
  return true;
}

// Takes the largest bright, weakly coloured region as paper. If it covers less than 15 % of the
// image, the function returns with pageMask empty, and the later steps then search the whole
// image.
void pageBoundary(Features& f) {
  cv::Mat hsv;
  cv::cvtColor(f.image, hsv, cv::COLOR_BGR2HSV);
  std::vector<cv::Mat> ch;
  cv::split(hsv, ch);
  cv::Mat bright;
  cv::threshold(ch[2], bright, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
  const cv::Mat paper = (bright > 0) & (ch[1] < 60);
  cv::Mat labels, stats, centroids;
  const int n = folica::banded::connectedComponentsWithStats(paper, labels, stats, centroids, 8);
  if (n < 2) return;
  int chosen = 1;
  for (int l = 2; l < n; ++l)
    if (stats.at<int>(l, cv::CC_STAT_AREA) > stats.at<int>(chosen, cv::CC_STAT_AREA)) chosen = l;
  if (stats.at<int>(chosen, cv::CC_STAT_AREA) < 0.15 * static_cast<double>(paper.total())) return;
  const cv::Mat component = labels == chosen;
  std::vector<std::vector<cv::Point>> contours;
  // Drawing only the outer contours filled closes the holes that print and pictures leave in the
  // paper region.
  cv::findContours(component, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
  if (contours.empty()) return;
  cv::Mat filled = cv::Mat::zeros(paper.size(), CV_8UC1);
  cv::drawContours(filled, contours, -1, cv::Scalar(1), cv::FILLED, cv::LINE_8);
  for (const cv::Point& p : contours[largestContour(contours)]) f.contour.emplace_back(p.x, p.y);
  // The result is not needed: without clean sides boundary stays empty, while contour and pageMask
  // still hold.
  pageSides(filled, f);
  // A 9 x 9 kernel grows the mask by 4 pixels, so edges lying on the outline itself are still
  // accepted.
  cv::dilate(filled, f.pageMask, cv::Mat::ones(9, 9, CV_8U));
}

inline int clampi(double v, int hi) {
  const int t = static_cast<int>(v);
  return std::clamp(t, 0, hi);
}

void lineSegments(Features& f) {
  const cv::Mat& g = f.gray;
  const std::vector<cv::Vec4f> detections = varnel::bookscan::detectLineSegments(g);
  std::vector<cv::Point_<double>> anchors;
  // Anchors are collected only when the four sides exist and at least two lines are trusted.
  // Otherwise the list stays empty and the distance test below is skipped.
  if (!f.boundary[0].empty() && f.confidence_filter) {
    for (const auto& line : f.lines)
      if (line.high_confidence) anchors.insert(anchors.end(), line.points.begin(), line.points.end());
    for (const auto& side : f.boundary) anchors.insert(anchors.end(), side.begin(), side.end());
  }
  const auto grey = [&](const cv::Point_<double>& p) {
    return static_cast<double>(g.at<uchar>(clampi(p.y, g.rows - 1), clampi(p.x, g.cols - 1)));
  };
  const double em = f.em;
  for (const cv::Vec4f& det : detections) {
    const cv::Point_<double> p1(det[0], det[1]), p2(det[2], det[3]);
    const cv::Point_<double> d = p2 - p1;
    const double L = std::hypot(d.x, d.y);
    // Written as a negation so that a NaN length is dropped too. Passing it also means L is above
    // zero, which the division for the unit normal needs.
    if (!(L > em)) continue;
    const cv::Point_<double> n(-d.y / L, d.x / L);
    float contrast = 0.0f;
    // Compares the greys 2 and 4 pixels to either side at three places along the segment. A step
    // of 40 between two surfaces averages 40 and passes; a hairline with the same paper on both
    // sides scores near 0 and is dropped.
    for (double t : {0.25, 0.5, 0.75}) {
      const cv::Point_<double> q = p1 + t * d;
      contrast += static_cast<float>((std::abs(grey(q + 2 * n) - grey(q - 2 * n)) +
                                      std::abs(grey(q + 4 * n) - grey(q - 4 * n))) / 2);
    }
    if (contrast / 3.0f < 15.0f) continue;
    if (!f.pageMask.empty()) {
      const cv::Point_<double> mid = (p1 + p2) * 0.5;
      if (f.pageMask.at<uchar>(clampi(mid.y, g.rows - 1), clampi(mid.x, g.cols - 1)) == 0) continue;
    }
    const int k = segmentPieces(L, em);
    for (int j = 0; j < k; ++j) {
      const cv::Point_<double> a = p1 + (double(j) / k) * d;
      const cv::Point_<double> b = p1 + (double(j + 1) / k) * d;
      if (!anchors.empty()) {
        const cv::Point_<double> mid = (a + b) * 0.5;
        bool near = false;
        for (const auto& anchor : anchors) {
          const cv::Point_<double> e = mid - anchor;
          // Compares squared distances: with em 20 the midpoint of a piece must lie within 60
          // pixels of an anchor.
          if (e.dot(e) <= 9 * em * em) {
            near = true;
            break;
          }
        }
        if (!near) continue;
      }
      if (!f.pictureMask.empty()) {
        int m = static_cast<int>(std::hypot(b.x - a.x, b.y - a.y));
        // Samples about one pixel apart, with at least two steps so that i / m never divides by
        // zero. A single hit drops this piece only; the rest of the segment can still be kept.
        if (m < 3) m = 2;
        bool onPicture = false;
        for (int i = 0; i <= m && !onPicture; ++i) {
          const cv::Point_<double> s = a + (double(i) / m) * (b - a);
          onPicture = f.pictureMask.at<uchar>(clampi(s.y, g.rows - 1), clampi(s.x, g.cols - 1)) != 0;
        }
        if (onPicture) continue;
      }
      f.segments.emplace_back(a.x, a.y, b.x, b.y);
    }
  }
}

}  // namespace

Features extractFeatures(const cv::Mat& image, const cv::Mat& pictureMask) {
  if (!(image.type() == CV_8UC3 && image.cols > 1 && image.rows > 1))
    cv::error(cv::Error::StsAssert, "image.type() == CV_8UC3 && image.cols > 1 && image.rows > 1",
              "extractFeatures", "src/bookscan/native/GcsFeatures", __LINE__);
  if (!pictureMask.empty() &&
      (pictureMask.rows != image.rows || pictureMask.cols != image.cols || pictureMask.type() != CV_8UC1))
    throw std::invalid_argument("Invalid GCS picture mask");
  Features f;
  // Brings the longer side to 1600 but enlarges at most threefold: 4000 x 3000 gets 0.4 and
  // becomes 1600 x 1200, while 400 x 300 gets 3 and becomes 1200 x 900.
  f.ratio = std::min(3.0, 1600.0 / std::max(image.rows, image.cols));
  if (std::abs(f.ratio - 1.0) > 0.001) {
    const cv::Size size(static_cast<int>(std::nearbyint(image.cols * f.ratio)),
                        static_cast<int>(std::nearbyint(image.rows * f.ratio)));
    cv::resize(image, f.image, size, 0, 0, f.ratio < 1 ? cv::INTER_AREA : cv::INTER_CUBIC);
  } else {
    // This shares the caller's pixels instead of copying them, so f.image must not be written to.
    f.image = image;
  }
  cv::cvtColor(f.image, f.gray, cv::COLOR_BGR2GRAY);
  if (!pictureMask.empty()) {
    // Nearest-neighbour sampling keeps the mask free of blended values, and the dilation adds 2
    // pixels so that the picture's own border yields neither ink nor segments.
    cv::resize(pictureMask, f.pictureMask, f.gray.size(), 0, 0, cv::INTER_NEAREST);
    cv::dilate(f.pictureMask, f.pictureMask, cv::Mat::ones(5, 5, CV_8U));
  }
  // The order matters: the text step reads pageMask, and the segment step reads pageMask,
  // boundary, lines, em and the confidence flag.
  pageBoundary(f);
  textFeatures(f);
  lineSegments(f);
  return f;
}

void writeFeatures(const Features& f, cv::FileStorage& fs) {
  // A closed storage makes the call a silent no-op, so callers that want no report need no branch.
  if (!fs.isOpened()) return;
  const auto writePoint = [&](const cv::Point_<double>& p) {
    fs << "[" << p.x << p.y << "]";
  };
  fs << "ratio" << f.ratio << "width" << f.gray.cols << "height" << f.gray.rows << "em" << f.em << "blocks"
     << f.blocks << "confidence_filter" << (f.confidence_filter ? 1 : 0);
  fs << "lines" << "[";
  for (const auto& line : f.lines) {
    fs << "{" << "block" << line.block << "high_confidence" << (line.high_confidence ? 1 : 0) << "points"
       << "[";
    for (const auto& p : line.points) writePoint(p);
    fs << "]" << "}";
  }
  fs << "]";
  fs << "segments" << "[";
  for (const auto& s : f.segments) fs << "[" << s[0] << s[1] << s[2] << s[3] << "]";
  fs << "]";
  fs << "boundary" << "[";
  // Four lists are written even when no sides were found; they are then empty.
  for (const auto& side : f.boundary) {
    fs << "[";
    for (const auto& p : side) writePoint(p);
    fs << "]";
  }
  fs << "]";
  fs << "contour" << "[";
  for (const auto& p : f.contour) writePoint(p);
  fs << "]";
}

}  // namespace native_gcs
