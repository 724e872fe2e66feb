/*
 * Turns a photographed or scanned book page into a bilevel, gray or colour image with evened-out
 * paper, and smooths the joint between two facing pages. The analysis step works mostly on a
 * reduced copy of the page: it finds ink against a local paper mean, measures text height and
 * stroke width, then builds a background map and a normalized full-size gray plane. Rendering runs
 * that analysis first and picks its window sizes, gains and ink floor from the result. Coverage, a
 * weight from 0 to 1 per pixel, runs through the steps so that pixels outside the page count
 * little or nothing and come out white. The seam blend is separate and edits two finished pages in
 * place.
 */
#include "varnel/bookscan/book_page_enhancer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "bookscan/control/book_math.h"
#include "bookscan/control/processing.h"
#include "imaging/banded_filter.h"

namespace varnel::bookscan {

using detail::oddRound;
using detail::quantile;
using detail::roundEven;

// Normalized blur: the blurred product of value and weight is divided by the blurred weight, so
// low-weight pixels barely pull the mean. With equal weights it reduces to a plain Gaussian blur.
// Both inputs must have the same size, and k must be odd, as Gaussian kernels require.
cv::Mat BookPageEnhancer::weightedMean(const cv::Mat& values, const cv::Mat& weights, int k) {
  // Float inputs are used as they are (converting would only copy them);
  // every per-pixel step runs in row bands over freshly allocated planes.
  cv::Mat v = values;
  if (v.type() != CV_32F) folica::banded::convertTo(values, v, CV_32F);
  cv::Mat w = weights;
  if (w.type() != CV_32F) folica::banded::convertTo(weights, w, CV_32F);
  cv::Mat product(v.size(), CV_32F);
  folica::banded::forEachRowBand(v.rows, [&](int y0, int y1) {
    cv::Mat band = product.rowRange(y0, y1);
    cv::multiply(v.rowRange(y0, y1), w.rowRange(y0, y1), band);
  });
  cv::Mat num;
  folica::banded::gaussianBlur(product, num, cv::Size(k, k), 0, 0, cv::BORDER_REFLECT);
  cv::Mat den;
  folica::banded::gaussianBlur(w, den, cv::Size(k, k), 0, 0, cv::BORDER_REFLECT);
  cv::Mat out(v.size(), CV_32F);
  folica::banded::forEachRowBand(v.rows, [&](int y0, int y1) {
    cv::Mat d = den.rowRange(y0, y1);
    // The header d points into den, so this raises the divisor in place. Where no weight falls
    // within the kernel, both numerator and divisor are zero; the floor makes the result 0 instead
    // of NaN.
    cv::max(d, 0.00001f, d);
    cv::Mat band = out.rowRange(y0, y1);
    cv::divide(num.rowRange(y0, y1), d, band);
  });
  return out;
}

namespace {

// Whether every value lies in [0, 1.000001) as cv::checkRange sees it (a
// value's bits, sign-toggled, compared as integers: NaN, infinities and -0
// fail), and the largest value.
bool coverageInRange(const cv::Mat& coverage, float& highest) {
  // Reinterprets the float's bits as an integer that sorts in the same order as the float.
  // Negative values have their lower bits flipped, which puts -0 at -1, just below the limit for
  // +0.
  const auto ordered = [](float f) {
    int32_t i;
    std::memcpy(&i, &f, sizeof i);
    return i < 0 ? i ^ 0x7fffffff : i;
  };
  const int32_t low = ordered(0.0f), high = ordered(static_cast<float>(1.000001));
  std::atomic<bool> ok{true};
  std::mutex merge;
  float top = -std::numeric_limits<float>::infinity();
  folica::banded::forEachRowBand(coverage.rows, [&](int y0, int y1) {
    float own = -std::numeric_limits<float>::infinity();
    bool good = true;
    // A band stops after its first bad row, so the largest value may be incomplete when the check
    // fails. The caller reads it only after a successful check.
    for (int y = y0; y < y1 && good; ++y) {
      const float* c = coverage.ptr<float>(y);
      for (int x = 0; x < coverage.cols; ++x) {
        const int32_t v = ordered(c[x]);
        good = good && v >= low && v < high;
        own = std::max(own, c[x]);
      }
    }
    if (!good) ok = false;
    // Bands may finish at the same time, so each keeps its own maximum and the shared one is
    // updated under the lock.
    const std::lock_guard<std::mutex> lock(merge);
    top = std::max(top, own);
  });
  highest = top;
  return ok.load();
}

}  // namespace

// An empty image gives a default analysis, while a wrong format throws. A single-channel image is
// shared as the gray plane, not copied, so it must not be altered while the analysis is in use.
// Empty coverage means the whole page counts as fully covered.
BookPageAnalysis BookPageEnhancer::analyze(const cv::Mat& image, const cv::Mat& coverage) {
  BookPageAnalysis a;
  if (image.empty()) return a;
  if (image.depth() != CV_8U ||
      (image.channels() != 1 && image.channels() != 3 && image.channels() != 4)) {
    throw std::invalid_argument("Book binarization requires 8-bit gray, BGR or BGRA input");
  }
  if (image.channels() == 1) {
    a.gray = image;
  } else {
    cv::cvtColor(image, a.gray, image.channels() == 3 ? cv::COLOR_BGR2GRAY : cv::COLOR_BGRA2GRAY);
  }
  const int rows = image.rows;
  const int cols = image.cols;
  if (!coverage.empty()) {
    if (coverage.size() != image.size() ||
        (coverage.type() != CV_8UC1 && coverage.type() != CV_32FC1)) {
      throw std::invalid_argument("Book coverage must be same-sized CV_8U or CV_32F");
    }
    if (coverage.type() == CV_8UC1) {
      // After this scaling, the 0.9 limit used below admits byte values from 230 up (230/255 is
      // about 0.902), while 229 falls just short.
      coverage.convertTo(a.coverage, CV_32F, 1.0 / 255.0);
    } else {
      // One pass in bands checks every value as cv::checkRange(0, 1.000001)
      // does and finds the largest. Coverage already within [0,1] is only
      // read, so it is shared rather than copied (a full-size float plane on
      // a 12 MP page).
      float highest = 0.0f;
      if (!coverageInRange(coverage, highest)) {
        throw std::invalid_argument("Book coverage must be finite and within [0,1]");
      }
      if (highest <= 1.0f) {
        a.coverage = coverage;
      } else {
        cv::min(coverage, 1.0f, a.coverage);
      }
    }
  } else {
    a.coverage.create(image.size(), CV_32FC1);
    folica::banded::forEachRowBand(rows, [&](int y0, int y1) { a.coverage.rowRange(y0, y1).setTo(1.0f); });
  }

  // The reduced copy has a long side of at most 1400 pixels and is never enlarged. A page of 2100
  // by 2800 gets s = 0.5 and a copy of 1050 by 1400. Lengths measured on the copy are divided by s
  // to return to full-size pixels.
  const double s = std::min(1.0, 1400.0 / std::max(rows, cols));
  const cv::Size smallSize(std::max(1, roundEven(cols * s)), std::max(1, roundEven(rows * s)));
  cv::Mat smallGray;
  cv::Mat smallCov;
  folica::banded::resizeArea(a.gray, smallGray, smallSize);
  folica::banded::resizeArea(a.coverage, smallCov, smallSize);

  // F is a first guess at text height in full-size pixels, taken from the short side: 0.014 * 2100
  // = 29.4. Its reduced form e = 14.7 sizes the blur and the dilation before any text has been
  // measured.
  const double F = std::clamp(0.014 * std::min(rows, cols), 9.0, 44.0);
  const double e = s * F;
  const int k = std::max(3, oddRound(std::clamp(1.7 * e, 15.0, 45.0)));
  const cv::Mat paperMean = weightedMean(smallGray, smallCov, k);

  cv::Mat ink = cv::Mat::zeros(smallSize, CV_8UC1);
  for (int y = 0; y < smallSize.height; ++y) {
    const uchar* g = smallGray.ptr<uchar>(y);
    const float* c = smallCov.ptr<float>(y);
    const float* m = paperMean.ptr<float>(y);
    uchar* o = ink.ptr<uchar>(y);
    for (int x = 0; x < smallSize.width; ++x) {
      // A pixel counts as ink when it is at least 16 levels darker than the local paper mean.
      // Requiring 0.9 coverage keeps the page border, where resizing mixes page and outside, from
      // being taken for ink.
      if (c[x] >= 0.9f && m[x] - static_cast<float>(g[x]) >= 16.0f) o[x] = 255;
    }
  }

  // Growing the ink joins broken strokes and close letters into one component. The reach is wider
  // sideways than up and down, so neighbours on a line merge sooner than separate lines do. For e
  // = 14.7 it is 3 pixels sideways and 2 vertically, a 7 by 5 kernel.
  const int kx = std::max(1, roundEven(0.22 * e));
  const int ky = std::max(1, roundEven(0.13 * e));
  cv::Mat grown;
  cv::dilate(ink, grown, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2 * kx + 1, 2 * ky + 1)));
  cv::Mat labels;
  cv::Mat stats;
  cv::Mat centroids;
  const int n = folica::banded::connectedComponentsWithStats(grown, labels, stats, centroids, 8);
  // Heights are also collected per cell of about 128 reduced pixels, rounded up, so a copy of 1050
  // by 1400 has 9 by 11 cells.
  const int nx = std::max(1, (smallSize.width + 127) / 128);
  const int ny = std::max(1, (smallSize.height + 127) / 128);
  std::vector<float> pageList;
  std::vector<std::vector<float>> cellLists(static_cast<size_t>(nx * ny));
  // Label 0 is the background, so the loop starts at 1. Dilation added ky rows above and below,
  // which is taken off again: a grown height of 19 with ky = 2 gives 15, or 30 full-size pixels at
  // s = 0.5. Very small, very tall, very narrow and very long shapes are dropped as unlikely text.
  for (int i = 1; i < n; ++i) {
    const int hPrime = stats.at<int>(i, cv::CC_STAT_HEIGHT) - 2 * ky;
    const int width = stats.at<int>(i, cv::CC_STAT_WIDTH);
    if (hPrime < 5 || hPrime > 100) continue;
    if (width < 0.45 * hPrime || width > 35.0 * hPrime) continue;
    const float h = static_cast<float>(hPrime / s);
    pageList.push_back(h);
    const int cx = std::clamp(static_cast<int>(centroids.at<double>(i, 0)) * nx / smallSize.width, 0, nx - 1);
    const int cy = std::clamp(static_cast<int>(centroids.at<double>(i, 1)) * ny / smallSize.height, 0, ny - 1);
    cellLists[static_cast<size_t>(cy * nx + cx)].push_back(h);
  }
  // Evidence grows with the number of accepted components and reaches 1 at 24; twelve give 0.5.
  a.textEvidence = std::min(1.0f, static_cast<float>(pageList.size()) / 24.0f);
  float T = static_cast<float>(std::clamp(F, 6.0, 150.0));
  if (!pageList.empty()) {
    std::vector<float> copy = pageList;
    // The upper quartile leans towards taller components, so many small marks do not pull the page
    // height down. With no accepted component, T stays at the estimate F.
    T = std::clamp(quantile(copy, 0.75), 6.0f, 150.0f);
  }
  a.textHeight = T;

  a.textHeightGrid = cv::Mat(ny, nx, CV_32FC1, cv::Scalar(T));
  for (int cy = 0; cy < ny; ++cy) {
    for (int cx = 0; cx < nx; ++cx) {
      std::vector<float> gathered;
      // A cell pools the heights of itself and its neighbours, skipping positions off the grid. It
      // needs at least three of them, otherwise it keeps the page value T. The clamp holds a local
      // height between 0.5 and 1.8 times T, so 16 to 57.6 for T = 32.
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const int yy = cy + dy;
          const int xx = cx + dx;
          if (yy < 0 || yy >= ny || xx < 0 || xx >= nx) continue;
          const auto& list = cellLists[static_cast<size_t>(yy * nx + xx)];
          gathered.insert(gathered.end(), list.begin(), list.end());
        }
      }
      if (gathered.size() > 2) {
        a.textHeightGrid.at<float>(cy, cx) = std::clamp(quantile(gathered, 0.75), 0.5f * T, 1.8f * T);
      }
    }
  }

  cv::Mat dist;
  // Uses the ink before dilation, since the grown mask would overstate stroke width. Each ink
  // pixel receives its approximate distance to the nearest non-ink pixel, which is largest along
  // the middle of a stroke.
  cv::distanceTransform(ink, dist, cv::DIST_L2, 3, CV_32F);
  std::vector<float> inkDist;
  for (int y = 0; y < smallSize.height; ++y) {
    const uchar* o = ink.ptr<uchar>(y);
    const float* d = dist.ptr<float>(y);
    for (int x = 0; x < smallSize.width; ++x) {
      if (o[x] != 0) inkDist.push_back(d[x]);
    }
  }
  const float d = inkDist.empty() ? 1.0f : quantile(inkDist, 0.75);
  // Turns a typical inner distance into a full stroke width at full size. With d = 2 and s = 0.5
  // this gives 3.1 / 0.5 = 6.2, which the next line caps at 0.18 * T, or 5.76 for T = 32. The
  // result is at least 1.
  float w = static_cast<float>((2.0 * d - 0.9) / s);
  w = w < 1.0f ? 1.0f : std::min(w, std::max(1.0f, 0.18f * T));
  a.strokeWidth = w;

  // Background tiles are about one and a half text heights wide, so they usually hold paper
  // between the strokes. T = 32 at s = 0.5 gives 24 reduced pixels. Tile counts round up, so the
  // last row and column may be partial.
  const int b = std::clamp(roundEven(s * T * 1.5), 18, 64);
  const int tr = (smallSize.height + b - 1) / b;
  const int tc = (smallSize.width + b - 1) / b;
  cv::Mat tiles(tr, tc, CV_32FC1, cv::Scalar(0.0f));
  std::vector<uchar> known(static_cast<size_t>(tr * tc), 0);
  std::deque<int> queue;
  for (int ty = 0; ty < tr; ++ty) {
    for (int tx = 0; tx < tc; ++tx) {
      int hist[256] = {};
      int count = 0;
      for (int y = ty * b; y < std::min((ty + 1) * b, smallSize.height); ++y) {
        const uchar* g = smallGray.ptr<uchar>(y);
        const float* c = smallCov.ptr<float>(y);
        const float* m = paperMean.ptr<float>(y);
        for (int x = tx * b; x < std::min((tx + 1) * b, smallSize.width); ++x) {
          // Only well-covered pixels less than 8 levels darker than the local mean count as paper.
          // Pixels between this limit and the ink limit of 16 belong to neither group.
          if (c[x] >= 0.9f && m[x] - static_cast<float>(g[x]) < 8.0f) {
            ++hist[g[x]];
            ++count;
          }
        }
      }
      if (count > 7) {
        // Picks the lowest gray level at which 80 percent of the paper pixels are reached; for 100
        // pixels, the level where the running sum first reaches 80. As need cannot exceed count,
        // the loop stops before 256. Tiles with fewer than 8 paper pixels are left for the fill
        // below.
        const int need = static_cast<int>(std::ceil(0.8 * count));
        int sum = 0;
        int level = 0;
        for (; level < 256; ++level) {
          sum += hist[level];
          if (sum >= need) break;
        }
        tiles.at<float>(ty, tx) = static_cast<float>(level);
        known[static_cast<size_t>(ty * tc + tx)] = 1;
        queue.push_back(ty * tc + tx);
      }
    }
  }
  if (queue.empty()) {
    // With no measurable paper, 245 makes the later gain exactly 1, so the gray values pass
    // through unchanged.
    tiles.setTo(245.0f);
  } else {
    // Breadth-first fill from the measured tiles at once: an unknown tile takes the level of a
    // measured tile nearest in horizontal and vertical steps. Marking a tile as known when it is
    // queued means it is filled once and the loop ends.
    while (!queue.empty()) {
      const int at = queue.front();
      queue.pop_front();
      const int ty = at / tc;
      const int tx = at % tc;
      const int offsets[4][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
      for (const auto& o : offsets) {
        const int yy = ty + o[0];
        const int xx = tx + o[1];
        if (yy < 0 || yy >= tr || xx < 0 || xx >= tc) continue;
        const size_t idx = static_cast<size_t>(yy * tc + xx);
        if (known[idx]) continue;
        tiles.at<float>(yy, xx) = tiles.at<float>(ty, tx);
        known[idx] = 1;
        queue.push_back(yy * tc + xx);
      }
    }
  }
  cv::GaussianBlur(tiles, tiles, cv::Size(3, 3), 0.7, 0.7, cv::BORDER_REPLICATE);
  cv::Mat backgroundF;
  cv::resize(tiles, backgroundF, image.size(), 0, 0, cv::INTER_LINEAR);
  folica::banded::convertTo(backgroundF, a.background, CV_8U);

  a.normalized.create(image.size(), CV_8UC1);
  folica::banded::forEachRowBand(rows, [&](int y0, int y1) {
  // Starting from white leaves pixels with zero coverage at 255. Bands write separate rows, so
  // they need no lock.
  a.normalized.rowRange(y0, y1).setTo(255);
  for (int y = y0; y < y1; ++y) {
    const uchar* g = a.gray.ptr<uchar>(y);
    const float* c = a.coverage.ptr<float>(y);
    const float* bg = backgroundF.ptr<float>(y);
    uchar* o = a.normalized.ptr<uchar>(y);
    for (int x = 0; x < cols; ++x) {
      if (c[x] <= 0.0f) continue;
      // The gain moves the local paper level to 245. Paper at 200 gives 1.225, so a gray of 80
      // becomes 98. Paper at 100 would need 2.45 but is held to 1.5, so dark areas are not lifted
      // without limit.
      const float gain = std::clamp(245.0f / std::max(bg[x], 1.0f), 0.8f, 1.5f);
      o[x] = cv::saturate_cast<uchar>(static_cast<float>(g[x]) * gain);
    }
  }
  });
  return a;
}

ScanToneResult BookPageEnhancer::render(const cv::Mat& image, const cv::Mat& coverage, ScanTone tone) {
  return renderRepaired(image, coverage, tone, cv::Mat());
}

// The repair mask marks pixels without coverage that should still be drawn from the image instead
// of white. It is checked after the analysis, because the overlap test needs the coverage in its 0
// to 1 form; one marked pixel with coverage above zero rejects the call. The gray and colour
// branches read the mask, while the binary branch returns before it is used.
ScanToneResult BookPageEnhancer::renderRepaired(const cv::Mat& image, const cv::Mat& coverage,
                                                ScanTone tone, const cv::Mat& paperRepair) {
  processingStage(tone == ScanTone::Binary ? "book-binarization" : "book-tones");
  // The unsigned cast lets one comparison reject negative values as well as those above 2.
  if (static_cast<unsigned>(tone) > 2u) throw std::invalid_argument("Unknown book scan tone");
  ScanToneResult result;
  if (image.empty()) return result;
  const BookPageAnalysis a = analyze(image, coverage);
  if (!paperRepair.empty()) {
    if (paperRepair.type() != CV_8UC1 || paperRepair.size() != image.size()) {
      throw std::invalid_argument("Paper repair mask must be same-sized CV_8U");
    }
    const cv::Mat overlap = (paperRepair != 0) & (a.coverage > 0.0f);
    if (cv::countNonZero(overlap) > 0) {
      throw std::invalid_argument("Paper presentation repair cannot replace observed ink coverage");
    }
  }
  result.textHeight = a.textHeight;
  result.background = a.background;
  const int rows = image.rows;
  const int cols = image.cols;

  if (tone == ScanTone::Binary) {
    // The threshold window is slightly larger than the text height, so it normally sees both
    // strokes and paper. The three box filters give the weight, the weighted sum and the weighted
    // sum of squares; dividing the last two by W yields the local mean and mean square over
    // covered pixels.
    const int k = std::max(3, oddRound(std::clamp(1.15 * a.textHeight, 15.0, 151.0)));
    cv::Mat n;
    a.normalized.convertTo(n, CV_32F);
    cv::Mat W;
    cv::boxFilter(a.coverage, W, CV_32F, cv::Size(k, k), cv::Point(-1, -1), true, cv::BORDER_REFLECT);
    W = cv::max(W, 0.00001f);
    cv::Mat m;
    cv::boxFilter(n.mul(a.coverage), m, CV_32F, cv::Size(k, k), cv::Point(-1, -1), true, cv::BORDER_REFLECT);
    cv::Mat q;
    cv::boxFilter(n.mul(n).mul(a.coverage), q, CV_32F, cv::Size(k, k), cv::Point(-1, -1), true,
                  cv::BORDER_REFLECT);
    m /= W;
    q /= W;
    result.image = cv::Mat(image.size(), CV_8UC1, cv::Scalar(255));
    for (int y = 0; y < rows; ++y) {
      if (y % 32 == 0) processingCheckpoint();
      const float* nv = n.ptr<float>(y);
      const float* mv = m.ptr<float>(y);
      const float* qv = q.ptr<float>(y);
      const float* c = a.coverage.ptr<float>(y);
      uchar* o = result.image.ptr<uchar>(y);
      for (int x = 0; x < cols; ++x) {
        // Variance is the mean square minus the squared mean; rounding can push it slightly below
        // zero, hence the floor before the root. The threshold drops further below the mean where
        // contrast is low: for a mean of 200 it is 164 when sd is 0 and 182 when sd is 64. Flat
        // paper therefore stays white.
        const float sd = std::sqrt(std::max(qv[x] - mv[x] * mv[x], 0.0f));
        if (c[x] >= 0.5f && nv[x] <= mv[x] * (1.0f + 0.18f * (sd / 128.0f - 1.0f))) o[x] = 0;
      }
    }
    return result;
  }

  std::vector<uchar> samples;
  // Samples every second row and column, which is enough for a quantile. The limit of 189 leaves
  // paper, now near 245, out of the ink statistics.
  for (int y = 0; y < rows; y += 2) {
    const uchar* nv = a.normalized.ptr<uchar>(y);
    const float* c = a.coverage.ptr<float>(y);
    for (int x = 0; x < cols; x += 2) {
      if (c[x] >= 0.9f && nv[x] <= 189) samples.push_back(nv[x]);
    }
  }
  float inkFloor = 0.0f;
  if (samples.size() >= 64) {
    // A tenth percentile of 60 gives a floor of 39. With fewer than 64 samples the floor stays 0,
    // so a nearly blank page is not stretched on the basis of a few specks. The cap of 64 keeps
    // the divisor 245 - inkFloor at 181 or more.
    inkFloor = std::clamp(0.65f * static_cast<float>(quantile(samples, 0.1)), 0.0f, 64.0f);
  }
  result.inkFloor = inkFloor;

  cv::Mat colour;
  if (tone == ScanTone::Color) {
    if (image.channels() == 3) {
      colour = image;
    } else {
      cv::cvtColor(image, colour, image.channels() == 4 ? cv::COLOR_BGRA2BGR : cv::COLOR_GRAY2BGR);
    }
    result.image = cv::Mat(image.size(), CV_8UC3);
  } else {
    result.image = cv::Mat(image.size(), CV_8UC1);
  }
  for (int y = 0; y < rows; ++y) {
    const uchar* g = a.gray.ptr<uchar>(y);
    const uchar* bg = a.background.ptr<uchar>(y);
    const float* c = a.coverage.ptr<float>(y);
    const uchar* rep = paperRepair.empty() ? nullptr : paperRepair.ptr<uchar>(y);
    for (int x = 0; x < cols; ++x) {
      const float o = (rep != nullptr && rep[x] != 0) ? 1.0f : c[x];
      const float gain = std::clamp(245.0f / std::max<float>(bg[x], 1.0f), 0.8f, 1.5f);
      // Maps the ink floor to 0 and the paper level 245 to 255. With a floor of 39, a lightened
      // gray of 142 becomes 103 * 255 / 206 = 127.5. The value is then mixed with white by o, so
      // partly covered edges fade out.
      const float v = std::clamp((static_cast<float>(g[x]) * gain - inkFloor) * 255.0f / (245.0f - inkFloor),
                                 0.0f, 255.0f);
      if (tone == ScanTone::Gray) {
        result.image.at<uchar>(y, x) = cv::saturate_cast<uchar>(v * o + (1.0f - o) * 255.0f);
      } else {
        const cv::Vec3b px = colour.at<cv::Vec3b>(y, x);
        const int mx = std::max({px[0], px[1], px[2]});
        const int mn = std::min({px[0], px[1], px[2]});
        // The spread between the largest and smallest channel decides how colourful a pixel is: up
        // to 16 counts as neutral, 48 or more as full colour, and 32 lies halfway. Neutral pixels
        // follow the stretched tone v, while colourful ones get only the paper gain. One factor
        // for the three channels preserves hue until a channel reaches 255.
        const float cf = std::clamp((static_cast<float>(mx - mn) - 16.0f) / 32.0f, 0.0f, 1.0f);
        const float ratio = std::clamp(v / std::max<float>(g[x], 1.0f), 0.0f, 2.0f);
        const float f = ratio * (1.0f - cf) + gain * cf;
        cv::Vec3b& out = result.image.at<cv::Vec3b>(y, x);
        for (int ch = 0; ch < 3; ++ch) {
          out[ch] = cv::saturate_cast<uchar>(std::min(static_cast<float>(px[ch]) * f, 255.0f) * o +
                                             (1.0f - o) * 255.0f);
        }
      }
    }
  }
  return result;
}

// Edits a strip of b columns on each side of the joint, in place. Unsupported or mismatched
// inputs, and pages narrower than four strips, are left as they are without an error. For pages
// 1000 columns wide, b is 12.
void BookPageEnhancer::blendSpreadSeam(cv::Mat& left, cv::Mat& right) {
  if (left.empty() || right.empty() || left.depth() != CV_8U || left.type() != right.type() ||
      (left.channels() != 1 && left.channels() != 3)) {
    return;
  }
  const int b = std::clamp(roundEven(0.012 * std::min(left.cols, right.cols)), 4, 24);
  if (left.cols < 4 * b || right.cols < 4 * b) return;
  const int nch = left.channels();
  if (nch == 1) {
    auto bilevel = [](const cv::Mat& strip) {
      for (int y = 0; y < strip.rows; ++y) {
        const uchar* p = strip.ptr<uchar>(y);
        for (int x = 0; x < strip.cols; ++x) {
          if (p[x] != 0 && p[x] != 255) return false;
        }
      }
      return true;
    };
    // When both strips hold just 0 and 255, blending is skipped, as it would add gray levels to a
    // bilevel page.
    if (bilevel(left.colRange(left.cols - b, left.cols)) && bilevel(right.colRange(0, b))) return;
  }
  // Pages of different height are centred on each other, and only shared rows are blended. With
  // 100 and 96 rows, offR is 2 and rows 2 to 97 are processed.
  const int H = std::max(left.rows, right.rows);
  const int offL = (H - left.rows) / 2;
  const int offR = (H - right.rows) / 2;
  const int yEnd = std::min(left.rows + offL, right.rows + offR);
  for (int y = std::max(offL, offR); y < yEnd; ++y) {
    uchar* lrow = left.ptr<uchar>(y - offL);
    uchar* rrow = right.ptr<uchar>(y - offR);
    bool plain = true;
    for (int c = 0; c < nch && plain; ++c) {
      int lmin = 255, lmax = 0, rmin = 255, rmax = 0;
      for (int i = 0; i < b; ++i) {
        const int lv = lrow[(left.cols - 1 - i) * nch + c];
        const int rv = rrow[i * nch + c];
        lmin = std::min(lmin, lv);
        lmax = std::max(lmax, lv);
        rmin = std::min(rmin, rv);
        rmax = std::max(rmax, rv);
      }
      // A row is blended only if both strips are light and nearly flat in every channel. Text,
      // pictures or dark shadow at the joint leave the row untouched, so content is not smeared.
      plain = lmin >= 120 && rmin >= 120 && lmax - lmin <= 12 && rmax - rmin <= 12;
    }
    if (!plain) continue;
    // The edge values are saved first, because the loop below overwrites those same pixels.
    double eL[3];
    double eR[3];
    for (int c = 0; c < nch; ++c) {
      eL[c] = lrow[(left.cols - 1) * nch + c];
      eR[c] = rrow[c];
    }
    for (int j = -b; j < b; ++j) {
      const double t = static_cast<double>(j + b) / (2.0 * b - 1.0);
      const double s = t * t * (3.0 - 2.0 * t);
      for (int c = 0; c < nch; ++c) {
        const double mix = eL[c] * (1.0 - s) + eR[c] * s;
        uchar& px = j < 0 ? lrow[(left.cols + j) * nch + c] : rrow[j * nch + c];
        // Adds an offset instead of replacing the pixel, so paper grain survives. The offset is
        // zero at the outer end of both strips and largest at the joint. With edges 200 and 220
        // and b = 12, the two joint pixels become 209 and 211.
        const double v = static_cast<double>(px) + mix - (j < 0 ? eL[c] : eR[c]);
        px = static_cast<uchar>(std::clamp(std::nearbyint(v), 0.0, 255.0));
      }
    }
  }
}

}  // namespace varnel::bookscan
