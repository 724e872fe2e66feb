/*
 * Cleans a pair of flattened book pages, or a single one, along the gutter, the outer edge and the
 * bottom, using the photograph they came from. The last cleanBookGutter overload drives it: gutter
 * columns are cropped first, then the crease is repainted, foreign layers at the outer edge are
 * whitened, and each page gets its bottom pass. Image, coverage and grid describe the same pixels,
 * so every stage changes them together; painted pixels get coverage 0. Stages work on copies and
 * assign them last, so an exception costs that stage's pixel changes only, while ProcessingStopped
 * is passed on to the caller.
 */
#include "bookscan/cleanup/page_cleanup.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include <opencv2/imgproc.hpp>

#include "bookscan/control/book_math.h"
#include "bookscan/cleanup/page_cleanup_internal.h"
#include "bookscan/surface/page_surface.h"
#include "bookscan/control/processing.h"
#include "imaging/banded_filter.h"

namespace varnel::bookscan {

namespace cleanup {

using detail::oddRound;
using detail::roundEven;

namespace {

// Coverage below this counts as not fully backed by the photograph. It sits just under 1 to absorb
// float error, yet a matted pixel with weight 254/255 = 0.996 still counts as partial.
constexpr float kFull = 0.999f;

// The channels are in BGR order and the weights add up to 1, so the result stays in 0..255 and can
// be compared with grey thresholds such as 145.
double luminance(const cv::Vec3b& c) { return 0.114 * c[0] + 0.587 * c[1] + 0.299 * c[2]; }

// The uchar operands are promoted to int before the subtraction, so the difference cannot wrap
// around.
int maxChannelDiff(const cv::Vec3b& a, const cv::Vec3b& b) {
  return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
}

// Every pixel of the 5x5 block around (x, y) lies within `tolerance` of c.
bool uniformBlock(const cv::Mat& image, int x, int y, const cv::Vec3b& c, int tolerance) {
  // The centre must lie at least two pixels inside the image on each side, because the loop does
  // no bounds check; both callers test this on the rounded source position first.
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx)
      if (maxChannelDiff(image.at<cv::Vec3b>(y + dy, x + dx), c) > tolerance) return false;
  return true;
}

// Share of pixels below kFull. A partly covered pixel counts in full, and an empty coverage matrix
// means there is nothing invalid.
double invalidShare(const cv::Mat& coverage) {
  if (coverage.empty()) return 0.0;
  int below = 0;
  for (int y = 0; y < coverage.rows; ++y) {
    const float* row = coverage.ptr<float>(y);
    for (int x = 0; x < coverage.cols; ++x) below += row[x] < kFull ? 1 : 0;
  }
  return static_cast<double>(below) / static_cast<double>(coverage.total());
}

// A pixel is ink when it is at least 15 levels darker than the Gaussian mean around it, so slow
// shading towards the gutter does not turn into ink. The window grows with the page, about 50
// pixels at 2000 rows, and has to be odd for the threshold call.
cv::Mat inkMask(const cv::Mat& grey) {
  cv::Mat ink;
  folica::banded::adaptiveThreshold(grey, ink, 255, cv::ADAPTIVE_THRESH_GAUSSIAN_C, cv::THRESH_BINARY_INV,
                        std::max(25, oddRound(0.025 * grey.rows)), 15);
  return ink;
}

// Label 0 is the background and is included in count, which is why the loops over components start
// at 1.
struct Components {
  cv::Mat labels, stats;
  int count = 0;
  int x(int i) const { return stats.at<int>(i, cv::CC_STAT_LEFT); }
  int y(int i) const { return stats.at<int>(i, cv::CC_STAT_TOP); }
  int w(int i) const { return stats.at<int>(i, cv::CC_STAT_WIDTH); }
  int h(int i) const { return stats.at<int>(i, cv::CC_STAT_HEIGHT); }
  int area(int i) const { return stats.at<int>(i, cv::CC_STAT_AREA); }
};

// Eight-way connectivity keeps strokes that touch only diagonally in one component.
Components label(const cv::Mat& mask) {
  Components c;
  cv::Mat centroids;
  c.count = folica::banded::connectedComponentsWithStats(mask, c.labels, c.stats, centroids, 8);
  return c;
}

// Text height of the ink components of a page region, as the gutter passes
// measure it.
double textHeight(const Components& comps, int rows, int cols) {
  // Takes the median height of components that are glyph-sized relative to the whole page; with
  // 2000 rows and 1400 columns that means heights from 8 to below 90 and widths from 4 to below
  // 84. Specks, rules and pictures therefore do not shift it. Callers derive their paddings and
  // limits from the result, so it never drops below 12, even without any text.
  std::vector<double> heights;
  for (int i = 1; i < comps.count; ++i) {
    const int h = comps.h(i), w = comps.w(i);
    if (h >= 8 && h < 0.045 * rows && w >= 4 && w < 0.06 * cols && comps.area(i) >= 24) heights.push_back(h);
  }
  if (heights.empty()) return 12.0;
  return std::max(12.0, interpolatedQuantile(heights, 0.5));
}

// Keeps the number of grid columns but spreads them over the kept pixel range. With 1001 pixel
// columns, 11 grid columns, x0 = 100 and newW = 901, the first column reads old position 10 * 100
// / 1000 = 1 and the last reads 10 * 1000 / 1000 = 10. The grid needs at least two columns.
cv::Mat resampleGridColumns(const cv::Mat& grid, int x0, int newW, int cols) {
  if (grid.empty()) return cv::Mat();
  cv::Mat out(grid.size(), grid.type());
  const int gc = grid.cols;
  for (int c = 0; c < gc; ++c) {
    const double p = (gc - 1) * ((static_cast<double>(c) * (newW - 1) / (gc - 1) + x0) / (cols - 1));
    // At the right end p can equal gc - 1; the cap then gives i0 = gc - 2 with f = 1, so i0 + 1
    // stays inside the grid.
    const int i0 = std::min(static_cast<int>(p), gc - 2);
    const float f = static_cast<float>(p - i0);
    for (int r = 0; r < grid.rows; ++r)
      out.at<cv::Vec2f>(r, c) = grid.at<cv::Vec2f>(r, i0) * (1.f - f) + grid.at<cv::Vec2f>(r, i0 + 1) * f;
  }
  return out;
}

bool pageQualifies(const DewarpResult& page) {
  return page.ok && !page.contentRisk && page.image.type() == CV_8UC3 && page.image.cols >= 300 &&
         page.image.rows >= 400;
}

// Verified crease evidence of a page whose crease the pipeline already
// replaced by sampled paper; false when the crease rows are too sparse.
bool verifiedCreaseEvidence(const DewarpResult& page, const cv::Mat& creaseMask, bool gutterOnRight,
                            GutterMarginEvidence& out) {
  // On success the evidence replaces that of analyzeGutterMargin for this page; on false the
  // caller keeps the earlier one. All later work happens in a strip as wide as 6.5% of the page
  // beside the gutter.
  const int rows = page.image.rows, cols = page.image.cols;
  cv::Mat grey;
  cv::cvtColor(page.image, grey, cv::COLOR_BGR2GRAY);
  const Components whole = label(inkMask(grey));
  const double th = textHeight(whole, rows, cols);
  const int pad = std::max(12, roundEven(0.4 * th));

  const int left = roundEven(0.065 * cols);
  // The strip starts as the middle band of the page and is widened by the loop below to take in
  // glyph-sized components above or below it, plus padding. Headers and footers then also get a
  // say in how far the crop may go.
  int top = roundEven(0.065 * rows), bottom = roundEven(0.965 * rows);
  for (int i = 1; i < whole.count; ++i) {
    const int x = whole.x(i), y = whole.y(i), w = whole.w(i), h = whole.h(i);
    if (x > left && x + w < cols - left && y > 0 && y + h < rows && h >= 0.4 * th && h < 2.5 * th &&
        w >= 0.2 * th && w < 2.5 * th && whole.area(i) >= 1.5 * th) {
      top = std::min(top, std::max(1, y - pad));
      bottom = std::max(bottom, std::min(y + h + pad, rows - 1));
    }
  }
  const int stripH = bottom - top;
  if (left <= 0 || stripH <= 0) return false;
  const cv::Rect strip(gutterOnRight ? cols - left : 0, top, left, stripH);
  cv::Mat notCrease = 255 - creaseMask(strip);
  cv::Mat g = grey(strip).clone(), cov = page.coverage(strip).clone();
  // The right-hand gutter is mirrored so that x = 0 is the gutter edge in both cases. Mask, grey
  // and coverage must be flipped together, and the clones keep the page itself from being flipped.
  if (gutterOnRight) {
    cv::flip(notCrease, notCrease, 1);
    cv::flip(g, g, 1);
    cv::flip(cov, cov, 1);
  }

  // A vertical closing about two text heights tall fills dark marks shorter than itself, while a
  // long crease shadow stays dark. The difference to the original therefore shows short marks such
  // as letters and leaves the shadow out.
  const int k = std::max(3, oddRound(2 * th));
  const cv::Mat kernel = cv::Mat::ones(k, 1, CV_8U);
  cv::Mat closed;
  cv::morphologyEx(g, closed, cv::MORPH_CLOSE, kernel, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT,
                   cv::morphologyDefaultBorderValue());
  cv::Mat candidates = ((closed - g) > 18) & (notCrease != 0);
  const Components cand = label(candidates);
  std::vector<char> printed(cand.count, 0);
  {
    // A candidate counts as print if it has a pixel darker than 100 or is large enough; with a
    // text height of 30 that means at least 7 wide and 5 high. Low pieces touching the strip's top
    // or bottom are skipped, since they may be cut-off remains.
    std::vector<char> darkPixel(cand.count, 0);
    for (int y = 0; y < stripH; ++y)
      for (int x = 0; x < left; ++x) {
        const int l = cand.labels.at<int>(y, x);
        if (l > 0 && g.at<uchar>(y, x) < 100) darkPixel[l] = 1;
      }
    for (int i = 1; i < cand.count; ++i) {
      const bool touches = cand.y(i) == 0 || cand.y(i) + cand.h(i) == stripH;
      if (touches && cand.h(i) < 0.4 * th) continue;
      printed[i] = darkPixel[i] || (cand.w(i) >= 0.22 * th && cand.h(i) >= 0.15 * th);
    }
  }

  // A row counts only where a pixel is both in the crease mask and at coverage 0, that is,
  // actually painted over. maxX remembers how far from the gutter such pixels reach. Fewer than
  // 65% of the rows is too little to call the crease continuous.
  int creaseRows = 0, maxX = -1;
  for (int y = 0; y < stripH; ++y) {
    bool any = false;
    for (int x = 0; x < left; ++x)
      if (cov.at<float>(y, x) == 0.f && notCrease.at<uchar>(y, x) == 0) {
        any = true;
        maxX = std::max(maxX, x);
      }
    creaseRows += any ? 1 : 0;
  }
  if (creaseRows < 0.65 * stripH) return false;

  // Tracks are connected areas outside the crease mask, with vertical gaps up to about two text
  // heights bridged. The OR makes sure no pixel outside the crease is lost from them.
  cv::Mat tracksIn;
  cv::morphologyEx(notCrease, tracksIn, cv::MORPH_CLOSE, kernel, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT,
                   cv::morphologyDefaultBorderValue());
  tracksIn |= notCrease;
  const Components tracks = label(tracksIn);
  std::vector<char> accepted(tracks.count, 0);
  std::string diagnostics;
  int extent = maxX;
  for (int i = 1; i < tracks.count; ++i) {
    const int x = tracks.x(i), w = tracks.w(i);
    // Only a narrow track can be cropped along with the crease: it spans 85% of the strip, begins
    // no more than pad beyond the crease and ends before the strip's far side. The paper that
    // continues into the page reaches that far side and so fails here.
    if (tracks.h(i) < 0.85 * stripH || x > maxX + pad || x + w >= left - pad) continue;
    std::vector<double> extents;
    bool printVeto = false;
    for (int y = tracks.y(i); y < tracks.y(i) + tracks.h(i); ++y) {
      int first = -1, last = -1;
      for (int xx = x; xx < x + w; ++xx) {
        if (tracks.labels.at<int>(y, xx) != i) continue;
        if (first < 0) first = xx;
        last = xx;
        const int l = cand.labels.at<int>(y, xx);
        // Print inside a track rules the whole track out. Pixels with coverage 0 are ignored
        // because their colour is painted and no longer shows what the page had there.
        if (l > 0 && printed[l] && cov.at<float>(y, xx) > 0.f) printVeto = true;
      }
      if (first >= 0) extents.push_back(last - first + 1);
    }
    diagnostics += " rollTrack=" + std::to_string(x) + "," + std::to_string(w) +
                   ",printVeto=" + std::to_string(printVeto ? 1 : 0);
    if (printVeto) continue;
    // The widest row may exceed the median row by at most 14 pixels or 0.4 text heights, whichever
    // is larger. A bulge beyond that suggests something attached to the track, so the track is not
    // given up.
    bool straight = extents.empty();
    if (!straight) {
      const double most = *std::max_element(extents.begin(), extents.end());
      straight = most - interpolatedQuantile(extents, 0.5) <= std::max(14.0, 0.4 * th);
    }
    if (!straight) continue;
    accepted[i] = 1;
    extent = std::max(extent, x + w - 1);
  }
  // The wish is the far end of crease and accepted tracks plus padding, capped at the strip width.
  // An extent of 9 with a pad of 12 asks for 21 columns.
  out.requestedPixels = std::min(left, extent + pad);

  // What remains after removing the crease and the accepted tracks must not be cropped.
  // accepted[0] stays 0, so the background label clears nothing.
  cv::Mat protectedMask = notCrease.clone();
  for (int y = 0; y < stripH; ++y)
    for (int x = 0; x < left; ++x)
      if (accepted[tracks.labels.at<int>(y, x)]) protectedMask.at<uchar>(y, x) = 0;
  const Components prot = label(protectedMask);
  std::vector<char> darkProt(prot.count, 0);
  for (int y = 0; y < stripH; ++y)
    for (int x = 0; x < left; ++x) {
      const int l = prot.labels.at<int>(y, x);
      if (l > 0 && g.at<uchar>(y, x) < 140) darkProt[l] = 1;
    }
  // Finds the protected component nearest to the gutter. Faint specks are ignored: a component
  // needs a pixel darker than 140 or a side of at least 0.2 text heights.
  int limit = left;
  for (int i = 1; i < prot.count; ++i) {
    if (!(darkProt[i] || prot.h(i) >= 0.2 * th || prot.w(i) >= 0.2 * th) || prot.x(i) >= limit) continue;
    diagnostics += " protected=" + std::to_string(prot.x(i)) + "," + std::to_string(prot.y(i)) + "," +
                   std::to_string(prot.w(i)) + "," + std::to_string(prot.h(i));
    limit = prot.x(i);
  }
  // The crop stops pad columns short of the nearest protected component. With 21 requested and pad
  // 12, a limit of 25 allows 13 columns, and a limit of 12 or less allows none.
  out.safePixels = std::max(0, std::min(out.requestedPixels, limit - pad));
  // The row test above has already proved a continuous crease, so the score is set to its maximum
  // and passes the 0.65 check in cleanBookGutter.
  out.score = 1.0;
  out.diagnostics = diagnostics;
  return true;
}

}  // namespace

// Sorts the caller's vector in place, so its order is gone afterwards. Between two neighbours the
// value is interpolated: for {10, 20, 40} and q = 0.75 the position is 1.5 and the result 30. An
// empty vector gives 0, so callers for which 0 would be misleading check the size themselves.
double interpolatedQuantile(std::vector<double>& values, double q) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const double p = (static_cast<double>(values.size()) - 1.0) * q;
  const size_t i = static_cast<size_t>(std::floor(p));
  const double next = i + 1 < values.size() ? values[i + 1] : values[i];
  return values[i] + (p - static_cast<double>(i)) * (next - values[i]);
}

SourceCoordinates::SourceCoordinates(const DewarpResult& page, const PageGeometry& geometry, cv::Size source)
    : page_(page) {
  // Builds the matrix that takes grid values to photograph pixels. For a model page, grid values
  // of plus or minus 0.92 land on the four page corners, in the order top left, top right, bottom
  // right, bottom left; larger values reach beyond the page.
  if (page.usedModel) {
    const cv::Point2f from[4] = {{-0.92f, -0.92f}, {0.92f, -0.92f}, {0.92f, 0.92f}, {-0.92f, 0.92f}};
    const cv::Point2f to[4] = {geometry.corners[0], geometry.corners[1], geometry.corners[2], geometry.corners[3]};
    const cv::Mat h = cv::getPerspectiveTransform(from, to);
    for (int i = 0; i < 9; ++i) h_[i] = h.at<double>(i / 3, i % 3);
  } else {
    // Without the model, grid values from -1 to 1 span the whole photograph: at width 1001, a is
    // 500, so -1 maps to 0 and 1 maps to 1000.
    const double a = (source.width - 1) * 0.5, b = (source.height - 1) * 0.5;
    const double h[9] = {a, 0, a, 0, b, b, 0, 0, 1};
    std::copy(h, h + 9, h_);
  }
}

// Maps a page pixel to the photograph in two steps: bilinear lookup in the grid, then the
// perspective matrix. The grid may have the page's size or be coarser, in which case the pixel
// position is scaled to it first. It needs at least two rows and two columns.
cv::Point2f SourceCoordinates::at(float x, float y) const {
  const cv::Mat& grid = page_.grid;
  const int cols = page_.image.cols, rows = page_.image.rows;
  const float gx = grid.cols != cols ? x / static_cast<float>(cols - 1) * static_cast<float>(grid.cols - 1) : x;
  const float gy = grid.rows != rows ? y / static_cast<float>(rows - 1) * static_cast<float>(grid.rows - 1) : y;
  // The cell index is clamped so that the neighbours i + 1 and j + 1 exist; on the last column fx
  // simply becomes 1. The fractions are not clamped, so positions outside the page are
  // extrapolated from the border cell.
  const int i = std::clamp(static_cast<int>(gx), 0, grid.cols - 2);
  const int j = std::clamp(static_cast<int>(gy), 0, grid.rows - 2);
  const float fx = gx - static_cast<float>(i), fy = gy - static_cast<float>(j);
  const cv::Vec2f g00 = grid.at<cv::Vec2f>(j, i), g01 = grid.at<cv::Vec2f>(j, i + 1);
  const cv::Vec2f g10 = grid.at<cv::Vec2f>(j + 1, i), g11 = grid.at<cv::Vec2f>(j + 1, i + 1);
  const cv::Vec2f uv = (1.f - fy) * ((1.f - fx) * g00 + fx * g01) + fy * ((1.f - fx) * g10 + fx * g11);
  const double u = uv[0], v = uv[1];
  const double w = h_[6] * u + h_[7] * v + h_[8];
  // A divisor near zero would send the point to infinity. The exception ends the running stage,
  // and cleanBookGutter keeps the page as it was before that stage.
  if (!std::isfinite(w) || std::abs(w) < 1e-9) throw std::runtime_error("singular bottom-margin source mapping");
  return {static_cast<float>((h_[0] * u + h_[1] * v + h_[2]) / w),
          static_cast<float>((h_[3] * u + h_[4] * v + h_[5]) / w)};
}

bool sampleSource(const cv::Mat& source, cv::Point2f p, cv::Vec3b& out) {
  // NaN has to be tested explicitly because it would pass all the range comparisons. The upper
  // bound leaves room for the right and lower neighbour: with 100 columns 98.9 is accepted and
  // 99.0 is not. On false, out is left untouched.
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || p.x < 0.f || p.y < 0.f ||
      p.x >= static_cast<float>(source.cols - 1) || p.y >= static_cast<float>(source.rows - 1))
    return false;
  const int ix = static_cast<int>(p.x), iy = static_cast<int>(p.y);
  const float fx = p.x - static_cast<float>(ix), fy = p.y - static_cast<float>(iy);
  const cv::Vec3b* r0 = source.ptr<cv::Vec3b>(iy);
  const cv::Vec3b* r1 = source.ptr<cv::Vec3b>(iy + 1);
  for (int c = 0; c < 3; ++c) {
    const float v = ((1.f - fx) * r0[ix][c] + fx * r0[ix + 1][c]) * (1.f - fy) +
                    ((1.f - fx) * r1[ix][c] + fx * r1[ix + 1][c]) * fy;
    out[c] = cv::saturate_cast<uchar>(cvRound(v));
  }
  return true;
}

// Judges the gutter from the page image alone. The score is the share of rows with a clear shadow,
// requestedPixels is the width worth cutting, and safePixels is what can be cut before anything
// that looks like print. Distances count from the gutter edge on either side.
GutterMarginEvidence analyzeGutterMargin(const cv::Mat& page, bool gutterOnRight) {
  GutterMarginEvidence ev;
  const int rows = page.rows, cols = page.cols;
  cv::Mat grey, blurred;
  cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
  cv::boxFilter(grey, blurred, -1, cv::Size(7, 1), cv::Point(-1, -1), true, cv::BORDER_REFLECT_101);
  const int margin = std::max(8, roundEven(0.065 * cols));
  const int y0 = roundEven(0.065 * rows), y1 = roundEven(0.965 * rows), rc = y1 - y0;
  auto column = [&](int j) { return gutterOnRight ? cols - 1 - j : j; };
  // Each row is compared with its own paper, sampled 4% to 5% of the width away from the gutter,
  // so uneven lighting from top to bottom does not matter. At 1000 columns that is columns 40 to
  // 50, inside a margin of 65.
  const int paperFrom = roundEven(0.04 * cols), paperTo = roundEven(0.05 * cols);
  const int brightRun = std::max(6, roundEven(0.004 * cols));

  int darkRows = 0;
  std::vector<double> widths;
  std::vector<double> paper;
  for (int y = y0; y < y1; ++y) {
    const uchar* g = grey.ptr<uchar>(y);
    const uchar* b = blurred.ptr<uchar>(y);
    paper.clear();
    for (int j = paperFrom; j <= paperTo; ++j) paper.push_back(g[column(j)]);
    const double level = paper.empty() ? 0.0 : interpolatedQuantile(paper, 0.5);
    // For the score a row needs one pixel below 60% of its paper level, which a mild tint does not
    // reach.
    for (int j = 0; j < margin; ++j)
      if (b[column(j)] < 0.6 * level) {
        ++darkRows;
        break;
      }
    // The width of the dark band uses a weaker test, 10 levels below paper. A short bright gap
    // does not end the band; only brightRun bright pixels in a row do.
    int firstDark = -1, lastDark = -1, run = 0;
    for (int j = 0; j < margin; ++j) {
      const bool dark = b[column(j)] < level - 10;
      if (firstDark < 0) {
        if (!dark) continue;
        firstDark = j;
      }
      if (dark) {
        lastDark = j;
        run = 0;
      } else if (++run >= brightRun) {
        break;
      }
    }
    // A band that begins beyond the first third of the margin is not tied to the gutter edge and
    // gives no width.
    if (firstDark >= 0 && firstDark <= margin / 3) widths.push_back(lastDark);
  }
  ev.score = static_cast<double>(darkRows) / std::max(1, rc);
  // With widths from fewer than 45% of the rows, only the score is reported. It can still count,
  // because cleanBookGutter takes the better score of the two pages.
  if (static_cast<int>(widths.size()) < static_cast<int>(std::floor(0.45 * rc))) return ev;
  const double q99 = interpolatedQuantile(widths, 0.99);
  // The 99% quantile ignores a few extreme rows. Eight pixels are added and the sum is rounded up
  // to a multiple of 4: 21 becomes 29 and then 32, capped at the margin.
  ev.requestedPixels = std::min(margin, 4 * static_cast<int>(std::ceil((q99 + 8.0) / 4.0)));

  // Ink is thresholded on the full page and cut to the band afterwards, so the local mean near the
  // band's ends sees real pixels. Component rows are relative to y0 from here on.
  const Components comps = label(inkMask(grey)(cv::Range(y0, y1), cv::Range::all()).clone());
  const double th = textHeight(comps, rows, cols);
  const int pad = std::max(12, roundEven(0.4 * th));
  const double nearGutter = std::max(4.0, 0.15 * th), thin = std::max(3.0, 0.12 * th);
  auto distance = [&](int i) { return gutterOnRight ? cols - (comps.x(i) + comps.w(i)) : comps.x(i); };
  auto creaseLike = [&](int i) { return distance(i) < nearGutter && comps.w(i) <= thin; };

  // Marks the rows that hold a thin component close to the gutter and bridges gaps of up to about
  // two text heights, so that a broken crease line reads as one run.
  cv::Mat creaseColumn = cv::Mat::zeros(rc, 1, CV_8U), closedColumn;
  for (int i = 1; i < comps.count; ++i)
    if (creaseLike(i)) creaseColumn.rowRange(comps.y(i), comps.y(i) + comps.h(i)).setTo(255);
  cv::morphologyEx(creaseColumn, closedColumn, cv::MORPH_CLOSE,
                   cv::getStructuringElement(cv::MORPH_RECT, cv::Size(1, std::max(3, roundEven(2 * th)))),
                   cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::morphologyDefaultBorderValue());
  std::vector<char> continuous(rc, 0);
  for (int y = 0; y < rc;) {
    if (!closedColumn.at<uchar>(y)) {
      ++y;
      continue;
    }
    int end = y, set = 0;
    while (end < rc && closedColumn.at<uchar>(end)) set += creaseColumn.at<uchar>(end++) ? 1 : 0;
    // A run counts as crease only if it covers over 60% of the band and over 10% of the band was
    // really marked. The second condition stops a run made up mostly of bridged gaps.
    if (end - y > 0.6 * rc && set > 0.1 * rc) std::fill(continuous.begin() + y, continuous.begin() + end, 1);
    y = end;
  }

  int limit = cols;
  for (int i = 1; i < comps.count; ++i) {
    const int x = comps.x(i), y = comps.y(i), w = comps.w(i), h = comps.h(i), d = distance(i);
    // Thin pieces within a continuous run belong to the crease and do not limit the crop. If a
    // text-sized component near the gutter shares their rows, the piece may be part of a letter
    // and goes through the tests below instead.
    if (creaseLike(i) && continuous[y + h / 2]) {
      bool crossed = false;
      for (int k = 1; k < comps.count && !crossed; ++k)
        crossed = comps.w(k) > 0.25 * th && comps.h(k) > 0.4 * th && comps.h(k) < 3 * th && distance(k) < th &&
                  comps.y(k) < y + h && comps.y(k) + comps.h(k) > y;
      if (!crossed) continue;
    }
    // A tall, narrow component at the gutter is taken for the crease shadow itself and skipped. If
    // its widest rows exceed the median by 0.4 text heights or more, something such as a letter
    // may have merged with it, and nothing is released for cropping.
    if (h > 0.6 * rc && w < 1.3 * margin && d < margin) {
      std::vector<double> extents;
      for (int yy = y; yy < y + h; ++yy) {
        int first = -1, last = -1;
        for (int xx = x; xx < x + w; ++xx)
          if (comps.labels.at<int>(yy, xx) == i) {
            if (first < 0) first = xx;
            last = xx;
          }
        if (first >= 0) extents.push_back(last - first + 1);
      }
      std::vector<double> copy = extents;
      if (!extents.empty() &&
          interpolatedQuantile(extents, 0.999) - interpolatedQuantile(copy, 0.5) >= 0.4 * th) {
        ev.diagnostics = "connected crease branch x=" + std::to_string(x) + " y=" + std::to_string(y) +
                         " width=" + std::to_string(w) + " height=" + std::to_string(h);
        ev.safePixels = 0;
        return ev;
      }
      continue;
    }
    // The nearest glyph-sized component sets the limit. With a text height of 30 it must be at
    // least 7 high, less than 90 high, 3 wide and 24 pixels in area.
    if (h >= std::max(5.0, 0.22 * th) && h < 3 * th && w >= 3 && comps.area(i) >= std::max(16.0, 0.8 * th) &&
        d < limit) {
      limit = d;
      ev.diagnostics = "component distance=" + std::to_string(d) + " x=" + std::to_string(x) + " y=" +
                       std::to_string(y) + " width=" + std::to_string(w) + " height=" + std::to_string(h);
    }
  }
  // With a text height of 30 the pad is 12, so print at distance 25 reduces a request of 32 to 13.
  // Print closer than the pad gives 0 rather than a negative width.
  ev.safePixels = std::max(0, std::min(ev.requestedPixels, limit - pad));
  return ev;
}

void cropPageColumns(DewarpResult& page, int firstKept, int width) {
  // The old width is saved before the image is replaced, because resampling the grid needs it.
  // Image and coverage are cut without resampling, so kept pixels stay exactly as they were.
  const int cols = page.image.cols;
  const cv::Rect keep(firstKept, 0, width, page.image.rows);
  page.image = page.image(keep).clone();
  if (!page.coverage.empty()) {
    page.coverage = page.coverage(keep).clone();
    page.invalidFraction = invalidShare(page.coverage);
  }
  page.grid = resampleGridColumns(page.grid, firstKept, width, cols);
}

// Replaces a thin dark crease line beside the gutter with the colour of nearby blank paper. For
// each row it locates the line in the page, finds a paper sample on the same leaf in the
// photograph, and paints only pixels that map close to the detected spine. It needs two pages and
// a detection that passes every test below; otherwise the pages stay unchanged.
void cleanNativeSpine(std::vector<DewarpResult>& pages, const cv::Mat& image, const DetectionResult& detection) {
  if (pages.size() != 2 || detection.pages.size() != 2 || !detection.experimental || detection.boundaryRisk ||
      detection.partial || detection.partitionDiagnostics[2] < 0.55 || detection.partitionDiagnostics[3] < 0.7 ||
      detection.spine.size() < 3)
    return;
  const int W = image.cols, H = image.rows;
  // Pixel distances are tuned for a shorter photograph side of 1200. At 2400 sigma is 2 and the
  // spine band becomes 40 pixels thick.
  const double sigma = std::min(W, H) / 1200.0;
  const int t = std::max(5, roundEven(20 * sigma));
  cv::Mat support = cv::Mat::zeros(image.size(), CV_8U);
  std::vector<cv::Point> spine;
  for (const auto& p : detection.spine) spine.emplace_back(cvRound(p.x), cvRound(p.y));
  cv::polylines(support, spine, false, cv::Scalar(255), t, cv::LINE_8);

  // The crease counts only where both inner edges meet on the spine.
  std::vector<cv::Point2f> inner0 = detection.pages[0].edges[1], inner1 = detection.pages[1].edges[3];
  if (inner0.empty()) inner0 = {detection.pages[0].corners[1], detection.pages[0].corners[2]};
  // The second page's inner edge runs the opposite way round its page, so it is reversed to match
  // the first. The corner fallback is already listed in matching order and must not be reversed.
  if (inner1.empty())
    inner1 = {detection.pages[1].corners[0], detection.pages[1].corners[3]};
  else
    std::reverse(inner1.begin(), inner1.end());
  if (inner0.size() >= 2 && inner1.size() >= 2) {
    // The position is measured in vertices, not in length along the edge. At u = 1 the index is
    // capped at the last segment and f becomes 1.
    auto sampleEdge = [](const std::vector<cv::Point2f>& e, double u) {
      const double pos = u * static_cast<double>(e.size() - 1);
      const size_t i = std::min(e.size() - 2, static_cast<size_t>(std::floor(pos)));
      const float f = static_cast<float>(pos - static_cast<double>(i));
      return e[i] * (1.f - f) + e[i + 1] * f;
    };
    auto spineDistance = [&](cv::Point2f p) {
      double best = 1e300;
      for (size_t i = 0; i + 1 < detection.spine.size(); ++i) {
        const cv::Point2f a = detection.spine[i], d = detection.spine[i + 1] - a;
        const double len2 = static_cast<double>(d.dot(d));
        // A segment of zero length would divide by zero, so its start point is used instead.
        const double s = len2 > 0 ? std::clamp(static_cast<double>((p - a).dot(d)) / len2, 0.0, 1.0) : 0.0;
        const cv::Point2f q = a + d * static_cast<float>(s);
        best = std::min(best, std::hypot(static_cast<double>(p.x - q.x), static_cast<double>(p.y - q.y)));
      }
      return best;
    };
    std::vector<cv::Point> crease;
    int counted = 0;
    bool verified = true;
    // All 65 sample pairs must lie within 4 sigma of each other. Of the 33 in the middle half, at
    // least 26 must also be within 10 sigma of the spine before the midline is added to the
    // support.
    for (int k = 0; k <= 64; ++k) {
      const double u = k / 64.0;
      const cv::Point2f a = sampleEdge(inner0, u), b = sampleEdge(inner1, u);
      if (std::hypot(a.x - b.x, a.y - b.y) > 4 * sigma) {
        verified = false;
        break;
      }
      const cv::Point2f mid = (a + b) * 0.5f;
      crease.emplace_back(cvRound(mid.x), cvRound(mid.y));
      if (k >= 16 && k <= 48 && spineDistance(mid) < 10 * sigma) ++counted;
    }
    if (verified && counted >= 26) cv::polylines(support, crease, false, cv::Scalar(255), t, cv::LINE_8);
  }

  // Copying the results does not copy the pixel data, so image and coverage are cloned below
  // before anything is painted.
  std::vector<DewarpResult> work = pages;
  for (int pi = 0; pi < 2; ++pi) {
    DewarpResult& page = work[pi];
    if (!page.ok || !page.usedModel || page.contentRisk || page.coverage.type() != CV_32FC1) continue;
    const int R = page.image.rows, C = page.image.cols;
    cv::Mat grey;
    cv::cvtColor(page.image, grey, cv::COLOR_BGR2GRAY);
    const Components comps = label(inkMask(grey));
    std::vector<double> heights;
    for (int i = 1; i < comps.count; ++i)
      if (comps.h(i) > 7 && comps.h(i) < 0.045 * R && comps.w(i) > 3 && comps.w(i) < 0.06 * C && comps.area(i) >= 24)
        heights.push_back(comps.h(i));
    // Every size below depends on the text height, so a page with fewer than 20 glyph-sized
    // components is left alone instead of using a default.
    if (heights.size() < 20) continue;
    const double g = interpolatedQuantile(heights, 0.5);
    // The strip is as wide as the text is high, but at most 3.5% of the page: at 1400 columns and
    // a text height of 30 it is 30 columns. A strip of 5 or fewer leaves no room for the line
    // search.
    const int b = std::min(roundEven(0.035 * C), roundEven(g));
    if (b <= 5) continue;
    auto pageColumn = [&](int d) { return pi == 0 ? C - 1 - d : d; };
    cv::Mat T = grey(cv::Rect(pi == 0 ? C - b : 0, 0, b, R)).clone();
    if (pi == 0) cv::flip(T, T, 1);

    cv::Mat closedT, residue;
    // As in verifiedCreaseEvidence, a tall vertical closing separates short strokes from the long
    // crease line, which stays dark and leaves no residue.
    cv::morphologyEx(T, closedT, cv::MORPH_CLOSE, cv::Mat::ones(std::max(9, oddRound(2.5 * g)), 1, CV_8U),
                     cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::morphologyDefaultBorderValue());
    cv::subtract(closedT, T, residue);
    const Components strokes = label(residue > 14);
    cv::Mat veto = cv::Mat::zeros(T.size(), CV_8U);
    for (int y = 0; y < R; ++y)
      for (int j = 0; j < b; ++j) {
        const int l = strokes.labels.at<int>(y, j);
        if (l == 0) continue;
        const int w = strokes.w(l), h = strokes.h(l);
        // Protects stroke-sized marks from being painted over. With a text height of 30 these are
        // marks at least 6 wide and 6 to 90 high, or small ones 2 to 15 wide and 3 to 21 high. The
        // dilation afterwards adds a one-pixel rim.
        const bool stroke = (w >= std::max(3.0, 0.18 * g) && h >= std::max(4.0, 0.18 * g) && h <= 3 * g) ||
                            (w >= 2 && w <= 0.5 * g && h >= 3 && h <= 0.7 * g);
        if (stroke) veto.at<uchar>(y, j) = 255;
      }
    cv::dilate(veto, veto, cv::Mat::ones(3, 3, CV_8U));

    const SourceCoordinates coords(page, detection.pages[pi], image.size());
    // Outline of this leaf in the photograph; paper samples have to fall inside it, so the colour
    // never comes from the facing page or the background.
    cv::Mat leaf = cv::Mat::zeros(image.size(), CV_8U);
    {
      std::vector<cv::Point> outline;
      for (const auto& p : detection.pages[pi].outline) outline.emplace_back(cvRound(p.x), cvRound(p.y));
      if (!outline.empty()) cv::fillPoly(leaf, std::vector<std::vector<cv::Point>>{outline}, cv::Scalar(255));
    }
    cv::Mat M = cv::Mat::zeros(R, C, CV_8U);
    cv::Mat Q(R, C, CV_8UC3, cv::Scalar::all(255));
    const int rowFrom = roundEven(0.065 * R), rowTo = roundEven(0.965 * R);
    const int rg = roundEven(g), r = std::max(4, roundEven(0.3 * g));
    int witnessed = 0;
    std::vector<double> values;
    for (int y = 0; y < R; ++y) {
      if (y % 32 == 0) processingCheckpoint();
      values.clear();
      // Looks at the paper just beyond the strip, about one text height up and down. A row is
      // worked on only if this gives at least 12 samples and their 85% quantile reaches 145; dark
      // pictures or deep shade are passed over.
      for (int o = -rg; o <= g; o += std::max(2, roundEven(0.25 * g))) {
        const int yy = y + o;
        if (yy < 0 || yy >= R) continue;
        for (int d = b + 3; d <= b + g; d += 3) {
          const int x = pageColumn(d);
          if (x < 0 || x >= C || page.coverage.at<float>(yy, x) < kFull) continue;
          values.push_back(grey.at<uchar>(yy, x));
        }
      }
      if (values.size() < 12 || interpolatedQuantile(values, 0.85) < 145) continue;
      const uchar* row = T.ptr<uchar>(y);
      values.clear();
      for (int j = std::max(4, b / 3); j < b; ++j) values.push_back(row[j]);
      // P is the strip's own paper brightness, taken from its part further from the gutter. The
      // quantile of an empty list is 0, so the check below also covers that case.
      const double P = interpolatedQuantile(values, 0.8);
      if (values.empty() || P < 135) continue;
      // The line is the pixel that lies deepest below the darker of its two sides, r columns away.
      // Sides of 200 and 190 around a value of 150 give a depth of 40 and a lambda of 190. Since
      // best starts at 18, shallower dips are ignored, and a plain slope gives no dip.
      int f = -1, best = 18;
      double lambda = 0;
      for (int j = 1; j <= b - 4; ++j) {
        const int paperSide = std::min<int>(row[std::min(j + r, b - 1)], row[std::max(0, j - r)]);
        if (paperSide - row[j] > best) {
          best = paperSide - row[j];
          f = j;
          lambda = paperSide;
        }
      }
      // A line right at the page edge has no paper on its gutter side and is missed by the search.
      // The paper level then comes from columns a little further in, and the first column must be
      // more than 18 darker.
      if (f < 0) {
        values.clear();
        for (int j = std::max(4, roundEven(0.15 * g)); j < std::min(roundEven(0.45 * g), b); ++j)
          values.push_back(row[j]);
        if (values.size() < 3) continue;
        lambda = interpolatedQuantile(values, 0.5);
        f = 0;
        if (!(row[0] < lambda - 18)) continue;
      }
      // Starting from the deepest pixel, the line extends both ways while pixels are more than 8
      // levels darker than paper. This lower threshold takes in its soft edges.
      int a = f;
      while (a > 0 && row[a - 1] < lambda - 8) --a;
      int e = f;
      while (e + 1 < b && row[e + 1] < lambda - 8) ++e;
      // The line must start near the gutter, end before the strip's last three columns and be at
      // most 0.6 text heights wide. At a text height of 30 that is a width difference of 18;
      // anything broader is not a thin crease.
      if (!(a <= std::max(3.0, 0.75 * g) && e < b - 3 && e - a <= 0.6 * g)) continue;

      bool found = false;
      cv::Vec3b witness;
      const int dEnd = std::min(e + roundEven(1.8 * g), C / 10);
      // Walks away from the gutter until it finds bright, fully covered paper whose 5x5 block in
      // the photograph is even to within 12 levels. That excludes ink and edges. Without such a
      // sample the row is not painted.
      for (int d = e + 5; d < dEnd && !found; ++d) {
        const int x = pageColumn(d);
        if (x < 0 || x >= C || page.coverage.at<float>(y, x) < kFull || grey.at<uchar>(y, x) < std::max(145.0, P - 4))
          continue;
        const cv::Point2f s = coords.at(static_cast<float>(x), static_cast<float>(y));
        const int sx = cvRound(s.x), sy = cvRound(s.y);
        if (!(sx > 1 && sx < W - 2 && sy > 1 && sy < H - 2) || !leaf.at<uchar>(sy, sx)) continue;
        cv::Vec3b c;
        if (!sampleSource(image, s, c) || !uniformBlock(image, sx, sy, c, 12)) continue;
        witness = c;
        found = true;
      }
      if (!found) continue;
      bool painted = false;
      // Paints from the gutter edge to three columns past the line. Protected strokes, partly
      // covered pixels and pixels whose source lies off the spine support are left as they are.
      for (int j = 0; j <= std::min(e + 3, b - 1); ++j) {
        const int x = pageColumn(j);
        if (veto.at<uchar>(y, j) || page.coverage.at<float>(y, x) < kFull) continue;
        const cv::Point2f s = coords.at(static_cast<float>(x), static_cast<float>(y));
        const int sx = cvRound(s.x), sy = cvRound(s.y);
        if (sx < 0 || sx >= W || sy < 0 || sy >= H || !support.at<uchar>(sy, sx)) continue;
        M.at<uchar>(y, x) = 255;
        Q.at<cv::Vec3b>(y, x) = witness;
        painted = true;
      }
      if (painted && y >= rowFrom && y < rowTo) ++witnessed;
    }
    const int N = rowTo - rowFrom;
    // If fewer than 65% of the middle rows were painted, only long runs are kept. Gaps of about
    // 0.3 text heights are bridged first; with 2000 rows and a text height of 30 a run then needs
    // 90 rows. Isolated repairs would more likely be mistakes than crease.
    if (witnessed < 0.65 * N) {
      cv::Mat marks;
      cv::reduce(M, marks, 1, cv::REDUCE_MAX);
      cv::Mat closedMarks;
      cv::morphologyEx(marks, closedMarks, cv::MORPH_CLOSE,
                       cv::Mat::ones(std::max(3, oddRound(0.3 * g)), 1, CV_8U), cv::Point(-1, -1), 1,
                       cv::BORDER_CONSTANT, cv::morphologyDefaultBorderValue());
      const Components runs = label(closedMarks);
      for (int y = 0; y < R; ++y) {
        const int l = runs.labels.at<int>(y, 0);
        if (l == 0 || runs.h(l) < std::max(0.04 * R, 3 * g)) M.row(y).setTo(0);
      }
    }
    const int n = cv::countNonZero(M);
    if (n < 0.3 * R) {
      page.geometryNote += "; source-spine-hairline-v1 retained: native paper witness rows=" +
                           std::to_string(witnessed) + "/" + std::to_string(N);
      continue;
    }
    // Must be counted before the paint is copied in, since afterwards both images agree under the
    // mask.
    int changed = 0;
    for (int y = 0; y < R; ++y)
      for (int x = 0; x < C; ++x)
        if (M.at<uchar>(y, x) && Q.at<cv::Vec3b>(y, x) != page.image.at<cv::Vec3b>(y, x)) ++changed;
    page.image = page.image.clone();
    page.coverage = page.coverage.clone();
    Q.copyTo(page.image, M);
    // Coverage 0 records that these pixels no longer come from the photograph;
    // verifiedCreaseEvidence relies on this.
    page.coverage.setTo(0.f, M);
    page.invalidFraction = invalidShare(page.coverage);
    // cleanBookGutter searches the note for "verified crease sampled from adjacent ink-free
    // paper". Rewording that phrase here would stop it from recognising pages treated by this
    // stage.
    page.geometryNote += "; source-spine-hairline-v1 applied maskPixels=" + std::to_string(n) +
                         " nativeColorChangedPixels=" + std::to_string(changed) + " witnessedRows=" +
                         std::to_string(witnessed) +
                         "; verified crease sampled from adjacent ink-free paper of the same leaf; native "
                         "short-stroke veto and semantic spine support; source grid unchanged";
  }
  pages = std::move(work);
}

// Whitens dark pixels in the outer margin that map outside the leaf's outline, such as the edges
// of pages lying underneath. It first proves that blank paper lies directly inside the margin,
// then compares the margin with it. Both pages and their detections must exist.
void selectOuterLayers(std::vector<DewarpResult>& pages, const cv::Mat& image, const DetectionResult& detection) {
  const int W = image.cols, H = image.rows;
  std::vector<DewarpResult> work = pages;
  for (int i = 0; i < 2; ++i) {
    const DewarpResult& page = pages[i];
    if (!page.ok || !page.usedModel || page.contentRisk || page.image.type() != CV_8UC3) continue;
    const int cols = page.image.cols, rows = page.image.rows;
    const int m = std::max(8, roundEven(0.025 * cols));
    const auto& outlineF = detection.pages[i].outline;
    if (outlineF.size() < 8) continue;
    cv::Mat paper = cv::Mat::zeros(image.size(), CV_8U);
    std::vector<cv::Point> outline;
    for (const auto& p : outlineF) outline.emplace_back(cvRound(p.x), cvRound(p.y));
    cv::fillPoly(paper, std::vector<std::vector<cv::Point>>{outline}, cv::Scalar(255), cv::LINE_8);
    // Grows the outline by two pixels, so small errors in it do not make the leaf's own edge look
    // foreign.
    cv::dilate(paper, paper, cv::Mat::ones(5, 5, CV_8U), cv::Point(-1, -1), 1, cv::BORDER_CONSTANT,
               cv::morphologyDefaultBorderValue());
    const SourceCoordinates coords(page, detection.pages[i], image.size());
    cv::Mat grey;
    cv::cvtColor(page.image, grey, cv::COLOR_BGR2GRAY);
    auto outerColumn = [&](int o) { return i == 0 ? o : cols - 1 - o; };

    // Paper brightness per row, taken from the 17 columns just inside the margin; 0 means unknown.
    // A row needs at least 8 bright samples, of which 80% and no fewer than 8 lie in even
    // surroundings, so print next to the margin leaves the row without a level.
    std::vector<double> level(rows, 0.0);
    int levelled = 0;
    std::vector<double> kept;
    for (int y = 0; y < rows; ++y) {
      if (y % 32 == 0) processingCheckpoint();
      int bright = 0, uniform = 0;
      kept.clear();
      for (int o = m + 4; o <= m + 20; ++o) {
        const int x = outerColumn(o);
        if (x < 2 || x >= cols - 2 || page.coverage.at<float>(y, x) < kFull) continue;
        const cv::Point2f s = coords.at(static_cast<float>(x), static_cast<float>(y));
        const int sx = cvRound(s.x), sy = cvRound(s.y);
        if (sx < 2 || sx >= W - 2 || sy < 2 || sy >= H - 2 || !paper.at<uchar>(sy, sx)) continue;
        cv::Vec3b c;
        if (!sampleSource(image, s, c) || luminance(c) < 145) continue;
        ++bright;
        if (uniformBlock(image, sx, sy, c, 10)) {
          ++uniform;
          kept.push_back(luminance(c));
        }
      }
      if (bright >= 8 && uniform >= 0.8 * bright && kept.size() >= 8) {
        level[y] = interpolatedQuantile(kept, 0.5);
        ++levelled;
      }
    }
    // With a level in fewer than 70% of the rows, the margin is not reliably blank and the page is
    // left alone.
    if (levelled < 0.7 * rows) continue;

    cv::Mat selected = cv::Mat::zeros(rows, cols, CV_8U);
    int count = 0;
    for (int y = 0; y < rows; ++y) {
      if (y % 32 == 0) processingCheckpoint();
      if (level[y] <= 0) continue;
      for (int k = 0; k < m; ++k) {
        const int x = outerColumn(k);
        // Only fully covered pixels more than 12 levels darker than the row's paper are
        // considered; lighter ones would hardly stand out.
        if (page.coverage.at<float>(y, x) < kFull || grey.at<uchar>(y, x) >= level[y] - 12) continue;
        const cv::Point2f s = coords.at(static_cast<float>(x), static_cast<float>(y));
        const int fx = static_cast<int>(std::floor(s.x)), fy = static_cast<int>(std::floor(s.y));
        if (fx < 0 || fy < 0 || fx + 1 >= W || fy + 1 >= H) continue;
        // If even one of the four source pixels behind this position belongs to the leaf, it is
        // kept, because its colour may contain part of the leaf.
        if (paper.at<uchar>(fy, fx) || paper.at<uchar>(fy, fx + 1) || paper.at<uchar>(fy + 1, fx) ||
            paper.at<uchar>(fy + 1, fx + 1))
          continue;
        selected.at<uchar>(y, x) = 255;
        ++count;
      }
    }
    if (count == 0) continue;
    DewarpResult& out = work[i];
    // Cloned first because work still shares its pixels with the caller's pages.
    out.image = page.image.clone();
    out.coverage = page.coverage.clone();
    out.image.setTo(cv::Scalar::all(255), selected);
    out.coverage.setTo(0.f, selected);
    out.invalidFraction = invalidShare(out.coverage);
    out.geometryNote += "; source-outer-layer-selection-v1 pixels=" + std::to_string(count) +
                        "; outside raw semantic paper plus native blank margin, raw paper and text grid retained";
  }
  pages = std::move(work);
}

namespace {

// Crops the page's bottom rows the analysis proved to be outside material,
// mattes the verified leaf edge against the photograph and paints the
// verified exterior white. Pixels, coverage and grid are only assigned in the
// final commit, so a throw leaves the page as it was.
void bottomPass(DewarpResult& page, const cv::Mat& image, const DetectionResult& detection,
                const PageGeometry& geometry) {
  const int rows = page.image.rows, cols = page.image.cols;
  cv::Mat bottomMask;
  const BottomCropDecision decision = analyzeBottom(page, image, geometry, &bottomMask);
  // Strict holds when the page used the model, the detection is experimental and each outline edge
  // has at least two points.
  const bool strict = detection.experimental && page.usedModel &&
                      std::all_of(geometry.edges.begin(), geometry.edges.end(), [](const auto& e) { return e.size() >= 2; });
  cv::Mat support, selection;
  // The second look at the photograph is made only with evidence of the text scale, or in strict
  // mode when the footer's tone was ambiguous. Otherwise selection and support stay empty and the
  // steps that depend on them are skipped.
  if (decision.textScaleEvidence || (strict && decision.ambiguousFooterTone))
    selection = source_boundary::verifiedBottomSelection(image, geometry, strict, &support);
  // Both pixel loops below are confined to the bottom 12% of the page; with 2000 rows they start
  // at row 1760.
  const int start = std::max(0, rows - roundEven(0.12 * rows));
  const SourceCoordinates map(page, geometry, image.size());
  const auto fullAt = [&](int x, int y) { return page.coverage.at<float>(y, x) >= kFull; };

  if (!selection.empty()) {
    if (bottomMask.empty()) bottomMask = cv::Mat::zeros(rows, cols, CV_8U);
    int added = 0;
    for (int y = start; y < rows; ++y) {
      if (y % 16 == 0) processingCheckpoint();
      for (int x = 0; x < cols; ++x) {
        if (!fullAt(x, y) || bottomMask.at<uchar>(y, x)) continue;
        const cv::Point2f s = map.at(static_cast<float>(x), static_cast<float>(y));
        if (!std::isfinite(s.x) || !std::isfinite(s.y)) continue;
        const int fx = static_cast<int>(std::floor(s.x)), fy = static_cast<int>(std::floor(s.y));
        if (fx < 0 || fy < 0 || fx + 1 >= selection.cols || fy + 1 >= selection.rows) continue;
        // Here all four source pixels must be selected as exterior, so a pixel on the leaf's edge
        // is not marked by this step.
        if (!selection.at<uchar>(fy, fx) || !selection.at<uchar>(fy, fx + 1) || !selection.at<uchar>(fy + 1, fx) ||
            !selection.at<uchar>(fy + 1, fx + 1))
          continue;
        cv::Vec3b c;
        // The page pixel must still match the photograph to within 8 levels. A pixel that an
        // earlier step repainted no longer does and is left out.
        if (!sampleSource(image, s, c) || maxChannelDiff(c, page.image.at<cv::Vec3b>(y, x)) > 8) continue;
        bottomMask.at<uchar>(y, x) = 255;
        ++added;
      }
    }
    if (added > 0)
      page.geometryNote += "; source-paper-native-selection-v1 exteriorPixels=" + std::to_string(added) +
                           "; model input and text grid unchanged";
  }

  // With no rows to cut, no edge to matte and nothing to paint, only the reason is noted and the
  // page keeps its data.
  if (decision.blankRows == 0 && support.empty() && (bottomMask.empty() || cv::countNonZero(bottomMask) == 0)) {
    if (!decision.reason.empty()) page.geometryNote += "; " + decision.reason;
    return;
  }

  const int newRows = rows - decision.blankRows;
  cv::Mat croppedImage = page.image.rowRange(0, newRows).clone();
  cv::Mat croppedCoverage = page.coverage.rowRange(0, newRows).clone();
  cv::Mat croppedGrid;
  if (decision.blankRows == 0) {
    croppedGrid = page.grid.clone();
  } else if (!page.grid.empty()) {
    const int gridRows = page.grid.rows;
    croppedGrid.create(page.grid.size(), page.grid.type());
    for (int r = 0; r < gridRows; ++r) {
      // Stretches the grid over the kept rows as resampleGridColumns does for columns. With 2001
      // rows cut to 1901 and 21 grid rows, the last one reads old position 20 * 1900 / 2000 = 19.
      const double p = static_cast<double>(r) * (newRows - 1) / (gridRows - 1) / (rows - 1) * (gridRows - 1);
      const int i0 = std::min(static_cast<int>(p), gridRows - 2);
      const float f = static_cast<float>(p - i0);
      for (int c = 0; c < page.grid.cols; ++c)
        croppedGrid.at<cv::Vec2f>(r, c) = page.grid.at<cv::Vec2f>(i0, c) * (1.f - f) + page.grid.at<cv::Vec2f>(i0 + 1, c) * f;
    }
  }

  if (!support.empty()) {
    // The selection is widened by a few pixels, 4 at a shorter side of 2400 and never fewer than
    // 3, so that the seam on the leaf's side is matted as well. Rows are removed only at the
    // bottom, so y means the same row in the old and the cropped page.
    const int radius = std::max(3, static_cast<int>(std::ceil(2.f * (static_cast<float>(std::min(image.cols, image.rows)) / 1200.f))));
    cv::Mat dilated;
    cv::dilate(selection, dilated, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * radius + 1, 2 * radius + 1)));
    if (bottomMask.empty()) bottomMask = cv::Mat::zeros(rows, cols, CV_8U);
    int changed = 0;
    for (int y = start; y < newRows; ++y) {
      if (y % 16 == 0) processingCheckpoint();
      for (int x = 0; x < cols; ++x) {
        if (!fullAt(x, y)) continue;
        const cv::Point2f s = map.at(static_cast<float>(x), static_cast<float>(y));
        // Written as a negated condition so that NaN coordinates are rejected too.
        if (!(s.x >= 0 && s.y >= 0 && s.x < dilated.cols - 1 && s.y < dilated.rows - 1)) continue;
        if (!dilated.at<uchar>(cvRound(s.y), cvRound(s.x))) continue;
        const SupportedSourceSample sample = sampleSupportedSource(image, support, s.x, s.y);
        // The weight is rounded to 8 bits and serves as the new coverage: 0.4 becomes 102 and is
        // stored as 102/255. Weight 0 means no leaf contributes, so the pixel turns white.
        const int w = roundEven(sample.weight * 255.0);
        cv::Vec3b colour(255, 255, 255);
        if (w != 0)
          for (int ch = 0; ch < 3; ++ch) colour[ch] = cv::saturate_cast<uchar>(roundEven(sample.color[ch]));
        const float alpha = static_cast<float>(w) / 255.f;
        cv::Vec3b& px = croppedImage.at<cv::Vec3b>(y, x);
        float& cov = croppedCoverage.at<float>(y, x);
        if (px != colour || cov != alpha) ++changed;
        px = colour;
        cov = alpha;
        // Overrides what the earlier steps decided: a pixel with any leaf support leaves the mask,
        // or the white fill below would erase the matted edge.
        bottomMask.at<uchar>(y, x) = w == 0 ? 255 : 0;
      }
    }
    if (changed > 0)
      page.geometryNote += "; source-paper-native-matting-v1 pixels=" + std::to_string(changed) +
                           "; native leaf tap support, original source, unchanged grid";
  }

  if (!bottomMask.empty() && cv::countNonZero(bottomMask) > 0) {
    // The mask has the height of the uncropped page, so it is cut to the kept rows before it is
    // applied.
    const cv::Mat kept = bottomMask.rowRange(0, newRows);
    const int painted = cv::countNonZero(kept);
    croppedImage.setTo(cv::Scalar::all(255), kept);
    croppedCoverage.setTo(0.f, kept);
    if (painted > 0)
      page.geometryNote += "; source-paper-exterior-mask-v2 applied exteriorPaddingPixels=" + std::to_string(painted) +
                           "; source-verified exterior/blank physical-edge transition rendered white with selected "
                           "document support=0; source grid retained";
  }

  page.image = croppedImage;
  page.coverage = croppedCoverage;
  page.grid = croppedGrid;
  page.invalidFraction = invalidShare(page.coverage);
  page.geometryNote += "; " + decision.reason;
}

}  // namespace

}  // namespace cleanup

// Crops the inner columns of both pages, as far as the evidence allows. Both pages must qualify,
// otherwise neither is touched.
void cleanBookGutter(std::vector<DewarpResult>& pages, const std::vector<cv::Mat>& creaseMasks) {
  using namespace cleanup;
  if (pages.size() != 2 || !pageQualifies(pages[0]) || !pageQualifies(pages[1])) return;
  std::vector<DewarpResult> work = pages;
  try {
    GutterMarginEvidence evidence[2] = {analyzeGutterMargin(work[0].image, true),
                                        analyzeGutterMargin(work[1].image, false)};
    for (int i = 0; i < 2 && creaseMasks.size() == 2; ++i) {
      DewarpResult& page = work[i];
      const cv::Mat& mask = creaseMasks[i];
      // Mask evidence is used only if the mask fits the page exactly and the page's note says that
      // its crease was repainted. Otherwise the evidence from the image alone stands.
      if (mask.type() != CV_8UC1 || mask.size() != page.image.size() || page.coverage.type() != CV_32FC1 ||
          page.geometryNote.find("verified crease sampled from adjacent ink-free paper") == std::string::npos)
        continue;
      GutterMarginEvidence verified;
      if (!verifiedCreaseEvidence(page, mask, i == 0, verified)) continue;
      evidence[i] = verified;
      page.geometryNote += "; source-paper crop requested=" + std::to_string(verified.requestedPixels) +
                           " safe=" + std::to_string(verified.safePixels) + verified.diagnostics;
    }
    // A clear crease on one page is enough, since both share the same spine; the page with the
    // weaker score is still bounded by its own safePixels. The notes go to pages because work is
    // discarded here.
    if (std::max(evidence[0].score, evidence[1].score) < 0.65) {
      for (auto& page : pages) page.geometryNote += "; gutter-margin-cleanup-v1 skipped: no continuous crease evidence";
      return;
    }
    for (int i = 0; i < 2; ++i) {
      DewarpResult& page = work[i];
      const int s = evidence[i].safePixels;
      if (s <= 1) {
        page.geometryNote += "; gutter-margin-cleanup-v1 retained: nearby printed material";
        continue;
      }
      const int cols = page.image.cols;
      // The first page loses its last s columns and the second its first s columns, as the gutter
      // lies between them.
      cropPageColumns(page, i == 0 ? 0 : s, cols - s);
      page.geometryNote += "; gutter-margin-cleanup-v1 applied innerBlankPixels=" + std::to_string(s) +
                           "; printed pixels retained without resampling";
    }
    pages = std::move(work);
  } catch (const ProcessingStopped&) {
    throw;
  } catch (const std::exception& e) {
    // Only work was modified, so the caller's pages still have their full width and merely get the
    // message.
    for (auto& page : pages) page.geometryNote += std::string("; optional gutter cleanup retained original pages: ") + e.what();
  }
}

// An empty mask list skips the mask evidence, so the decision rests on the page images.
void cleanBookGutter(std::vector<DewarpResult>& pages) { cleanBookGutter(pages, {}); }

void cleanBookGutter(std::vector<DewarpResult>& pages, const std::vector<cv::Mat>& creaseMasks, const cv::Mat& image,
                     const DetectionResult& detection) {
  using namespace cleanup;
  cleanBookGutter(pages, creaseMasks);
  const size_t n = pages.size();
  // The later stages look up photograph pixels through the detection, so it must belong to this
  // very image and match the pages one to one. If not, only the gutter crop above has been done.
  if (image.type() != CV_8UC3 || !detection.ok || detection.sourceSize != image.size() ||
      n != detection.pages.size() || (n != 1 && n != 2) || detection.method.rfind("onnx-", 0) != 0)
    return;
  try {
    cleanNativeSpine(pages, image, detection);
    // cleanNativeSpine has already stored its result by now, so a failure in this step keeps the
    // repainted crease.
    if (n == 2 && detection.experimental && !detection.boundaryRisk && !detection.partial)
      selectOuterLayers(pages, image, detection);
  } catch (const ProcessingStopped&) {
    throw;
  } catch (const std::exception& e) {
    for (auto& page : pages) page.geometryNote += std::string("; optional source spine cleanup retained prior: ") + e.what();
  }
  for (size_t i = 0; i < n; ++i) {
    processingCheckpoint();
    DewarpResult& page = pages[i];
    if (!page.ok || page.contentRisk || page.image.type() != CV_8UC3 || page.image.cols < 300 || page.image.rows < 400)
      continue;
    // Each page has its own handler, so a failure on the first does not keep the second from its
    // bottom pass.
    try {
      bottomPass(page, image, detection, detection.pages[i]);
    } catch (const ProcessingStopped&) {
      throw;
    } catch (const std::exception& e) {
      page.geometryNote += std::string("; optional bottom crop retained page: ") + e.what();
    }
  }
}

}  // namespace varnel::bookscan
