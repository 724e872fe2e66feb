// Shared by the stages of the classical book detector: the working copy
// under white light, masks of print and of smooth paper, region fills, the
// page records, and lines fitted through points found down a page.

#include <algorithm>
#include <cmath>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "bookscan/detection/classical/stages.h"
#include "imaging/banded_filter.h"

namespace varnel::bookscan::classical {

cv::Mat closed(const cv::Mat& mask, const cv::Mat& kernel) {
  cv::Mat out;
  folica::banded::close(mask, out, kernel);
  return out;
}

PageGeometry plainPage(std::vector<cv::Point2f> outline, const Quad& corners) {
  PageGeometry page;
  page.outline = std::move(outline);
  page.corners = corners;
  page.outputSize = quadSize(corners);
  return page;
}

// The grey level at the 95th percentile of an 8-bit image: where its
// brightest twentieth begins.
int brightestTwentieth(const cv::Mat& grey) {
  int histSize = 256;
  float range[] = {0, 256};
  const float* ranges[] = {range};
  const int channel = 0;
  cv::Mat hist;
  cv::calcHist(&grey, 1, &channel, cv::Mat(), hist, 1, &histSize, ranges);
  double below = 0.0;
  for (int v = 0; v < 256; ++v) {
    below += hist.at<float>(v);
    if (below >= 0.95 * static_cast<double>(grey.total())) return v;
  }
  return 255;
}

// Pixels whose 5 x 5 neighbourhood varies by less than `grain` grey levels.
static cv::Mat smoothPixels(const cv::Mat& grey, double grain) {
  cv::Mat f, mean, meanSquare, spread;
  grey.convertTo(f, CV_32F);
  cv::blur(f, mean, {5, 5});
  cv::blur(f.mul(f), meanSquare, {5, 5});
  cv::sqrt(cv::max(meanSquare - mean.mul(mean), 0.0), spread);
  return spread < grain;
}

std::vector<cv::Point> boxContour(const cv::Rect& box) {
  return {box.tl(), {box.x + box.width - 1, box.y}, box.br() - cv::Point(1, 1), {box.x, box.y + box.height - 1}};
}

cv::Mat filledContour(const std::vector<cv::Point>& contour, cv::Size size) {
  cv::Mat region = cv::Mat::zeros(size, CV_8U);
  cv::drawContours(region, std::vector<std::vector<cv::Point>>{contour}, 0, cv::Scalar(255), cv::FILLED);
  return region;
}

// Dark marks on a lighter ground at the scale of print, `depth` below it.
cv::Mat printMask(const cv::Mat& grey, double depth) {
  const int s = std::min(grey.rows, grey.cols);
  cv::Mat ink;
  folica::banded::adaptiveThreshold(grey, ink, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY_INV, std::max(15, (s / 30) | 1),
                        depth);
  return ink;
}

double inkShare(const cv::Mat& ink, const cv::Mat& region) {
  return cv::countNonZero(ink & region) / std::max(1.0, static_cast<double>(cv::countNonZero(region)));
}

// The median grey level of an 8-bit image under a mask (255 when empty).
int medianLevel(const cv::Mat& grey, const cv::Mat& mask) {
  cv::Mat histogram;
  const int channels[] = {0};
  const int bins[] = {256};
  const float range[] = {0.f, 256.f};
  const float* ranges[] = {range};
  cv::calcHist(&grey, 1, channels, mask, histogram, 1, bins, ranges);
  const double half = 0.5 * cv::sum(histogram)[0];
  double seen = 0.0;
  for (int level = 0; level < 256; ++level)
    if ((seen += histogram.at<float>(level)) > half) return level;
  return 255;
}

// The disc the looks close a binarised photo with before reading its
// regions: a 45th of the photo's shorter side, odd, at least 3 px.
cv::Mat regionClosing(int shorterSide) {
  const int d = std::max(3, (shorterSide / 45) | 1);
  return cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(d, d));
}

// A region whose bounding box reaches any edge of the frame.
bool touchesFrame(const cv::Rect& bounds, cv::Size frame) {
  return bounds.x <= 0 || bounds.y <= 0 || bounds.x + bounds.width >= frame.width ||
         bounds.y + bounds.height >= frame.height;
}

// Where the surface is smooth somewhere nearby. Paper is smooth between its
// print, while a light desk of concrete or stone is grained all over and can
// be as bright and colourless as the sheet on it; windows of grain alone are
// cleared.
cv::Mat smoothSurface(const cv::Mat& grey, double grain) {
  const cv::Mat smooth = smoothPixels(grey, grain);
  cv::Mat share;
  const int w = std::max(5, (std::min(grey.rows, grey.cols) / 36) | 1);
  cv::blur(smooth, share, {w, w});
  return share >= 26;
}

// The part of `sheet` beyond `region` and a band along its border (a 36th
// of the frame wide), where what the region's own outline leaves is not
// counted.
cv::Mat beyondBorder(const cv::Mat& region, const cv::Mat& sheet) {
  const int s = std::min(region.rows, region.cols);
  const int k = std::max(5, (s / 36) | 1);
  cv::Mat grown;
  folica::banded::dilate(region, grown, cv::getStructuringElement(cv::MORPH_ELLIPSE, {k, k}));
  return sheet & ~grown;
}

// Where the closing of the paper area may reach: near a smooth surface. A
// pale speckled counter of stone is grained all over but for a few smooth
// spots; the closing of the paper (a `k` wide disc) bridges them to the
// sheet and the page takes in a ring of counter. The page's paper is smooth
// between its print, so within a third of the closing of it the sheet
// keeps all of its paper and print.
cv::Mat nearSmoothSurface(const cv::Mat& smooth, int k) {
  const int reach = std::max(3, (k / 3) | 1);
  cv::Mat near;
  folica::banded::dilate(smooth, near, cv::getStructuringElement(cv::MORPH_ELLIPSE, {reach, reach}));
  return near;
}

// Ends both pages of a split spread at the straight gutter line from x = top
// on the first row to x = bottom on the last row of the region's rectified
// view, instead of at the boxes' farthest column.
void endPagesAtLine(DetectionResult& split, const Quad& quad, double top, double bottom) {
  const cv::Size size = quadSize(quad);
  const float W = static_cast<float>(size.width - 1), H = static_cast<float>(size.height - 1);
  std::vector<cv::Point2f> ends = {{std::clamp(static_cast<float>(top), 0.f, W), 0.f},
                                   {std::clamp(static_cast<float>(bottom), 0.f, W), H}};
  cv::perspectiveTransform(ends, ends, quadHomography(quad).inv());
  PageGeometry& left = split.pages[0];
  PageGeometry& right = split.pages[1];
  left.corners[1] = right.corners[0] = ends[0];
  left.corners[2] = right.corners[3] = ends[1];
  left.outputSize = quadSize(left.corners);
  right.outputSize = quadSize(right.corners);
}

// A vertical cut of the region's rectified view at column x.
SpinePath straightCut(double x, const Quad& quad) {
  SpinePath cut;
  cut.points = {{static_cast<float>(x), 0.0f}, {static_cast<float>(x), static_cast<float>(quadSize(quad).height - 1)}};
  return cut;
}

// Corners of a page that lie on the photo's border: the frame cuts it there.
int cornersOnTheBorder(const PageGeometry& page, const cv::Mat& image) {
  int corners = 0;
  for (const cv::Point2f& c : page.corners)
    corners += c.x <= 1.5f || c.y <= 1.5f || c.x >= image.cols - 2.5f || c.y >= image.rows - 2.5f;
  return corners;
}

double pageArea(const PageGeometry& page) {
  return std::abs(cv::contourArea(std::vector<cv::Point2f>(page.corners.begin(), page.corners.end())));
}

int glyphRows(const cv::Mat& ink, cv::Size page, std::vector<double>* rows, std::vector<int>* heights) {
  cv::Mat labels, stats, centroids;
  const int n = cv::connectedComponentsWithStats(ink, labels, stats, centroids, 8, CV_32S);
  int glyphs = 0;
  for (int i = 1; i < n; ++i) {
    const int w = stats.at<int>(i, cv::CC_STAT_WIDTH), h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
    if (h < std::max(3.0, 0.005 * page.height) || h > 0.045 * page.height || w > 0.06 * page.width ||
        stats.at<int>(i, cv::CC_STAT_AREA) < 5)
      continue;
    ++glyphs;
    if (rows != nullptr) rows->push_back(centroids.at<double>(i, 1));
    if (heights != nullptr) heights->push_back(h);
  }
  return glyphs;
}

// The least-squares line x = offset + slope * y through `points`; false
// with fewer than `least` of them or all at one height.
bool fitColumnLine(const std::vector<cv::Point2f>& points, size_t least, double& slope, double& offset) {
  double n = 0, sy = 0, sx = 0, syy = 0, sxy = 0;
  for (const cv::Point2f& q : points)
    n += 1, sy += q.y, sx += q.x, syy += static_cast<double>(q.y) * q.y, sxy += static_cast<double>(q.x) * q.y;
  const double det = n * syy - sy * sy;
  if (points.size() < least || det <= 1e-9) return false;
  slope = (n * sxy - sx * sy) / det;
  offset = (sx - slope * sy) / n;
  return true;
}

// The column line most of `cuts` agree with (x as a function of y): refitted
// three times to the cuts within 1.5 % of the width of the last fit (or
// `within` columns, where given), then held to at least `least` of them, a
// lean of at most `lean` and a scatter of at most 1 % of the width (or
// `within`). The first fit is to all the cuts; where a stretch of them
// strays far enough to draw that fit off the rest (a trace leaving the fold
// for a curl or a ribbon along a third of its length), the refits start
// again from the cuts within reach of the line through the pair of cuts that
// most others agree with.
bool agreeingColumnLine(const std::vector<cv::Point2f>& cuts, size_t least, double lean, int W, double& slope,
                        double& offset, double within) {
  const double reach = within > 0.0 ? within : 0.015 * W, scatter = within > 0.0 ? within : 0.01 * W;
  const auto nearLine = [&](double a, double b) {
    std::vector<cv::Point2f> near;
    for (const cv::Point2f& q : cuts)
      if (std::abs(q.x - (a + b * q.y)) <= reach) near.push_back(q);
    return near;
  };
  for (const bool fromPair : {false, true}) {
    std::vector<cv::Point2f> kept = cuts;
    if (fromPair) {
      size_t most = 0;
      for (size_t i = 0; i < cuts.size(); ++i)
        for (size_t j = i + 1; j < cuts.size(); ++j) {
          const double dy = cuts[j].y - cuts[i].y;
          if (std::abs(dy) < 1e-6 || std::abs((cuts[j].x - cuts[i].x) / dy) > lean) continue;
          const double b = (cuts[j].x - cuts[i].x) / dy;
          std::vector<cv::Point2f> near = nearLine(cuts[i].x - b * cuts[i].y, b);
          if (near.size() > most) most = near.size(), kept = std::move(near);
        }
    }
    bool fitted = true;
    for (int round = 0; round < 3 && fitted; ++round) {
      fitted = fitColumnLine(kept, least, slope, offset);
      if (fitted) kept = nearLine(offset, slope);
    }
    if (!fitted || kept.size() < least || std::abs(slope) > lean) continue;
    double spread = 0.0;
    for (const cv::Point2f& q : kept) spread += std::pow(q.x - (offset + slope * q.y), 2);
    if (std::sqrt(spread / kept.size()) <= scatter) return true;
  }
  return false;
}

}  // namespace varnel::bookscan::classical

namespace varnel::bookscan {

// The entry points call on the stages.
using namespace classical;

double rectIoU(const cv::Rect& a, const cv::Rect& b) {
  double inter = 0.0;
  if (a.width > 0 && a.height > 0 && b.width > 0 && b.height > 0) inter = (a & b).area();
  return inter / std::max(1.0, static_cast<double>(a.area()) + b.area() - inter);
}

float outlineEdgeAt(const cv::Mat& mask, int column, bool fromTop) {
  const int lo = std::max(column, 2) - 2;
  const int hi = std::min(column + 2, mask.cols - 1);
  if (lo > hi || mask.rows == 0) return -1.0f;
  const std::vector<int> found = firstRowsOf(mask, lo, hi, fromTop);
  return found.empty() ? -1.0f : static_cast<float>(found[found.size() / 2]);
}

// The share of a photo's paper level (grey at 0.65 of its brightest
// twentieth or above, as the paper area counts it) whose colour fails the
// paper area's colourless test.
static double colouredPaperShare(const cv::Mat& image, const cv::Mat& grey) {
  cv::Mat blurred, hsv;
  cv::GaussianBlur(grey, blurred, {5, 5}, 0);
  const cv::Mat paper = blurred > 0.65 * brightestTwentieth(blurred);
  const int n = cv::countNonZero(paper);
  if (n == 0) return 0.0;
  cv::cvtColor(image, hsv, cv::COLOR_BGR2HSV);
  cv::Mat saturation;
  cv::extractChannel(hsv, saturation, 1);
  return cv::countNonZero(paper & (saturation > kPaleSaturation)) / static_cast<double>(n);
}

// A capture is exposed for the page, under white light: the brightest part
// of a photo of a page, its paper, is bright and grey within a few percent
// (yellowed paper or sunlight a little more). Under a warm lamp or a cold
// screen its channels part by half or more: the paper fails the colourless
// test of the paper area and falls below the brightness levels of the
// candidates. An underexposed photo puts the paper below those levels too.
// The working copy is scaled, channel by channel for a tint, so that the
// brightest part turns grey at its brightest channel, or as a whole so that
// a dim grey paper is as bright as in a usual capture (about 220 in its
// brightest channel). The brightest part must be mostly smooth, as paper is
// between its print, and not near black.
// A wooden or fabric desk with no page on it is coloured, not tinted: its
// brightest part is grained or dim, and it keeps its colour. A photo under
// white light of usual strength is left exactly as it is.
bool neutraliseLight(cv::Mat& image) {
  if (image.type() != CV_8UC3 || image.total() < 64) return false;
  cv::Mat grey;
  cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
  const cv::Mat brightest = grey >= brightestTwentieth(grey);
  const cv::Scalar paper = cv::mean(image, brightest);
  const double top = std::max({paper[0], paper[1], paper[2]});
  const double low = std::min({paper[0], paper[1], paper[2]});
  // Where the brightest channel clips, the camera held less of the tint than
  // the light gave: a warm lamp's red runs past 255 while the other channels
  // still rise, so the measured parting is the least it can be: a
  // cookbook spread under a warm lamp parted by 1.20 as taken and by 1.195
  // with the camera turned a few degrees, and left as it was, its paper
  // fell apart round its pictures and one of them was taken for the page.
  // The same spread taken a little darker no longer clips, while its
  // paper's colour stays as it was: there the tint shows in the paper itself,
  // most of whose level then fails the paper area's colourless test (0.6 to
  // 0.8 of it on the lamp-lit cookbook spreads, at most a third on pages
  // whose brightest part parts as far under daylight), and the paper area
  // finds no page.
  const bool clipped = top >= 250.0;
  const bool tinted =
      top >= 150.0 && (top >= 1.3 * low || (top >= 1.18 * low && (clipped || colouredPaperShare(image, grey) >= 0.5)));
  const bool dim = top >= 60.0 && top < 160.0 && top < 1.3 * low;
  if (!tinted && !dim) return false;
  if (cv::countNonZero(smoothPixels(grey, kSmoothGrain) & brightest) < 0.55 * cv::countNonZero(brightest)) return false;
  cv::Scalar gains = cv::Scalar::all(std::min(2.5, 220.0 / top));
  // No channel is raised more than four times: coloured party lights leave
  // some channels nearly empty.
  if (tinted)
    for (int c = 0; c < 3; ++c) gains[c] = top / std::max(paper[c], top / 4.0);
  cv::Mat balanced;
  cv::multiply(image, gains, balanced);
  image = balanced;
  return true;
}

}  // namespace varnel::bookscan
