// The looks that propose candidate outlines: clear edges, faint edges, the
// bright-paper mask, and the joins of outlines that are parts of one sheet
// (hulls of two contours, panels of a crumpled sheet, corners completed at
// the frame's border).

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


void Detector::edgeCandidates() {
  std::vector<std::vector<cv::Point>>& contours = ws_.contours;
  cv::findContours(ws_.edges, contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
  for (const auto& contour : contours) {
    // The quad is a subset of the hull's corners, so its area is at most
    // the contour's box area: the many small contours of texture and
    // noise can be passed over without hull and approximation.
    const cv::Rect bounds = cv::boundingRect(contour);
    if (!(static_cast<double>(bounds.width) * bounds.height > minArea_)) continue;
    // A grain line running across the desk has a large box but covers a
    // thin diagonal strip.
    if (!(rect_detail::cornerAreaBound(contour) > minArea_)) continue;
    std::vector<cv::Point> hull, approx;
    rect_detail::convexHullOf(contour, hull, hullScratch_);
    cv::approxPolyDP(hull, approx, 0.015 * cv::arcLength(hull, true), true);
    acceptQuad(approx, hull);
  }
}

bool Detector::pageShaped(const std::vector<cv::Point>& quad, double cosineLimit) const {
  if (!(rect_detail::maxCornerCosine(quad) < cosineLimit) && !steepViewOfARectangle(quad, cosineLimit)) return false;
  auto len = [&](int a, int b) { return cv::norm(cv::Point2d(quad[a]) - cv::Point2d(quad[b])); };
  const float s1 = static_cast<float>(len(0, 1)) + static_cast<float>(len(2, 3));
  const float s2 = static_cast<float>(len(1, 2)) + static_cast<float>(len(3, 0));
  return std::max(s1, s2) / (std::min(s1, s2) + 0.00001f) <= 8.0f;
}


// A small card seen steeply near the frame's side leans further than a
// sheet filling the view: its corners reach about 120 degrees. Any convex
// quadrilateral is some view of a rectangle, but only a camera with an
// ordinary lens sees a rectangle so: the two vanishing points of its sides,
// seen from the frame's centre, must lie at right angles for a focal length
// of about half to one and a half frame diagonals, and the plane must not
// be turned nearly edge-on. A tapering shape (a triangle cut short, a
// lampshade) needs a lens far wider or longer than that, or has a pair of
// parallel sides that cannot pin the lens down, and stays refused.
bool Detector::steepViewOfARectangle(const std::vector<cv::Point>& quad, double cosineLimit) const {
  if (!(cosineLimit > config_.max_corner_cosine) || quad.size() != 4) return false;
  for (int k = 0; k < 4; ++k) {
    const cv::Point2d p = quad[k];
    const cv::Point2d u = cv::Point2d(quad[(k + 3) % 4]) - p, v = cv::Point2d(quad[(k + 1) % 4]) - p;
    if (!(std::abs(u.dot(v)) / std::sqrt(u.dot(u) * v.dot(v) + 1e-10) < cosineLimit + kViewedCosineAllowance))
      return false;
  }
  const double diagonal = std::hypot(grey_.cols, grey_.rows);
  const cv::Point2d centre(grey_.cols / 2.0, grey_.rows / 2.0);
  // Corners relative to the centre, in diagonals, as homogeneous points.
  auto point = [&](int k) {
    const cv::Point2d p = (cv::Point2d(quad[k]) - centre) / diagonal;
    return cv::Vec3d(p.x, p.y, 1.0);
  };
  const cv::Vec3d v1 = point(0).cross(point(1)).cross(point(3).cross(point(2)));
  const cv::Vec3d v2 = point(1).cross(point(2)).cross(point(0).cross(point(3)));
  if (std::abs(v1[2]) < 1e-12 || std::abs(v2[2]) < 1e-12) return false;
  const cv::Vec3d d1(v1[0] / v1[2], v1[1] / v1[2], 0), d2(v2[0] / v2[2], v2[1] / v2[2], 0);
  const double focal2 = -d1.dot(d2);
  if (!(focal2 > 0.45 * 0.45 && focal2 < 1.5 * 1.5)) return false;
  const double focal = std::sqrt(focal2);
  const cv::Vec3d normal = cv::Vec3d(d1[0], d1[1], focal).cross(cv::Vec3d(d2[0], d2[1], focal));
  return std::abs(normal[2]) / cv::norm(normal) > std::cos(65 * CV_PI / 180);
}


bool Detector::acceptQuad(const std::vector<cv::Point>& quad, const std::vector<cv::Point>& hull) {
  const double area = std::abs(cv::contourArea(quad));
  if (!(area > minArea_) || quad.size() != 4) return false;
  if (!cv::isContourConvex(quad)) return false;
  if (!pageShaped(quad)) return false;
  RectWithArea candidate;
  candidate.quad = quad;
  candidate.hull = hull;
  candidate.area = area;
  score(candidate);
  list_.push_back(std::move(candidate));
  return true;
}


// Outlines from the edges of the plain image, as a textbook scanner finds
// them: convex hulls of edge contours simplified to four corners; a fifth
// corner that only cuts one corner off (a folded or torn corner, or a
// corner beyond the border) is dropped by extending its neighbours.
//
// A second look at far weaker edges finds what that one misses: a sheet on
// a light table steps from it by a few grey levels only, and a crumpled
// sheet's wavy sides give no straight contour. The outermost clearly
// evidenced outlines of the first look (the table top's rim) are cut out of
// these edges first, so a sheet touching that rim is a contour of its own;
// of these outlines (from `firstFaint` on) only those clearly whiter than
// their surround count, not a frame printed inside a coloured note.
std::vector<RectWithArea> Detector::plainEdgeOutlines(size_t& firstFaint,
                                                      std::vector<std::pair<size_t, RectWithArea>>& twins) {
  // Like the textbook scanner, this pass looks at a small copy: at half the
  // working size a page's outline still shows whole, and the edge search
  // costs a quarter.
  const bool half = std::min(grey_.rows, grey_.cols) > 240;
  cv::Mat plainSource = grey_;
  if (half) {
    // A preview frame's edge map made this very copy already.
    if (!halfEdges_)
      cv::resize(grey_, ws_.greyHalf, cv::Size(grey_.cols / 2, grey_.rows / 2), 0, 0, cv::INTER_AREA);
    plainSource = ws_.greyHalf;
  }
  const double fx = static_cast<double>(grey_.cols) / plainSource.cols;
  const double fy = static_cast<double>(grey_.rows) / plainSource.rows;
  cv::GaussianBlur(plainSource, ws_.plainBlurred, cv::Size(5, 5), 0, 0, cv::BORDER_DEFAULT);
  // Canny's own derivatives live in buffers it takes and returns on every
  // call, and on a 640 x 360 frame that churn cost three times the edge
  // search; the same derivatives from kept buffers give the same edges.
  cv::spatialGradient(ws_.plainBlurred, ws_.plainDx, ws_.plainDy, 3, cv::BORDER_REPLICATE);
  std::vector<RectWithArea> found, coarse;
  const cv::Mat close3 = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3));
  for (const bool faint : {false, true}) {
    firstFaint = found.size();
    if (faint && clearSheetOnDarkDesk(found)) break;
    if (faint) cv::Canny(ws_.plainDx, ws_.plainDy, ws_.plainEdges, 20, 60);
    else cv::Canny(ws_.plainDx, ws_.plainDy, ws_.plainEdges, 75, 200);
    cv::morphologyEx(ws_.plainEdges, ws_.plainEdges, cv::MORPH_CLOSE, close3, cv::Point(-1, -1), 1,
                     cv::BORDER_CONSTANT);
    if (faint)
      for (const auto& f : found) {
        bool inner = false;
        for (const auto& g : found) inner = inner || (&g != &f && g.area > f.area && encloses(g.quad, f.quad));
        if (inner || !evidence(f.quad).eligible) continue;
        std::vector<cv::Point> rim;
        for (const auto& p : f.quad) rim.emplace_back(cvRound(p.x / fx), cvRound(p.y / fy));
        cv::polylines(ws_.plainEdges, rim, true, cv::Scalar(0), 3);
      }
    std::vector<std::vector<cv::Point>>& contours = ws_.contours;
    cv::findContours(ws_.plainEdges, contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
    auto toWork = [&](const cv::Point& p) {
      return cv::Point(std::min(grey_.cols - 1, static_cast<int>((p.x + 0.5) * fx)),
                       std::min(grey_.rows - 1, static_cast<int>((p.y + 0.5) * fy)));
    };
    auto consider = [&](std::vector<cv::Point> hull, bool joined) {
      std::vector<cv::Point> approx;
      cv::approxPolyDP(hull, approx, 0.02 * cv::arcLength(hull, true), true);
      if (approx.size() == 5) approx = withoutCutCorner(approx);
      // A sheet running off the frame whose side fades into a hand's
      // shadow leaves a clear contour that ends there, and a bump on a side
      // (a curled corner's shadow) gives its hull a fifth corner: simplified
      // more coarsely, the hull still gives four, and the corner on the
      // border is completed below.
      const bool coarsened = joined || (approx.size() != 4 && !faint);
      if (coarsened && !joined && !touchesBorder(hull)) return;
      if (approx.size() != 4) approx = fourCornersOf(hull);
      if (approx.size() != 4) return;
      // A sheet running off the frame whose side fades out before the
      // border (into a shadow) leaves a hull that bridges from where the
      // side's edge ends to the corner on the border: the side's own line,
      // carried on to that border, gives the page's shape back.
      if (cv::isContourConvex(approx) && !pageShaped(approx, config_.max_corner_cosine + kSteepCosineAllowance)) {
        const std::vector<cv::Point> completed = completedAtBorder(approx);
        if (!completed.empty()) approx = completed;
      }
      const double area = std::abs(cv::contourArea(approx));
      // A sheet seen at a steep angle has corners far from square. These
      // outlines must still show every side and paper inside before they
      // count, so they may lean further than the configured limit.
      if (!(area > minArea_) || !cv::isContourConvex(approx) ||
          !pageShaped(approx, config_.max_corner_cosine + kSteepCosineAllowance))
        return;
      size_t again = found.size();
      for (size_t j = 0; j < found.size() && again == found.size(); ++j)
        if (overlap(found[j].quad, approx) > 0.95) again = j;
      RectWithArea c;
      c.quad = approx;
      c.hull = std::move(hull);
      c.area = area;
      // A faint repeat of a clear outline can still follow the paper's rim
      // more closely (the clear one stopping at writing near the edge):
      // kept aside, for when the clear one is refused.
      if (again < found.size()) {
        if (faint) twins.emplace_back(again, std::move(c));
        return;
      }
      (coarsened ? coarse : found).push_back(std::move(c));
    };
    // A sheet's outline can fall apart into two contours where one side
    // steps too weakly at one place (a page on brushed metal beside the
    // metal's light streak): neither piece outlines the page, the hull of
    // the two together does. Pieces are the few contours large enough to
    // hold much of a page, and a pair is joined only where the two touch
    // and each adds to the other's hull; such a hull can as well span two
    // objects, so it counts, as a coarsened outline does, only where it is
    // clearly the whiter side.
    struct Piece {
      std::vector<cv::Point> hull;
      cv::Rect box;
      double area;
    };
    std::vector<Piece> pieces;
    for (auto& contour : contours) {
      // The texture's many small contours are passed over by their box;
      // the mapping to working size keeps the order of coordinates, so the
      // box's corners map to the box of the mapped contour.
      const cv::Rect halfBounds = cv::boundingRect(contour);
      const cv::Point low = half ? toWork(halfBounds.tl()) : halfBounds.tl();
      const cv::Point high = half ? toWork(halfBounds.br() - cv::Point(1, 1)) : halfBounds.br() - cv::Point(1, 1);
      if (!(static_cast<double>(high.x - low.x + 1) * (high.y - low.y + 1) > minArea_)) continue;
      if (half)
        for (auto& p : contour) p = toWork(p);
      std::vector<cv::Point> hull;
      rect_detail::convexHullOf(contour, hull, hullScratch_);
      const cv::Rect box = cv::boundingRect(hull);
      if (!faint && box.area() >= 0.08 * imageArea_) pieces.push_back({hull, box, std::abs(cv::contourArea(hull))});
      consider(std::move(hull), false);
    }
    std::stable_sort(pieces.begin(), pieces.end(),
                     [](const Piece& a, const Piece& b) { return a.box.area() > b.box.area(); });
    if (pieces.size() > 8) pieces.resize(8);
    for (size_t i = 0; i < pieces.size(); ++i)
      for (size_t j = i + 1; j < pieces.size(); ++j) {
        const cv::Rect near(pieces[i].box.x - margin_, pieces[i].box.y - margin_, pieces[i].box.width + 2 * margin_,
                            pieces[i].box.height + 2 * margin_);
        if ((near & pieces[j].box).empty()) continue;
        std::vector<cv::Point> both = pieces[i].hull, hull;
        both.insert(both.end(), pieces[j].hull.begin(), pieces[j].hull.end());
        rect_detail::convexHullOf(both, hull, hullScratch_);
        if (!(std::abs(cv::contourArea(hull)) >= 1.15 * std::max(pieces[i].area, pieces[j].area))) continue;
        consider(std::move(hull), true);
      }
  }
  // Four corners got that way may cut a corner of the paper off, as the
  // faint look's may, and a joined hull may span more than the paper: they
  // count only where they are clearly the whiter side, as the faint look's
  // do, and not twice.
  for (auto& c : coarse) {
    bool again = false;
    for (const auto& f : found) again = again || overlap(f.quad, c.quad) > 0.95;
    if (!again) found.push_back(std::move(c));
  }
  return found;
}

// Of four hull corners one on the frame's border and a neighbour of it
// where a side's edge merely ends: that neighbour moved along its side's
// line to the same border, so the outline's side there runs along the
// border. Of the two neighbours, the move that leaves the squarer corners;
// empty when neither gives a page's shape.
std::vector<cv::Point> Detector::completedAtBorder(const std::vector<cv::Point>& quad) const {
  const int cols = grey_.cols, rows = grey_.rows, m = margin_;
  const double limit = config_.max_corner_cosine + kSteepCosineAllowance;
  std::vector<cv::Point> best;
  double bestCosine = limit;
  for (int b = 0; b < 4; ++b) {
    const cv::Point& c = quad[b];
    // The borders as the lines x = 0, y = 0, x = cols - 1, y = rows - 1.
    for (int border = 0; border < 4; ++border) {
      const bool vertical = border % 2 == 0;
      const double value = border < 2 ? 0.0 : border == 2 ? cols - 1.0 : rows - 1.0;
      if (std::abs((vertical ? c.x : c.y) - value) > m) continue;
      for (const int dir : {-1, 1}) {
        // `moved` ends the side running from `from` through it.
        const int moved = (b + dir + 4) % 4, from = (b + 2 * dir + 4) % 4;
        const cv::Point2d p(quad[from]), q(quad[moved]);
        const cv::Point2d d = q - p;
        const double along = vertical ? d.x : d.y;
        if (std::abs(along) < 1e-6) continue;
        const double t = (value - (vertical ? p.x : p.y)) / along;
        // Only onwards from where the edge ends, towards the border.
        if (t <= 1.0) continue;
        const cv::Point2d x = p + t * d;
        if (x.x < -m || x.y < -m || x.x > cols - 1 + m || x.y > rows - 1 + m) continue;
        std::vector<cv::Point> candidate = quad;
        candidate[moved] = roundClamp(cv::Point2f(x), cols, rows);
        if (!cv::isContourConvex(candidate) || !pageShaped(candidate, limit)) continue;
        const double cosine = rect_detail::maxCornerCosine(candidate);
        if (cosine < bestCosine) {
          bestCosine = cosine;
          best = candidate;
        }
      }
    }
  }
  return best;
}


// Four corners of a convex hull: the hull simplified ever more coarsely
// until four corners are left, so that wavy sides (a crumpled sheet) still
// give one straight side each. Empty when no simplification gives four.
std::vector<cv::Point> Detector::fourCornersOf(const std::vector<cv::Point>& hull) {
  const double perimeter = cv::arcLength(hull, true);
  std::vector<cv::Point> approx;
  for (const double share : {0.02, 0.03, 0.045, 0.06}) {
    cv::approxPolyDP(hull, approx, share * perimeter, true);
    if (approx.size() <= 4) break;
  }
  if (approx.size() == 4) return approx;
  return {};
}


std::vector<cv::Point> Detector::withoutCutCorner(const std::vector<cv::Point>& five) const {
  double perimeter = 0, shortest = std::numeric_limits<double>::max();
  int cut = 0;
  for (int i = 0; i < 5; ++i) {
    const double l = cv::norm(five[(i + 1) % 5] - five[i]);
    perimeter += l;
    if (l < shortest) {
      shortest = l;
      cut = i;
    }
  }
  if (shortest > 0.25 * (perimeter - shortest) / 4) return {};
  const cv::Point2d p0(five[(cut + 4) % 5]), p1(five[cut]), q0(five[(cut + 1) % 5]), q1(five[(cut + 2) % 5]);
  const cv::Point2d v = p1 - p0, w = q1 - q0;
  const double det = v.x * w.y - v.y * w.x;
  if (std::abs(det) < 1e-6) return {};
  const double t = ((q0 - p0).x * w.y - (q0 - p0).y * w.x) / det;
  const cv::Point corner = roundClamp(cv::Point2f(p0 + t * v), grey_.cols, grey_.rows);
  std::vector<cv::Point> four;
  for (int i = 0; i < 5; ++i) {
    if (i == cut) four.push_back(corner);
    else if (i != (cut + 1) % 5) four.push_back(five[i]);
  }
  return four;
}


// The faint edges of wood grain or desk texture that touch a crumpled
// sheet's rim join its contour, and the hull then bulges out over the desk
// where they reach. Where the hull holds the whole outline and more, it is
// cut back to the outline grown by the waves' depth. Empty when it needs
// no cut, holds less than the outline, or reaches past it over something
// as light as the paper (a corner of the sheet the outline cut off).
std::vector<cv::Point> Detector::hullWithoutDesk(const std::vector<cv::Point>& quad,
                                                 const std::vector<cv::Point>& hull) const {
  std::vector<cv::Point2f> fq(quad.begin(), quad.end()), fh(hull.begin(), hull.end()), inter;
  const double quadArea = std::abs(cv::contourArea(fq)), hullArea = std::abs(cv::contourArea(fh));
  if (!(quadArea > 0) || hullArea <= 1.05 * quadArea) return {};
  if (cv::intersectConvexConvex(fq, fh, inter, true) < 0.97 * quadArea) return {};
  const double depth = std::max(6.0, std::min(grey_.cols, grey_.rows) / 60.0);
  cv::Point2d centre(0, 0);
  for (const auto& p : quad) centre += cv::Point2d(p);
  centre *= 0.25;
  cv::Vec3d lines[4];
  for (int k = 0; k < 4; ++k) {
    const cv::Point2d a(quad[k]), d = cv::Point2d(quad[(k + 1) % 4]) - a;
    const double len = std::sqrt(d.dot(d));
    if (len < 1) return {};
    cv::Point2d n(d.y / len, -d.x / len);
    if (n.dot(a - centre) < 0) n = -n;
    lines[k] = {n.x, n.y, n.dot(a) + depth};
  }
  std::vector<cv::Point2f> grown(4);
  for (int k = 0; k < 4; ++k) {
    const cv::Vec3d &l1 = lines[(k + 3) % 4], &l2 = lines[k];
    const double det = l1[0] * l2[1] - l1[1] * l2[0];
    if (std::abs(det) < 1e-6) return {};
    grown[k] = cv::Point2f(static_cast<float>((l1[2] * l2[1] - l1[1] * l2[2]) / det),
                           static_cast<float>((l1[0] * l2[2] - l1[2] * l2[0]) / det));
  }
  std::vector<cv::Point2f> cut;
  if (!(cv::intersectConvexConvex(fh, grown, cut, true) > 0) || cut.size() < 3) return {};
  std::vector<cv::Point> trimmed;
  for (const auto& p : cut) trimmed.push_back(roundClamp(p, grey_.cols, grey_.rows));
  // The sheet is judged along whichever hull this gives only where the
  // outline fits that hull closely; when it fits neither, the answer is
  // refused either way and the pixels need not be read.
  if ((trimmed.size() < kCrumpledHullCorners || overlap(quad, trimmed) < kCrumpledHullFit) &&
      overlap(quad, hull) < kCrumpledHullFit)
    return trimmed;
  // What is cut away must be desk, darker than the paper: a hull reaching
  // past the outline over paper is a corner the outline cut off.
  const cv::Rect box = cv::boundingRect(hull) & cv::Rect(0, 0, grey_.cols, grey_.rows);
  if (box.empty()) return {};
  cv::Mat inside(box.size(), CV_8U, cv::Scalar(0)), beyond(box.size(), CV_8U, cv::Scalar(0));
  std::vector<cv::Point> hullInBox, grownInBox, quadInBox;
  for (const auto& p : hull) hullInBox.push_back(p - box.tl());
  for (const auto& p : grown) grownInBox.push_back(cv::Point(cvRound(p.x), cvRound(p.y)) - box.tl());
  for (const auto& p : quad) quadInBox.push_back(p - box.tl());
  cv::fillConvexPoly(beyond, hullInBox, cv::Scalar(255));
  cv::fillConvexPoly(beyond, grownInBox, cv::Scalar(0));
  cv::fillConvexPoly(inside, quadInBox, cv::Scalar(255));
  const cv::Mat region = grey_(box);
  const int beyondCount = cv::countNonZero(beyond), insideCount = cv::countNonZero(inside);
  if (beyondCount < 1 || insideCount < 1) return {};
  // The masked mean walks the box pixel by pixel; the grey kept under each
  // mask (set pixels are 255) and summed whole gives the same whole-number
  // sum, scaled as the mean scales it.
  auto meanUnder = [&](cv::Mat& mask, int count) {
    cv::bitwise_and(region, mask, mask);
    return cv::sum(mask)[0] * (1.0 / count);
  };
  if (!(meanUnder(beyond, beyondCount) < meanUnder(inside, insideCount) - 20)) return {};
  return trimmed;
}

// A crumpled sheet seen small breaks at its creases into panels whose
// outlines lie side by side, each showing a stretch of the rim. Two
// paper-like outlines whose joint hull holds little more than the two are
// panels of one sheet when that hull, judged as a crumpled sheet's, steps
// down to the desk all round.
void Detector::addCreasedSheets(std::vector<RectWithArea>& plain, std::vector<Evidence>& ev,
                                std::vector<size_t>& eligible) {
  const size_t count = plain.size();
  for (size_t a = 0; a < count; ++a)
    for (size_t b = a + 1; b < count; ++b) {
      if (!ev[a].paperLike || !ev[b].paperLike || plain[a].hull.empty() || plain[b].hull.empty()) continue;
      std::vector<cv::Point> points = plain[a].hull, hull;
      points.insert(points.end(), plain[b].hull.begin(), plain[b].hull.end());
      cv::convexHull(points, hull);
      std::vector<cv::Point2f> fa(plain[a].quad.begin(), plain[a].quad.end()),
          fb(plain[b].quad.begin(), plain[b].quad.end()), inter;
      const double shared = cv::intersectConvexConvex(fa, fb, inter, true);
      // Side by side: hardly overlapping, and nothing much between them.
      if (shared > 0.2 * std::min(plain[a].area, plain[b].area)) continue;
      const double joint = std::abs(cv::contourArea(hull));
      if (joint > 1.15 * (plain[a].area + plain[b].area - shared)) continue;
      const std::vector<cv::Point> quad = fourCornersOf(hull);
      if (quad.size() != 4 || !cv::isContourConvex(quad) ||
          !pageShaped(quad, config_.max_corner_cosine + kSteepCosineAllowance))
        continue;
      // Inside an evidenced outline the panels make a larger panel of that
      // sheet, not a sheet of their own.
      const double quadArea = std::abs(cv::contourArea(quad));
      std::vector<cv::Point2f> fq(quad.begin(), quad.end());
      bool panel = false;
      for (size_t i : eligible) {
        if (i >= count || !(plain[i].area > 1.1 * quadArea)) continue;
        std::vector<cv::Point2f> fi(plain[i].quad.begin(), plain[i].quad.end()), within;
        panel = panel || cv::intersectConvexConvex(fi, fq, within, true) >= 0.9 * quadArea;
      }
      if (panel) continue;
      const auto support = crumpledSheetSupport(quad, hull);
      if (!support) continue;
      Evidence e = evidence(quad);
      if (e.borderSides != 0 || !(e.insideSaturation < 100)) continue;
      e.minSupport = support->minSupport;
      e.meanSupport = support->meanSupport;
      e.rank = e.minSupport + e.meanSupport + std::min(1.0, std::abs(e.inside - e.outside) / 80.0);
      e.eligible = true;
      RectWithArea c;
      c.quad = quad;
      c.hull = hull;
      c.area = std::abs(cv::contourArea(quad));
      plain.push_back(std::move(c));
      ev.push_back(e);
      eligible.push_back(plain.size() - 1);
    }
}

void Detector::addMaskCandidates(const cv::Mat& mask) {
  const int k = rect_detail::maskKernelSize(grey_.rows, grey_.cols);
  cv::Mat& cleaned = ws_.cleaned;
  rect_detail::closeThenOpen(mask, cleaned, k);
  std::vector<std::vector<cv::Point>> contours;
  cv::findContours(cleaned, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
  for (const auto& contour : contours) {
    const double a = std::abs(cv::contourArea(contour));
    if (!(a > minArea_)) continue;
    std::vector<cv::Point> hull;
    rect_detail::convexHullOf(contour, hull, hullScratch_);
    const cv::RotatedRect r = cv::minAreaRect(hull);
    const double boxArea = static_cast<double>(r.size.width * r.size.height);
    if (!(boxArea > minArea_) || !(a / (boxArea + 0.00001) >= 0.55)) continue;
    acceptQuad(rectCorners(r), hull);
  }
}


std::vector<cv::Point> Detector::rectCorners(const cv::RotatedRect& r) const {
  cv::Point2f pts[4];
  r.points(pts);
  std::vector<cv::Point> corners;
  for (const auto& p : pts) corners.push_back(roundClamp(p, grey_.cols, grey_.rows));
  return corners;
}


// Separates the brightest objects from other bright regions for the model.
void Detector::brightLevelPass() {
  std::vector<uchar> values;
  for (int y = 0; y < grey_.rows; ++y) {
    const uchar* g = grey_.ptr<uchar>(y);
    const uchar* m = bright_.ptr<uchar>(y);
    for (int x = 0; x < grey_.cols; ++x)
      if (m[x]) values.push_back(g[x]);
  }
  if (values.empty()) return;
  cv::Mat row(1, static_cast<int>(values.size()), CV_8U, values.data());
  cv::Mat scratch;
  const double level = cv::threshold(row, scratch, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
  cv::threshold(grey_, ws_.brightest, level, 255, cv::THRESH_BINARY);
  addMaskCandidates(ws_.brightest);
}


void Detector::unionCandidate() {
  cv::Mat& eroded = ws_.eroded;
  cv::erode(bright_, eroded, cv::Mat(), cv::Point(-1, -1), 2, cv::BORDER_CONSTANT);
  std::vector<std::vector<cv::Point>> contours;
  cv::findContours(eroded, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
  std::vector<cv::Point> points;
  for (const auto& contour : contours)
    if (std::abs(cv::contourArea(contour)) >= 0.15 * minArea_) points.insert(points.end(), contour.begin(), contour.end());
  if (points.size() < 4) return;
  std::vector<cv::Point> hull;
  rect_detail::convexHullOf(points, hull, hullScratch_);
  const cv::RotatedRect r = cv::minAreaRect(hull);
  if (!(static_cast<double>(r.size.width * r.size.height) > minArea_)) return;
  if (!acceptQuad(rectCorners(r), hull)) return;
  // The union stands for bright fragments on a dark ground. On a light
  // desk it is the page joined to bright streaks of the desk, and as an
  // ordinary candidate it would outscore the page itself.
  if (list_.back().surroundMean >= 120) {
    list_.pop_back();
    return;
  }
  union_ = list_.back();
}

}  // namespace rect_detail
}  // namespace folica
