// The rules that prefer one outline over another once the looks have
// proposed theirs. Each opens with one line: the photos it serves and why,
// then the whole reason. The driver's own checks (two comparable regions,
// corners fitted outside the frame) send the region to review where it
// runs them.

#include <algorithm>
#include <cmath>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "bookscan/detection/classical/stages.h"

namespace varnel::bookscan::classical {

// Pages filling the frame across a table's frame or a shadow line: a region ending inside printed paper is no page.
// A sheet-like region that stops inside paper which carries print on beyond
// it traced a rule or a fold of the page (a table's frame, a shadow line), not
// the page's edge. The paper must hold the region and add at least a quarter
// of it that carries print as paper does. A photograph printed on the page
// is held by the paper's hull rather than the paper: it is no paper itself,
// and where it stands by the page's edge the paper area may pass round it
// on one side only (the shade of a curling page falls out of the paper).
// Under a dim light, brightened for the paper, the paper area runs on over
// a floor round the book, and the floor's grain and grout pass for sparse
// print: what the paper adds is no printed paper where it is far darker
// than the region and holds under a quarter of its share of ink (a tiled
// floor round a paperback, taken at 0.7 and 0.85 of its exposure, 0.21 and
// 0.23 of it, gave the whole floor as the page). A page's print running on
// into a shade keeps more: a note half in a hand's shadow, 0.37.
bool printContinuesBeyond(const cv::Mat& image, const std::vector<cv::Point>& region,
                          const std::vector<cv::Point>& paper) {
  cv::Mat grey;
  cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
  const cv::Mat inside = filledContour(region, grey.size());
  const cv::Mat sheet = filledContour(paper, grey.size());
  std::vector<cv::Point> hull;
  cv::convexHull(paper, hull);
  const double regionArea = cv::countNonZero(inside);
  if (regionArea <= 0.0 || cv::countNonZero(inside & filledContour(hull, grey.size())) < 0.8 * regionArea)
    return false;
  // Ink along the region's own border is its traced line, not print beyond.
  const cv::Mat beyond = beyondBorder(inside, sheet);
  if (cv::countNonZero(beyond) < 0.25 * regionArea) return false;
  const cv::Mat ink = printMask(grey);
  if (medianLevel(grey, beyond) <= medianLevel(grey, inside) - 30 && inkShare(ink, beyond) < 0.25 * inkShare(ink, inside))
    return false;
  return inkShare(ink, beyond) > 0.006;
}

// A page on a desk as pale as its paper, photographed large: a block of print is no sheet.
// A block of print closed into one solid shape passes for a sheet: its
// outline is the print's own edge, so glyphs lie along every one of its
// sides, where a page keeps a blank margin inside at least one of them. A
// side's band, clear of the corners, counts as printed where it holds at
// least kBlockBandShare of the glyph cover of the whole region. The glyphs
// are the print's small marks, read from at least kBlockGlyphs of them: a
// dark line along a side (the sheet's own edge, a strip of desk the outline
// takes in) is no glyph.
constexpr int kBlockGlyphs = 80;
constexpr double kBlockBandShare = 0.25;
bool printBlockNotSheet(const cv::Mat& image, const Candidate& candidate) {
  const cv::Size size = quadSize(candidate.quad);
  if (size.width < 40 || size.height < 40) return false;
  cv::Mat grey, flat;
  cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
  cv::warpPerspective(grey, flat, quadHomography(candidate.quad), size, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
  const cv::Mat ink = printMask(flat);
  cv::Mat labels, stats, centroids;
  const int n = cv::connectedComponentsWithStats(ink, labels, stats, centroids, 8);
  // A glyph, or a word its letters run together into at this scale.
  const int shorter = std::min(size.width, size.height);
  const int glyphMost = std::max(6, shorter / 12);
  std::vector<uchar> glyph(static_cast<size_t>(n), 0);
  int glyphs = 0;
  for (int i = 1; i < n; ++i) {
    if (stats.at<int>(i, cv::CC_STAT_WIDTH) > glyphMost || stats.at<int>(i, cv::CC_STAT_HEIGHT) > glyphMost ||
        stats.at<int>(i, cv::CC_STAT_AREA) < 4)
      continue;
    glyph[static_cast<size_t>(i)] = 255;
    ++glyphs;
  }
  if (glyphs < kBlockGlyphs) return false;
  cv::Mat cover(size, CV_8U);
  for (int y = 0; y < size.height; ++y) {
    const int* label = labels.ptr<int>(y);
    uchar* out = cover.ptr<uchar>(y);
    for (int x = 0; x < size.width; ++x) out[x] = glyph[static_cast<size_t>(label[x])];
  }
  const auto share = [&cover](const cv::Rect& band) {
    return cv::countNonZero(cover(band)) / static_cast<double>(band.area());
  };
  const int depth = std::max(3, shorter / 25);
  const int x0 = size.width / 6, y0 = size.height / 6;
  const int across = size.width - 2 * x0, down = size.height - 2 * y0;
  const double least = std::min({share({x0, 0, across, depth}), share({x0, size.height - depth, across, depth}),
                                 share({0, y0, depth, down}), share({size.width - depth, y0, depth, down})});
  return least >= kBlockBandShare * share({0, 0, size.width, size.height});
}

// Sheets on a board or table whose edges show: a region holding a smaller solid sheet is the board.
// A sheet-like region of which the paper is only a part: a table top or a
// board, whose edges in view outline it better than the sheet on it. The
// paper area lies inside the region as one solid sheet and leaves a good
// share of the region beyond its border band, where the board is neither
// bright, pale nor smooth like paper. Its grain may look like print, so the
// print is not compared.
bool paperOnBoard(const std::vector<cv::Point>& region, const std::vector<cv::Point>& paper, cv::Size size) {
  const cv::Mat inside = filledContour(region, size);
  const cv::Mat sheet = filledContour(paper, size);
  const double regionArea = cv::countNonZero(inside), sheetArea = cv::countNonZero(sheet);
  if (sheetArea <= 0.0 || sheetArea > 0.85 * regionArea) return false;
  if (cv::countNonZero(inside & sheet) < 0.95 * sheetArea) return false;
  std::vector<cv::Point> hull;
  cv::convexHull(paper, hull);
  if (std::abs(cv::contourArea(paper)) < 0.9 * std::abs(cv::contourArea(hull))) return false;
  return cv::countNonZero(beyondBorder(sheet, inside)) >= 0.1 * regionArea;
}

// A book on a floor or a rug lit as brightly as paper: the ground it lies on is no page.
// Under a dim light, brightened for the paper, a plain floor or rug passes a
// brightness level the book also passes, and the ground round the book
// makes the larger region, run out to the frame, that outscores the book on
// its size. The book itself is the sheet-like region inside it, kept by
// nearly as high a score, clear of the frame, and lit clearly brighter than
// the ground the larger region adds round it, where little print lies: the
// margin round a page's print is as bright as the page, and a page whose
// lower part lies in the shade carries its print on into the shade.
int sheetInsideFramedGround(const cv::Mat& image, const std::vector<Candidate>& candidates) {
  if (candidates.size() < 2) return -1;
  const cv::Size size = image.size();
  const Candidate& best = candidates.front();
  if (!touchesFrame(best.bounds, size)) return -1;
  cv::Mat grey;
  cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
  const cv::Mat region = filledContour(best.contour, size);
  const double regionArea = cv::countNonZero(region);
  cv::Mat ink;
  for (size_t i = 1; i < candidates.size(); ++i) {
    const Candidate& sheet = candidates[i];
    if (touchesFrame(sheet.bounds, size) || sheet.score < 0.9 * best.score) continue;
    const cv::Mat inside = filledContour(sheet.contour, size);
    const double sheetArea = cv::countNonZero(inside);
    if (sheetArea <= 0.0 || cv::countNonZero(inside & region) < 0.95 * sheetArea) continue;
    const cv::Mat ground = beyondBorder(inside, region);
    if (cv::countNonZero(ground) < 0.25 * regionArea) continue;
    if (medianLevel(grey, ground) > medianLevel(grey, inside) - 30) continue;
    if (ink.empty()) ink = printMask(grey);
    if (inkShare(ink, ground) >= 0.4 * inkShare(ink, inside)) continue;
    return static_cast<int>(i);
  }
  return -1;
}

// Pages the frame cuts: corners on the frame's cuts skew the quad, so it competes with the boxes by overlap.
// The four corners that cover a region cut by the frame best. The corners
// of its outline alone can fall on the frame's cuts and span a skewed quad
// over a page that fills the photo, so the outline's quad competes with its
// upright and its rotated bounding boxes by overlap with the region; all are
// held inside the photo.
Quad fallbackQuad(const std::vector<cv::Point>& contour, cv::Size size) {
  const auto inside = [size](Quad q) {
    for (auto& c : q) {
      c.x = std::clamp(c.x, 0.0f, static_cast<float>(size.width - 1));
      c.y = std::clamp(c.y, 0.0f, static_cast<float>(size.height - 1));
    }
    return q;
  };
  const cv::Rect box = cv::boundingRect(contour);
  cv::Point2f rotated[4];
  cv::minAreaRect(contour).points(rotated);
  // A corner beyond the frame, clamped into it, turns both its sides inward
  // across the paper they held (the print down a sheet's side, where its
  // corner reaches past the frame); brought in along one of its sides
  // instead, it keeps that side whole, and the other side gives up only the
  // paper near the frame's cut.
  const cv::Rect2f frame(-0.5f, -0.5f, static_cast<float>(size.width), static_cast<float>(size.height));
  const auto alongSide = [&](const cv::Point2f& from, const cv::Point2f& to, cv::Point2f& at) {
    // Where the side from a neighbour corner to the corner beyond the frame
    // last runs inside the frame, if it crosses it at all.
    float enter = 0.0f, leave = 1.0f;
    const cv::Point2f d = to - from;
    const float lo[2] = {0.0f, 0.0f}, hi[2] = {static_cast<float>(size.width - 1), static_cast<float>(size.height - 1)};
    const float p0[2] = {from.x, from.y}, dp[2] = {d.x, d.y};
    for (int k = 0; k < 2; ++k) {
      if (std::abs(dp[k]) < 1e-6f) {
        if (p0[k] < lo[k] || p0[k] > hi[k]) return false;
        continue;
      }
      float t0 = (lo[k] - p0[k]) / dp[k], t1 = (hi[k] - p0[k]) / dp[k];
      if (t0 > t1) std::swap(t0, t1);
      enter = std::max(enter, t0), leave = std::min(leave, t1);
    }
    if (enter > leave) return false;
    at = from + leave * d;
    return true;
  };
  // Each corner beyond the frame clamped, or brought in along either side
  // (the quads with every such corner clamped left out: they are the clamped
  // candidates).
  const auto slid = [&](const Quad& q) {
    std::vector<Quad> all{inside(q)};
    for (int i = 0; i < 4; ++i) {
      if (frame.contains(q[static_cast<size_t>(i)])) continue;
      std::vector<Quad> more;
      for (const Quad& held : all)
        for (const int neighbour : {(i + 3) % 4, (i + 1) % 4}) {
          Quad moved = held;
          if (alongSide(q[static_cast<size_t>(neighbour)], q[static_cast<size_t>(i)], moved[static_cast<size_t>(i)]))
            more.push_back(inside(moved));
        }
      all.insert(all.end(), more.begin(), more.end());
    }
    all.erase(all.begin());
    return all;
  };
  const Quad raw[3] = {
      contourQuad(contour),
      contourQuad(boxContour(box)),
      contourQuad({cv::Point(rotated[0]), cv::Point(rotated[1]), cv::Point(rotated[2]), cv::Point(rotated[3])})};
  const std::vector<Quad> clamped{inside(raw[0]), inside(raw[1]), inside(raw[2])};
  std::vector<Quad> moved;
  for (const Quad& q : raw) {
    const std::vector<Quad> ways = slid(q);
    moved.insert(moved.end(), ways.begin(), ways.end());
  }
  // Overlaps measured on a small raster: the photo may have 12 MP.
  const double scale = std::min(1.0, 400.0 / std::max(size.width, size.height));
  const cv::Size small(std::max(1, cvRound(size.width * scale)), std::max(1, cvRound(size.height * scale)));
  const auto fill = [&](const std::vector<cv::Point2f>& polygon) {
    std::vector<cv::Point> points;
    for (const cv::Point2f& p : polygon) points.emplace_back(cvRound(p.x * scale), cvRound(p.y * scale));
    cv::Mat mask = cv::Mat::zeros(small, CV_8U);
    cv::fillPoly(mask, std::vector<std::vector<cv::Point>>{points}, cv::Scalar(255));
    return mask;
  };
  const cv::Mat region = fill({contour.begin(), contour.end()});
  const auto bestOf = [&](const std::vector<Quad>& candidates, Quad& best) {
    double bestOverlap = -1.0;
    for (const Quad& q : candidates) {
      const std::vector<cv::Point2f> corners(q.begin(), q.end());
      if (!std::isfinite(corners[0].x) || !cv::isContourConvex(corners) || cv::contourArea(corners, true) < 16.0)
        continue;
      const cv::Mat mask = fill(corners);
      const double both = cv::countNonZero(mask & region), either = cv::countNonZero(mask | region);
      const double overlap = either > 0 ? both / either : 0.0;
      if (overlap > bestOverlap + 1e-9) {
        bestOverlap = overlap;
        best = q;
      }
    }
    return bestOverlap;
  };
  Quad best = clamped[0], slidBest{};
  const double bestOverlap = bestOf(clamped, best), slidOverlap = bestOf(moved, slidBest);
  // Only where that clearly covers more of the region, leaving a quarter
  // less of it out: a side turned a little way in leaves a sliver of margin
  // either way.
  constexpr double kClearlyLess = 0.75;
  if (bestOverlap >= 0.0 && slidOverlap > 1.0 - kClearlyLess * (1.0 - bestOverlap)) {
    // Numbered from its top left again, as the outline's quad is: a corner
    // brought in along the top may no longer be the one nearest the origin.
    int first = 0;
    for (int i = 1; i < 4; ++i)
      if (slidBest[static_cast<size_t>(i)].x + slidBest[static_cast<size_t>(i)].y <
          slidBest[static_cast<size_t>(first)].x + slidBest[static_cast<size_t>(first)].y)
        first = i;
    Quad numbered;
    for (int i = 0; i < 4; ++i) numbered[static_cast<size_t>(i)] = slidBest[static_cast<size_t>((first + i) % 4)];
    return numbered;
  }
  return bestOverlap < 0.0 ? inImageAnalysisQuad(contour, size, nullptr) : best;
}

// Spreads running off one side: the page the frame cuts is the neighbour, unless it is the larger one.
// The page of a split spread that the frame cuts (0 left, 1 right), -1
// where it cuts neither more than the other. A neighbour page the frame
// catches shows less of itself than the page photographed; where the page
// with more corners on the frame is the larger one, those corners lie on
// the white ground or desk the region reached out to at the frame (a thin
// ring of ground along every side of the photo), not on a page running off
// it.
int pageTheFrameCuts(const DetectionResult& split, const cv::Mat& image) {
  const int cutLeft = cornersOnTheBorder(split.pages[0], image), cutRight = cornersOnTheBorder(split.pages[1], image);
  if (cutLeft == cutRight) return -1;
  const int cut = cutLeft > cutRight ? 0 : 1;
  return pageArea(split.pages[static_cast<size_t>(cut)]) > pageArea(split.pages[static_cast<size_t>(1 - cut)]) ? -1 : cut;
}

// Spreads of vertical print: a straight fold down the middle makes two pages, not one page lying turned.
bool foldDownTheMiddle(const cv::Mat& image, const Quad& quad) {
  const cv::Size size = quadSize(quad);
  if (size.width < 1.1 * size.height) return false;
  cv::Mat grey, view;
  cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
  cv::warpPerspective(grey, view, quadHomography(quad), size, cv::INTER_LINEAR, cv::BORDER_CONSTANT, 0);
  const SpinePath spine = followSpine(view, false);
  const bool line = spine.meanResponse >= 0.08 && spine.coverage >= 0.85 && spine.longestGap < 0.1;
  if ((!spine.valid && !line) || spine.points.size() < 8) return false;
  return runsStraightDownTheMiddle(spine, size, regionIsTheFrame(quad, image.size()));
}

}  // namespace varnel::bookscan::classical
