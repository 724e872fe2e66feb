// Where a spread divides: the spine traced down the region's rectified
// view (a shadow or a line, or notches in the outline), else the fold with
// the print taken out, the blank column between the pages' text, a spine
// seen at a slant, the straight stretch of a spine or the step between two
// papers, and last the gap between the two pages' print; and the region
// split there into its two pages.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "bookscan/detection/classical/stages.h"
#include "bookscan/text/text_lines.h"
#include "imaging/banded_filter.h"

namespace varnel::bookscan::classical {

// Spine column of every rectified row, linear between the traced points.
static std::vector<float> spineColumns(const std::vector<cv::Point2f>& points, int rows) {
  std::vector<float> xs(rows);
  size_t seg = 1;
  for (int y = 0; y < rows; ++y) {
    while (seg + 1 < points.size() && points[seg].y < static_cast<float>(y)) ++seg;
    if (points.size() < 2) {
      xs[y] = points.empty() ? 0.0f : points[0].x;
      continue;
    }
    const cv::Point2f& a = points[seg - 1];
    const cv::Point2f& b = points[seg];
    const float dy = b.y - a.y;
    float f = dy > 0 ? (static_cast<float>(y) - a.y) / dy : 0.0f;
    f = std::clamp(f, 0.0f, 1.0f);
    xs[y] = a.x + f * (b.x - a.x);
  }
  return xs;
}

// Splits the region along the spine; false leaves `pages` and `spine` unset.
bool splitRegion(const cv::Mat& regionMask, const Candidate& best, const Quad& q, const SpinePath& spine,
                 std::vector<PageGeometry>& pages, std::vector<cv::Point2f>& spineOut) {
  const cv::Size size = quadSize(q);
  const int W = size.width, H = size.height;
  const cv::Mat M = quadHomography(q);
  const cv::Mat Minv = M.inv();
  const std::vector<float> xs = spineColumns(spine.points, H);

  cv::Mat sides[2] = {cv::Mat::zeros(regionMask.size(), CV_8U), cv::Mat::zeros(regionMask.size(), CV_8U)};
  const double* m = M.ptr<double>();
  for (int y = 0; y < regionMask.rows; ++y) {
    const uchar* in = regionMask.ptr<uchar>(y);
    uchar* left = sides[0].ptr<uchar>(y);
    uchar* right = sides[1].ptr<uchar>(y);
    for (int x = 0; x < regionMask.cols; ++x) {
      if (!in[x]) continue;
      const double w = m[6] * x + m[7] * y + m[8];
      if (std::abs(w) < 1e-9) return false;
      const int v = std::clamp(roundEven((m[3] * x + m[4] * y + m[5]) / w), 0, H - 1);
      const double u = (m[0] * x + m[1] * y + m[2]) / w;
      (xs[v] < u ? right : left)[x] = 255;
    }
  }

  std::vector<PageGeometry> result;
  for (auto& side : sides) {
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(side, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    if (contours.empty()) return false;
    const size_t largest = static_cast<size_t>(largestContourIndex(contours));
    const double share = std::abs(cv::contourArea(contours[largest])) / best.area;
    if (share < 0.18 || share > 0.82) return false;
    const Quad pq = quadOverCutCorner(contours[largest], inImageAnalysisQuad(contours[largest], regionMask.size(), nullptr),
                                      regionMask.size());
    const Quad rq = transform(pq, M);
    int first = 0;
    for (int i = 1; i < 4; ++i)
      if (rq[i].x / W + rq[i].y / H < rq[first].x / W + rq[first].y / H) first = i;
    Quad corners;
    for (int i = 0; i < 4; ++i) corners[i] = pq[(first + i) % 4];
    result.push_back(plainPage({contours[largest].begin(), contours[largest].end()}, corners));
  }

  std::vector<cv::Point2f> rectifiedSpine(H), imageSpine;
  for (int y = 0; y < H; ++y) rectifiedSpine[y] = cv::Point2f(xs[y], static_cast<float>(y));
  cv::perspectiveTransform(rectifiedSpine, imageSpine, Minv);
  const int t = std::max(1, H / 100);
  std::vector<cv::Point2f> kept;
  int lastKeptRow = 0;
  bool haveLast = false;
  cv::Point2f lastUsable;
  for (int y = 0; y < H; ++y) {
    const cv::Point2f& p = imageSpine[y];
    if (!(p.x >= 0 && p.x <= regionMask.cols - 1 && p.y >= 0 && p.y <= regionMask.rows - 1)) continue;
    if (!regionMask.at<uchar>(roundEven(p.y), roundEven(p.x))) continue;
    if (kept.empty() || y >= lastKeptRow + t) {
      kept.push_back(p);
      lastKeptRow = y;
    }
    lastUsable = p;
    haveLast = true;
  }
  if (kept.size() < 20) return false;
  if (haveLast && cv::norm(lastUsable - kept.back()) > 0.01) kept.push_back(lastUsable);

  // Both pages meet at the spine. A page whose region a hand, a shoe or the
  // floor has broken up gets a quad that runs along that break, its gutter
  // corners far from the facing page's (a paperback on a dim tiled floor, a
  // shoe over the right page's foot: its foot ran 140 px below the left
  // page's, along the shoe). That page takes the facing page's gutter
  // corners; of the two, the one whose corners lie nearer the spine's ends
  // keeps its own.
  Quad& left = result[0].corners;
  Quad& right = result[1].corners;
  const double gutter = 0.5 * (cv::norm(left[2] - left[1]) + cv::norm(right[3] - right[0]));
  if (cv::norm(left[1] - right[0]) > 0.1 * gutter || cv::norm(left[2] - right[3]) > 0.1 * gutter) {
    const auto off = [&](const cv::Point2f& top, const cv::Point2f& foot) {
      return cv::norm(top - kept.front()) + cv::norm(foot - kept.back());
    };
    if (off(left[1], left[2]) <= off(right[0], right[3])) {
      right[0] = left[1];
      right[3] = left[2];
    } else {
      left[1] = right[0];
      left[2] = right[3];
    }
  }
  pages = std::move(result);
  spineOut = std::move(kept);
  return true;
}

// The outline dips at the top of the spine and rises at its bottom.
bool notchSupported(const cv::Mat& regionMask, const cv::Mat& M, cv::Size size, const SpinePath& spine) {
  const int W = size.width;
  cv::Mat warped;
  cv::warpPerspective(regionMask, warped, M, size, cv::INTER_NEAREST, cv::BORDER_CONSTANT, 0);
  const int d = std::max(8, roundEven(0.1 * W));
  const float tolerance = std::max(4.0f, 0.012f * static_cast<float>(size.height));
  const int xt = roundEven(spine.points.front().x);
  if (xt - d < 0 || xt + d >= W) return false;
  const float ct = outlineEdgeAt(warped, xt, true), lt = outlineEdgeAt(warped, xt - d, true),
              rt = outlineEdgeAt(warped, xt + d, true);
  if (ct < 0 || lt < 0 || rt < 0 || ct - std::max(lt, rt) < tolerance) return false;
  const int xb = roundEven(spine.points.back().x);
  if (xb - d < 0 || xb + d >= W) return false;
  const float cb = outlineEdgeAt(warped, xb, false), lb = outlineEdgeAt(warped, xb - d, false),
              rb = outlineEdgeAt(warped, xb + d, false);
  return cb >= 0 && lb >= 0 && rb >= 0 && std::min(lb, rb) - cb >= tolerance;
}

// How wide the paper darkens about a followed gutter: the median row profile
// across it (the rows' grey at each offset from the path), and the width of
// the part of its dip below halfway between the paper beside it and its
// floor. Pages that bend into the gutter shade a band of it; a rule printed
// between two columns is a line a few pixels wide.
double gutterDipWidth(const cv::Mat& grey, const SpinePath& spine) {
  const int reach = std::max(4, grey.cols / 20);
  std::vector<std::vector<uchar>> columns(static_cast<size_t>(2 * reach + 1));
  for (const cv::Point2f& p : spine.points) {
    const int y = static_cast<int>(std::lround(p.y));
    if (y < 0 || y >= grey.rows) continue;
    const uchar* row = grey.ptr<uchar>(y);
    const int cx = static_cast<int>(std::lround(p.x));
    for (int d = -reach; d <= reach; ++d) {
      const int x = cx + d;
      if (x >= 0 && x < grey.cols) columns[static_cast<size_t>(d + reach)].push_back(row[x]);
    }
  }
  std::vector<double> profile(columns.size(), 0.0);
  for (size_t i = 0; i < columns.size(); ++i) {
    std::vector<uchar>& c = columns[i];
    if (c.empty()) return 0.0;
    std::nth_element(c.begin(), c.begin() + c.size() / 2, c.end());
    profile[i] = c[c.size() / 2];
  }
  const auto low = std::min_element(profile.begin(), profile.end());
  const double paper = std::min(*std::max_element(profile.begin(), profile.begin() + reach / 2 + 1),
                                *std::max_element(profile.end() - reach / 2 - 1, profile.end()));
  const double half = 0.5 * (paper + *low);
  if (paper - *low < 8.0) return 0.0;
  // The dip about its floor, left and right until the profile climbs past half.
  const long floor = low - profile.begin();
  long left = floor, right = floor;
  while (left > 0 && profile[static_cast<size_t>(left - 1)] <= half) --left;
  while (right + 1 < static_cast<long>(profile.size()) && profile[static_cast<size_t>(right + 1)] <= half) ++right;
  return static_cast<double>(right - left + 1);
}

// Both sides of a gutter traced in the region's rectified view are paper,
// pale however the fold shades it, and both carry print. A hand holding a
// page down lies on one side of the dark band its edge makes (on a page
// photographed close, 47 % of the band's length had paper on both sides; a
// real gutter, all of it).
static bool printedPaperOnBothSides(const cv::Mat& image, const Quad& quad, const SpinePath& spine) {
  const cv::Size size = quadSize(quad);
  if (spine.points.empty()) return false;
  {
    cv::Mat hsv, pale, paleView;
    cv::cvtColor(image, hsv, cv::COLOR_BGR2HSV);
    cv::Mat planes[3];
    cv::split(hsv, planes);
    cv::threshold(planes[1], pale, 80, 255, cv::THRESH_BINARY_INV);
    cv::warpPerspective(pale, paleView, quadHomography(quad), size, cv::INTER_NEAREST, cv::BORDER_CONSTANT, 0);
    const int off = std::max(3, size.width / 40);
    int both = 0, seen = 0;
    for (const cv::Point2f& p : spine.points) {
      const int y = static_cast<int>(std::lround(p.y)), x = static_cast<int>(std::lround(p.x));
      if (y < 0 || y >= size.height || x - off < 0 || x + off >= size.width) continue;
      ++seen;
      both += paleView.at<uchar>(y, x - off) && paleView.at<uchar>(y, x + off);
    }
    if (both < 0.75 * seen) return false;
  }
  double x = 0.0;
  for (const cv::Point2f& p : spine.points) x += p.x;
  x /= static_cast<double>(spine.points.size()) * size.width;
  cv::Mat grey, rectifiedGrey;
  cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
  cv::warpPerspective(grey, rectifiedGrey, quadHomography(quad), size, cv::INTER_LINEAR, cv::BORDER_CONSTANT, 0);
  const cv::Mat ink = printMask(rectifiedGrey);
  const int gutter = static_cast<int>(std::lround(x * size.width));
  const int margin = std::max(2, size.width / 20);
  const cv::Rect left(margin, 0, std::max(1, gutter - 2 * margin), size.height);
  const cv::Rect right(gutter + margin, 0, std::max(1, size.width - gutter - 2 * margin), size.height);
  for (const cv::Rect& half : {left, right}) {
    const double share = cv::countNonZero(ink(half & cv::Rect({0, 0}, size))) / static_cast<double>(half.area());
    if (share < 0.01) return false;
  }
  return true;
}

static bool splitAlongSpine(const Quad& quad, const SpinePath& spine, DetectionResult& split);

// A single page stands upright, so a region clearly wider than tall in which
// a spine shows is a whole spread. Gives its two pages, each ending at the
// gutter, or false when no spine shows.
//
// `narrow`: a spread seen at a slant (the camera before the book, the pages
// of a cradle standing at an angle to it) is foreshortened across and can
// look no wider than a page. Such a region, from 0.7 of its height up to
// where the ordinary test takes over, counts when its gutter runs down the
// middle fifth, shades a band there and both halves carry print; a rule
// printed between two columns or a fold elsewhere on a single page does not.
// In a region wider than tall, which a single page seldom is, the band may
// be as narrow as the thin fold of an old stitched book (a spread on a
// board whose paper area reached up over a colour chart above it).
bool splitSpreadAtGutter(const cv::Mat& image, const Quad& quad, DetectionResult& split, bool narrow) {
  const cv::Size size = quadSize(quad);
  if (size.width < (narrow ? 0.7 : 1.1) * size.height) return false;
  if (narrow && size.width >= 1.1 * size.height) return false;
  cv::Mat grey, rectifiedGrey;
  cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
  cv::warpPerspective(grey, rectifiedGrey, quadHomography(quad), size, cv::INTER_LINEAR, cv::BORDER_CONSTANT, 0);
  const SpinePath spine = followSpine(rectifiedGrey, false);
  // A thin dark gutter line instead of a wide shadow counts when it runs
  // unbroken through the page height, as the spread path accepts it.
  const bool line = spine.meanResponse >= 0.08 && spine.coverage >= 0.85 && spine.longestGap < 0.1;
  if (!spine.valid && !line) return false;
  if (narrow) {
    if (spine.points.empty()) return false;
    double x = 0.0;
    for (const cv::Point2f& p : spine.points) x += p.x;
    x /= static_cast<double>(spine.points.size()) * size.width;
    if (x < 0.4 || x > 0.6) return false;
    if (gutterDipWidth(rectifiedGrey, spine) < (size.width >= size.height ? 0.005 : 0.007) * size.width) return false;
    if (!printedPaperOnBothSides(image, quad, spine)) return false;
  }
  return splitAlongSpine(quad, spine, split);
}

// The spread's two pages, split along a spine traced in the region's
// rectified view.
static bool splitAlongSpine(const Quad& quad, const SpinePath& spine, DetectionResult& split) {
  const cv::Size size = quadSize(quad);
  splitPages(split, quad, spine);
  if (split.pages.size() != 2) return false;
  // The split boxes reach the spine's farthest column; when the book lies
  // turned in the region the spine runs aslant, and such a box takes in a
  // wedge of the other page. Each page ends at the gutter line instead: the
  // straight line through the middle three fifths of the spine, where it runs
  // between the pages (above and below the book it may follow a desk edge or
  // a ribbon), carried to the region's top and bottom.
  double n = 0, sy = 0, sx = 0, syy = 0, sxy = 0;
  for (const cv::Point2f& p : spine.points) {
    if (p.y < 0.2f * size.height || p.y > 0.8f * size.height) continue;
    n += 1;
    sy += p.y;
    sx += p.x;
    syy += static_cast<double>(p.y) * p.y;
    sxy += static_cast<double>(p.x) * p.y;
  }
  const double det = n * syy - sy * sy;
  if (n >= 2 && det > 1e-9) {
    const double slope = (n * sxy - sx * sy) / det, offset = (sx - slope * sy) / n;
    endPagesAtLine(split, quad, offset, offset + slope * (size.height - 1));
  }
  return true;
}

// A region of spread shape seen rectified to 2000 columns, so that each
// page's print is about as large as on a page read at 1000, in grey read
// against its own paper (the grey closed over the glyphs): the two pages of
// a spread are seldom lit alike, so no one threshold serves the region.
// Empty where the region is too narrow for two pages or too low to read.
// `scale`: view pixels per pixel of the region's rectified size.
static cv::Mat spreadView(const cv::Mat& image, const Quad& quad, const cv::Mat& print, double& scale) {
  const cv::Size size = quadSize(quad);
  if (size.width < 1.1 * size.height) return {};
  scale = 2000.0 / size.width;
  const int rows = static_cast<int>(std::lround(size.height * scale));
  if (rows < 800) return {};
  const cv::Mat& source = print.empty() ? image : print;
  const cv::Matx33d toView(scale, 0, 0, 0, scale, 0, 0, 0, 1);
  const cv::Matx33d toImage(static_cast<double>(image.cols) / source.cols, 0, 0, 0,
                            static_cast<double>(image.rows) / source.rows, 0, 0, 0, 1);
  cv::Mat view;
  cv::warpPerspective(source, view, cv::Mat(toView) * quadHomography(quad) * cv::Mat(toImage), cv::Size(2000, rows),
                      cv::INTER_LINEAR, cv::BORDER_REPLICATE);
  cv::Mat grey, paper;
  cv::cvtColor(view, grey, cv::COLOR_BGR2GRAY);
  folica::banded::close(grey, paper, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(61, 61)));
  cv::divide(grey, paper, grey, 255.0);
  return grey;
}

// Where no spine shows, the blank column between the text of the two pages
// still tells where a spread divides. It is sought on a copy of the region
// rectified to 2000 columns (so that each page's print is about as large as
// on a page read at 1000), 20-80 % across, leaning as a book turned in the
// region leans, and needs running text on both sides, so a page of one text
// column never has one. The cut runs along it in the region's rectified view.
static bool textGutterOfSpread(const cv::Mat& image, const Quad& quad, SpinePath& cut, const cv::Mat& print) {
  const cv::Size size = quadSize(quad);
  double scale = 0.0;
  const cv::Mat grey = spreadView(image, quad, print, scale);
  if (grey.empty()) return false;
  cv::Mat view;
  cv::cvtColor(grey, view, cv::COLOR_GRAY2BGR);
  // The inner margins of two pages leave 20 or more blank columns in 1000
  // even where the book lies at a slant of up to 0.1.
  const TextGutter gutter = runningTextGutter(view, 20, 0.1);
  if (!gutter.found) return false;
  const float last = static_cast<float>(size.height - 1);
  cut.points = {{static_cast<float>(gutter.top / scale), 0.0f}, {static_cast<float>(gutter.bottom / scale), last}};
  return true;
}

// The spread split along its text gutter, both pages ending at that line;
// false when there is none.
static bool splitAtTextGutter(const cv::Mat& image, const Quad& quad, const cv::Mat& print, DetectionResult& split) {
  SpinePath cut;
  if (!textGutterOfSpread(image, quad, cut, print)) return false;
  splitPages(split, quad, cut);
  if (split.pages.size() != 2) return false;
  endPagesAtLine(split, quad, cut.points.front().x, cut.points.back().x);
  return true;
}

// The long lines down `lines` that are the sides of a printed frame: a rule
// running across the page meets them at their top and at their bottom. A
// fold's line or a paper edge meets none; a frame's side beside the gutter
// can lie closer to the paper's middle and print darker than the fold.
// Given only where a line that is no frame's side runs down the middle
// fifth further than any frame's side there, out past the frames into the
// margins above and below them as a fold does: where the pages' edges meet
// in a gap the frame's side beside it is as close to the gutter as any
// line there, and stays.
static cv::Mat sidesOfPrintedFrames(const cv::Mat& ink, const cv::Mat& lines) {
  cv::Mat across;
  cv::morphologyEx(ink, across, cv::MORPH_OPEN,
                   cv::getStructuringElement(cv::MORPH_RECT, {std::max(9, ink.cols / 8), 1}));
  cv::Mat labels, stats, centroids;
  const int count = cv::connectedComponentsWithStats(lines, labels, stats, centroids, 8, CV_32S);
  const int reach = std::max(3, ink.rows / 100);
  const cv::Rect all({0, 0}, ink.size());
  const auto meetsRuleAt = [&](int left, int right, int y) {
    const cv::Rect near = cv::Rect(left - reach, y - reach, right - left + 2 * reach, 2 * reach + 1) & all;
    return near.area() > 0 && cv::countNonZero(across(near)) > 0;
  };
  std::vector<uchar> side(static_cast<size_t>(count), 0);
  int longestSide = 0, longestOther = 0;
  for (int i = 1; i < count; ++i) {
    const int left = stats.at<int>(i, cv::CC_STAT_LEFT), top = stats.at<int>(i, cv::CC_STAT_TOP);
    const int height = stats.at<int>(i, cv::CC_STAT_HEIGHT);
    const int right = left + stats.at<int>(i, cv::CC_STAT_WIDTH), bottom = top + height - 1;
    side[static_cast<size_t>(i)] = meetsRuleAt(left, right, top) && meetsRuleAt(left, right, bottom) ? 255 : 0;
    const double x = centroids.at<double>(i, 0) / ink.cols;
    if (x < 0.4 || x > 0.6) continue;
    int& longest = side[static_cast<size_t>(i)] ? longestSide : longestOther;
    longest = std::max(longest, height);
  }
  if (longestSide == 0 || longestOther < 1.15 * longestSide) return cv::Mat::zeros(ink.size(), CV_8U);
  cv::Mat sides(ink.size(), CV_8U);
  for (int y = 0; y < ink.rows; ++y) {
    const int* label = labels.ptr<int>(y);
    uchar* out = sides.ptr<uchar>(y);
    for (int x = 0; x < ink.cols; ++x) out[x] = side[static_cast<size_t>(label[x])];
  }
  return sides;
}

// The rectified grey with its print taken out: each glyph replaced by the
// paper around it, only the lines running a quarter of the height or more
// down it kept (a fold's line, a paper edge, a page's frame rules; with
// `framesOut`, not the sides of printed frames).
static cv::Mat withoutPrint(const cv::Mat& grey, bool framesOut = false) {
  cv::Mat ink = printMask(grey), lines, paper;
  cv::morphologyEx(ink, lines, cv::MORPH_OPEN,
                   cv::getStructuringElement(cv::MORPH_RECT, {1, std::max(9, grey.rows / 4)}));
  if (framesOut) lines &= ~sidesOfPrintedFrames(ink, lines);
  cv::dilate(ink & ~lines, ink, cv::getStructuringElement(cv::MORPH_RECT, {3, 3}));
  cv::morphologyEx(grey, paper, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_RECT, {15, 15}));
  cv::Mat erased = grey.clone();
  paper.copyTo(erased, ink);
  return erased;
}

// A fold between two pages runs straight down the middle of their region
// over its central rows; print or a curl shadow wanders or stands off-centre.
// Upright, where the region has the book's own sides: its view is squared to
// them, and a straight printed rule leaning in the view of a region whose
// side runs aslant is no fold (a cookbook's column rule, in a paper area
// whose left side took in the stacked page edges, leaned by 0.12 there).
// Where the region is the frame itself, the book's paper filling the view,
// a camera turned a few degrees to the book leans the fold in it (a
// Japanese spread turned by 5° leaned its fold by 0.09 of the height and was
// taken for a page lying turned): there the fold's line is fitted, its
// middle read where it crosses half the height and its wander about the
// line, with a lean up to 0.12, beyond what a turned camera gives.
bool runsStraightDownTheMiddle(const SpinePath& spine, cv::Size size, bool mayLean) {
  std::vector<cv::Point2f> along;
  for (const cv::Point2f& p : spine.points)
    if (p.y >= 0.1f * size.height && p.y <= 0.9f * size.height) along.push_back(p);
  if (along.size() < 8) return false;
  double lean = 0.0, at = 0.0;
  if (mayLean) {
    // x = at + lean * (y - half), by least squares.
    const double half = 0.5 * size.height;
    double my = 0.0, mx = 0.0;
    for (const cv::Point2f& p : along) {
      my += p.y - half;
      mx += p.x;
    }
    my /= static_cast<double>(along.size());
    mx /= static_cast<double>(along.size());
    double syy = 0.0, sxy = 0.0;
    for (const cv::Point2f& p : along) {
      syy += (p.y - half - my) * (p.y - half - my);
      sxy += (p.y - half - my) * (p.x - mx);
    }
    lean = syy > 0.0 ? sxy / syy : 0.0;
    if (std::abs(lean) > 0.12) return false;
    at = mx - lean * my;
  }
  std::vector<double> off;
  for (const cv::Point2f& p : along) off.push_back(p.x - lean * (p.y - 0.5 * size.height));
  std::sort(off.begin(), off.end());
  const double middle = (mayLean ? at : off[off.size() / 2]) / size.width;
  const double wander = (off[off.size() * 9 / 10] - off[off.size() / 10]) / static_cast<double>(size.width);
  return middle >= 0.4 && middle <= 0.6 && wander <= 0.03;
}

// The region is the photo's frame: the paper fills the view, and the region
// says nothing of how the book lies in it.
bool regionIsTheFrame(const Quad& quad, cv::Size image) {
  const double near = 0.005 * std::max(image.width, image.height) + 1.0;
  const cv::Point2f frame[4] = {{0.f, 0.f},
                                {static_cast<float>(image.width - 1), 0.f},
                                {static_cast<float>(image.width - 1), static_cast<float>(image.height - 1)},
                                {0.f, static_cast<float>(image.height - 1)}};
  for (int i = 0; i < 4; ++i)
    if (cv::norm(quad[static_cast<size_t>(i)] - frame[i]) > near) return false;
  return true;
}

// A spread of vertical print lying flat shows hardly any fold shading, and
// its columns of print are dark valleys that a spine tracer follows instead.
// With the print taken out (each glyph replaced by the paper around it) only
// the long lines down the region stay: the fold's own line or the step where
// one page's paper meets the other's, and the rules framing a page's print.
// A spread shows such a line unbroken down the middle fifth, straight; a page
// lying turned, whose lines of print are all it has, shows none there (a
// curled page's shadow wanders). Gives the line traced in the region's
// rectified view.
bool foldUnderVerticalPrint(const cv::Mat& image, const Quad& quad, SpinePath& fold) {
  const cv::Size size = quadSize(quad);
  if (size.width < 1.1 * size.height || size.width < 200) return false;
  cv::Mat grey, view;
  cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
  cv::warpPerspective(grey, view, quadHomography(quad), size, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
  const auto isFold = [&](const SpinePath& spine) {
    return spine.meanResponse >= 0.08 && spine.coverage >= 0.85 && spine.longestGap < 0.1 &&
           runsStraightDownTheMiddle(spine, size, regionIsTheFrame(quad, image.size()));
  };
  const SpinePath spine = followSpine(withoutPrint(view), false);
  // A printed frame's side beside the fold can print darker than the fold
  // and draw the trace onto it. The fold traced with the frames' sides taken
  // out as well is taken where it runs clearly apart from that trace, by a
  // hundredth of the width over the middle rows; closer, the two are one
  // line to the tracer, the frame's side printed along the fold.
  const SpinePath clear = followSpine(withoutPrint(view, true), false);
  if (isFold(clear)) {
    std::vector<float> apart;
    for (size_t i = 0; i < clear.points.size() && i < spine.points.size(); ++i)
      if (clear.points[i].y >= 0.2f * size.height && clear.points[i].y <= 0.8f * size.height)
        apart.push_back(std::abs(clear.points[i].x - spine.points[i].x));
    std::sort(apart.begin(), apart.end());
    if (!isFold(spine) || (!apart.empty() && apart[apart.size() / 2] > 0.01f * size.width)) {
      fold = clear;
      return true;
    }
  }
  if (!isFold(spine)) return false;
  fold = spine;
  return true;
}

// A spread whose page curls down into the gutter at one end shades the curl
// as deep as the fold there, and the spine trace leaves the fold for it (on
// a cookbook spread, in its top quarter); the trace is then refused as a
// whole though most of it runs straight down the fold. The fold is the
// straight line most of the trace's middle rows agree on, when those rows
// run down a good half of the region near its middle, the trace of their
// rows alone is a spine there (a column of print or a printed rule running
// part of the way down is none), and paper carrying print lies on both
// sides of it.
static bool splitAtStraightStretchOfSpine(const cv::Mat& image, const Quad& quad, DetectionResult& split) {
  const cv::Size size = quadSize(quad);
  if (size.width < 1.1 * size.height || size.height < 120) return false;
  cv::Mat grey, view;
  cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
  cv::warpPerspective(grey, view, quadHomography(quad), size, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
  const SpinePath spine = followSpine(view, false);
  if (spine.meanResponse < 0.048 || spine.coverage < 0.68) return false;
  std::vector<cv::Point2f> middle;
  for (const cv::Point2f& p : spine.points)
    if (p.y >= 0.1f * size.height && p.y <= 0.9f * size.height) middle.push_back(p);
  if (middle.size() < 16) return false;
  double slope = 0.0, offset = 0.0;
  const size_t least = (middle.size() * 3 + 4) / 5;
  if (!agreeingColumnLine(middle, least, 0.15, size.width, slope, offset)) return false;
  SpinePath straight;
  for (const cv::Point2f& p : middle)
    if (std::abs(p.x - (offset + slope * p.y)) <= 0.015 * size.width) straight.points.push_back(p);
  if (straight.points.empty() || straight.points.back().y - straight.points.front().y < 0.5 * size.height) return false;
  const double at = (offset + slope * 0.5 * (size.height - 1)) / size.width;
  if (at < 0.4 || at > 0.6) return false;
  // Over the stretch's rows alone the fold is a spine, or a line unbroken
  // down them, on the same line. It is traced about the line, an eighth of
  // the width to each side: over fewer rows the edge of a picture or of a
  // column of print elsewhere in the spread can outweigh the fold.
  const int first = std::max(0, static_cast<int>(straight.points.front().y));
  const int last = std::min(size.height - 1, static_cast<int>(straight.points.back().y));
  const double lineAt = offset + slope * 0.5 * (first + last);
  const int from = std::max(0, static_cast<int>(lineAt - 0.12 * size.width));
  const int to = std::min(size.width, static_cast<int>(lineAt + 0.12 * size.width));
  const SpinePath along = followSpine(view(cv::Range(first, last + 1), cv::Range(from, to)), false);
  if (!along.valid && !(along.meanResponse >= 0.08 && along.coverage >= 0.85 && along.longestGap < 0.1)) return false;
  int agree = 0;
  for (const cv::Point2f& p : along.points)
    agree += std::abs(p.x + from - (offset + slope * (p.y + first))) <= 0.015 * size.width;
  if (along.points.empty() || agree < 0.9 * along.points.size()) return false;
  if (!printedPaperOnBothSides(image, quad, straight)) return false;
  SpinePath cut = straightCut(0.0, quad);
  cut.points = {{static_cast<float>(offset), 0.0f},
                {static_cast<float>(offset + slope * (size.height - 1)), static_cast<float>(size.height - 1)}};
  splitPages(split, quad, cut);
  if (split.pages.size() != 2) return false;
  endPagesAtLine(split, quad, cut.points.front().x, cut.points.back().x);
  return true;
}

// Two pages lying nearly flat under one lamp may show no fold at all: where
// they meet, one page's paper is only a shade brighter than the other's (on
// a cookbook spread, 4-9 grey levels), and each page's text runs in two
// columns, so no single blank column divides the spread either. The pages
// meet where the paper steps from one brightness to the other: at the same
// place, the same way round, in most bands of rows down the middle fifth of
// the region, along a near-vertical line through a column clear of print.
// A lamp's light falling off across a page is a ramp, not a step, and a
// shadow that steps the paper falls across print; a single page set in
// columns has no step between them.
static bool splitAtPaperStep(const cv::Mat& image, const Quad& quad, DetectionResult& split) {
  const cv::Size size = quadSize(quad);
  if (size.width < 1.1 * size.height || size.height < 120 || size.width < 200) return false;
  cv::Mat grey, view;
  cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
  cv::warpPerspective(grey, view, quadHomography(quad), size, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
  const cv::Mat ink = printMask(view), paper = withoutPrint(view);
  const int W = size.width, H = size.height;
  // The step is blurred over a few columns; each side is read beyond that.
  const int gap = std::max(2, W / 300), reach = std::max(4, W / 60);
  const int from = static_cast<int>(0.38 * W), to = static_cast<int>(0.62 * W);
  constexpr int kBands = 12;
  std::vector<cv::Point2f> cuts;
  std::vector<double> steps;
  for (int b = 0; b < kBands; ++b) {
    const int y0 = static_cast<int>((0.08 + 0.84 * b / kBands) * H), y1 = static_cast<int>((0.08 + 0.84 * (b + 1) / kBands) * H);
    // The paper's grey of each column of the band: its median row.
    std::vector<double> profile(static_cast<size_t>(W));
    std::vector<uchar> column(static_cast<size_t>(y1 - y0));
    for (int x = 0; x < W; ++x) {
      for (int y = y0; y < y1; ++y) column[static_cast<size_t>(y - y0)] = paper.at<uchar>(y, x);
      std::nth_element(column.begin(), column.begin() + column.size() / 2, column.end());
      profile[static_cast<size_t>(x)] = column[column.size() / 2];
    }
    std::vector<double> sum(profile.size() + 1, 0.0);
    for (size_t x = 0; x < profile.size(); ++x) sum[x + 1] = sum[x] + profile[x];
    const auto mean = [&](int a, int e) { return (sum[static_cast<size_t>(e)] - sum[static_cast<size_t>(a)]) / (e - a); };
    double best = 0.0;
    int at = -1;
    for (int x = std::max(from, gap + reach); x <= std::min(to, W - gap - reach); ++x) {
      const double d = mean(x + gap, x + gap + reach) - mean(x - gap - reach, x - gap);
      if (std::abs(d) > std::abs(best)) best = d, at = x;
    }
    if (at < 0) continue;
    // A page's paper may go on darkening by degrees beyond the step, which
    // draws the widest step off it: the step lies where, near that, the
    // paper changes most steeply the same way round.
    int steepest = at;
    double steep = 0.0;
    for (int x = std::max(gap, at - reach); x <= std::min(W - 1 - gap, at + reach); ++x) {
      const double d = profile[static_cast<size_t>(x + gap)] - profile[static_cast<size_t>(x - gap)];
      if ((best > 0 ? d : -d) > steep) steep = best > 0 ? d : -d, steepest = x;
    }
    cuts.emplace_back(static_cast<float>(steepest), 0.5f * (y0 + y1));
    steps.push_back(best);
  }
  // Most bands step the same way round by a few grey levels.
  const int brighterRight = static_cast<int>(std::count_if(steps.begin(), steps.end(), [](double d) { return d >= 4.0; }));
  const int brighterLeft = static_cast<int>(std::count_if(steps.begin(), steps.end(), [](double d) { return d <= -4.0; }));
  const bool right = brighterRight >= brighterLeft;
  std::vector<cv::Point2f> stepping;
  for (size_t i = 0; i < cuts.size(); ++i)
    if (right ? steps[i] >= 4.0 : steps[i] <= -4.0) stepping.push_back(cuts[i]);
  const size_t least = (2 * kBands + 2) / 3;
  double slope = 0.0, offset = 0.0;
  if (stepping.size() < least || !agreeingColumnLine(stepping, least, 0.1, W, slope, offset)) return false;
  const double middle = (offset + slope * 0.5 * (H - 1)) / W;
  if (middle < 0.4 || middle > 0.6) return false;
  // No line of print runs across it from the top band to the bottom one:
  // print beside it on both sides in one row. The fold may leave a thin dark
  // line along it, and a page's text may end a few columns short of it.
  SpinePath line;
  int inked = 0, rows = 0;
  const int clear = std::max(2, W / 200);
  const cv::Rect frame({0, 0}, size);
  for (int y = static_cast<int>(0.08 * H); y < static_cast<int>(0.92 * H); ++y, ++rows) {
    const int x = static_cast<int>(std::lround(offset + slope * y));
    const cv::Rect before = cv::Rect(x - 3 * clear, y, 2 * clear, 1) & frame, after = cv::Rect(x + clear + 1, y, 2 * clear, 1) & frame;
    inked += before.area() > 0 && after.area() > 0 && cv::countNonZero(ink(before)) > 0 && cv::countNonZero(ink(after)) > 0;
    if (y % 4 == 0) line.points.emplace_back(static_cast<float>(x), static_cast<float>(y));
  }
  if (rows == 0 || inked > 0.03 * rows) return false;
  // Nor does the fold run down beside it: a dark line down much of the
  // height a little way off the step (a fiftieth to a fifteenth of the
  // region's width). The step then lies within a page, where its paper
  // curls up to the gutter and catches the light, and the pages meet at
  // the fold.
  {
    const int y0 = static_cast<int>(0.08 * H), y1 = static_cast<int>(0.92 * H);
    const int nearest = std::max(3, W / 50), furthest = W / 15;
    // Rows inked at `d` columns off the step, give or take one (a fold's
    // line wavers), in runs far taller than a line of print.
    const int tall = std::max(8, H / 30);
    const auto inkedRows = [&](int d) {
      int n = 0, run = 0;
      for (int y = y0; y <= y1; ++y) {
        const int x = static_cast<int>(std::lround(offset + slope * y)) + d;
        bool any = false;
        for (int e = -1; e <= 1 && !any && y < y1; ++e) any = x + e >= 0 && x + e < W && ink.at<uchar>(y, x + e) != 0;
        if (any) {
          ++run;
          continue;
        }
        if (run >= tall) n += run;
        run = 0;
      }
      return n;
    };
    int most = 0;
    for (const int way : {-1, 1})
      for (int d = nearest; d <= furthest; ++d) most = std::max(most, inkedRows(way * d));
    if (most >= 0.4 * (y1 - y0)) return false;
  }
  if (!printedPaperOnBothSides(image, quad, line)) return false;
  SpinePath cut;
  cut.points = {{static_cast<float>(offset), 0.0f},
                {static_cast<float>(offset + slope * (H - 1)), static_cast<float>(H - 1)}};
  splitPages(split, quad, cut);
  if (split.pages.size() != 2) return false;
  endPagesAtLine(split, quad, cut.points.front().x, cut.points.back().x);
  return true;
}

// Two pages set in columns, with pictures among their print, may show
// neither a spine the tracer keeps to nor a single blank column: the trace
// strays to the edge of a picture, a page's side column leaves a second
// gap, and small print read at the analysis size leaves too few glyphs.
// Read on the region rectified to 2000 columns against its own paper, each
// page's print (text and pictures alike) is a block of columns inked in
// most bands of rows, and the pages meet in the one gap between two blocks
// whose middle lies within the middle fifth. Only thin marks may lie in it:
// the fold's line or shade, a scrap of paper. The blocks beside it must run
// down the page's height on both sides, so a heading or a picture standing
// alone does not make one; a page set in three columns has no such gap in
// its middle.
static bool splitBetweenPrintBlocks(const cv::Mat& image, const Quad& quad, const cv::Mat& print,
                                    DetectionResult& split) {
  const cv::Size size = quadSize(quad);
  double scale = 0.0;
  const cv::Mat grey = spreadView(image, quad, print, scale);
  if (grey.empty()) return false;
  const int rows = grey.rows;
  struct Gap {
    int from = 0, to = 0;
    double slant = 0.0;
  } best;
  // Light print in a photo from a smaller camera, enlarged to the view, is
  // soft: the edge of a page's first column of text stands too little below
  // its paper to be read at the usual depth, and the gap between the pages
  // seems to reach into that column, neither blank nor print. It is read
  // again lighter where the usual reading finds no gap.
  for (const double depth : {18.0, 10.0}) {
    cv::Mat ink = printMask(grey, depth), tall, thick;
    // Thin lines running down the view (the fold's line, a rule) are no
    // print; a picture's dark area, wide as well as tall, is.
    cv::morphologyEx(ink, tall, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_RECT, {1, 61}));
    cv::morphologyEx(tall, thick, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_RECT, {15, 1}));
    ink &= ~(tall & ~thick);
    // A glyph's strokes joined across it, so each line of text inks every
    // column it crosses.
    cv::dilate(ink, ink, cv::getStructuringElement(cv::MORPH_RECT, {9, 1}));
    constexpr int kBands = 10;
    const int top = static_cast<int>(0.1 * rows), bottom = static_cast<int>(0.9 * rows);
    for (int k = -3; k <= 3; ++k) {
      // Columns of the sheared mask follow lines x = c + slant (y - mid).
      const double slant = 0.02 * k, mid = 0.5 * (rows - 1);
      cv::Mat sheared;
      if (k != 0)
        cv::warpAffine(ink, sheared, cv::Matx23d(1, -slant, slant * mid, 0, 1, 0), ink.size(), cv::INTER_NEAREST,
                       cv::BORDER_CONSTANT, cv::Scalar(0));
      else
        sheared = ink;
      // Each column's share of inked rows, and the bands it is inked in.
      std::vector<double> share(2000, 0.0);
      std::vector<int> bands(2000, 0);
      for (int b = 0; b < kBands; ++b) {
        const int y0 = top + (bottom - top) * b / kBands, y1 = top + (bottom - top) * (b + 1) / kBands;
        cv::Mat sums;
        cv::reduce(sheared.rowRange(y0, y1) / 255, sums, 0, cv::REDUCE_SUM, CV_32F);
        for (int x = 0; x < 2000; ++x) {
          const float n = sums.at<float>(0, x);
          share[static_cast<size_t>(x)] += n / (bottom - top);
          bands[static_cast<size_t>(x)] += n >= 0.05f * (y1 - y0);
        }
      }
      // Blocks: runs of columns inked in a tenth of the rows, joined over
      // holes narrower than a word space, at least 5 % of the width wide.
      std::vector<std::pair<int, int>> blocks;
      int start = -1, lastInked = -100;
      for (int x = 0; x <= 2000; ++x) {
        const bool inked = x < 2000 && share[static_cast<size_t>(x)] >= 0.1;
        if (inked) {
          if (start < 0 || x - lastInked > 20) {
            if (start >= 0 && lastInked - start + 1 >= 100) blocks.emplace_back(start, lastInked + 1);
            start = x;
          }
          lastInked = x;
        }
      }
      if (start >= 0 && lastInked - start + 1 >= 100) blocks.emplace_back(start, lastInked + 1);
      int found = 0, otherGap = 0;
      Gap gap;
      for (size_t i = 0; i + 1 < blocks.size(); ++i) {
        const int from = blocks[i].second, to = blocks[i + 1].first;
        if ((from + to) / 2 < 800 || (from + to) / 2 > 1200) {
          if ((from + to) / 2 >= 400 && (from + to) / 2 <= 1600) otherGap = std::max(otherGap, to - from);
          continue;
        }
        ++found;
        gap = {from, to, slant};
      }
      // Two gaps in the middle fifth: no one place where the pages meet. The
      // two inner margins together span less than a fifth of a spread's
      // width (a fourteenth to a sixth on the cookbook spreads); a wider gap
      // lies between things printed apart on one sheet (a receipt lying
      // turned beside a book).
      if (found != 1 || gap.to - gap.from < 30 || gap.to - gap.from > 400) continue;
      // The gap between two columns of one page is far narrower than the two
      // inner margins together: a fifth as wide or less on the cookbook
      // spreads. A sheet set in four columns has gaps between them of a like
      // width, none more than twice another's.
      if (3 * otherGap > gap.to - gap.from) continue;
      // Mostly blank between the blocks.
      int blank = 0;
      for (int x = gap.from; x < gap.to; ++x) blank += share[static_cast<size_t>(x)] < 0.03;
      if (blank < 0.5 * (gap.to - gap.from)) continue;
      // Each block runs down the page beside the gap: inked in most bands
      // over the 100 columns next to it.
      const auto tallBlock = [&](int a, int e) {
        int most = 0;
        for (int x = std::max(0, a); x < std::min(2000, e); ++x) most = std::max(most, bands[static_cast<size_t>(x)]);
        return most >= kBands - 2;
      };
      if (!tallBlock(gap.from - 100, gap.from) || !tallBlock(gap.to, gap.to + 100)) continue;
      if (gap.to - gap.from > best.to - best.from) best = gap;
    }
    if (best.to > best.from) break;
  }
  if (best.to <= best.from) return false;
  const double mid = 0.5 * (rows - 1), middle = 0.5 * (best.from + best.to);
  SpinePath cut;
  cut.points = {{static_cast<float>((middle - best.slant * mid) / scale), 0.0f},
                {static_cast<float>((middle + best.slant * mid) / scale), static_cast<float>(size.height - 1)}};
  SpinePath line;
  for (int y = 0; y < size.height; y += 4)
    line.points.emplace_back(static_cast<float>((middle + best.slant * (y * scale - mid)) / scale), static_cast<float>(y));
  if (!printedPaperOnBothSides(image, quad, line)) return false;
  splitPages(split, quad, cut);
  if (split.pages.size() != 2) return false;
  endPagesAtLine(split, quad, cut.points.front().x, cut.points.back().x);
  return true;
}

// Where a spread divides, as both page layouts cut it: along the fold traced
// with the print taken out, else the spine, else the blank column between
// the text of its pages, else a spine of a spread seen at a slant, else the
// straight stretch of a spine the trace leaves at one end, else the step
// between the brightness of two pages' paper. `how`
// says so where no fold or spine showed.
bool splitSpreadAtItsGutter(const cv::Mat& image, const Quad& region, const cv::Mat& print,
                            DetectionResult& split, std::string& how) {
  // The fold traced with the print taken out goes first: with the print in,
  // the tracer may stray into a column of print beside the gutter.
  SpinePath fold;
  if (foldUnderVerticalPrint(image, region, fold) && splitAlongSpine(region, fold, split)) return true;
  split = DetectionResult();
  if (splitSpreadAtGutter(image, region, split)) return true;
  split = DetectionResult();
  if (splitAtTextGutter(image, region, print, split)) {
    how = " No spine showed; the spread was cut at the blank column between the text of its pages.";
    return true;
  }
  split = DetectionResult();
  if (splitSpreadAtGutter(image, region, split, true)) return true;
  split = DetectionResult();
  if (splitAtStraightStretchOfSpine(image, region, split)) return true;
  split = DetectionResult();
  return splitAtPaperStep(image, region, split);
}

// The last look, once every other has failed on the region and on any other
// view of it its caller tries: the gap between the two pages' print.
bool splitSpreadAtPrintGap(const cv::Mat& image, const Quad& region, const cv::Mat& print, DetectionResult& split,
                           std::string& how) {
  split = DetectionResult();
  if (!splitBetweenPrintBlocks(image, region, print, split)) {
    split = DetectionResult();
    return false;
  }
  how = kCutAtThePrintGap;
  return true;
}

}  // namespace varnel::bookscan::classical
