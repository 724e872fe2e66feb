// What an outline shows: its score, the steps along its sides and the bands
// inside and beyond them, and what a larger outline adds to a smaller one.
// The judging rules ask these questions; they answer from the images alone.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>

#include "imaging/detection_records.h"
#include "imaging/rect/detector.h"

namespace folica {
namespace rect_detail {


// Bright pixels in a box. A frame scores a handful of candidates, and
// counting their boxes' pixels costs a fraction of an integral image of
// the mask; that is built only once the boxes counted add up to six
// frames (many candidates): the vectorised count of a whole frame costs
// a sixth of the integral, and a landscape preview frame's boxes add up
// to two or three frames. Both give the same whole number.
double Detector::brightSum(const cv::Rect& box) const {
  if (!maskIntegralBuilt_) {
    maskPixelsCounted_ += static_cast<double>(box.area());
    if (maskPixelsCounted_ <= 6 * imageArea_) return 255.0 * cv::countNonZero(bright_(box));
    cv::integral(bright_, ws_.maskIntegral, CV_32S);
    maskIntegralBuilt_ = true;
  }
  return boxSum(ws_.maskIntegral, box);
}


void Detector::score(RectWithArea& c) const {
  const cv::Rect image(0, 0, grey_.cols, grey_.rows);
  cv::Rect box = cv::boundingRect(c.quad) & image;
  if (box.empty()) box = cv::Rect();
  const double b = std::max(1.0, static_cast<double>(box.width) * box.height);
  const double fill = c.area / (b + 0.00001);
  const double greySum = box.empty() ? 0.0 : boxSum(ws_.greyIntegral, box);
  c.meanGray = greySum / b;
  c.brightRatio = (box.empty() ? 0.0 : brightSum(box)) / 255.0 / b;

  if (fill < 0.75 && c.quad.size() == 4 && !box.empty()) {
    const ConvexQuad outline(c.quad);
    const int sx = std::max(1, box.width / 12), sy = std::max(1, box.height / 12);
    double sum = 0;
    int points = 0, brightPoints = 0;
    for (int y = box.y; y < box.y + box.height; y += sy) {
      for (int x = box.x; x < box.x + box.width; x += sx) {
        if (outline.contains(x, y)) {
          sum += grey_.at<uchar>(y, x);
          ++points;
          brightPoints += bright_.at<uchar>(y, x) != 0;
        }
      }
    }
    if (points >= 5) {
      c.meanGray = sum / points;
      c.brightRatio = static_cast<double>(brightPoints) / points;
    }
  }

  const int pad = std::max(10, std::min(box.width, box.height) / 8);
  const cv::Rect outer = cv::Rect(box.x - pad, box.y - pad, box.width + 2 * pad, box.height + 2 * pad) & image;
  const double ring = std::max(1.0, static_cast<double>(outer.width) * outer.height) - b;
  c.surroundMean = ring >= 11 && !outer.empty() ? (boxSum(ws_.greyIntegral, outer) - greySum) / ring : 0.0;

  const int m = margin_;
  const int contacts = (box.x <= m) + (box.y <= m) + (box.x + box.width >= grey_.cols - m) +
                       (box.y + box.height >= grey_.rows - m);
  const double share = c.area / (imageArea_ + 0.00001);
  const double borderPenalty = contacts >= 3 ? 3 * share + 2 : contacts == 2 ? 0.7 * share : 0.0;
  const double darkPenalty = c.meanGray < 100 ? (100 - c.meanGray) / 80 : 0.0;
  const double surroundPenalty = c.surroundMean > 100 ? (c.surroundMean - 100) / 80 * 4 : 0.0;
  const double t = (c.meanGray - 100) / 100;
  const double brightness = t < -1 ? -2.5 : 2.5 * std::min(1.0, t);
  c.score = 0.5 * fill + 5 * c.brightRatio + brightness + share - borderPenalty - 2 * darkPenalty -
            surroundPenalty;
}


// A side whose edge shows along both its ends, on one line, and is lost
// only in between: the paper's edge runs on under whatever hides it there.
bool Detector::hiddenBetweenEnds(double support, bool rising, const int endValid[2], const int endPositive[2],
                                     const int endNegative[2]) {
  if (support < 0.35) return false;
  for (int end = 0; end < 2; ++end) {
    if (endValid[end] < 4) return false;
    const int agreeing = rising ? endPositive[end] : endNegative[end];
    if (agreeing < 0.75 * endValid[end]) return false;
  }
  return true;
}


// The choice of outlines asks about some of them more than once (a clear
// outline when the faint edges are cut, again when it is weighed; the
// winner before and after its refinement); what they show depends on the
// outline alone.
Detector::Evidence Detector::evidence(const std::vector<cv::Point>& quad) const {
  for (const auto& [seen, e] : evidenceSeen_)
    if (seen == quad) return e;
  evidenceSeen_.emplace_back(quad, measureEvidence(quad));
  return evidenceSeen_.back().second;
}


Detector::Evidence Detector::measureEvidence(const std::vector<cv::Point>& workQuad) const {
  Evidence e;
  if (workQuad.size() != 4) return e;
  // A halved preview frame is weighed on its own pixels: the probes
  // and bands below are the widths a 640 x 480 frame needs, and at half
  // size the band inside a sheet's side reaches a mug standing on its
  // corner.
  const std::vector<cv::Point> quad = frameEvidence_ ? doubled(workQuad) : workQuad;
  const cv::Mat& grey = frameEvidence_ ? ws_.fineGrey : grey_;
  const int cols = grey.cols, rows = grey.rows;
  const cv::Mat& sat = ws_.planes.size() > 1 ? ws_.planes[1] : cv::Mat();
  const double sx = sat.empty() ? 0 : static_cast<double>(sat.cols) / cols;
  const double sy = sat.empty() ? 0 : static_cast<double>(sat.rows) / rows;
  cv::Point2d centre(0, 0);
  for (const auto& p : quad) centre += cv::Point2d(p);
  centre *= 0.25;
  // A step across a side spreads over the optics' blur; probes this far
  // either side read the two surfaces, the band probes further out read
  // what lies beyond a thin shadow or a rim.
  const double step = 3, band = std::max(6.0, std::min(cols, rows) / 60.0);
  const int edgeMargin = std::max(2, (frameEvidence_ ? frameMargin_ : margin_) / 2);
  auto at = [&](const cv::Point2d& p, int& v) {
    const int x = cvRound(p.x), y = cvRound(p.y);
    if (x < 0 || y < 0 || x >= cols || y >= rows) return false;
    v = grey.at<uchar>(y, x);
    return true;
  };
  auto satAt = [&](const cv::Point2d& p, double& v) {
    if (sat.empty()) return false;
    const int x = std::clamp(static_cast<int>(p.x * sx), 0, sat.cols - 1);
    const int y = std::clamp(static_cast<int>(p.y * sy), 0, sat.rows - 1);
    v = sat.at<uchar>(y, x);
    return true;
  };
  double supportSum = 0, worst = 1, secondWorst = 1;
  bool anyStep = false;
  int sides = 0, inCount = 0, outCount = 0, inSatCount = 0, outSatCount = 0;
  for (int k = 0; k < 4; ++k) {
    const cv::Point2d a(quad[k]), b(quad[(k + 1) % 4]);
    const cv::Point2d d = b - a;
    const double len = std::sqrt(d.dot(d));
    auto nearBorder = [&](const cv::Point2d& p, int which) {
      return which == 0 ? p.x <= edgeMargin : which == 1 ? p.y <= edgeMargin
             : which == 2 ? p.x >= cols - 1 - edgeMargin : p.y >= rows - 1 - edgeMargin;
    };
    bool onBorder = false;
    for (int w = 0; w < 4; ++w) onBorder = onBorder || (nearBorder(a, w) && nearBorder(b, w));
    if (onBorder) {
      ++e.borderSides;
      continue;
    }
    if (len < 8) {
      worst = 0;
      ++sides;
      continue;
    }
    const cv::Point2d u = d / len;
    cv::Point2d n(u.y, -u.x);
    if (n.dot((a + b) * 0.5 - centre) < 0) n = -n;  // outwards
    const int samples = std::clamp(static_cast<int>(len / 6), 8, 40);
    int positive = 0, negative = 0, valid = 0;
    // The first and last fifth of the side, for a side hidden in between.
    const int ends = samples / 5;
    int endValid[2] = {0, 0}, endPositive[2] = {0, 0}, endNegative[2] = {0, 0};
    double sideIn = 0, sideOut = 0;
    int sideInCount = 0, sideOutCount = 0;
    for (int i = 0; i < samples; ++i) {
      const cv::Point2d p = a + d * (0.1 + 0.8 * (i + 0.5) / samples);
      int best = 0;
      bool any = false;
      for (int o = -2; o <= 2; ++o) {
        int inner, outer;
        if (!at(p + (o - step) * n, inner) || !at(p + (o + step) * n, outer)) continue;
        any = true;
        if (std::abs(inner - outer) > std::abs(best)) best = inner - outer;
      }
      if (!any) continue;
      ++valid;
      positive += best >= 14;
      negative += best <= -14;
      const int end = i < ends ? 0 : i >= samples - ends ? 1 : -1;
      if (end >= 0) {
        ++endValid[end];
        endPositive[end] += best >= 14;
        endNegative[end] += best <= -14;
      }
      for (const double side : {-1.0, 1.0}) {
        const cv::Point2d q = p + side * band * n;
        int v;
        double sv;
        if (at(q, v)) {
          (side < 0 ? e.inside : e.outside) += v;
          ++(side < 0 ? inCount : outCount);
          (side < 0 ? sideIn : sideOut) += v;
          ++(side < 0 ? sideInCount : sideOutCount);
        }
        if (satAt(q, sv)) {
          (side < 0 ? e.insideSaturation : e.outsideSaturation) += sv;
          ++(side < 0 ? inSatCount : outSatCount);
        }
      }
    }
    const double support = valid ? static_cast<double>(std::max(positive, negative)) / valid : 0.0;
    if (sideInCount && sideOutCount) {
      const double whiter = sideIn / sideInCount - sideOut / sideOutCount;
      e.leastWhiterStep = anyStep ? std::min(e.leastWhiterStep, whiter) : whiter;
      anyStep = true;
    }
    if (support < 0.55 && hiddenBetweenEnds(support, positive >= negative, endValid, endPositive, endNegative))
      ++e.bridgedSides;
    supportSum += support;
    secondWorst = std::min(secondWorst, std::max(worst, support));
    worst = std::min(worst, support);
    ++sides;
  }
  if (sides == 0) return e;
  e.minSupport = worst;
  e.meanSupport = supportSum / sides;
  e.inside = inCount ? e.inside / inCount : 0;
  e.outside = outCount ? e.outside / outCount : 0;
  e.insideSaturation = inSatCount ? e.insideSaturation / inSatCount : 0;
  e.outsideSaturation = outSatCount ? e.outsideSaturation / outSatCount : 0;
  // Paper is light and neutral; on a light desk it is at least the
  // lighter of the two, on a coloured one at least the plainer.
  e.paperLike = e.inside >= 110 && e.insideSaturation < 100 &&
                (e.inside >= e.outside + 12 || (e.insideSaturation + 25 <= e.outsideSaturation && e.inside >= e.outside - 10));
  e.eligible = e.paperLike && e.borderSides <= 1 && sides >= 3 &&
               (e.minSupport >= 0.55 || (e.bridgedSides == 1 && secondWorst >= 0.55));
  e.rank = e.minSupport + e.meanSupport + std::min(1.0, std::abs(e.inside - e.outside) / 80.0);
  return e;
}


double Detector::overlap(const std::vector<cv::Point>& a, const std::vector<cv::Point>& b) {
  std::vector<cv::Point2f> fa(a.begin(), a.end()), fb(b.begin(), b.end()), inter;
  const double areaA = std::abs(cv::contourArea(fa)), areaB = std::abs(cv::contourArea(fb));
  if (areaA <= 0 || areaB <= 0) return 0;
  const double i = cv::intersectConvexConvex(fa, fb, inter, true);
  return i / (areaA + areaB - i);
}


bool Detector::encloses(const std::vector<cv::Point>& outer, const std::vector<cv::Point>& inner, double slack) {
  const ConvexQuad o(outer);
  for (const auto& p : inner)
    if (o.signedDistance(p.x, p.y) < -slack) return false;
  return true;
}


// How many sides of `a` run along a side of `b`: both ends within a
// margin and a half of that side's line.
int Detector::sidesAlong(const std::vector<cv::Point>& a, const std::vector<cv::Point>& b) const {
  const double tolerance = 1.5 * margin_;
  int shared = 0;
  for (int i = 0; i < 4; ++i) {
    const cv::Point2d p(a[i]), q(a[(i + 1) % 4]);
    for (int k = 0; k < 4; ++k) {
      const cv::Point2d u(b[k]), d = cv::Point2d(b[(k + 1) % 4]) - u;
      const double length = std::sqrt(d.dot(d));
      if (length < 1) continue;
      auto distance = [&](const cv::Point2d& x) { return std::abs(d.x * (x.y - u.y) - d.y * (x.x - u.x)) / length; };
      if (distance(p) <= tolerance && distance(q) <= tolerance) {
        ++shared;
        break;
      }
    }
  }
  return shared;
}


// Of an outline lying inside a larger one: true when the larger one's
// inside, along its sides, looks like the smaller one's surround (a desk
// or table top the sheet lies on), false when it looks like the smaller
// one's inside (the smaller one is part of the page). A smaller outline
// clearly whiter than both the larger one's inside and its own surround is
// a sheet on a light table top, whatever lies along its sides (a spiral
// binding, a shadow).
bool Detector::largerIsSurface(const Evidence& small, const Evidence& large) {
  return std::abs(large.inside - small.outside) < std::abs(large.inside - small.inside) ||
         (small.inside >= large.inside + 12 && small.inside >= small.outside + 12);
}

// Of an outline overlapping a larger one: true when it is a panel of the
// larger one's sheet cut off at a fold. A fold is a straight crease across
// the paper with paper of the same brightness either side, so the panel has
// a side that is no clear step down from paper, where every side of the
// sheet steps clearly down onto its surround; and the two share the sides
// the panel reaches. A panel tilted up at the folds kinks the sheet's
// sides there, so the sheet's outline, straight between its outer corners,
// leaves the panel poking out by a few pixels: most of the panel lies
// inside, not all of it.
bool Detector::panelOfFoldedSheet(const std::vector<cv::Point>& panel, const Evidence& pe,
                                  const std::vector<cv::Point>& sheet, const Evidence& se) const {
  if (panel.size() != 4 || sheet.size() != 4 || !se.eligible) return false;
  if (!(pe.leastWhiterStep < 8 && se.leastWhiterStep >= pe.leastWhiterStep + 12)) return false;
  if (largerIsSurface(pe, se) || sidesAlong(panel, sheet) < 2) return false;
  std::vector<cv::Point2f> fp(panel.begin(), panel.end()), fs(sheet.begin(), sheet.end()), inter;
  const double panelArea = std::abs(cv::contourArea(fp));
  if (!(panelArea > 0) || !(panelArea < 0.9 * std::abs(cv::contourArea(fs)))) return false;
  return cv::intersectConvexConvex(fp, fs, inter, true) >= 0.9 * panelArea;
}

std::optional<Detector::HullSupport> Detector::crumpledSheetSupport(const std::vector<cv::Point>& quad,
                                                                        const std::vector<cv::Point>& contourHull) const {
  if (quad.size() != 4 || contourHull.size() < kCrumpledHullCorners || !cv::isContourConvex(quad)) return std::nullopt;
  const std::vector<cv::Point> trimmed = hullWithoutDesk(quad, contourHull);
  const std::vector<cv::Point>& hull = trimmed.empty() ? contourHull : trimmed;
  if (hull.size() < kCrumpledHullCorners) return std::nullopt;
  // The four corners stand for the hull only where its sides wave about
  // them, not where a corner of the paper was cut off.
  const double fit = overlap(quad, hull);
  if (fit < kCrumpledHullFit) return std::nullopt;
  const int cols = grey_.cols, rows = grey_.rows;
  auto at = [&](const cv::Point2d& p, int& v) {
    const int x = cvRound(p.x), y = cvRound(p.y);
    if (x < 0 || y < 0 || x >= cols || y >= rows) return false;
    v = grey_.at<uchar>(y, x);
    return true;
  };
  cv::Point2d centre(0, 0);
  for (const auto& p : quad) centre += cv::Point2d(p);
  centre *= 0.25;
  const double band = std::max(6.0, std::min(cols, rows) / 60.0);
  // The side of the quad a point of the hull runs along: the nearest.
  auto sideOf = [&](const cv::Point2d& p) {
    int side = 0;
    double nearest = std::numeric_limits<double>::max();
    for (int s = 0; s < 4; ++s) {
      const cv::Point2d a(quad[s]), d = cv::Point2d(quad[(s + 1) % 4]) - a;
      const double len2 = d.dot(d);
      const double u = len2 > 0 ? std::clamp((p - a).dot(d) / len2, 0.0, 1.0) : 0.0;
      const cv::Point2d off = p - (a + u * d);
      if (off.dot(off) < nearest) {
        nearest = off.dot(off);
        side = s;
      }
    }
    return side;
  };
  int counts[4] = {0, 0, 0, 0}, steps[4] = {0, 0, 0, 0};
  std::vector<int> inside[4], outside[4];
  const size_t n = hull.size();
  // Where desk texture was cut away the hull runs along the grown outline,
  // off the rim by that growth and the bays' depth, which scale with the
  // sheet: the step is looked for deeper inside.
  double shortSide = std::numeric_limits<double>::max();
  for (int k = 0; k < 4; ++k) shortSide = std::min(shortSide, cv::norm(quad[(k + 1) % 4] - quad[k]));
  const int reach = trimmed.empty() ? 6 : std::max(6, static_cast<int>(0.08 * shortSide));
  for (size_t h = 0; h < n; ++h) {
    const cv::Point2d a(hull[h]), b(hull[(h + 1) % n]);
    const cv::Point2d d = b - a;
    const double len = std::sqrt(d.dot(d));
    if (len < 2) continue;
    const cv::Point2d u = d / len;
    cv::Point2d nn(u.y, -u.x);
    if (nn.dot((a + b) * 0.5 - centre) < 0) nn = -nn;  // outwards
    for (double t = 1; t < len; t += 2) {
      const cv::Point2d p = a + t * u;
      const int side = sideOf(p);
      int best = -255;
      bool any = false;
      for (int o = -reach; o <= 2; ++o) {
        int inner, outer;
        if (!at(p + (o - 3.0) * nn, inner) || !at(p + (o + 3.0) * nn, outer)) continue;
        any = true;
        best = std::max(best, inner - outer);
      }
      if (!any) continue;
      ++counts[side];
      steps[side] += best >= 14;
      for (const double depth : {band, 1.5 * band, 2 * band, 2.5 * band, 3 * band}) {
        int v;
        if (at(p - depth * nn, v)) inside[side].push_back(v);
      }
      for (const double depth : {0.75 * band, 1.25 * band}) {
        int v;
        if (at(p + depth * nn, v)) outside[side].push_back(v);
      }
    }
  }
  auto quantile = [](std::vector<int>& v, double q) {
    auto it = v.begin() + static_cast<std::ptrdiff_t>(q * (v.size() - 1));
    std::nth_element(v.begin(), it, v.end());
    return static_cast<double>(*it);
  };
  HullSupport r;
  double worst = 1, sum = 0, brightest = 0;
  for (int s = 0; s < 4; ++s) {
    if (counts[s] < 12 || inside[s].size() < 20 || outside[s].size() < 8) return std::nullopt;
    // Every side is the paper's: whiter inside than out, by a clear step.
    const double paper = quantile(inside[s], 0.75), surround = quantile(outside[s], 0.5);
    const double support = static_cast<double>(steps[s]) / counts[s];
    // A long slip lit from one end is in shade at the other: there the
    // paper need only be light and clearly whiter than the desk beside it,
    // by as little as any sheet is where the step runs all along the side.
    if (paper < 110 || paper < surround + (support >= 0.8 ? 12 : 20)) return std::nullopt;
    brightest = std::max(brightest, paper);
    worst = std::min(worst, support);
    sum += support;
  }
  if (brightest < 150 || worst < 0.55) return std::nullopt;
  r.minSupport = worst;
  r.meanSupport = sum / 4;
  return r;
}


// Both rounds of duplicate suppression ask about the same pairs; the
// answer depends on the two outlines alone.
int Detector::knownPageGrowth(const RectWithArea& large, const RectWithArea& small) {
  for (const auto& seen : growthSeen_)
    if (seen.large == large.quad && seen.small == small.quad) return seen.growth;
  const int growth = pageGrowth(large, small);
  growthSeen_.push_back({large.quad, small.quad, growth});
  return growth;
}


// What the larger of two overlapping outlines adds to the smaller one,
// sampled on a grid and compared with the smaller one's inside and its
// surround: +1 page, -1 desk, 0 unknown. A rectangle fitted around a
// trapezoidal page adds desk at two corners; a page around its own table
// adds page; a hull around two sheets adds the other one beyond a band of
// desk, which is neither.
int Detector::pageGrowth(const RectWithArea& large, const RectWithArea& small) const {
  const cv::Rect box = cv::boundingRect(large.quad) & cv::Rect(0, 0, grey_.cols, grey_.rows);
  if (box.empty() || large.quad.size() != 4 || small.quad.size() != 4) return 0;
  // A fine grid: what a rectangle adds around a trapezoid is two thin
  // wedges. Points within a few pixels of the smaller outline, blurred
  // between page and desk, count for neither.
  const int sx = std::max(1, box.width / 64), sy = std::max(1, box.height / 64);
  // The band just outside the smaller outline, at least one grid step
  // wide so that every side of it is sampled.
  const double band = 3 + std::max(9, std::max(sx, sy));
  const ConvexQuad largeOutline(large.quad), smallOutline(small.quad);
  bool canBound = true;
  for (int k = 0; k < 4; ++k) canBound = canBound && small.quad[k] != small.quad[(k + 1) % 4];
  double inside = 0, added = 0, near = 0;
  int insideCount = 0, addedCount = 0, nearCount = 0;
  for (int y = box.y; y < box.y + box.height; y += sy) {
    // Only the grid points inside the larger outline, found per row.
    int first, last, smallFirst, smallLast;
    largeOutline.rowSpan(y, box.x, box.x + box.width - 1, first, last);
    smallOutline.rowSpan(y, box.x, box.x + box.width - 1, smallFirst, smallLast);
    // Deep inside the smaller outline a point is its inside, with no
    // distance to ask (its distance is at least the band's).
    int deepFirst = 1, deepLast = 0;
    if (canBound) smallOutline.deepSpan(y, band + 1, box.x, box.x + box.width - 1, deepFirst, deepLast);
    const int x0 = first <= box.x ? box.x : box.x + (first - box.x + sx - 1) / sx * sx;
    for (int x = x0; x <= last; x += sx) {
      const double g = grey_.at<uchar>(y, x);
      if (deepFirst <= x && x <= deepLast) {
        inside += g;
        ++insideCount;
        continue;
      }
      // Within 3 pixels of the smaller outline on either side: neither.
      // A point clearly farther than the band from every side's line (a
      // pixel of slack for rounding) needs no exact distance.
      const double bound = canBound ? smallOutline.distanceBound(x, y) : 0.0;
      const double d2 = bound > band + 1 ? bound * bound : smallOutline.squaredDistance(x, y);
      if (d2 < 9) continue;
      if (smallFirst <= x && x <= smallLast) {
        inside += g;
        ++insideCount;
      } else {
        added += g;
        ++addedCount;
        if (d2 < band * band) {
          near += g;
          ++nearCount;
        }
      }
    }
  }
  // A few stray points along the rim say nothing.
  if (addedCount < 12 || insideCount == 0) return 0;
  added /= addedCount;
  inside /= insideCount;
  const double toInside = std::abs(added - inside), toSurround = std::abs(added - small.surroundMean);
  // Without a step from inside to surround page and desk cannot be told
  // apart; a desk is only called so on a clear step.
  const double step = std::abs(inside - small.surroundMean);
  if (toSurround < toInside) return step >= 40 ? -1 : 0;
  if (!(toInside < toSurround) || step < 15) return 0;
  // Page further out, but desk right around the smaller outline: the
  // larger one reaches over the desk to another sheet (a hull around two
  // pages), which is no more of this page.
  if (step >= 40 && nearCount >= 12) {
    near /= nearCount;
    if (std::abs(near - small.surroundMean) < std::abs(near - inside)) return 0;
  }
  return 1;
}

}  // namespace rect_detail
}  // namespace folica
