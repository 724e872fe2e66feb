// The looks that propose a page outline: the sheet-like regions of several
// binarisations of the photo and of its edges, the bright print-carrying
// paper area, and printed paper darker than the ground behind it.

#include <algorithm>
#include <cmath>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "bookscan/detection/classical/stages.h"
#include "imaging/banded_filter.h"

namespace varnel::bookscan {

// The entry points call on the stages.
using namespace classical;

void addCandidates(const cv::Mat& mask, const cv::Mat& grey, const cv::Mat& edges,
                   std::vector<Candidate>& candidates) {
  const double N = static_cast<double>(grey.total());
  const int rows = grey.rows, cols = grey.cols;
  std::vector<std::vector<cv::Point>> contours;
  cv::findContours(mask, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
  static const cv::Mat band = cv::getStructuringElement(cv::MORPH_ELLIPSE, {9, 9});
  for (const auto& contour : contours) {
    const double A = std::abs(cv::contourArea(contour));
    if (A < 0.055 * N || A > 0.94 * N) continue;
    const cv::Rect r = cv::boundingRect(contour);
    const int b = (r.y + r.height >= rows - 1) + (r.x + r.width >= cols - 1) + (r.y < 2) + (r.x < 2);
    if (b > 1) continue;
    const cv::RotatedRect rotated = cv::minAreaRect(contour);
    const float a = std::min(rotated.size.width, rotated.size.height);
    const float c = std::max(rotated.size.width, rotated.size.height);
    if (a < 40.0f || c / a > 3.3f) continue;
    const double rho = A / std::max(1.0, static_cast<double>(a) * c);
    if (rho < 0.7) continue;

    // The bands only reach 4 pixels beyond the region, so a padded window
    // gives the same pixels as full-size masks.
    const cv::Rect window = cv::Rect(r.x - 6, r.y - 6, r.width + 12, r.height + 12) & cv::Rect(0, 0, cols, rows);
    cv::Mat fill = cv::Mat::zeros(window.size(), CV_8U);
    cv::drawContours(fill, std::vector<std::vector<cv::Point>>{contour}, 0, cv::Scalar(255), cv::FILLED,
                     cv::LINE_8, cv::noArray(), INT_MAX, -window.tl());
    cv::Mat dilated, interior;
    cv::dilate(fill, dilated, band);
    cv::erode(fill, interior, band);
    const cv::Mat outer = dilated - fill;
    const cv::Mat inner = fill - interior;
    if (cv::countNonZero(interior) == 0 || cv::countNonZero(outer) == 0) continue;
    const cv::Mat g = grey(window);
    const double muIn = cv::mean(g, interior)[0];
    const double muOut = cv::mean(g, outer)[0];
    const double kappa = muIn - muOut;
    const int innerCount = cv::countNonZero(inner);
    cv::Mat innerEdges;
    cv::bitwise_and(edges(window), inner, innerEdges);
    const double e = cv::countNonZero(innerEdges) / std::max(1.0, static_cast<double>(innerCount));
    if (muIn < 85.0 || (kappa < 10.0 && e < 0.045)) continue;
    const double S = 0.24 * rho + 0.36 * std::min(1.0, A / (0.5 * N)) + 0.20 * std::clamp(kappa / 70.0, 0.0, 1.0) +
                     0.12 * std::min(1.0, e / 0.18) + 0.08 * std::clamp((muIn - 90.0) / 150.0, 0.0, 1.0) - 0.12 * b;
    if (S < 0.43) continue;
    const Quad q = contourQuad(contour);
    const double Aq = std::abs(cv::contourArea(std::vector<cv::Point2f>(q.begin(), q.end())));
    if (Aq < 0.75 * A || Aq > 1.5 * A) continue;
    candidates.push_back({contour, q, S, A, r});
  }
}

std::vector<Candidate> classicalCandidates(const cv::Mat& image) {
  cv::Mat grey, blurred, edges;
  cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
  cv::GaussianBlur(grey, blurred, {5, 5}, 0);
  cv::Canny(blurred, edges, 35, 100, 3, false);
  const int s = std::min(grey.rows, grey.cols);
  const cv::Mat k1 = regionClosing(s);
  const cv::Mat k2 = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(std::max(5, (s / 18) | 1), std::max(5, (s / 18) | 1)));

  std::vector<Candidate> list;
  cv::Mat mask;
  cv::threshold(blurred, mask, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
  addCandidates(closed(mask, k1), grey, edges, list);
  for (int level : {100, 135, 165, 190, 215, 235}) {
    cv::threshold(blurred, mask, level, 255, cv::THRESH_BINARY);
    addCandidates(closed(mask, k1), grey, edges, list);
  }
  cv::threshold(blurred, mask, 155, 255, cv::THRESH_BINARY);
  addCandidates(closed(mask, k2), grey, edges, list);
  folica::banded::dilate(edges, mask, cv::getStructuringElement(cv::MORPH_RECT, {3, 3}));
  addCandidates(closed(mask, cv::getStructuringElement(cv::MORPH_RECT, {7, 7})), grey, edges, list);

  std::stable_sort(list.begin(), list.end(), [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
  std::vector<Candidate> kept;
  for (auto& c : list) {
    bool duplicate = false;
    for (const auto& k : kept) duplicate = duplicate || rectIoU(c.bounds, k.bounds) > 0.85;
    if (!duplicate) kept.push_back(std::move(c));
  }
  return kept;
}

// A dark ground that fills much of the frame (a lap, dark clothes, the
// floor) takes the frame's split for itself: a light desk falls on the
// paper's side of it, and the fixed levels may all miss the narrow step
// between that desk and a page lit no better than it. The split among the
// pixels above the frame's split parts the two.
std::vector<Candidate> candidatesAboveDarkGround(const cv::Mat& image) {
  cv::Mat grey, blurred, edges, mask;
  cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
  cv::GaussianBlur(grey, blurred, {5, 5}, 0);
  cv::Canny(blurred, edges, 35, 100, 3, false);
  const double frame = cv::threshold(blurred, mask, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
  std::vector<uchar> lighter;
  lighter.reserve(blurred.total());
  for (int y = 0; y < blurred.rows; ++y) {
    const uchar* row = blurred.ptr<uchar>(y);
    for (int x = 0; x < blurred.cols; ++x)
      if (row[x] > frame) lighter.push_back(row[x]);
  }
  std::vector<Candidate> list;
  if (lighter.size() < 0.1 * static_cast<double>(blurred.total())) return list;
  cv::Mat levels(lighter, false), unused;
  const double level = cv::threshold(levels, unused, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
  cv::threshold(blurred, mask, level, 255, cv::THRESH_BINARY);
  const int s = std::min(grey.rows, grey.cols);
  const cv::Mat k1 = regionClosing(s);
  addCandidates(closed(mask, k1), grey, edges, list);
  std::stable_sort(list.begin(), list.end(), [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
  return list;
}

// A book on a floor lit unevenly: the light falls off across the floor and
// the book alike, so the shaded corner of a page is no brighter than the
// lit floor far off, and no one level outlines the book. Near the book the
// paper is always well above the ground beside it: the ground's level is
// spread from the ground round the sheet found (its dark things, a shoe or a
// bag, left out) over the whole frame, and the paper is what rises above it
// by a little over a third of the step from the ground to the sheet. Of the
// regions that gives, the one that holds the sheet found and stays clear of
// the frame.
bool sheetAboveItsGround(const cv::Mat& image, Candidate& sheet) {
  cv::Mat grey, blurred, edges;
  cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
  cv::GaussianBlur(grey, blurred, {5, 5}, 0);
  cv::Canny(blurred, edges, 35, 100, 3, false);
  const int s = std::min(grey.rows, grey.cols);
  const cv::Mat inside = filledContour(sheet.contour, grey.size());
  const int k = std::max(5, (s / 36) | 1);
  cv::Mat grown;
  folica::banded::dilate(inside, grown, cv::getStructuringElement(cv::MORPH_ELLIPSE, {3 * k, 3 * k}));
  const cv::Mat around = grown == 0;
  if (cv::countNonZero(around) < 0.1 * static_cast<double>(grey.total())) return false;
  const int groundLevel = medianLevel(blurred, around), sheetLevel = medianLevel(blurred, inside);
  if (sheetLevel - groundLevel < 30) return false;
  cv::Mat ground;
  const cv::Mat lit = around & (blurred >= groundLevel - 30);
  lit.convertTo(ground, CV_32F, 1.0 / 255.0);
  cv::Mat level, weight, values;
  blurred.convertTo(values, CV_32F);
  const int w = std::max(3, (s / 4) | 1);
  cv::blur(values.mul(ground), level, {w, w});
  cv::blur(ground, weight, {w, w});
  cv::Mat known = weight > 0.05;
  cv::divide(level, cv::max(weight, 1e-6), level);
  level.setTo(groundLevel, ~known);
  cv::blur(level, level, {w, w});
  const double step = std::max(20.0, 0.35 * (sheetLevel - groundLevel));
  const cv::Mat paper = values > level + step;
  const cv::Mat k1 = regionClosing(s);
  std::vector<Candidate> list;
  addCandidates(closed(paper, k1), grey, edges, list);
  const double sheetArea = cv::countNonZero(inside);
  const Candidate* kept = nullptr;
  for (const Candidate& c : list) {
    if (touchesFrame(c.bounds, grey.size())) continue;
    if (cv::countNonZero(filledContour(c.contour, grey.size()) & inside) < 0.9 * sheetArea) continue;
    if (!kept || c.score > kept->score) kept = &c;
  }
  if (!kept) return false;
  sheet = *kept;
  return true;
}

}  // namespace varnel::bookscan

namespace varnel::bookscan::classical {

// Sunlight falling across part of a sheet leaves the paper in the shade below
// the brightness threshold, often darker than half the lit paper, so the area
// stops at the shadow's edge and cuts the page. Paper in the shade keeps its
// colour, its smoothness and its print, and the sheet stays one solid shape:
// the area taken with a threshold low enough for the shade replaces the lit
// one when it adds a good share of print-carrying paper to a solid sheet. A
// grey desk that passes the low threshold adds little print (its grain is far
// sparser than text) and frays the outline, or, where the desk is as plain
// as paper, spreads over nearly the whole frame: the desk lies around the
// sheet.
static bool extendIntoShade(const cv::Mat& blurred, const cv::Mat& paleSmooth, const cv::Mat& kernel,
                            const cv::Mat& ink, const cv::Mat& region, double print, double shadeLevel,
                            double level, std::vector<cv::Point>& contour) {
  if (shadeLevel >= level) return false;
  cv::Mat shaded;
  cv::threshold(blurred, shaded, shadeLevel, 255, cv::THRESH_BINARY);
  const std::vector<cv::Point> wide = largestContour(closed(shaded & paleSmooth, kernel), 0.0);
  if (wide.empty()) return false;
  const double area = std::abs(cv::contourArea(contour));
  const double wideArea = std::abs(cv::contourArea(wide));
  std::vector<cv::Point> hull;
  cv::convexHull(wide, hull);
  if (wideArea < 1.2 * area || wideArea > 0.9 * static_cast<double>(blurred.total()) ||
      wideArea < 0.9 * std::abs(cv::contourArea(hull)))
    return false;
  const cv::Mat widened = filledContour(wide, blurred.size());
  if (cv::countNonZero(region & widened) < 0.9 * cv::countNonZero(region)) return false;
  const cv::Mat added = beyondBorder(region, widened);
  if (cv::countNonZero(added) < 0.2 * area) return false;
  const double addedPrint = inkShare(ink, added);
  if (addedPrint < std::max(0.012, 0.6 * print) || addedPrint > 0.3) return false;
  contour = wide;
  return true;
}

// A page that fills the frame, or runs off it, under a hand or around a
// large picture: its plain paper, broken by what lies on the page or is
// printed on it, is smaller than a sheet's area, but it reaches the frame
// on three sides or more and its hull spans most of the frame. The page
// is the box the paper spans (the frame, where the paper reaches all four
// sides); what lies inside it (the picture, the fingers) is on the page. A
// sheet lying in a corner of the frame, or a strip of paper along one edge,
// spans too little of it. `parts`: more of the page's paper, apart from
// `paper`; `spanned` takes the points the page spans.
static bool pageFillsTheFrame(const std::vector<cv::Point>& paper, cv::Size size, std::vector<cv::Point>* spanned = nullptr,
                              const std::vector<std::vector<cv::Point>>& parts = {}) {
  const double N = static_cast<double>(size.area());
  if (std::abs(cv::contourArea(paper)) < 0.15 * N) return false;
  std::vector<cv::Point> all = paper;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  const cv::Rect r = cv::boundingRect(all);
  const int sides = (r.x <= 1) + (r.y <= 1) + (r.x + r.width >= size.width - 1) + (r.y + r.height >= size.height - 1);
  std::vector<cv::Point> hull;
  cv::convexHull(all, hull);
  if (spanned != nullptr) *spanned = std::move(all);
  return sides >= 3 && std::abs(cv::contourArea(hull)) >= 0.6 * N;
}

// A pale ground beside a sheet (a light floor tile, a grey desk) may reach
// the paper's level, and the paper area then runs on over it from the
// sheet's edge to the frame: a wedge of floor beside a sheet lying askew.
// Its paper then falls into two clearly different levels away from the
// print. The darker one, where it is a small share of the area, reaches the
// frame and carries no print well inside it, is that ground, and the paper
// area gives it up. A page's own shade (a lamp's falloff, a curl) carries
// its print, or is most of the page. `region`: `lit` filled. True where
// `lit` gave up ground.
static bool withoutPaleGround(const cv::Mat& blurred, const cv::Mat& ink, const cv::Mat& kernel, const cv::Mat& region,
                              std::vector<cv::Point>& lit) {
  cv::Mat nearInk;
  folica::banded::dilate(ink, nearInk, cv::getStructuringElement(cv::MORPH_RECT, {7, 7}));
  std::vector<uchar> levels;
  for (int y = 0; y < blurred.rows; ++y) {
    const uchar* b = blurred.ptr<uchar>(y);
    const uchar* r = region.ptr<uchar>(y);
    const uchar* n = nearInk.ptr<uchar>(y);
    for (int x = 0; x < blurred.cols; ++x)
      if (r[x] != 0 && n[x] == 0) levels.push_back(b[x]);
  }
  if (levels.size() < 1000) return false;
  cv::Mat unused;
  const double split = cv::threshold(cv::Mat(levels, false), unused, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
  double dim = 0.0, bright = 0.0;
  size_t dimCount = 0;
  for (const uchar v : levels) {
    if (v > split) {
      bright += v;
    } else {
      dim += v;
      ++dimCount;
    }
  }
  const size_t litCount = levels.size() - dimCount;
  if (dimCount == 0 || litCount == 0 || dimCount > levels.size() / 4) return false;
  // A quarter darker: the light's falloff over a page changes its paper by
  // less between neighbouring parts.
  if (dim / dimCount > 0.75 * (bright / litCount)) return false;
  cv::Mat darker;
  cv::morphologyEx(region & (blurred <= split), darker, cv::MORPH_OPEN, kernel);
  cv::Mat labels, stats, centres;
  const int n = cv::connectedComponentsWithStats(darker, labels, stats, centres, 8);
  const double N = static_cast<double>(blurred.total());
  cv::Mat ground = cv::Mat::zeros(blurred.size(), CV_8U);
  for (int i = 1; i < n; ++i) {
    const int x = stats.at<int>(i, cv::CC_STAT_LEFT), y = stats.at<int>(i, cv::CC_STAT_TOP);
    const int w = stats.at<int>(i, cv::CC_STAT_WIDTH), h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
    if (stats.at<int>(i, cv::CC_STAT_AREA) < 0.02 * N) continue;
    if (x > 1 && y > 1 && x + w < blurred.cols - 1 && y + h < blurred.rows - 1) continue;
    // Well inside it: along its edge with the sheet the step itself reads
    // as ink. A tiled floor's joints are a few marks more.
    const cv::Mat part = labels == i;
    cv::Mat inner;
    cv::erode(part, inner, kernel);
    if (inkShare(ink, inner) > 0.01) continue;
    ground |= part;
  }
  if (cv::countNonZero(ground) == 0) return false;
  std::vector<cv::Point> sheet = largestContour(closed(region & ~ground, kernel), 0.05 * N);
  if (sheet.empty()) return false;
  lit = std::move(sheet);
  return true;
}

// A pale speckled counter of stone is grained all over but for a few small
// smooth spots, and a photo reduced or coded again smooths more of them:
// chains of them within a closing of each other bridge the sheet out over
// the counter. A smooth patch of a two-hundredth of the frame or more is
// paper (in a photo the size of a camera's 1080 frame the counter's spots
// run together into patches larger than the closing); a smaller one is kept
// only within a closing of such paper, or amid print (a twentieth of a
// closing's window inked), where the paper between dense rows is smooth
// only in spots. The counter's speckle inks far less.
static cv::Mat withoutStraySmoothSpots(const cv::Mat& smooth, const cv::Mat& ink, int k) {
  cv::Mat labels, stats, centres;
  const int n = cv::connectedComponentsWithStats(smooth, labels, stats, centres, 8, CV_32S);
  std::vector<uchar> broad(static_cast<size_t>(n), 0);
  const double least = 0.005 * static_cast<double>(smooth.total());
  for (int i = 1; i < n; ++i)
    broad[static_cast<size_t>(i)] = stats.at<int>(i, cv::CC_STAT_AREA) >= least ? 255 : 0;
  cv::Mat large(smooth.size(), CV_8U);
  for (int y = 0; y < smooth.rows; ++y) {
    const int* l = labels.ptr<int>(y);
    uchar* m = large.ptr<uchar>(y);
    for (int x = 0; x < smooth.cols; ++x) m[x] = broad[static_cast<size_t>(l[x])];
  }
  cv::Mat near, density;
  folica::banded::dilate(large, near, cv::getStructuringElement(cv::MORPH_ELLIPSE, {k, k}));
  cv::blur(ink, density, {k, k});
  return large | (smooth & (near | (density >= 0.05 * 255)));
}

// The paper of the frame when no sheet-like region stands out (the page
// fills the frame or runs off it, a hand or stacked edges break its
// outline): the largest bright, nearly colourless area that carries print.
// With `filling`, where no sheet-like region stands out at all, a page that
// fills the frame broken by what lies on it is taken too.
bool paperArea(const cv::Mat& image, std::vector<cv::Point>& contour, bool filling, double grain) {
  cv::Mat grey, blurred, hsv, bright, pale;
  cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
  cv::GaussianBlur(grey, blurred, {5, 5}, 0);
  cv::cvtColor(image, hsv, cv::COLOR_BGR2HSV);
  // Otsu splits paper from desk; on a photo that is all paper it splits the
  // lit part of the page from its shaded part instead, so the threshold is
  // held below what still counts as paper in the shade: a share of the
  // brightest paper.
  const double otsu = cv::threshold(blurred, bright, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
  const double p95 = brightestTwentieth(blurred);
  const double level = std::min(otsu, 0.65 * p95);
  if (0.65 * p95 < otsu) cv::threshold(blurred, bright, level, 255, cv::THRESH_BINARY);
  cv::Mat planes[3];
  cv::split(hsv, planes);
  cv::threshold(planes[1], pale, kPaleSaturation, 255, cv::THRESH_BINARY_INV);
  const int s = std::min(grey.rows, grey.cols);
  const int k = std::max(5, (s / 18) | 1);
  const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_ELLIPSE, {k, k});
  const cv::Mat ink = printMask(grey);
  const double N = static_cast<double>(grey.total());
  const auto paperOf = [&](const cv::Mat& smooth) {
    return cv::Mat(closed(bright & pale & smooth, kernel) & ~(bright & pale & ~nearSmoothSurface(smooth, k)));
  };
  cv::Mat smooth = smoothSurface(grey, grain);
  cv::Mat paper = paperOf(smooth);
  // Only where the stray spots carried the paper out over its ground, by a
  // hundredth of the frame or more; elsewhere they leave the paper's outline
  // as it was. Where they carried it out by a twentieth or more (a band of
  // the counter, not a few spots), in a photo the size of a camera's 1080
  // frame the counter's spots also touch one another and the page by threads
  // a few pixels wide, and joined they pass for one broad patch: the paper
  // is also read from the smooth surface thinned at each edge by a fifth of
  // a closing's width, which parts them, and keeps only what lies near that.
  // A grained page's own smooth spots, thinned, would part the page too,
  // and its quad then takes in the ground at a corner: it gives fewer stray
  // spots than that.
  {
    cv::Mat held = withoutStraySmoothSpots(smooth, ink, k);
    cv::Mat heldPaper = paperOf(held);
    const int strays = cv::countNonZero(paper & ~heldPaper);
    if (strays > 0.05 * N) {
      const int r = std::max(1, k / 5);
      const cv::Mat round = cv::getStructuringElement(cv::MORPH_ELLIPSE, {2 * r + 1, 2 * r + 1});
      cv::Mat thinned, parted;
      cv::erode(smooth, thinned, round);
      folica::banded::dilate(paperOf(withoutStraySmoothSpots(thinned, ink, k)), parted, round);
      heldPaper &= parted;
    }
    if (strays > 0.01 * N) {
      smooth = std::move(held);
      paper = std::move(heldPaper);
    }
  }
  // The lit part of a sheet in sun and shade may be small; it is only kept
  // alone when it is as large as any paper area.
  std::vector<cv::Point> lit = largestContour(paper, 0.05 * N);
  contour.clear();
  if (lit.empty()) return false;
  cv::Mat region = filledContour(lit, grey.size());
  double print = inkShare(ink, region);
  if (!(print > 0.006 && print < 0.3)) return false;
  // The shade below is judged against the sheet alone.
  if (withoutPaleGround(blurred, ink, kernel, region, lit)) {
    region = filledContour(lit, grey.size());
    print = inkShare(ink, region);
  }
  // The deepest shade first: where it also takes in the desk, a lighter
  // shade may still hold the sheet alone.
  const cv::Mat paleSmooth = pale & smooth;
  for (double share : {0.2, 0.3, 0.4})
    if (extendIntoShade(blurred, paleSmooth, kernel, ink, region, print, share * p95, level, lit)) break;
  if (std::abs(cv::contourArea(lit)) <= 0.3 * N) {
    if (!filling) return false;
    std::vector<cv::Point> spanned = lit;
    // Grained paper reads as smooth only in parts, and its margin round the
    // print can come apart from a piece of it (its top corner beside the
    // stacked page edges, with the camera turned by 2 degrees): the pieces
    // that carry print count with it. A piece a quarter of its size or more
    // is paper of its own, the facing page's.
    if (!pageFillsTheFrame(lit, grey.size())) {
      std::vector<std::vector<cv::Point>> found, parts;
      cv::findContours(paper.clone(), found, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
      for (auto& part : found) {
        const double a = std::abs(cv::contourArea(part));
        if (a < 0.02 * N || a >= 0.25 * std::abs(cv::contourArea(lit))) continue;
        const cv::Mat inside = filledContour(part, grey.size());
        if (inkShare(ink, inside) <= 0.006) continue;
        parts.push_back(std::move(part));
      }
      if (parts.empty() || !pageFillsTheFrame(lit, grey.size(), &spanned, parts)) return false;
    }
    lit = boxContour(cv::boundingRect(spanned));
  } else if (filling) {
    // Larger, grained paper under a dim light may still read as smooth in
    // parts only: the print's block and the page's shaded foot fall out,
    // and what is left, a third of the frame, fills well under two thirds
    // of its hull. A quad fitted to that hull cuts across the page (a box's
    // printed side and a hand beside a paperback, taken at 0.85 of the
    // light: its corner at half the page's height). Where it spans the
    // frame it is taken whole, as the smaller one is.
    std::vector<cv::Point> hull;
    cv::convexHull(lit, hull);
    if (std::abs(cv::contourArea(lit)) < 0.6 * std::abs(cv::contourArea(hull)) && pageFillsTheFrame(lit, grey.size()))
      lit = boxContour(cv::boundingRect(lit));
  }
  contour = std::move(lit);
  return true;
}

// The four corners of a region's hull that span the largest area; empty
// for a hull of fewer than four corners.
static std::vector<cv::Point> largestQuadOnHull(const std::vector<cv::Point>& region) {
  std::vector<cv::Point> hull, few;
  cv::convexHull(region, hull);
  // Few enough corners that every four of them can be tried.
  for (double tolerance = 0.002; tolerance < 0.05; tolerance *= 2.0) {
    cv::approxPolyDP(hull, few, tolerance * cv::arcLength(hull, true), true);
    if (few.size() <= 24) break;
  }
  const size_t n = few.size();
  if (n < 4) return {};
  double best = -1.0;
  std::vector<cv::Point> corners;
  for (size_t a = 0; a < n; ++a)
    for (size_t b = a + 1; b < n; ++b)
      for (size_t c = b + 1; c < n; ++c)
        for (size_t d = c + 1; d < n; ++d) {
          std::vector<cv::Point> quad{few[a], few[b], few[c], few[d]};
          const double area = std::abs(cv::contourArea(quad));
          if (area > best) {
            best = area;
            corners = std::move(quad);
          }
        }
  return corners;
}

// The quadrilateral turned out, side by side, just far enough to hold the
// points of `outside`: each side cutting them turns about the corner that
// costs the least area, its other corner sliding along the side it meets.
static std::vector<cv::Point> quadHolding(std::vector<cv::Point> quad, const cv::Mat& outside) {
  std::vector<cv::Point> points;
  cv::findNonZero(outside, points);
  if (points.empty() || quad.size() != 4) return quad;
  const auto cross = [](cv::Point2d a, cv::Point2d b) { return a.x * b.y - a.y * b.x; };
  // Each side with the inside on its left as the image shows it (y down):
  // a point beyond a side lies on its other hand.
  const cv::Point2d middle = 0.25 * (cv::Point2d(quad[0]) + cv::Point2d(quad[1]) + cv::Point2d(quad[2]) +
                                     cv::Point2d(quad[3]));
  const bool reversed = cross(cv::Point2d(quad[1] - quad[0]), middle - cv::Point2d(quad[0])) < 0;
  if (reversed) std::reverse(quad.begin(), quad.end());
  const auto meet = [&](cv::Point2d p, cv::Point2d d, cv::Point2d q, cv::Point2d e, cv::Point2d& at) {
    const double den = cross(d, e);
    if (std::abs(den) < 1e-9) return false;
    at = p + d * (cross(q - p, e) / den);
    return true;
  };
  for (int side = 0; side < 4; ++side) {
    std::vector<cv::Point2d> q(quad.begin(), quad.end());
    const cv::Point2d a = q[side], b = q[(side + 1) % 4];
    std::vector<cv::Point2d> beyond;
    for (const cv::Point& p : points)
      if (cross(b - a, cv::Point2d(p) - a) < 0) beyond.emplace_back(p);
    if (beyond.empty()) continue;
    double bestArea = 1e18;
    std::vector<cv::Point2d> best;
    for (int pivotEnd = 0; pivotEnd < 2; ++pivotEnd) {
      const cv::Point2d pivot = pivotEnd == 0 ? a : b;
      cv::Point2d dir = (pivotEnd == 0 ? b : a) - pivot;
      for (const cv::Point2d& p : beyond) {
        const cv::Point2d to = p - pivot;
        // Turn the side outwards onto the point where it lies beyond.
        const double c = cross(dir, to);
        if ((pivotEnd == 0 && c < 0) || (pivotEnd == 1 && c > 0)) dir = to;
      }
      std::vector<cv::Point2d> next = q;
      const int moved = pivotEnd == 0 ? (side + 1) % 4 : side;
      const int along = pivotEnd == 0 ? (side + 2) % 4 : (side + 3) % 4;
      cv::Point2d at;
      if (!meet(pivot, dir, q[moved], q[along] - q[moved], at)) continue;
      next[moved] = at;
      std::vector<cv::Point2f> f(next.begin(), next.end());
      if (!cv::isContourConvex(f)) continue;
      const double area = std::abs(cv::contourArea(f));
      if (area < bestArea) bestArea = area, best = next;
    }
    if (!best.empty())
      for (int i = 0; i < 4; ++i) quad[i] = cv::Point(cvRound(best[i].x), cvRound(best[i].y));
  }
  if (reversed) std::reverse(quad.begin(), quad.end());
  return quad;
}

// A page held up against a window or in front of a sunlit wall is darker
// than the ground behind it: the frame's bright part is sky or wall that
// carries no print, and the paper lies under every level the regions and the
// paper area look at. Its paper is told by its own level instead, the grey
// between the print where print is dense, and the page is the solid, pale,
// smooth area near that level that holds the print. Only where the ground is
// clearly brighter than that paper: on a photo of a page on a desk the paper
// is the brightest part of the frame and this finds nothing.
bool paperDarkerThanItsGround(const cv::Mat& image, std::vector<cv::Point>& contour) {
  contour.clear();
  cv::Mat grey, blurred, hsv;
  cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
  cv::GaussianBlur(grey, blurred, {5, 5}, 0);
  const double N = static_cast<double>(grey.total());
  const int s = std::min(grey.rows, grey.cols);
  const int k = std::max(5, (s / 18) | 1);
  const cv::Mat ink = printMask(grey);
  // Print is dense where a twelfth of a window as wide as a few lines of it
  // is ink; a page's worth of it, a tenth of the frame, must show.
  cv::Mat density;
  cv::blur(ink, density, {k, k});
  const cv::Mat printed = density >= 20;
  if (cv::countNonZero(printed) < 0.1 * N) return false;
  cv::Mat nearInk;
  folica::banded::dilate(ink, nearInk, cv::getStructuringElement(cv::MORPH_RECT, {5, 5}));
  const cv::Mat between = printed & ~nearInk;
  if (cv::countNonZero(between) < 0.02 * N) return false;
  std::vector<uchar> levels;
  levels.reserve(static_cast<size_t>(cv::countNonZero(between)));
  for (int y = 0; y < blurred.rows; ++y) {
    const uchar* b = blurred.ptr<uchar>(y);
    const uchar* m = between.ptr<uchar>(y);
    for (int x = 0; x < blurred.cols; ++x)
      if (m[x]) levels.push_back(b[x]);
  }
  std::nth_element(levels.begin(), levels.begin() + static_cast<long>(levels.size() / 2), levels.end());
  const double paperLevel = levels[levels.size() / 2];
  if (paperLevel < 40.0 || brightestTwentieth(blurred) < 1.6 * paperLevel) return false;
  cv::Mat planes[3];
  cv::cvtColor(image, hsv, cv::COLOR_BGR2HSV);
  cv::split(hsv, planes);
  // The print on the paper is part of the page; an opening as wide as the
  // closing of the paper area parts the page from what only touches it
  // along a thin seam (a window's sill below it, the facing page's strip).
  const cv::Mat band = ((blurred >= 0.75 * paperLevel) & (blurred <= 1.25 * paperLevel) & (planes[1] <= kPaleSaturation) &
                        smoothSurface(grey)) |
                       (ink & printed);
  cv::Mat sheet;
  cv::morphologyEx(closed(band, cv::getStructuringElement(cv::MORPH_ELLIPSE, {5, 5})), sheet, cv::MORPH_OPEN,
                   cv::getStructuringElement(cv::MORPH_ELLIPSE, {k, k}));
  // A page's paper lies about its print, within its margins: what holds the
  // page up (the fingers, the sill it rests on) reaches on beyond them.
  cv::Mat margins;
  folica::banded::dilate(printed, margins, cv::getStructuringElement(cv::MORPH_ELLIPSE, {2 * k + 1, 2 * k + 1}));
  sheet &= margins;
  std::vector<cv::Point> found = largestContour(sheet, 0.15 * N);
  if (found.empty()) return false;
  const cv::Mat region = filledContour(found, grey.size());
  const double print = inkShare(ink, region);
  if (!(print > 0.006 && print < 0.3)) return false;
  // The page holds the print: most of it lies on this paper.
  if (cv::countNonZero(printed & region) < 0.6 * cv::countNonZero(printed)) return false;
  // The paper's outline arches where the page curls and dents where it is
  // held, so lines fitted to its sides miss the corners; the page is the
  // largest quadrilateral on its hull, whose corners are the sheet's.
  const std::vector<cv::Point> corners = largestQuadOnHull(found);
  if (corners.empty()) return false;
  contour = corners;
  return true;
}

// Where the page curls into the gutter its paper falls into shade there and
// the paper's level parts from it, though its rows run on to the fold: the
// quadrilateral then cuts their starts off. A row the quadrilateral holds
// most of is the page's, and the page takes in the rest of it; the facing
// page's rows lie beyond the gutter's blank and stay out.
bool quadHoldsItsRows(const cv::Mat& image, Quad& page) {
  cv::Mat grey;
  cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
  const int s = std::min(grey.rows, grey.cols);
  const cv::Mat ink = printMask(grey);
  std::vector<cv::Point> corners;
  for (const cv::Point2f& p : page) corners.emplace_back(cvRound(p.x), cvRound(p.y));
  const std::vector<cv::Point> before = corners;
  cv::Mat marks, markStats, markCentres;
  const int markCount = cv::connectedComponentsWithStats(ink, marks, markStats, markCentres, 8, CV_32S);
  std::vector<int> heights;
  for (int i = 1; i < markCount; ++i) {
    const int h = markStats.at<int>(i, cv::CC_STAT_HEIGHT), w = markStats.at<int>(i, cv::CC_STAT_WIDTH);
    if (h >= 3 && h <= s / 15 && w <= s / 10) heights.push_back(h);
  }
  if (heights.size() >= 50) {
    std::nth_element(heights.begin(), heights.begin() + static_cast<long>(heights.size() / 2), heights.end());
    const double ch = heights[heights.size() / 2];
    std::vector<uchar> glyph(static_cast<size_t>(markCount), 0);
    for (int i = 1; i < markCount; ++i) {
      const int h = markStats.at<int>(i, cv::CC_STAT_HEIGHT), w = markStats.at<int>(i, cv::CC_STAT_WIDTH);
      if (h >= 0.5 * ch && h <= 2.5 * ch && w <= 4.0 * ch) glyph[static_cast<size_t>(i)] = 255;
    }
    cv::Mat glyphs(grey.size(), CV_8U);
    for (int y = 0; y < grey.rows; ++y) {
      const int* m = marks.ptr<int>(y);
      uchar* g = glyphs.ptr<uchar>(y);
      for (int x = 0; x < grey.cols; ++x) g[x] = glyph[static_cast<size_t>(m[x])];
    }
    cv::Mat rows, rowLabels, rowStats, rowCentres;
    const int gap = std::max(3, static_cast<int>(std::lround(2.2 * ch)));
    cv::morphologyEx(glyphs, rows, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_RECT, {gap, 1}));
    const int rowCount = cv::connectedComponentsWithStats(rows, rowLabels, rowStats, rowCentres, 8, CV_32S);
    for (int round = 0; round < 3; ++round) {
      const cv::Mat quad = filledContour(corners, grey.size());
      std::vector<int> inside(static_cast<size_t>(rowCount), 0);
      for (int y = 0; y < grey.rows; ++y) {
        const int* m = rowLabels.ptr<int>(y);
        const uchar* q = quad.ptr<uchar>(y);
        for (int x = 0; x < grey.cols; ++x)
          if (q[x]) ++inside[static_cast<size_t>(m[x])];
      }
      std::vector<uchar> grown(static_cast<size_t>(rowCount), 0);
      int grownRows = 0;
      for (int i = 1; i < rowCount; ++i) {
        const int w = rowStats.at<int>(i, cv::CC_STAT_WIDTH), h = rowStats.at<int>(i, cv::CC_STAT_HEIGHT);
        const int all = rowStats.at<int>(i, cv::CC_STAT_AREA), in = inside[static_cast<size_t>(i)];
        // A row, not two run together: as thick as a line of print.
        if (w < 8.0 * ch || all > 2.0 * ch * w || h > w) continue;
        if (all - in > 0.02 * all && in >= 0.8 * all) {
          grown[static_cast<size_t>(i)] = 255;
          ++grownRows;
        }
      }
      if (grownRows < 2) break;
      cv::Mat taken(grey.size(), CV_8U);
      for (int y = 0; y < grey.rows; ++y) {
        const int* m = rowLabels.ptr<int>(y);
        uchar* t = taken.ptr<uchar>(y);
        for (int x = 0; x < grey.cols; ++x) t[x] = grown[static_cast<size_t>(m[x])];
      }
      // A glyph's width beyond the row's end: the first letters in the
      // gutter's shade read lighter than the print.
      const int reachOut = 2 * static_cast<int>(std::lround(ch)) + 1;
      folica::banded::dilate(taken, taken, cv::getStructuringElement(cv::MORPH_ELLIPSE, {reachOut, reachOut}));
      corners = quadHolding(corners, taken & ~quad);
    }
  }
  if (corners == before) return false;
  for (size_t i = 0; i < 4; ++i)
    page[i] = cv::Point2f(std::clamp(static_cast<float>(corners[i].x), 0.f, image.cols - 1.f),
                          std::clamp(static_cast<float>(corners[i].y), 0.f, image.rows - 1.f));
  return true;
}

}  // namespace varnel::bookscan::classical
