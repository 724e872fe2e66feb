// Classical page detection: finds the book as the best sheet-like region and
// splits it along a spine that shows as a dark valley or as notches in the
// page outline.

#include "bookscan/detection/classical_detection.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <tuple>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "bookscan/detection/classical/stages.h"
#include "bookscan/detection/text_aligned_quad.h"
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
static bool splitRegion(const cv::Mat& regionMask, const Candidate& best, const Quad& q, const SpinePath& spine,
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
    const Quad pq = inImageAnalysisQuad(contours[largest], regionMask.size(), nullptr);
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
  pages = std::move(result);
  spineOut = std::move(kept);
  return true;
}

// The outline dips at the top of the spine and rises at its bottom.
static bool notchSupported(const cv::Mat& regionMask, const cv::Mat& M, cv::Size size, const SpinePath& spine) {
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
static double gutterDipWidth(const cv::Mat& grey, const SpinePath& spine) {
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
static bool splitSpreadAtGutter(const cv::Mat& image, const Quad& quad, DetectionResult& split, bool narrow = false) {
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
    if (gutterDipWidth(rectifiedGrey, spine) < 0.007 * size.width) return false;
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

// Where no spine shows, the blank column between the text of the two pages
// still tells where a spread divides. It is sought on a copy of the region
// rectified to 2000 columns (so that each page's print is about as large as
// on a page read at 1000), 20-80 % across, leaning as a book turned in the
// region leans, and needs running text on both sides, so a page of one text
// column never has one. The cut runs along it in the region's rectified view.
static bool textGutterOfSpread(const cv::Mat& image, const Quad& quad, SpinePath& cut, const cv::Mat& print) {
  const cv::Size size = quadSize(quad);
  if (size.width < 1.1 * size.height) return false;
  const double scale = 2000.0 / size.width;
  const int rows = static_cast<int>(std::lround(size.height * scale));
  if (rows < 800) return false;
  const cv::Mat& source = print.empty() ? image : print;
  const cv::Matx33d toView(scale, 0, 0, 0, scale, 0, 0, 0, 1);
  const cv::Matx33d toImage(static_cast<double>(image.cols) / source.cols, 0, 0, 0,
                            static_cast<double>(image.rows) / source.rows, 0, 0, 0, 1);
  cv::Mat view;
  cv::warpPerspective(source, view, cv::Mat(toView) * quadHomography(quad) * cv::Mat(toImage), cv::Size(2000, rows),
                      cv::INTER_LINEAR, cv::BORDER_REPLICATE);
  // The two pages of a spread are seldom lit alike: the print is read
  // against its own paper (the grey closed over the glyphs), not against one
  // threshold for the whole region.
  cv::Mat grey, paper;
  cv::cvtColor(view, grey, cv::COLOR_BGR2GRAY);
  folica::banded::close(grey, paper, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(61, 61)));
  cv::divide(grey, paper, grey, 255.0);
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

// The rectified grey with its print taken out: each glyph replaced by the
// paper around it, only the lines running a quarter of the height or more
// down it kept (a fold's line, a paper edge, a page's frame rules).
static cv::Mat withoutPrint(const cv::Mat& grey) {
  cv::Mat ink = printMask(grey), lines, paper;
  cv::morphologyEx(ink, lines, cv::MORPH_OPEN,
                   cv::getStructuringElement(cv::MORPH_RECT, {1, std::max(9, grey.rows / 4)}));
  cv::dilate(ink & ~lines, ink, cv::getStructuringElement(cv::MORPH_RECT, {3, 3}));
  cv::morphologyEx(grey, paper, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_RECT, {15, 15}));
  cv::Mat erased = grey.clone();
  paper.copyTo(erased, ink);
  return erased;
}

// A fold between two pages runs straight down the middle of their region
// over its central rows; print or a curl shadow wanders or stands off-centre.
bool runsStraightDownTheMiddle(const SpinePath& spine, cv::Size size) {
  std::vector<float> xs;
  for (const cv::Point2f& p : spine.points)
    if (p.y >= 0.1f * size.height && p.y <= 0.9f * size.height) xs.push_back(p.x);
  if (xs.size() < 8) return false;
  std::sort(xs.begin(), xs.end());
  const double middle = xs[xs.size() / 2] / size.width;
  const double wander = (xs[xs.size() * 9 / 10] - xs[xs.size() / 10]) / static_cast<double>(size.width);
  return middle >= 0.4 && middle <= 0.6 && wander <= 0.03;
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
static bool foldUnderVerticalPrint(const cv::Mat& image, const Quad& quad, SpinePath& fold) {
  const cv::Size size = quadSize(quad);
  if (size.width < 1.1 * size.height || size.width < 200) return false;
  cv::Mat grey, view;
  cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
  cv::warpPerspective(grey, view, quadHomography(quad), size, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
  const SpinePath spine = followSpine(withoutPrint(view), false);
  if (spine.meanResponse < 0.08 || spine.coverage < 0.85 || spine.longestGap >= 0.1) return false;
  if (!runsStraightDownTheMiddle(spine, size)) return false;
  fold = spine;
  return true;
}

// The words that the print of `ink` forms along its rows: each run of glyphs
// smeared by one glyph size, kept where it is about a line of print high (at
// least `lowest` glyphs) and at least three times longer than high.
static std::vector<cv::Rect> wordBoxes(const cv::Mat& ink, double glyph, double lowest) {
  const int reach = std::max(3, static_cast<int>(std::lround(glyph)));
  cv::Mat smeared, labels, stats, centroids;
  folica::banded::close(ink, smeared, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(reach, 1)));
  const int n = folica::banded::connectedComponentsWithStats(smeared, labels, stats, centroids, 8);
  std::vector<cv::Rect> words;
  for (int i = 1; i < n; ++i) {
    const cv::Rect box(stats.at<int>(i, cv::CC_STAT_LEFT), stats.at<int>(i, cv::CC_STAT_TOP),
                       stats.at<int>(i, cv::CC_STAT_WIDTH), stats.at<int>(i, cv::CC_STAT_HEIGHT));
    if (box.height >= lowest * glyph && box.height <= 2.5 * glyph && box.width >= 3 * box.height)
      words.push_back(box);
  }
  return words;
}

// Length of the word-long strokes along the rows of `ink`.
static double wordStrokes(const cv::Mat& ink, double glyph) {
  double length = 0.0;
  for (const cv::Rect& word : wordBoxes(ink, glyph, 0.5)) length += word.width;
  return length;
}

// How the print of `rows` (lines running across) leans: Latin letters reach
// above their x-height band (ascenders, capitals, figures) more than below it
// (descenders), so within each word the ink's densest band sits low when the
// print stands upright. Per word: the rows holding at least half of its
// typical row's ink are the band; the share of the word's height above it
// less that below it, summed over words, over their sum. Words whose band
// fills them (capitals, figures, Chinese characters) say nothing; `read`
// counts those that spoke. Positive: upright; negative: upside down; near 0:
// not read.
static double ascenderLean(const cv::Mat& rows, double glyph, int* read = nullptr) {
  double above = 0.0, below = 0.0;
  int words = 0;
  std::vector<int> profile;
  for (const cv::Rect& box : wordBoxes(rows, glyph, 0.6)) {
    profile.assign(box.height, 0);
    for (int y = 0; y < box.height; ++y) profile[y] = cv::countNonZero(rows(box).row(y));
    std::vector<int> sorted = profile;
    std::nth_element(sorted.begin(), sorted.begin() + 3 * (box.height - 1) / 4, sorted.end());
    const double half = 0.5 * sorted[3 * (box.height - 1) / 4];
    int top = -1, bottom = -1;
    for (int y = 0; y < box.height; ++y) {
      if (profile[y] < half || profile[y] == 0) continue;
      if (top < 0) top = y;
      bottom = y;
    }
    if (top < 0 || bottom - top + 1 > 0.9 * box.height) continue;
    above += static_cast<double>(top) / box.height;
    below += static_cast<double>(box.height - 1 - bottom) / box.height;
    ++words;
  }
  if (read != nullptr) *read = words;
  return above + below > 0.0 ? (above - below) / (above + below) : 0.0;
}

// The print of a region, read in its rectified view at 1600 px along its
// longer side (glyphs of ordinary print some 10-25 px there): the ink
// against its own paper with the ruling lines of tables and underlines
// (which run both ways) taken out, and the typical glyph size. False where
// the region holds fewer than thirty glyphs.
static bool regionPrint(const cv::Mat& image, const Quad& quad, const cv::Mat& print, cv::Mat& text, double& glyph) {
  const cv::Mat& source = print.empty() ? image : print;
  const cv::Size size = quadSize(quad);
  if (size.width < 8 || size.height < 8) return false;
  const double toSource = static_cast<double>(source.cols) / image.cols;
  const double scale = 1600.0 / (std::max(size.width, size.height) * toSource);
  // Grey first (a third of the pixels to reduce), then area-averaged: a
  // 12 MP photo sampled straight into the view breaks thin strokes apart.
  cv::Mat grey;
  if (source.channels() == 3)
    cv::cvtColor(source, grey, cv::COLOR_BGR2GRAY);
  else
    grey = source;
  if (scale < 1.0) folica::banded::resizeArea(grey, grey, cv::Size(), scale, scale);
  const double toReduced = toSource * std::min(scale, 1.0);
  const double viewScale = 1600.0 / std::max(size.width, size.height);
  const cv::Size view(std::max(8, static_cast<int>(std::lround(size.width * viewScale))),
                      std::max(8, static_cast<int>(std::lround(size.height * viewScale))));
  const cv::Matx33d toView(viewScale, 0, 0, 0, viewScale, 0, 0, 0, 1);
  const cv::Matx33d fromReduced(1.0 / toReduced, 0, 0, 0, 1.0 / toReduced, 0, 0, 0, 1);
  cv::Mat rectified, paper;
  cv::warpPerspective(grey, rectified, cv::Mat(toView) * quadHomography(quad) * cv::Mat(fromReduced), view,
                      cv::INTER_LINEAR, cv::BORDER_REPLICATE);
  folica::banded::close(rectified, paper, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(31, 31)));
  cv::divide(rectified, paper, rectified, 255.0);
  const cv::Mat ink = rectified < 170;
  cv::Mat labels, stats, centroids;
  const int n = folica::banded::connectedComponentsWithStats(ink, labels, stats, centroids, 8);
  std::vector<int> glyphs;
  for (int i = 1; i < n; ++i) {
    const int extent = std::max(stats.at<int>(i, cv::CC_STAT_WIDTH), stats.at<int>(i, cv::CC_STAT_HEIGHT));
    if (stats.at<int>(i, cv::CC_STAT_AREA) >= 6 && extent < 100) glyphs.push_back(extent);
  }
  if (glyphs.size() < 30) return false;
  std::nth_element(glyphs.begin(), glyphs.begin() + glyphs.size() / 2, glyphs.end());
  glyph = glyphs[glyphs.size() / 2];
  const int rule = static_cast<int>(std::lround(4 * glyph));
  cv::Mat across, down;
  cv::morphologyEx(ink, across, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(rule, 1)));
  cv::morphologyEx(ink, down, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(1, rule)));
  text = ink & ~(across | down);
  return true;
}

// Lines of print run across a page. When the print in the region's
// rectified view runs down instead, the page lies turned a quarter in the
// photo: a portrait page taken across the frame then also looks like a
// spread. Its glyphs smeared along each axis give word-long strokes only
// along the lines. Needs the strokes down to be twice those across and some
// forty glyphs long, so a page of pictures, a sparse form or a tight grid of
// characters stays as it lies. Only a region wider than tall is read: a
// standing page whose pictures run down stays as it is. Returns 0 when the
// page does not lie turned, else by how many corners its numbering moves on
// so that its print stands (1 or 3): 1 unless the print then leans as
// upside-down Latin print does.
static int quarterTurnsOfPrint(const cv::Mat& image, const Quad& quad, const cv::Mat& print) {
  const cv::Size size = quadSize(quad);
  if (size.width < 1.1 * size.height) return 0;
  cv::Mat text;
  double glyph = 0.0;
  if (!regionPrint(image, quad, print, text, glyph)) return 0;
  const double along = wordStrokes(text, glyph);
  const double turned = wordStrokes(text.t(), glyph);
  if (turned < 2.0 * along || turned < 40 * glyph) return 0;
  // One quarter turn clockwise of the page's numbering shows the view turned
  // anticlockwise.
  cv::Mat standing;
  cv::rotate(text, standing, cv::ROTATE_90_COUNTERCLOCKWISE);
  return ascenderLean(standing, glyph) <= -0.1 ? 3 : 1;
}

// Moves a single page's corner numbering on by `turns`, so that its first
// corner is the top left of its print.
static void renumberPage(DetectionResult& result, int turns) {
  PageGeometry& page = result.pages[0];
  const Quad q = page.corners;
  for (int i = 0; i < 4; ++i) page.corners[i] = q[(i + turns) % 4];
  std::rotate(page.edges.begin(), page.edges.begin() + turns, page.edges.end());
  if (page.analysisInnerEdgeIndex >= 0) page.analysisInnerEdgeIndex = (page.analysisInnerEdgeIndex + 4 - turns) % 4;
  page.outputSize = quadSize(page.corners);
}

// A page lying turned is numbered from the corner that starts its lines, so
// that its print runs across the page again.
static bool turnPageLyingAcross(const cv::Mat& image, DetectionResult& result, const cv::Mat& print) {
  if (result.pages.size() != 1) return false;
  const int turns = quarterTurnsOfPrint(image, result.pages[0].corners, print);
  if (turns == 0) return false;
  renumberPage(result, turns);
  result.method += "-turned";
  result.message += " The page lies turned in the photo; it was turned a quarter so that its lines run across.";
  return true;
}

// A page photographed from its foot (the book's top towards the camera
// person) stands upside down in the frame. Its print, with lines running
// across, then leans as upside-down Latin print does. Only clear evidence
// turns it: some forty words that read, leaning well past what an upright
// page's print shows, so print without ascenders (Chinese, capitals,
// figures) and pages of pictures stay as they lie.
static bool turnPageStandingOnItsHead(const cv::Mat& image, DetectionResult& result, const cv::Mat& print) {
  if (result.pages.size() != 1) return false;
  cv::Mat text;
  double glyph = 0.0;
  if (!regionPrint(image, result.pages[0].corners, print, text, glyph)) return false;
  int words = 0;
  const double lean = ascenderLean(text, glyph, &words);
  if (words < 40 || lean > -0.25) return false;
  renumberPage(result, 2);
  result.method += "-upside-down";
  result.message += " The page stands upside down in the photo; it was turned half a turn.";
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
  // down them, on the same line.
  const int first = std::max(0, static_cast<int>(straight.points.front().y));
  const int last = std::min(size.height - 1, static_cast<int>(straight.points.back().y));
  const SpinePath along = followSpine(view.rowRange(first, last + 1), false);
  if (!along.valid && !(along.meanResponse >= 0.08 && along.coverage >= 0.85 && along.longestGap < 0.1)) return false;
  int agree = 0;
  for (const cv::Point2f& p : along.points)
    agree += std::abs(p.x - (offset + slope * (p.y + first))) <= 0.015 * size.width;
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
  if (!printedPaperOnBothSides(image, quad, line)) return false;
  SpinePath cut;
  cut.points = {{static_cast<float>(offset), 0.0f},
                {static_cast<float>(offset + slope * (H - 1)), static_cast<float>(H - 1)}};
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
static bool splitSpreadAtItsGutter(const cv::Mat& image, const Quad& region, const cv::Mat& print,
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

// Keeps one page of a split spread as its main page.
static void keepPageOfSpread(DetectionResult& result, DetectionResult& split, size_t kept, const std::string& how) {
  result.pages = {std::move(split.pages[kept])};
  result.method += kept == 0 ? "-dominant-left" : "-dominant-right";
  result.message += kept == 0 ? " The region is a two-page spread: its left page was taken as the main page."
                              : " The region is a two-page spread: its right page was taken as the main page.";
  result.message += how;
}

// Single-page mode keeps the spread's main page: the one the frame does not
// cut, else the clearly larger one, else the left one.
static void keepMainPageOfSpread(const cv::Mat& image, DetectionResult& result, const cv::Mat& print) {
  if (result.pages.size() != 1) return;
  DetectionResult split;
  std::string how;
  const Quad region = result.pages[0].corners;
  if (!splitSpreadAtItsGutter(image, region, print, split, how)) return;
  const int cut = pageTheFrameCuts(split, image);
  // Of two whole pages the left one, unless the right one is clearly the
  // larger, as the single-page selection of a detected spread chooses.
  const size_t kept = cut >= 0 ? static_cast<size_t>(1 - cut)
                               : (pageArea(split.pages[1]) > 1.25 * pageArea(split.pages[0]) ? 1 : 0);
  keepPageOfSpread(result, split, kept, how);
}

// A page in full view often shows a strip of the facing page beside it: the
// fold runs down one side and the facing page's print goes on beyond it.
// A single page ends at that gutter. It is sought in the outer third of
// each side of the page's rectified view (reaching a little past the side,
// where the fold may meet the region's edge) as the dark valley of the fold
// running most of the page's height, nearly straight and parallel to the
// side, that shades a band (or, where the pages lie flat, the edge of the
// facing page: a step between two papers lit differently) rather than
// being a printed rule's few pixels on one paper, with print on both sides
// of it: rows of glyphs beyond it (the facing page) and more of the page's
// own print within. Where no valley shows, the crease in the blank column
// between the two pages' print serves (creaseInTextGap). A page whose side
// carries no such strip keeps its side.
struct FacingGutter {
  double top = 0.0, bottom = 0.0;  // x of the gutter on the first and last row of the rectified view
  int side = -1;                   // 0 left, 1 right
  // Given: whether the page's left (0) and right (1) sides lie on the
  // photo's left and right border, its paper carrying on past the frame,
  // and whether both their corners lie off every border of the photo.
  bool framed[2] = {false, false};
  bool inView[2] = {false, false};
};

// Where the fold is only a crease between two pages lit alike and the
// facing page curves away from it (its paper a ramp of shade, not a valley),
// the fold's trace follows the facing page's print instead. The blank
// column between the page's own print and the facing page's still holds
// the gutter, and in it the crease is where the paper leaves the page's own
// level, steeply: light falling off across a page changes it slowly. Sought
// in ten bands of rows of the view (the rectified page with `margin`
// columns beyond each side); the line through the bands that agree, in page
// columns, nearly straight and parallel to the side.
static bool creaseInTextGap(const cv::Mat& view, const cv::Mat& ink, cv::Size page, int margin, int side, double& top,
                            double& bottom) {
  const int W = page.width, H = page.height;
  const int reach = std::min(view.cols, static_cast<int>(0.4 * W) + margin);
  const int x0 = side == 0 ? 0 : view.cols - reach;
  // Glyph-sized marks only: a rule, the border of the desk or the stacked
  // page edges are no print.
  cv::Mat labels, stats, centroids;
  const int n = cv::connectedComponentsWithStats(ink, labels, stats, centroids, 8, CV_32S);
  std::vector<uchar> glyph(n, 0);
  for (int i = 1; i < n; ++i) {
    const int w = stats.at<int>(i, cv::CC_STAT_WIDTH), h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
    glyph[i] = h >= std::max(3.0, 0.005 * H) && h <= 0.045 * H && w <= 0.06 * W && stats.at<int>(i, cv::CC_STAT_AREA) >= 5;
  }
  const int minGap = std::max(4, W / 50), k = std::max(2, W / 100);
  std::vector<cv::Point2f> cuts;
  for (int band = 0; band < 10; ++band) {
    const int y0 = static_cast<int>((0.05 + 0.09 * band) * H), y1 = std::min(H, static_cast<int>((0.14 + 0.09 * band) * H));
    // Glyph pixels and glyphs (by their centres) per column of the window.
    std::vector<int> inkAt(reach, 0), glyphsAt(reach, 0);
    for (int y = y0; y < y1; ++y) {
      const int* l = labels.ptr<int>(y) + x0;
      for (int x = 0; x < reach; ++x) inkAt[x] += glyph[l[x]];
    }
    for (int i = 1; i < n; ++i) {
      const double cx = centroids.at<double>(i, 0) - x0, cy = centroids.at<double>(i, 1);
      if (glyph[i] && cy >= y0 && cy < y1 && cx >= 0 && cx < reach) ++glyphsAt[static_cast<int>(cx)];
    }
    // The widest blank run with print on both sides in the window. The
    // crease itself may print as a few columns of marks: blank on both sides
    // of it, it is no print.
    std::vector<uchar> blank(reach);
    for (int x = 0; x < reach; ++x) blank[x] = inkAt[x] == 0;
    const int sliver = std::max(2, W / 200);
    for (int x = 1; x < reach;) {
      int b = x;
      while (b < reach && !blank[b]) ++b;
      if (b > x && b < reach && b - x <= sliver && blank[x - 1]) std::fill(blank.begin() + x, blank.begin() + b, 1);
      x = b + 1;
    }
    int bestA = -1, bestB = -1;
    for (int x = 0; x < reach;) {
      if (!blank[x]) {
        ++x;
        continue;
      }
      int b = x;
      while (b < reach && blank[b]) ++b;
      const int before = std::accumulate(glyphsAt.begin(), glyphsAt.begin() + x, 0);
      const int after = std::accumulate(glyphsAt.begin() + b, glyphsAt.end(), 0);
      if (b - x >= minGap && before >= 2 && after >= 2 && b - x > bestB - bestA) bestA = x, bestB = b;
      x = b;
    }
    if (bestA < 0 || bestB - bestA < 3 * k) continue;
    // The paper's level down each column of the band.
    std::vector<double> level(bestB - bestA);
    for (int x = bestA; x < bestB; ++x) {
      std::vector<uchar> column;
      for (int y = y0; y < y1; ++y) column.push_back(view.at<uchar>(y, x0 + x));
      std::nth_element(column.begin(), column.begin() + column.size() / 2, column.end());
      level[x - bestA] = column[column.size() / 2];
    }
    // From the page outwards (from the right end of a left side's run): the
    // first place where the level changes by 8 within k columns, past the
    // quarter of the run next to the page's print and short of the facing
    // print's own shade. Beyond the crease the paper stays off the page's
    // level; past a rule printed down the page it comes back.
    const int length = bestB - bestA;
    const auto at = [&](int i) { return side == 0 ? level[length - 1 - i] : level[i]; };
    const auto mean = [&](int from, int to) {
      double sum = 0.0;
      for (int i = from; i < to; ++i) sum += at(i);
      return sum / std::max(1, to - from);
    };
    for (int i = std::max(k, length / 4); i + k < length - 2; ++i) {
      if (std::abs(at(i + k) - at(i)) < 8.0) continue;
      int j = i + 1;
      while (j < i + k && std::abs(at(j) - at(i)) < 4.0) ++j;
      const double before = mean(j - k, j), after = mean(j + k, std::min(length, j + 2 * k));
      if (j + 2 * k <= length && std::abs(after - before) >= 8.0 && (after - before) * (at(i + k) - at(i)) > 0) {
        const int x = side == 0 ? bestB - 1 - j : bestA + j;
        cuts.emplace_back(static_cast<float>(x0 + x), 0.5f * (y0 + y1));
      }
      break;
    }
  }
  if (cuts.size() < 6) return false;
  double slope = 0.0, offset = 0.0;
  if (!agreeingColumnLine(cuts, 6, 0.15, W, slope, offset)) return false;
  top = offset - margin;
  bottom = offset + slope * (H - 1) - margin;
  const double middle = 0.5 * (top + bottom), inward = side == 0 ? middle : W - 1 - middle;
  return inward >= 0.01 * W && inward <= 0.33 * W;
}

// The least width of the dip a fold shades across the rectified page, `W`
// wide. A page lying flat into a tight binding shows its fold as a thin dark
// line, as thin as a rule printed down a page; where the page's paper runs
// on past the photo's border beyond the line while its other side stands in
// view, the strip there is the facing page cut by the frame, which a printed
// rule is not, so a thin line does. A page that fills the frame across has
// no side of its own in view to tell its rules from its fold.
static double foldDipWidth(int W, bool beyondRunsOffTheFrame) {
  return beyondRunsOffTheFrame ? std::max(2.0, 0.005 * W) : 0.012 * W;
}

// Both corners of a side on the photo's left or right border: the frame
// cuts the paper there (a corner on the top or bottom border does not say
// the paper runs on past the side).
static void markFramedSides(const Quad& quad, cv::Size size, FacingGutter& gutter) {
  const float right = static_cast<float>(size.width) - 2.5f, bottom = static_cast<float>(size.height) - 2.5f;
  const auto offBorder = [&](const cv::Point2f& c) { return c.x > 1.5f && c.y > 1.5f && c.x < right && c.y < bottom; };
  gutter.framed[0] = quad[0].x <= 1.5f && quad[3].x <= 1.5f;
  gutter.framed[1] = quad[1].x >= right && quad[2].x >= right;
  gutter.inView[0] = offBorder(quad[0]) && offBorder(quad[3]);
  gutter.inView[1] = offBorder(quad[1]) && offBorder(quad[2]);
}

static bool facingGutter(const cv::Mat& grey, const Quad& quad, FacingGutter& found) {
  const cv::Size size = quadSize(quad);
  if (size.width < 120 || size.height < 120) return false;
  const int W = size.width, H = size.height, margin = std::max(4, W / 12);
  // The rectified page with `margin` columns of the photo beyond each side.
  const cv::Matx33d shift(1, 0, margin, 0, 1, 0, 0, 0, 1);
  cv::Mat view;
  cv::warpPerspective(grey, view, cv::Mat(shift) * quadHomography(quad), cv::Size(W + 2 * margin, H),
                      cv::INTER_LINEAR, cv::BORDER_REPLICATE);
  const cv::Mat ink = printMask(view);
  const int reach = static_cast<int>(0.4 * W) + margin;
  // Print beyond the gutter at view column `at`, in rows down the page, and
  // more of the page's own print within.
  const auto facingPrintBeyond = [&](int at, int side) {
    const int gap = std::max(2, W / 100);
    const cv::Rect beyond = side == 0 ? cv::Rect(margin, 0, std::max(1, at - gap - margin), H)
                                      : cv::Rect(at + gap, 0, std::max(1, W + margin - at - gap), H);
    const cv::Rect within = side == 0 ? cv::Rect(at + gap, 0, std::max(1, W + margin - at - gap), H)
                                      : cv::Rect(margin, 0, std::max(1, at - gap - margin), H);
    if (beyond.width < 3 || (beyond & cv::Rect(0, 0, ink.cols, H)) != beyond ||
        (within & cv::Rect(0, 0, ink.cols, H)) != within)
      return false;
    std::vector<double> rows;
    const int facing = glyphRows(ink(beyond), size, &rows);
    if (facing < 12) return false;
    std::sort(rows.begin(), rows.end());
    if (rows[rows.size() * 9 / 10] - rows[rows.size() / 10] < 0.25 * H) return false;
    return glyphRows(ink(within), size) >= 3 * facing / 2 + 20;
  };
  double bestResponse = 0.0;
  for (int side = 0; side < 2; ++side) {
    const int x0 = side == 0 ? 0 : W + 2 * margin - reach;
    const cv::Rect window(x0, 0, reach, H);
    const SpinePath spine = followSpine(view(window), false);
    const bool line = spine.meanResponse >= 0.06 && spine.coverage >= 0.6 && spine.longestGap < 0.2;
    if ((!spine.valid && !line) || spine.points.size() < 8) continue;
    // The straight line through the middle of the path, fitted again to the
    // points near the first fit: where the fold fades the path may stray
    // into the print beside it.
    std::vector<cv::Point2f> middlePoints;
    for (const cv::Point2f& q : spine.points)
      if (q.y >= 0.1f * H && q.y <= 0.9f * H) middlePoints.push_back(q);
    double slope = 0.0, offset = 0.0;
    const auto fit = [&](const std::vector<cv::Point2f>& points) { return fitColumnLine(points, 8, slope, offset); };
    if (middlePoints.size() < 8) continue;
    {
      std::vector<float> xs;
      for (const cv::Point2f& q : middlePoints) xs.push_back(q.x);
      std::nth_element(xs.begin(), xs.begin() + xs.size() / 2, xs.end());
      offset = xs[xs.size() / 2];
    }
    std::vector<cv::Point2f> onLine;
    bool fitted = true;
    for (const double tolerance : {0.03, 0.015}) {
      onLine.clear();
      for (const cv::Point2f& q : middlePoints)
        if (std::abs(q.x - (offset + slope * q.y)) <= tolerance * W) onLine.push_back(q);
      fitted = fitted && fit(onLine);
    }
    if (!fitted || onLine.size() < 0.5 * middlePoints.size()) continue;
    double spread = 0.0;
    for (const cv::Point2f& q : onLine) spread += std::pow(q.x - (offset + slope * q.y), 2);
    if (std::sqrt(spread / onLine.size()) > 0.012 * W) continue;
    if (std::abs(slope) > 0.15) continue;
    // In page columns: from the page's own left side.
    const double top = x0 + offset - margin, bottom = x0 + offset + slope * (H - 1) - margin;
    const double middle = 0.5 * (top + bottom);
    const double inward = side == 0 ? middle : W - 1 - middle;  // how far in from the side
    if (inward < 0.01 * W || inward > 0.33 * W) continue;
    // The fold shades a band; where the pages lie flat it is the facing
    // page's edge, a step between two papers lit differently. A rule printed
    // on one paper is neither.
    const int at = static_cast<int>(std::lround(middle)) + margin;
    const int near = std::max(2, W / 100), band = std::max(3, W / 50);
    const auto paperLevel = [&](int from, int to) {
      const cv::Rect r = cv::Rect(std::min(from, to), 0, std::abs(to - from), H) & cv::Rect(0, 0, view.cols, H);
      if (r.width < 2) return -1.0;
      cv::Mat paper;
      cv::dilate(view(r), paper, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 9)));
      std::vector<uchar> v(paper.begin<uchar>(), paper.end<uchar>());
      std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
      return static_cast<double>(v[v.size() / 2]);
    };
    const double here = paperLevel(at - near - band, at - near), there = paperLevel(at + near, at + near + band);
    const bool step = here >= 0 && there >= 0 && std::abs(here - there) >= 10.0;
    if (!step && gutterDipWidth(view(window), spine) < foldDipWidth(W, found.framed[side] && found.inView[1 - side])) continue;
    if (!facingPrintBeyond(at, side)) continue;
    if (spine.meanResponse <= bestResponse) continue;
    bestResponse = spine.meanResponse;
    found.top = top;
    found.bottom = bottom;
    found.side = side;
  }
  for (int side = 0; side < 2 && found.side < 0; ++side) {
    double top = 0.0, bottom = 0.0;
    if (!creaseInTextGap(view, ink, size, margin, side, top, bottom)) continue;
    if (!facingPrintBeyond(static_cast<int>(std::lround(0.5 * (top + bottom))) + margin, side)) continue;
    found.top = top;
    found.bottom = bottom;
    found.side = side;
  }
  return found.side >= 0;
}

// Ends a single page at the facing page's gutter where it takes in a strip
// of the facing page.
static bool endPageAtFacingGutter(const cv::Mat& image, DetectionResult& result) {
  if (result.pages.size() != 1) return false;
  PageGeometry& page = result.pages[0];
  cv::Mat grey;
  cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
  FacingGutter gutter;
  // The page kept of a spread split at its gutter has its outer side on the
  // frame: no facing page lies beyond that.
  if (result.method.find("-dominant-") == std::string::npos) markFramedSides(page.corners, image.size(), gutter);
  if (!facingGutter(grey, page.corners, gutter)) return false;
  const cv::Size size = quadSize(page.corners);
  const float W = static_cast<float>(size.width - 1), H = static_cast<float>(size.height - 1);
  std::vector<cv::Point2f> ends = {{std::clamp(static_cast<float>(gutter.top), 0.f, W), 0.f},
                                   {std::clamp(static_cast<float>(gutter.bottom), 0.f, W), H}};
  cv::perspectiveTransform(ends, ends, quadHomography(page.corners).inv());
  if (gutter.side == 0) {
    page.corners[0] = ends[0];
    page.corners[3] = ends[1];
  } else {
    page.corners[1] = ends[0];
    page.corners[2] = ends[1];
  }
  page.outputSize = quadSize(page.corners);
  page.outline.assign(page.corners.begin(), page.corners.end());
  for (auto& edge : page.edges) edge.clear();
  result.method += gutter.side == 0 ? "-gutter-left" : "-gutter-right";
  result.message += gutter.side == 0
                        ? " A strip of the facing page shows at the left: the page ends at the gutter."
                        : " A strip of the facing page shows at the right: the page ends at the gutter.";
  return true;
}

// A page the frame cuts at one side may still end short of the frame: the
// fold runs down close to the photo's edge and beyond it lies only a strip
// too narrow to be a page, the binding's strip or a sliver of the facing
// page whose print the frame cuts to a few glyphs. Neither the facing
// page's print (too little of it) nor its paper's end (the strip is paper
// too) tells the gutter there; the fold does: a thin dark line down the
// page's height, nearly straight, within the outer twelfth of the side, a
// shade lighter than the print (a rule printed down the page is as dark as
// its print), with brighter paper beyond it again and the page's own print
// all within. `side`: 0 left, 1 right; `top`, `bottom`: the page's new side
// on the first and last row of the rectified page.
static bool foldBesideTheFrame(const cv::Mat& grey, const Quad& quad, int side, double& top, double& bottom) {
  const cv::Size size = quadSize(quad);
  if (size.width < 120 || size.height < 120) return false;
  const int W = size.width, H = size.height;
  cv::Mat view;
  cv::warpPerspective(grey, view, quadHomography(quad), size, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
  const int reach = std::max(8, W / 12), x0 = side == 0 ? 0 : W - reach;
  const int line = std::max(2, W / 60);  // widest the fold's dark line may be
  // The print's own darkness: a rule printed down the page is as dark as its
  // print, the fold's shade lighter.
  const cv::Mat ink = printMask(view);
  double inkLevel = 0.0;
  {
    std::vector<uchar> dark;
    for (int y = 0; y < H; y += 2)
      for (int x = 0; x < W; x += 2)
        if (ink.at<uchar>(y, x)) dark.push_back(view.at<uchar>(y, x));
    if (dark.size() < 50) return false;
    std::nth_element(dark.begin(), dark.begin() + dark.size() / 4, dark.end());
    inkLevel = dark[dark.size() / 4];
  }
  std::vector<cv::Point2f> folds;
  for (int band = 0; band < 10; ++band) {
    const int y0 = static_cast<int>((0.05 + 0.09 * band) * H), y1 = std::min(H, static_cast<int>((0.14 + 0.09 * band) * H));
    // The paper's level down each column of the band, and of the page's
    // own paper just inside the window.
    const auto level = [&](int x) {
      std::vector<uchar> column;
      for (int y = y0; y < y1; ++y) column.push_back(view.at<uchar>(y, x));
      std::nth_element(column.begin(), column.begin() + column.size() / 2, column.end());
      return static_cast<double>(column[column.size() / 2]);
    };
    std::vector<double> p(reach);
    for (int x = 0; x < reach; ++x) p[x] = level(x0 + x);
    std::vector<double> inside;
    for (int x = 0; x < reach; ++x) inside.push_back(level(side == 0 ? reach + x : W - 2 * reach + x));
    std::nth_element(inside.begin(), inside.begin() + inside.size() / 2, inside.end());
    const double paper = inside[inside.size() / 2];
    // Ordered from the page outwards.
    const auto at = [&](int i) { return side == 0 ? p[reach - 1 - i] : p[i]; };
    int darkest = -1;
    for (int i = 1; i + 1 < reach; ++i)
      if (darkest < 0 || at(i) < at(darkest)) darkest = i;
    if (darkest < 0 || paper - at(darkest) < 20.0) continue;
    const double depth = paper - at(darkest);
    // Thin: the page's paper comes within `line` columns on its inner side,
    // and brighter paper again beyond it short of the frame.
    int in = darkest;
    while (in > 0 && paper - at(in) > 0.5 * depth) --in;
    int out = darkest;
    while (out + 1 < reach && paper - at(out) > 0.5 * depth) ++out;
    if (darkest - in > line || in == 0) continue;
    double beyond = 0.0;
    std::vector<double> past;
    for (int i = out; i < reach; ++i) beyond = std::max(beyond, at(i)), past.push_back(at(i));
    if (beyond - at(darkest) < 0.5 * depth) continue;
    // A line as dark as the print is a printed rule, unless the paper past
    // it stays off the page's own level: another paper, turned away from
    // the light, whose fold a close photo under a lamp shades as dark as print.
    std::nth_element(past.begin(), past.begin() + past.size() / 2, past.end());
    const bool otherPaper = past.size() >= 3 && paper - past[past.size() / 2] >= 15.0;
    if (!otherPaper && at(darkest) < inkLevel + 0.2 * (paper - inkLevel)) continue;
    // The page ends where its paper does, on the fold's inner side.
    const int x = side == 0 ? reach - 1 - in : in;
    folds.emplace_back(static_cast<float>(x0 + x), 0.5f * (y0 + y1));
  }
  if (folds.size() < 7) return false;
  double slope = 0.0, offset = 0.0;
  std::vector<cv::Point2f> kept = folds;
  for (int round = 0; round < 2; ++round) {
    if (!fitColumnLine(kept, 7, slope, offset)) return false;
    std::vector<cv::Point2f> near;
    for (const cv::Point2f& q : folds)
      if (std::abs(q.x - (offset + slope * q.y)) <= 0.006 * W + 1.0) near.push_back(q);
    kept = std::move(near);
  }
  if (kept.size() < 7 || std::abs(slope) > 0.06) return false;
  top = offset;
  bottom = offset + slope * (H - 1);
  // The page's own print stays within: beyond the fold lie at most the few
  // glyphs of a sliver the frame cuts.
  const int cut = static_cast<int>(std::lround(side == 0 ? std::min(top, bottom) : std::max(top, bottom)));
  const cv::Rect outer = side == 0 ? cv::Rect(0, 0, std::max(1, cut - line), H)
                                   : cv::Rect(std::min(W - 1, cut + line), 0, std::max(1, W - cut - line), H);
  const cv::Rect inner = side == 0 ? cv::Rect(cut + line, 0, W - cut - line, H) : cv::Rect(0, 0, cut - line, H);
  if ((outer & cv::Rect(0, 0, W, H)) != outer || inner.width < W / 2) return false;
  const int beyondGlyphs = glyphRows(ink(outer), size), within = glyphRows(ink(inner), size);
  return within >= 40 && beyondGlyphs <= std::max(3, within / 100);
}

// Ends a single page the frame cuts at a side at the fold running just
// inside that side (foldBesideTheFrame).
static bool endPageAtFoldBesideTheFrame(const cv::Mat& image, DetectionResult& result) {
  if (result.pages.size() != 1) return false;
  PageGeometry& page = result.pages[0];
  const auto onBorder = [&](const cv::Point2f& c) {
    return c.x <= 1.5f || c.y <= 1.5f || c.x >= image.cols - 2.5f || c.y >= image.rows - 2.5f;
  };
  cv::Mat grey;
  cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
  for (int side = 0; side < 2; ++side) {
    const size_t a = side == 0 ? 0 : 1, b = side == 0 ? 3 : 2;
    if (!onBorder(page.corners[a]) || !onBorder(page.corners[b])) continue;
    double top = 0.0, bottom = 0.0;
    if (!foldBesideTheFrame(grey, page.corners, side, top, bottom)) continue;
    const cv::Size size = quadSize(page.corners);
    const float H = static_cast<float>(size.height - 1);
    std::vector<cv::Point2f> ends = {{static_cast<float>(top), 0.f}, {static_cast<float>(bottom), H}};
    cv::perspectiveTransform(ends, ends, quadHomography(page.corners).inv());
    page.corners[a] = ends[0];
    page.corners[b] = ends[1];
    page.outputSize = quadSize(page.corners);
    page.outline.assign(page.corners.begin(), page.corners.end());
    for (auto& edge : page.edges) edge.clear();
    result.method += side == 0 ? "-fold-left" : "-fold-right";
    result.message += side == 0 ? " The fold runs down just inside the photo's left edge: the page ends at it."
                                : " The fold runs down just inside the photo's right edge: the page ends at it.";
    return true;
  }
  return false;
}

// Automatic layout gives both pages of a spread, cut where single-page mode
// would cut it; the caller picks the page it wants, and the user may switch
// to the other. A region that is no spread may still be a page in full view
// with a strip of the facing page beside it: it ends at that gutter, as a
// single page does.
static void splitSpreadOfAutomaticLayout(const cv::Mat& image, DetectionResult& result, const cv::Mat& print) {
  if (result.pages.size() != 1) return;
  DetectionResult split;
  std::string how;
  if (!splitSpreadAtItsGutter(image, result.pages[0].corners, print, split, how)) {
    endPageAtFacingGutter(image, result);
    endPageAtFoldBesideTheFrame(image, result);
    return;
  }
  // Both pages go to the caller only where they are alike. A spread the
  // frame cuts on one side shows one page whole and its neighbour caught at
  // the edge, and of two pages one clearly the larger is the one
  // photographed: that page alone is given, the one single-page layout
  // keeps, since the caller's choice between two pages goes by their size
  // once both are framed and could take the neighbour.
  // The caller's choice counts the frame's contact too, so where the frame
  // touches one page more than the other, the page kept is chosen here,
  // where the contact is weighed against the pages' sizes.
  const bool contact = cornersOnTheBorder(split.pages[0], image) != cornersOnTheBorder(split.pages[1], image);
  const double left = pageArea(split.pages[0]), right = pageArea(split.pages[1]);
  if (contact || right > 1.25 * left || left > 1.25 * right) {
    const int cut = pageTheFrameCuts(split, image);
    keepPageOfSpread(result, split, cut >= 0 ? static_cast<size_t>(1 - cut) : (right > 1.25 * left ? 1 : 0), how);
    return;
  }
  result.spine = std::move(split.spine);
  result.message += how.empty() ? " The region is a two-page spread: it was split at its gutter."
                                : " The region is a two-page spread: no spine showed, so it was split at the blank "
                                  "column between the text of its pages.";
  result.pages = std::move(split.pages);
  result.method += "-gutter-split";
}

static void keepPagesOfLayout(const cv::Mat& image, Layout layout, DetectionResult& result, const cv::Mat& print) {
  // A spread whose pages meet at a fold down its middle is two pages however
  // its print runs: columns of vertical print run down it as the lines of a
  // page lying turned do.
  // The fold must run straight down the middle fifth: the shadow a curled
  // sheet lying turned casts across itself wanders.
  DetectionResult folded;
  SpinePath fold;
  const bool spread = layout != Layout::Spread && result.pages.size() == 1 &&
                      ((foldDownTheMiddle(image, result.pages[0].corners) &&
                        splitSpreadAtGutter(image, result.pages[0].corners, folded)) ||
                       foldUnderVerticalPrint(image, result.pages[0].corners, fold));
  // A turned page is one page however wide it lies.
  if (layout != Layout::Spread && !spread && turnPageLyingAcross(image, result, print)) return;
  if (layout == Layout::SinglePage) {
    keepMainPageOfSpread(image, result, print);
    endPageAtFacingGutter(image, result);
    endPageAtFoldBesideTheFrame(image, result);
  }
  if (layout == Layout::Automatic) splitSpreadOfAutomaticLayout(image, result, print);
  if (layout != Layout::Spread) turnPageStandingOnItsHead(image, result, print);
}

// An old book photographed on a grey board (a ruler, a label card and a
// colour chart beside it) gives a paper area that fills the frame: the board
// is as pale and smooth as paper. The book's paper is told apart by its own
// colour: tinted paper against a neutral board, or clearly brighter. Each
// side of the region moves in to where the book's paper begins, found from
// outside inwards (so a figure, a gutter's shade or a stain on the page never
// ends it) in a dozen strips along the side, and the side's line is fitted
// through them. White paper on a white ground (unless the light clips the
// ground to flat white and leaves the paper its grain, or the book's dark
// rim runs between them), a page filling the frame or a side that already
// lies on paper stays where it is.
// `gutter`: the side of the page's quad at the gutter (1 right, 3 left) of
// the single page kept of a spread, -1 otherwise.
static Quad paperOfTheBook(const cv::Mat& image, const Quad& quad, std::string* note, int gutter = -1) {
  const cv::Size size = quadSize(quad);
  if (size.width < 100 || size.height < 100) return quad;
  const double scale = 600.0 / std::max(size.width, size.height);
  const int W = std::max(60, static_cast<int>(std::lround(size.width * scale)));
  const int H = std::max(60, static_cast<int>(std::lround(size.height * scale)));
  const cv::Matx33d toView(scale, 0, 0, 0, scale, 0, 0, 0, 1);
  const cv::Mat M = cv::Mat(toView) * quadHomography(quad);
  cv::Mat view, ground, lab;
  cv::warpPerspective(image, view, M, cv::Size(W, H), cv::INTER_AREA, cv::BORDER_REPLICATE);
  // The ground under the print: glyphs closed over by the paper around them.
  const int k = std::max(7, (std::min(W, H) / 40) | 1);
  cv::morphologyEx(view, ground, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_RECT, {k, k}));
  cv::cvtColor(ground, lab, cv::COLOR_BGR2Lab);
  std::vector<cv::Mat> planes;
  cv::split(lab, planes);
  const cv::Rect middle(W / 4, H / 4, W / 2, H / 2);
  const auto medianOf = [&](const cv::Mat& plane) {
    const cv::Mat part = plane(middle);
    std::vector<uchar> v(part.begin<uchar>(), part.end<uchar>());
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return static_cast<double>(v[v.size() / 2]);
  };
  const double L0 = medianOf(planes[0]), a0 = medianOf(planes[1]), b0 = medianOf(planes[2]);
  if (L0 < 120) return quad;
  cv::Mat paper = cv::Mat::zeros(H, W, CV_8U);
  for (int y = 0; y < H; ++y) {
    const cv::Vec3b* row = lab.ptr<cv::Vec3b>(y);
    uchar* out = paper.ptr<uchar>(y);
    for (int x = 0; x < W; ++x)
      out[x] = row[x][0] >= 0.8 * L0 && std::abs(row[x][1] - a0) <= 6 && std::abs(row[x][2] - b0) <= 6;
  }
  // A white board lit past what the camera holds is clipped flat white, a
  // shade above the page's own paper, which keeps the grain of its fibres
  // and the grey of its print: there the book's paper is what is not
  // clipped.
  bool clippedGround = false;
  {
    cv::Mat grey, lowest, mean;
    cv::cvtColor(view, grey, cv::COLOR_BGR2GRAY);
    cv::erode(grey, lowest, cv::getStructuringElement(cv::MORPH_RECT, {5, 5}));
    grey.convertTo(mean, CV_32F);
    cv::blur(mean, mean, {7, 7});
    const cv::Mat clipped = (lowest >= 250) & (mean >= 252.5f), part = grey(middle);
    std::vector<uchar> v(part.begin<uchar>(), part.end<uchar>());
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    const int own = v[v.size() / 2];
    clippedGround = own <= 249 && cv::countNonZero(clipped(middle)) < 0.05 * middle.area() &&
                    cv::countNonZero(clipped) >= 0.05 * W * H;
    if (clippedGround) paper &= ~clipped;
  }
  // Far darker than the paper: the desk or ground around the book.
  cv::Mat dark = planes[0] < 0.6 * L0;
  // The single page kept of a spread that the paper area gave whole: that
  // area spreads over whatever pale things lie on the desk beside the book,
  // so its sides may run across the page's own at a slant.
  const bool besideObjects = gutter >= 0;
  // One side: the depth at which each of twelve strips along it turns to
  // paper for good (a run of paper rows or columns, a fifteenth of the view
  // deep: more than a ruler or a label card beside the book), and the line
  // through them.
  const auto side = [&](bool rows, bool fromEnd, double& offset, double& slope) {
    const int length = rows ? W : H, depth = rows ? H : W;
    const int run = std::max(3, depth / 15), strips = 12;
    // A side whose rim is already mostly paper lies on the page (or on a
    // ground the paper cannot be told from): it stays, unless a good share
    // of the rim is far darker than the paper: pale things (a keyboard's
    // keys) lying on a dark desk beyond the book.
    // On a clipped board the photo's own outermost rows may hold a band of
    // grey the board never shows: the rim is looked at just inside it.
    const int rim = std::max(2, depth / 50), skip = clippedGround ? rim : 0;
    const int from = fromEnd ? depth - rim - skip : skip;
    const cv::Mat outer = rows ? paper(cv::Range(from, from + rim), cv::Range(length / 5, 4 * length / 5))
                               : paper(cv::Range(length / 5, 4 * length / 5), cv::Range(from, from + rim));
    const cv::Mat outerDark = rows ? dark(cv::Range(from, from + rim), cv::Range(length / 5, 4 * length / 5))
                                   : dark(cv::Range(length / 5, 4 * length / 5), cv::Range(from, from + rim));
    const bool objectsOnGround = besideObjects && cv::countNonZero(outerDark) >= 0.25 * outerDark.total();
    if (!objectsOnGround && cv::countNonZero(outer) > 0.3 * outer.total()) return false;
    std::vector<cv::Point2f> edge;
    std::vector<cv::Range> spans;
    for (int s = 0; s < strips; ++s) {
      const int lo = length / 5 + s * (3 * length / 5) / strips, hi = length / 5 + (s + 1) * (3 * length / 5) / strips;
      int inside = 0, found = -1;
      for (int d = 0; d < depth / 2 && found < 0; ++d) {
        const int at = fromEnd ? depth - 1 - d : d;
        const cv::Mat line = rows ? paper(cv::Range(at, at + 1), cv::Range(lo, hi)) : paper(cv::Range(lo, hi), cv::Range(at, at + 1));
        inside = cv::countNonZero(line) >= 0.6 * (hi - lo) ? inside + 1 : 0;
        if (inside >= run) found = d - run + 1;
      }
      if (found < 0) continue;
      edge.emplace_back(0.5f * (lo + hi), static_cast<float>(found));
      spans.emplace_back(lo, hi);
    }
    if (edge.size() < 8) return false;
    // The line most strips agree with: a stain or a dark figure at the edge
    // turns a strip to paper later, never earlier. So where stains along an
    // old page's edge leave too few strips agreeing, the paper's edge is
    // still the line that a third of them agree on and that none turns to
    // paper short of.
    const double tolerance = std::max(2.0, depth / 100.0);
    size_t bestCount = 0, lowestCount = 0;
    double bestDepth = 0.0;
    std::vector<cv::Point2f> agree, lowest;
    for (size_t i = 0; i < edge.size(); ++i)
      for (size_t j = i + 1; j < edge.size(); ++j) {
        const double m = (edge[j].y - edge[i].y) / (edge[j].x - edge[i].x), c = edge[i].y - m * edge[i].x;
        std::vector<cv::Point2f> near;
        double total = 0.0;
        bool noneShort = true;
        for (const cv::Point2f& e : edge) {
          const double off = e.y - (c + m * e.x);
          if (std::abs(off) <= tolerance) near.push_back(e), total += e.y;
          noneShort = noneShort && off >= -tolerance;
        }
        const double mean = total / static_cast<double>(std::max<size_t>(1, near.size()));
        if (noneShort && near.size() > lowestCount) lowestCount = near.size(), lowest = near;
        if (near.size() > bestCount || (near.size() == bestCount && mean < bestDepth)) {
          bestCount = near.size();
          bestDepth = mean;
          agree = std::move(near);
        }
      }
    if (agree.size() < 6) {
      if (lowest.size() < 4) return false;
      agree = std::move(lowest);
    }
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const cv::Point2f& e : agree) n += 1, sx += e.x, sy += e.y, sxx += e.x * e.x, sxy += e.x * e.y;
    const double det = n * sxx - sx * sx;
    if (det <= 1e-9) return false;
    slope = (n * sxy - sx * sy) / det;
    offset = (sy - slope * sx) / n;
    // What the side gives up, beyond that line, is unlike the paper
    // throughout: light falling off across a page that fills the frame
    // changes its paper by degrees. Where much of it is dark desk, the pale
    // things on the desk may look like paper in patches. A strip that turns
    // to paper late gives up no more than the line does: its extra rows are
    // the page's own.
    double removed = 0.0, paperRemoved = 0.0, darkRemoved = 0.0;
    for (size_t s = 0; s < edge.size(); ++s) {
      const int line = static_cast<int>(std::lround(offset + slope * edge[s].x));
      const int found = std::clamp(std::min(line, static_cast<int>(edge[s].y)), 0, depth / 2);
      if (found <= skip) continue;
      const cv::Range band = fromEnd ? cv::Range(depth - found, depth - skip) : cv::Range(skip, found);
      const cv::Mat beyond = rows ? paper(band, spans[s]) : paper(spans[s], band);
      removed += static_cast<double>(beyond.total());
      paperRemoved += cv::countNonZero(beyond);
      darkRemoved += cv::countNonZero(rows ? dark(band, spans[s]) : dark(spans[s], band));
    }
    if (paperRemoved > (besideObjects && darkRemoved >= 0.3 * removed ? 0.6 : 0.15) * removed) return false;
    // The paper begins at a step: the ground given up is unlike the paper
    // just within the line in grey or colour. Where the two differ by a
    // shade, the line fell inside the page, on a part of it the light
    // warms and dims (a page curling towards a lamp), not at its edge.
    // A clipped board differs from the paper only by the grain it lacks.
    if (!clippedGround) {
      std::vector<double> steps;
      for (int u = length / 5; u < 4 * length / 5; u += std::max(1, length / 40)) {
        const double line = offset + slope * u;
        // The mean Lab of the paper-bright pixels from a to b (fractions
        // of the depth) beyond the line, negative outwards.
        const auto meanLab = [&](double a, double b, cv::Vec3d& mean) {
          double n = 0;
          mean = cv::Vec3d();
          for (int e = static_cast<int>(std::lround(line + a * depth)); e <= static_cast<int>(std::lround(line + b * depth)); ++e) {
            const int at = fromEnd ? depth - 1 - e : e;
            if (at < 0 || at >= depth) continue;
            const cv::Vec3b v = rows ? lab.at<cv::Vec3b>(at, u) : lab.at<cv::Vec3b>(u, at);
            if (v[0] < 0.6 * L0) continue;
            mean += cv::Vec3d(v[0], v[1], v[2]);
            n += 1;
          }
          if (n > 0) mean /= n;
          return n > 0;
        };
        cv::Vec3d outside, within;
        if (meanLab(-0.05, -0.015, outside) && meanLab(0.015, 0.05, within)) steps.push_back(cv::norm(within - outside));
      }
      if (steps.size() >= 8) {
        std::nth_element(steps.begin(), steps.begin() + steps.size() / 2, steps.end());
        if (steps[steps.size() / 2] < 10.0) return false;
      }
    }
    // A side that runs across the view at a slant (the region's own side
    // followed a keyboard or a hand beside the book) is taken where nearly
    // every strip agrees on it.
    return std::abs(slope) < (besideObjects && agree.size() >= 10 ? 0.2 : 0.1);
  };
  // A book lying on a white ground that the paper's colour cannot be told
  // from (the lamp warms both): along the side, from the frame inwards, a
  // band of ground as bright as the paper, then the book's dark rim (the
  // cover boards' edge, the shadow under the pages), then the page. The
  // page begins where, past the rim, the paper's brightness holds; in a
  // dozen strips along the side, within its outer tenth, at least eight
  // agreeing on a nearly straight line.
  cv::Mat viewGrey;
  cv::cvtColor(view, viewGrey, cv::COLOR_BGR2GRAY);
  const double G0 = [&] {
    const cv::Mat part = viewGrey(middle);
    std::vector<uchar> v(part.begin<uchar>(), part.end<uchar>());
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return static_cast<double>(v[v.size() / 2]);
  }();
  const auto rimOfTheBook = [&](bool rows, bool fromEnd, double& offset, double& slope) {
    const int length = rows ? W : H, depth = rows ? H : W;
    const int reach = depth / 10, outer = std::max(2, depth / 100), run = std::max(3, depth / 60), strips = 12;
    // The share of a strip's line `d` deep that is at least `bright` times
    // the paper's grey (below `dark` times it, for the rim).
    const auto share = [&](int d, int lo, int hi, double bright, double dark = 0.0) {
      const int at = fromEnd ? depth - 1 - d : d;
      const cv::Mat line = rows ? viewGrey(cv::Range(at, at + 1), cv::Range(lo, hi)) : viewGrey(cv::Range(lo, hi), cv::Range(at, at + 1));
      int n = 0;
      for (auto it = line.begin<uchar>(); it != line.end<uchar>(); ++it) n += dark > 0 ? *it < dark * G0 : *it >= bright * G0;
      return static_cast<double>(n) / static_cast<double>(line.total());
    };
    std::vector<cv::Point2f> edge;
    for (int s = 0; s < strips; ++s) {
      const int lo = length / 5 + s * (3 * length / 5) / strips, hi = length / 5 + (s + 1) * (3 * length / 5) / strips;
      bool ground = true;
      for (int d = 0; d < outer && ground; ++d) ground = share(d, lo, hi, 0.8) >= 0.8;
      if (!ground) continue;
      int d = outer;
      while (d < reach && share(d, lo, hi, 0.0, 0.6) < 0.6) ++d;
      if (d >= reach) continue;
      int inside = 0, found = -1;
      for (; d < reach + run && found < 0; ++d) {
        // The page's own paper by its rim may lie in the shade of its curl.
        inside = share(d, lo, hi, 0.7) >= 0.8 ? inside + 1 : 0;
        if (inside >= run) found = d - run + 1;
      }
      if (found >= 0) edge.emplace_back(0.5f * (lo + hi), static_cast<float>(found));
    }
    if (edge.size() < 8) return false;
    std::vector<float> depths;
    for (const cv::Point2f& e : edge) depths.push_back(e.y);
    std::nth_element(depths.begin(), depths.begin() + depths.size() / 2, depths.end());
    const double median = depths[depths.size() / 2], tolerance = std::max(2.0, depth / 100.0);
    std::vector<cv::Point2f> agree;
    for (const cv::Point2f& e : edge)
      if (std::abs(e.y - median) <= 2.0 * tolerance) agree.push_back({e.y, e.x});
    // Fitted as depth against position along the side.
    if (agree.size() < 8 || !fitColumnLine(agree, 8, slope, offset)) return false;
    return std::abs(slope) < 0.1;
  };
  // Depths from each side: top, right, bottom, left.
  double depthAt[4][2] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
  bool moved = false;
  for (int i = 0; i < 4; ++i) {
    double offset = 0, slope = 0;
    if (!side(i % 2 == 0, i == 1 || i == 2, offset, slope) &&
        (i == gutter || !rimOfTheBook(i % 2 == 0, i == 1 || i == 2, offset, slope)))
      continue;
    const int depth = i % 2 == 0 ? H : W;
    if (offset < 0.01 * depth && offset + slope * (i % 2 == 0 ? W : H) < 0.01 * depth) continue;
    depthAt[i][0] = std::max(0.0, offset);
    depthAt[i][1] = slope;
    moved = true;
  }
  if (!moved && gutter < 0) return quad;
  // The sides as lines in the view: top y = t(x), bottom y = H - 1 - b(x),
  // left x = l(y), right x = W - 1 - r(y); corners where they meet.
  const auto at = [&](int i, double u) { return std::max(0.0, depthAt[i][0] + depthAt[i][1] * u); };
  std::vector<cv::Point2f> corners(4);
  for (int c = 0; c < 4; ++c) {
    const bool right = c == 1 || c == 2, bottom = c >= 2;
    double x = right ? W - 1.0 : 0.0, y = bottom ? H - 1.0 : 0.0;
    for (int iteration = 0; iteration < 4; ++iteration) {
      y = bottom ? H - 1 - at(2, x) : at(0, x);
      x = right ? W - 1 - at(1, y) : at(3, y);
    }
    corners[c] = cv::Point2f(static_cast<float>(x), static_cast<float>(y));
  }
  // The pages of an open book rise towards the gutter, each in a curve, and
  // between them the desk shows in a notch above and below the fold: a
  // straight top or bottom meets the gutter in that notch. The corner at
  // the gutter moves along it to where the page's paper begins for good
  // beside it (a band just inside the gutter, clear of its shade), when the
  // notch it leaves is desk and not much of the page's height.
  if (gutter == 1 || gutter == 3) {
    const int run = std::max(3, H / 15);
    for (const int c : gutter == 1 ? std::array<int, 2>{1, 2} : std::array<int, 2>{0, 3}) {
      const int other = c ^ 3;  // the gutter's other end: 1 <-> 2, 0 <-> 3
      const cv::Point2f from = corners[c], to = corners[other];
      if (std::abs(to.y - from.y) < 1.0f) continue;
      const int step = c < 2 ? 1 : -1;
      const int inner = gutter == 1 ? -1 : 1;  // towards the page's middle
      int inside = 0, found = -1;
      double desk = 0.0, seen = 0.0;
      const int y0 = static_cast<int>(std::lround(from.y)), limit = static_cast<int>(0.15 * H);
      for (int d = 0; d <= limit + run && found < 0; ++d) {
        const int y = y0 + step * d;
        if (y < 0 || y >= H) break;
        const float x = from.x + (to.x - from.x) * static_cast<float>((y - from.y) / (to.y - from.y));
        const int a = static_cast<int>(std::lround(x + inner * 0.02 * W)), b = static_cast<int>(std::lround(x + inner * 0.05 * W));
        const cv::Range band(std::clamp(std::min(a, b), 0, W - 1), std::clamp(std::max(a, b), 0, W - 1) + 1);
        const cv::Mat line = paper(cv::Range(y, y + 1), band);
        inside = cv::countNonZero(line) >= 0.6 * line.total() ? inside + 1 : 0;
        desk += cv::countNonZero(dark(cv::Range(y, y + 1), band));
        seen += static_cast<double>(line.total());
        if (inside >= run) found = d - run + 1;
      }
      if (found <= 0 || found > limit) continue;
      // What lies between the old corner and the paper is mostly desk.
      const double deskShare = desk / std::max(1.0, seen);
      if (deskShare < 0.3) continue;
      const float y = from.y + static_cast<float>(step * found);
      corners[c] = from + (to - from) * ((y - from.y) / (to.y - from.y));
      moved = true;
    }
  }
  if (!moved) return quad;
  if (!cv::isContourConvex(corners) || cv::contourArea(corners) < 0.3 * W * H) return quad;
  cv::perspectiveTransform(corners, corners, M.inv());
  Quad tightened;
  for (int c = 0; c < 4; ++c)
    tightened[c] = cv::Point2f(std::clamp(corners[c].x, 0.f, image.cols - 1.f), std::clamp(corners[c].y, 0.f, image.rows - 1.f));
  if (note != nullptr) *note = "moved";
  return tightened;
}

// The outer side of a page lying open on its book: beside the top sheet
// the fore-edges of the sheets below it show as a band of paper, lit
// edgewise and so a shade darker than the page, down the page's whole
// height. The page's paper is taken from the side its strips turn to paper
// at, and so takes in that band. The top sheet ends where, from its own
// paper outwards, the level drops steeply (light falling off across a page
// changes it by degrees) and stays below the sheet's out to the side. Sought in ten bands of rows of the rectified page; the line through
// the bands that agree, nearly straight and parallel to the side. `side`:
// 0 left, 1 right; `top`, `bottom`: the page's new side on its first and
// last row, in page columns.
static bool topSheetEdge(const cv::Mat& grey, const Quad& quad, int side, double& top, double& bottom) {
  const cv::Size size = quadSize(quad);
  if (size.width < 120 || size.height < 120) return false;
  const double scale = std::min(1.0, 800.0 / std::max(size.width, size.height));
  const int W = static_cast<int>(std::lround(size.width * scale)), H = static_cast<int>(std::lround(size.height * scale));
  const cv::Matx33d toView(scale, 0, 0, 0, scale, 0, 0, 0, 1);
  cv::Mat view, ground;
  cv::warpPerspective(grey, view, cv::Mat(toView) * quadHomography(quad), cv::Size(W, H), cv::INTER_AREA,
                      cv::BORDER_REPLICATE);
  // The paper under the print: glyphs closed over by the paper around them.
  const int closing = std::max(5, (std::min(W, H) / 60) | 1);
  cv::morphologyEx(view, ground, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_RECT, {closing, closing}));
  // Columns counted from the side inwards; the page's own paper is read
  // between a sixth and a third of the width in, clear of the band.
  const int reach = static_cast<int>(0.16 * W), inner = static_cast<int>(0.34 * W), k = std::max(2, W / 100);
  std::vector<cv::Point2f> cuts;
  for (int band = 0; band < 10; ++band) {
    const int y0 = static_cast<int>((0.05 + 0.09 * band) * H), y1 = std::min(H, static_cast<int>((0.14 + 0.09 * band) * H));
    std::vector<double> level(inner);
    for (int d = 0; d < inner; ++d) {
      const int x = side == 0 ? d : W - 1 - d;
      std::vector<uchar> column;
      for (int y = y0; y < y1; ++y) column.push_back(ground.at<uchar>(y, x));
      std::nth_element(column.begin(), column.begin() + column.size() / 2, column.end());
      level[d] = column[column.size() / 2];
    }
    // A band where a figure or a heading's block fills the page beside the
    // band tells no paper level.
    std::vector<double> page(level.begin() + reach + k, level.end());
    std::sort(page.begin(), page.end());
    const double own = page[page.size() / 2];
    if (page[page.size() / 4] < own - 15.0) continue;
    const auto mean = [&](int from, int to) {
      double sum = 0.0;
      for (int d = from; d < to; ++d) sum += level[d];
      return sum / std::max(1, to - from);
    };
    // From the page outwards: the first column where the paper within, at
    // about the page's level (a lamp may light the page's edge brighter than
    // its middle), steps down by 15 within k columns.
    for (int e = reach; e >= 3 * k; --e) {
      const double within = mean(e, e + k), beyond = mean(e - k, e);
      if (within < own - 15.0 || within - beyond < 15.0) continue;
      // Beyond it the band stays dark out to the side, but for its
      // outermost columns: the desk the side was cut from, or the lit rim of
      // the block.
      int below = 0;
      for (int d = 2 * k; d < e; ++d) below += level[d] <= within - 10.0;
      if (below >= 0.8 * (e - 2 * k)) cuts.emplace_back(static_cast<float>(e), 0.5f * (y0 + y1));
      break;
    }
  }
  if (cuts.size() < 7) return false;
  double slope = 0.0, offset = 0.0;
  if (!agreeingColumnLine(cuts, 7, 0.1, W, slope, offset)) return false;
  const double first = offset, last = offset + slope * (H - 1);
  if (std::min(first, last) < k) return false;
  const auto column = [&](double d) { return (side == 0 ? d : W - 1 - d) / scale; };
  top = column(first);
  bottom = column(last);
  return true;
}

// Ends a single page kept of a spread at its top sheet's outer edge.
static bool endPageAtTopSheet(const cv::Mat& image, PageGeometry& page, int side) {
  cv::Mat grey;
  cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
  double top = 0.0, bottom = 0.0;
  if (!topSheetEdge(grey, page.corners, side, top, bottom)) return false;
  const cv::Size size = quadSize(page.corners);
  std::vector<cv::Point2f> ends = {{static_cast<float>(top), 0.f},
                                   {static_cast<float>(bottom), static_cast<float>(size.height - 1)}};
  cv::perspectiveTransform(ends, ends, quadHomography(page.corners).inv());
  page.corners[side == 0 ? 0 : 1] = ends[0];
  page.corners[side == 0 ? 3 : 2] = ends[1];
  page.outputSize = quadSize(page.corners);
  return true;
}

// A spread's paper area reaches past a page's outer edge onto the stacked
// page edges, the cover and the ground beside the book, and its corner fit
// can then run the page's outer side at a slant across the page's own print
// (two of its corners where the ground meets the frame at the photo's top
// and bottom). Such a side leans across the edge of the page's print,
// cutting it in some rows and far from it in others. The side then takes
// the line nearest the print, clear of all of it, across which the paper
// steps up from a paler band (the stacked edges) to the page's own level
// about as steadily as anywhere beyond the print: the top sheet's edge;
// with no such step, the nearest line clear of the print. `side`: 0 left,
// 1 right.
static bool outerSideClearOfPrint(const cv::Mat& image, double sx, double sy, Quad& found, int side) {
  // `image` is the photo at the print's own resolution where the caller has
  // it (`sx`, `sy` times the detection size): at the detection size a page's
  // small print runs together.
  // Only a side that runs from the photo's top edge to its bottom edge (or
  // about: the paper's end may have moved a corner a little), not along
  // either: the chord the corner fit drew across the ground.
  {
    const int o0 = side == 0 ? 0 : 1, o1 = side == 0 ? 3 : 2;
    const float rows = static_cast<float>(image.rows / sy), cols = static_cast<float>(image.cols / sx);
    const auto onSide = [&](const cv::Point2f& p) { return p.x <= 1.5f || p.x >= cols - 2.5f; };
    const float near = std::max(2.5f, 0.01f * rows);
    if (found[o0].y > near || found[o1].y < rows - near || (onSide(found[o0]) && onSide(found[o1]))) return false;
  }
  Quad quad = found;
  for (cv::Point2f& p : quad) p = cv::Point2f(static_cast<float>(p.x * sx), static_cast<float>(p.y * sy));
  const cv::Size size = quadSize(quad);
  if (size.width < 100 || size.height < 100) return false;
  // The page with four tenths of its width more beyond the outer side (the
  // chord may cut a page's corner by that much), seen with that side to
  // the left.
  constexpr double kWiden = 0.4;
  Quad wide = quad;
  const int o0 = side == 0 ? 0 : 1, o1 = side == 0 ? 3 : 2, i0 = side == 0 ? 1 : 0, i1 = side == 0 ? 2 : 3;
  wide[o0] = quad[o0] + (quad[o0] - quad[i0]) * static_cast<float>(kWiden);
  wide[o1] = quad[o1] + (quad[o1] - quad[i1]) * static_cast<float>(kWiden);
  const cv::Size wideSize = quadSize(wide);
  const double scale = 1000.0 / std::max(wideSize.width, wideSize.height);
  const int W = static_cast<int>(std::lround(wideSize.width * scale)), H = static_cast<int>(std::lround(wideSize.height * scale));
  if (W < 60 || H < 60) return false;
  cv::Mat toView = cv::Mat(cv::Matx33d(scale, 0, 0, 0, scale, 0, 0, 0, 1)) * quadHomography(wide);
  if (side == 1) toView = cv::Mat(cv::Matx33d(-1, 0, W - 1, 0, 1, 0, 0, 0, 1)) * toView;
  cv::Mat grey, view, ground;
  cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
  // Beyond the photo reads as dark, not as paper.
  cv::warpPerspective(grey, view, toView, cv::Size(W, H), scale < 1.0 ? cv::INTER_AREA : cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                      cv::Scalar(0));
  std::vector<cv::Point2f> old = {quad[o0], quad[o1]};
  cv::perspectiveTransform(old, old, toView);
  const auto oldSide = [&](double y) { return old[0].x + (old[1].x - old[0].x) * (y - old[0].y) / std::max(1.0f, old[1].y - old[0].y); };
  // The page's print: glyph-sized marks.
  // A small frame's print, enlarged, is soft: its marks stand less far
  // below the paper.
  cv::Mat ink;
  folica::banded::adaptiveThreshold(view, ink, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY_INV,
                                    std::max(15, (std::min(W, H) / 30) | 1), scale > 1.5 ? 10 : 18);
  cv::Mat labels, stats, centroids;
  const int n = cv::connectedComponentsWithStats(ink, labels, stats, centroids, 8, CV_32S);
  std::vector<cv::Rect> glyphs;
  for (int i = 1; i < n; ++i) {
    const cv::Rect r(stats.at<int>(i, cv::CC_STAT_LEFT), stats.at<int>(i, cv::CC_STAT_TOP), stats.at<int>(i, cv::CC_STAT_WIDTH),
                     stats.at<int>(i, cv::CC_STAT_HEIGHT));
    if (r.height >= 0.004 * H && r.height <= 0.04 * H && r.width <= 0.12 * W && stats.at<int>(i, cv::CC_STAT_AREA) >= 4)
      glyphs.push_back(r);
  }
  // Print of the page's text, not a stain, a fleck on the stacked edges or
  // the grain of the cover: a mark with three more beside it on its line,
  // towards the page's middle, or a word whose letters ran together (a
  // page number, a word in italics).
  {
    std::vector<cv::Rect> lined;
    for (const cv::Rect& g : glyphs) {
      int beside = 0;
      const double cy = g.y + 0.5 * g.height;
      for (const cv::Rect& h : glyphs) {
        if (h.x <= g.x || h.x - (g.x + g.width) > 3 * g.height) continue;
        beside += std::abs(h.y + 0.5 * h.height - cy) <= 0.5 * std::max(g.height, h.height);
        if (beside >= 3) break;
      }
      if (beside >= 3 || g.width >= 1.5 * g.height) lined.push_back(g);
    }
    glyphs = std::move(lined);
  }
  // The side cuts into the print where it leans across the print's edge:
  // in ten bands of rows, the print's first column against the side; the
  // side cuts the print in some band and leaves a wide margin in another (a
  // side that runs along the print's edge, close to it, is the page's own
  // margin, with print at its very edge).
  double cutDepth = 0.0, widest = -1e9;
  for (int band = 0; band < 10; ++band) {
    const int y0 = band * H / 10, y1 = (band + 1) * H / 10;
    int first = W, count = 0;
    for (const cv::Rect& g : glyphs)
      if (g.y + g.height / 2 >= y0 && g.y + g.height / 2 < y1 && g.x > oldSide(g.y) - 0.15 * W) first = std::min(first, g.x), ++count;
    if (count < 3) continue;
    const double gap = first - oldSide(0.5 * (y0 + y1));
    cutDepth = std::max(cutDepth, -gap);
    widest = std::max(widest, gap);
  }
  if (cutDepth < 2.0 || widest + cutDepth < 0.08 * W) return false;
  // Per row the outermost column a side may take, clear of the print by a
  // margin.
  const int margin = std::max(2, W / 100), k = std::max(3, W / 120);
  std::vector<int> clear(H, W / 2);
  for (const cv::Rect& g : glyphs)
    for (int y = std::max(0, g.y - g.height); y < std::min(H, g.y + 2 * g.height); ++y)
      clear[y] = std::min(clear[y], g.x - margin);
  // The paper is read smoothed, not closed: closing over the print would
  // also fill in the cover's dark rim beside the stacked edges. Per row,
  // the page's own level is its margin's, just inside the clear column (a
  // lamp lights a page's middle brighter than its edge).
  cv::GaussianBlur(view, ground, cv::Size(5, 5), 0);
  const int rowStep = 2, reach = std::max(4, W / 30);
  std::vector<std::vector<double>> sums(H);
  std::vector<double> own(H, 0.0);
  for (int y = 0; y < H; y += rowStep) {
    sums[y].assign(W + 1, 0.0);
    const uchar* row = ground.ptr<uchar>(y);
    for (int x = 0; x < W; ++x) sums[y][x + 1] = sums[y][x] + row[x];
    const int to = std::clamp(clear[y], reach, W), from = to - reach;
    std::vector<uchar> margins(row + from, row + to);
    std::nth_element(margins.begin(), margins.begin() + margins.size() / 2, margins.end());
    own[y] = margins[margins.size() / 2];
  }
  // Each line clear of the print in every row, scored by how far, in how
  // many rows, the paper steps up across it to the page's own level from a
  // paler paper beyond (the stacked edges; not the cover's rim or the
  // ground past the frame).
  const int hi = W / 2;
  double bestScore = 0.0;
  int bestA = -1, bestB = -1;
  std::vector<std::tuple<int, int, double>> lines;
  for (int a = k; a < hi; ++a) {
    for (int b = k; b < hi; ++b) {
      if (std::abs(b - a) > 0.4 * H) continue;
      double score = 0.0;
      int rows = 0;
      bool crosses = false;
      for (int y = 0; y < H && !crosses; y += rowStep) {
        const int x = static_cast<int>(std::lround(a + (b - a) * static_cast<double>(y) / (H - 1)));
        if (x > clear[y]) crosses = true;
        if (x < k || x + k >= W) continue;
        const double within = (sums[y][x + k] - sums[y][x]) / k, beyond = (sums[y][x] - sums[y][x - k]) / k;
        ++rows;
        if (within >= own[y] - 12.0 && beyond >= own[y] - 50.0) score += std::clamp(within - beyond, 0.0, 20.0);
      }
      if (crosses || rows == 0) continue;
      score /= rows;
      lines.push_back({a, b, score});
      bestScore = std::max(bestScore, score);
    }
  }
  // Of the lines that step up nearly as clearly as the clearest, the one
  // nearest the print: the top sheet's edge lies inside the stacked edges'
  // own steps and the cover's rim, which a small frame blurs into paper.
  for (const auto& [a, b, score] : lines)
    if (score >= 0.5 * bestScore && (bestA < 0 || a + b > bestA + bestB)) bestA = a, bestB = b;
  if (bestScore < 1.0) {
    // No edge shows: the side moves out, parallel, until it clears the print.
    double shift = 0.0;
    for (int y = 0; y < H; ++y) shift = std::max(shift, oldSide(y) - clear[y]);
    bestA = static_cast<int>(std::floor(oldSide(0) - shift));
    bestB = static_cast<int>(std::floor(oldSide(H - 1) - shift));
  }
  std::vector<cv::Point2f> ends = {{static_cast<float>(bestA), 0.f}, {static_cast<float>(bestB), static_cast<float>(H - 1)}};
  cv::perspectiveTransform(ends, ends, toView.inv());
  // The side's ends where it meets the top and bottom, within the photo.
  const auto within = [&](const cv::Point2f& p) {
    return cv::Point2f(std::clamp(static_cast<float>(p.x / sx), 0.f, static_cast<float>(image.cols / sx - 1)),
                       std::clamp(static_cast<float>(p.y / sy), 0.f, static_cast<float>(image.rows / sy - 1)));
  };
  found[o0] = within(ends[0]);
  found[o1] = within(ends[1]);
  return true;
}

// A page (or, in two-page mode, a spread cut at its middle) taken without a
// clean boundary: always for review, with the reason in the message.
static DetectionResult reviewedFallback(const std::vector<cv::Point>& contour, Layout layout, const cv::Mat& image,
                                        const std::string& givenNote, const cv::Mat& print,
                                        const char* method = "classical-opencv-fallback") {
  const cv::Size size = image.size();
  DetectionResult result;
  result.method = method;
  const std::string& note = givenNote;
  const Quad quad = fallbackQuad(contour, size);
  const cv::Rect bounds = cv::boundingRect(contour);
  result.partial = bounds.x <= 1 || bounds.y <= 1 || bounds.x + bounds.width >= size.width - 1 ||
                   bounds.y + bounds.height >= size.height - 1;
  result.needsReview = true;
  result.boundaryRisk = true;
  result.ok = true;
  const cv::Size rectified = quadSize(quad);
  if (layout == Layout::Spread && rectified.width >= 1.1 * rectified.height) {
    // The same gutter as a single page of this spread ends at.
    DetectionResult split;
    std::string how;
    if (splitSpreadAtItsGutter(image, quad, print, split, how)) {
      result.pages = std::move(split.pages);
      result.spine = std::move(split.spine);
      result.message = note + (how.empty() ? " The spread was split at its gutter." : how) +
                       " Check the pages and the gutter in the geometry editor.";
      return result;
    }
    result.pages.clear();
    splitPages(result, quad, straightCut(0.5 * (rectified.width - 1), quad));
    result.message = note + " No reliable spine: the spread was cut at its middle." +
                     " Check the pages and the gutter in the geometry editor.";
    return result;
  }
  std::vector<cv::Point> simplified;
  cv::approxPolyDP(contour, simplified, 1.5, true);
  result.pages.push_back(plainPage({simplified.begin(), simplified.end()}, quad));
  result.message = note + (layout == Layout::Spread ? " No reliable spine: one page was taken." : "") +
                   " Check the page boundary in the geometry editor.";
  keepPagesOfLayout(image, layout, result, print);
  return result;
}

// The paper area's outline follows whatever light surface touches the sheet,
// so the page is held by its corners alone and its text shapes the surface.
static DetectionResult paperPage(const std::vector<cv::Point>& paper, Layout layout, const cv::Mat& image,
                                 const std::string& note, const cv::Mat& print) {
  DetectionResult result = reviewedFallback(paper, layout, image, note, print, kPaperAreaMethod);
  // Its top and bottom take in whatever light paper lies above and below
  // the page, and then run askew to the print: each page's lines set them.
  // The sides stay, so the pages of a spread still meet at their gutter.
  const cv::Mat& source = print.empty() ? image : print;
  const double sx = static_cast<double>(source.cols) / image.cols, sy = static_cast<double>(source.rows) / image.rows;
  // Only the pages of an open book: a sheet alone keeps its paper area,
  // whose light may fall off towards the frame.
  const bool book = result.pages.size() == 2 || result.method.find("-dominant-") != std::string::npos ||
                    result.method.find("-gutter-") != std::string::npos;
  bool tightened = false, stacked = false, cleared = false;
  for (PageGeometry& page : result.pages) {
    if (!book) break;
    std::string moved;
    // The gutter of the single page kept of a spread. The two pages of a
    // spread keep their common corners.
    const int gutter = result.pages.size() != 1                                         ? -1
                       : result.method.find("-dominant-left") != std::string::npos  ? 1
                       : result.method.find("-dominant-right") != std::string::npos ? 3
                                                                                     : -1;
    page.corners = paperOfTheBook(image, page.corners, &moved, gutter);
    page.outputSize = quadSize(page.corners);
    if (result.pages.size() == 2 && outerSideClearOfPrint(source, sx, sy, page.corners, &page == &result.pages[0] ? 0 : 1)) {
      page.outputSize = quadSize(page.corners);
      cleared = true;
    }
    tightened = tightened || !moved.empty();
    // The outer side lies across the page from its gutter: the last cut
    // made at a gutter or fold names it.
    if (result.pages.size() == 1) {
      int outer = -1;
      size_t at = 0;
      for (const auto& [suffix, side] : std::initializer_list<std::pair<const char*, int>>{
               {"-dominant-left", 0}, {"-dominant-right", 1}, {"-gutter-left", 1}, {"-gutter-right", 0},
               {"-fold-left", 1}, {"-fold-right", 0}}) {
        const size_t found = result.method.rfind(suffix);
        if (found != std::string::npos && found >= at) at = found, outer = side;
      }
      if (outer >= 0 && outerSideClearOfPrint(source, sx, sy, page.corners, outer)) {
        page.outputSize = quadSize(page.corners);
        cleared = true;
      }
      if (outer >= 0) stacked = endPageAtTopSheet(image, page, outer);
    }
  }
  if (tightened) result.message += " The page ends where its paper ends, not at the board or desk around it.";
  if (stacked) result.message += " The page ends at its top sheet's edge, not at the stacked page edges beside it.";
  if (cleared) result.message += " The page's outer side cut into its print: it now runs along the page's edge beyond it.";
  for (size_t i = 0; i < result.pages.size(); ++i) {
    PageGeometry& page = result.pages[i];
    Quad q = page.corners;
    for (auto& p : q) p = cv::Point2f(static_cast<float>(p.x * sx), static_cast<float>(p.y * sy));
    std::string turned;
    if (!alignQuadToPrint(source, q, &turned)) continue;
    for (auto& p : q) p = cv::Point2f(static_cast<float>(p.x / sx), static_cast<float>(p.y / sy));
    page.corners = q;
    page.outputSize = quadSize(q);
    result.message += result.pages.size() == 1 ? " " + turned : " Page " + std::to_string(i + 1) + ": " + turned;
  }
  for (PageGeometry& page : result.pages) page.outline.assign(page.corners.begin(), page.corners.end());
  return result;
}

}  // namespace varnel::bookscan::classical

namespace varnel::bookscan {

using namespace classical;

DetectionResult paperAreaDetection(const cv::Mat& image, Layout layout, const cv::Mat& print) {
  std::vector<cv::Point> paper;
  if (paperArea(image, paper))
    return paperPage(paper, layout, image, "The paper area of the photo was taken as the page.", print);
  DetectionResult result;
  result.method = "classical-opencv-fallback";
  result.message = "No print-carrying paper area in the photo.";
  return result;
}

DetectionResult classicalDetection(const cv::Mat& image, Layout layout, const cv::Mat& print) {
  DetectionResult result;
  result.method = "classical-opencv";
  const std::vector<Candidate> candidates = classicalCandidates(image);
  if (candidates.empty()) {
    std::vector<cv::Point> paper;
    // Before the paper area, which would take the bright ground.
    if (paperDarkerThanItsGround(image, paper)) {
      return paperPage(paper, layout, image,
                       "The page is darker than the bright ground behind it: its printed paper was taken as the "
                       "page.",
                       print);
    }
    if (paperArea(image, paper, true)) {
      return paperPage(paper, layout, image,
                       "No clean page boundary: the paper area of the photo was taken as the page.", print);
    }
    result.message = "No reliable page boundary: retain the original and adjust the boundary manually.";
    return result;
  }
  const Candidate& best = candidates.front();
  std::vector<cv::Point> paper;
  if (paperArea(image, paper) && printContinuesBeyond(image, best.contour, paper)) {
    return paperPage(paper, layout, image,
                     "The page-like region ends inside printed paper: the paper area of the photo was taken as the "
                     "page.",
                     print);
  }
  if (!paper.empty() && paperOnBoard(best.contour, paper, image.size())) {
    return paperPage(paper, layout, image,
                     "The page-like region is a table or board around a sheet of paper: the paper area of the photo "
                     "was taken as the page.",
                     print);
  }
  for (size_t i = 1; i < candidates.size(); ++i) {
    const Candidate& other = candidates[i];
    if (other.score > 0.91 * best.score && other.area > 0.6 * best.area && rectIoU(other.bounds, best.bounds) < 0.1) {
      return reviewedFallback(best.contour, layout, image,
                              "Multiple comparable page regions: the most page-like one was taken.", print);
    }
  }
  const int cols = image.cols, rows = image.rows;
  result.partial = best.bounds.x <= 0 || best.bounds.y <= 0 || best.bounds.x + best.bounds.width >= cols ||
                   best.bounds.y + best.bounds.height >= rows;
  cv::Mat grey;
  cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);

  if (layout != Layout::SinglePage) {
    cv::Mat region = cv::Mat::zeros(image.size(), CV_8U);
    cv::drawContours(region, std::vector<std::vector<cv::Point>>{best.contour}, 0, cv::Scalar(255), cv::FILLED);
    double bestScore = -1.0;
    Quad keptQuad{};
    SpinePath keptSpine;
    for (int orientation = 0; orientation < 2; ++orientation) {
      Quad q = best.quad;
      if (orientation == 1) q = {best.quad[1], best.quad[2], best.quad[3], best.quad[0]};
      const cv::Size size = quadSize(q);
      const double aspect = static_cast<double>(size.width) / size.height;
      if (aspect < 0.95 || aspect > 2.7) continue;
      const cv::Mat M = quadHomography(q);
      cv::Mat rectifiedGrey;
      cv::warpPerspective(grey, rectifiedGrey, M, size, cv::INTER_LINEAR, cv::BORDER_CONSTANT, 0);
      SpinePath spine = followSpine(rectifiedGrey, false);
      if (!spine.valid && !spine.points.empty() && spine.meanResponse >= 0.08 && spine.coverage >= 0.85 &&
          spine.longestGap < 0.1 && notchSupported(region, M, size, spine)) {
        spine.valid = true;
        spine.notchSupported = true;
      }
      if (spine.valid && spine.score > bestScore) {
        bestScore = spine.score;
        keptQuad = q;
        keptSpine = std::move(spine);
      }
    }
    std::vector<PageGeometry> pages;
    std::vector<cv::Point2f> spinePoints;
    if (bestScore >= 0.0 && splitRegion(region, best, keptQuad, keptSpine, pages, spinePoints)) {
      result.pages = std::move(pages);
      result.spine = std::move(spinePoints);
      result.ok = true;
      result.method += keptSpine.notchSupported ? "-notch-supported-spine" : "-shadow-supported-spine";
      result.message = result.partial
                           ? "Visible page contours and supported spine detected; part of the paper reaches the photo "
                             "border. Review the partial-page candidate before processing; missing edges were not "
                             "reconstructed."
                           : "Observed page contours and supported spine detected; review before accepting.";
      return result;
    }
    if (layout == Layout::Spread) {
      return reviewedFallback(best.contour, layout, image,
                              result.partial ? "A partial page region reaches the photo border."
                                             : "A page region was found.",
                              print);
    }
  }

  // Edge lines fitted to a sheet that touches the frame can meet outside it.
  bool cornersOutside = false;
  for (const cv::Point2f& c : best.quad)
    cornersOutside = cornersOutside || c.x < -0.5f || c.y < -0.5f || c.x > cols - 0.5f || c.y > rows - 0.5f;
  if (result.partial || cornersOutside) {
    return reviewedFallback(best.contour, layout, image,
                            "Detected page reaches the photo border; the visible region was taken as the page.",
                            print);
  }
  std::vector<cv::Point> simplified;
  cv::approxPolyDP(best.contour, simplified, 1.5, true);
  result.pages.push_back(plainPage({simplified.begin(), simplified.end()}, best.quad));
  result.ok = true;
  result.message = layout == Layout::Automatic
                       ? "Classical single-page candidate; no reliable spine was found. Confirm the page layout."
                       : "Classical page boundary; review before accepting.";
  keepPagesOfLayout(image, layout, result, print);
  return result;
}

}  // namespace varnel::bookscan
