/*
 * Turns a grey book page into a black-and-white one by measuring how much darker each pixel is
 * than the paper around it and then deciding which dark pixels are ink. The page analysis supplies
 * the normalized image, coverage and text scale, and local text height sets most of the size
 * limits. Two thresholds give strong and weak ink, which pass in turn through connected
 * components, text lines, line recovery, clean-up and stroke repair. Each step narrows or extends
 * 0/255 masks made by earlier ones, so their order matters. Row bands run in parallel, and shared
 * totals are merged under a lock or an atomic.
 */
#include "varnel/bookscan/book_binarizer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <stdexcept>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "bookscan/control/book_math.h"
#include "bookscan/control/processing.h"
#include "bookscan/tone/valley_rows.h"
#include "imaging/banded_filter.h"
#include "varnel/bookscan/book_page_enhancer.h"

namespace varnel::bookscan {

using detail::oddRound;
using detail::quantile;
using detail::roundEven;

namespace {

// One vector for each pair of opposite neighbours, so four entries cover all eight. The valley
// tests look both ways along a vector. Stroke repair walks forward only and expects ink one step
// behind.
constexpr int kDirs[4][2] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}};

// Local text height per pixel through the analysis' grid.
class HeightGrid {
 public:
  // Keeps a reference to the grid, which must outlive this object. Row and column lookups are
  // worked out once: with 10 grid rows over 1000 page rows, y = 99 reads cell 0 and y = 100 reads
  // cell 1. The product is taken in 64 bits so that it cannot overflow on large pages.
  HeightGrid(const cv::Mat& grid, int rows, int cols, float T, float w)
      : grid_(grid), T_(T), w_(w), rowCell_(static_cast<size_t>(rows)), colCell_(static_cast<size_t>(cols)) {
    const int gr = grid.rows;
    const int gc = grid.cols;
    for (int y = 0; y < rows; ++y) {
      rowCell_[static_cast<size_t>(y)] = std::min(gr - 1, static_cast<int>(static_cast<int64_t>(gr) * y / rows));
    }
    for (int x = 0; x < cols; ++x) {
      colCell_[static_cast<size_t>(x)] = std::min(gc - 1, static_cast<int>(static_cast<int64_t>(gc) * x / cols));
    }
  }
  float t(int x, int y) const {
    return grid_.at<float>(rowCell_[static_cast<size_t>(y)], colCell_[static_cast<size_t>(x)]);
  }
  float ratio(int x, int y) const { return t(x, y) / T_; }
  // The grid cell a pixel reads, and the ratio of a cell: every pixel of a
  // cell shares its class and reach.
  int rowCell(int y) const { return rowCell_[static_cast<size_t>(y)]; }
  int colCell(int x) const { return colCell_[static_cast<size_t>(x)]; }
  int cellCols() const { return grid_.cols; }
  float cellRatio(int r, int c) const { return grid_.at<float>(r, c) / T_; }
  float cellHeight(int r, int c) const { return grid_.at<float>(r, c); }
  // Local stroke width follows local text height, but only within limits: text three times the
  // page's usual height still gets 1.6 w, and tiny text never less than 0.65 w.
  float wsOf(float ratio) const { return std::clamp(ratio, 0.65f, 1.6f) * w_; }
  // Which local text-size classes (small, usual, large) any pixel falls in.
  std::array<bool, 3> classesUsed() const {
    // The row and column lookups are independent, so a cell is read exactly when both its row and
    // its column are. On a page with fewer pixels than grid cells some cells are skipped, and
    // their class must not cause a paper mean to be computed.
    std::vector<uchar> rowSeen(static_cast<size_t>(grid_.rows), 0);
    std::vector<uchar> colSeen(static_cast<size_t>(grid_.cols), 0);
    for (const int r : rowCell_) rowSeen[static_cast<size_t>(r)] = 1;
    for (const int c : colCell_) colSeen[static_cast<size_t>(c)] = 1;
    std::array<bool, 3> used{};
    for (int r = 0; r < grid_.rows; ++r) {
      for (int c = 0; c < grid_.cols; ++c) {
        if (rowSeen[static_cast<size_t>(r)] && colSeen[static_cast<size_t>(c)]) {
          used[static_cast<size_t>(sizeClass(grid_.at<float>(r, c) / T_))] = true;
        }
      }
    }
    return used;
  }
  // Both limits belong to the usual class: 0.8 and 1.2 give 1. The result indexes the factors and
  // paper means in process, so their order must stay small, usual, large.
  static int sizeClass(float ratio) { return ratio < 0.8f ? 0 : (ratio <= 1.2f ? 1 : 2); }
  float ws(int x, int y) const { return wsOf(ratio(x, y)); }

 private:
  const cv::Mat& grid_;
  float T_;
  float w_;
  std::vector<int> rowCell_;
  std::vector<int> colCell_;
};

// Serves both components and text lines. For a component, supported counts pixels; for a line it
// counts member components with enough solid ink. The fields components and acceptedArea are
// filled for lines only.
struct ComponentEvidence {
  double sumContrast = 0.0;
  double sumValley = 0.0;
  int32_t area = 0;
  int32_t supported = 0;
  int32_t solid = 0;
  int32_t components = 0;
  int32_t acceptedArea = 0;
};

cv::Mat square3() { return cv::Mat::ones(3, 3, CV_8U); }

// The local paper mean of `g` weighted by `cov` over a Gaussian of kernel k.
// The blur is wide on large pages (sigma up to ~23 px) and the field it gives
// is smooth at that scale, so there it is estimated on blocks of f x f pixels
// (f chosen so that the blur keeps at least 3.5 reduced pixels) and each row
// is read back bilinearly; no full-size plane is made for it. Where f would
// be 1 the exact full-resolution mean is kept.
class PaperMean {
 public:
  // Leaves the mean empty, which process takes to mean that no pixel needs this size class.
  PaperMean() = default;
  PaperMean(const cv::Mat& g, const cv::Mat& cov, int k) {
    // This is OpenCV's usual sigma for a kernel of size k. For k = 151 it gives 23.0, hence blocks
    // of 6 pixels; for k = 15 it gives 2.6, hence the exact mean.
    const double sigma = 0.3 * ((k - 1) * 0.5 - 1.0) + 0.8;
    f_ = std::clamp(static_cast<int>(sigma / 3.5), 1, 8);
    // Small pages also take the exact path. This guarantees at least 8 blocks each way below, so
    // reading a block and its right or lower neighbour stays in range.
    if (f_ == 1 || g.rows < 8 * f_ || g.cols < 8 * f_) {
      f_ = 1;
      mean_ = BookPageEnhancer::weightedMean(g, cov, k);
      return;
    }
    cols_ = g.cols;
    rows_ = g.rows;
    // Rounded up, so the last block may be partial: 100 columns in blocks of 6 give 17 blocks, the
    // last only 4 columns wide.
    const cv::Size reduced((g.cols + f_ - 1) / f_, (g.rows + f_ - 1) / f_);
    cv::Mat num(reduced, CV_32F), den(reduced, CV_32F);
    folica::banded::forEachRowBand(reduced.height, [&](int r0, int r1) {
      std::vector<float> sumV(static_cast<size_t>(reduced.width)), sumW(static_cast<size_t>(reduced.width));
      for (int r = r0; r < r1; ++r) {
        std::fill(sumV.begin(), sumV.end(), 0.0f);
        std::fill(sumW.begin(), sumW.end(), 0.0f);
        const int y0 = r * f_, y1 = std::min(rows_, y0 + f_);
        for (int y = y0; y < y1; ++y) {
          const uchar* gv = g.ptr<uchar>(y);
          const float* wv = cov.ptr<float>(y);
          for (int x = 0; x < cols_; ++x) {
            sumV[static_cast<size_t>(x / f_)] += gv[x] * wv[x];
            sumW[static_cast<size_t>(x / f_)] += wv[x];
          }
        }
        float* nr = num.ptr<float>(r);
        float* dr = den.ptr<float>(r);
        for (int c = 0; c < reduced.width; ++c) {
          // The divisor is the block's real pixel count, so a partial edge block weighs as much as
          // a full one. Uncovered pixels still count, which lowers den and gives thinly covered
          // blocks less say in the blur.
          const float n = static_cast<float>((y1 - y0) * (std::min(cols_, (c + 1) * f_) - c * f_));
          nr[c] = sumV[static_cast<size_t>(c)] / n;
          dr[c] = sumW[static_cast<size_t>(c)] / n;
        }
      }
    });
    // Averaging f x f blocks already blurs by about f / sqrt(12).
    const double reducedSigma = std::sqrt(std::max(sigma * sigma - f_ * f_ / 12.0, 0.25)) / f_;
    const int kr = std::max(3, oddRound(static_cast<double>(k) / f_));
    cv::GaussianBlur(num, num, cv::Size(kr, kr), reducedSigma, reducedSigma, cv::BORDER_REFLECT);
    cv::GaussianBlur(den, den, cv::Size(kr, kr), reducedSigma, reducedSigma, cv::BORDER_REFLECT);
    // Blurring values and weights separately and dividing afterwards keeps uncovered pixels out of
    // the mean. The floor on den avoids dividing by zero; where the blur meets no coverage at all,
    // the mean comes out as 0.
    cv::divide(num, cv::max(den, 0.00001f), mean_);
    // Block c covers pixels [c f, c f + f); its centre sits at c f + (f - 1) / 2.
    x0_.resize(static_cast<size_t>(cols_));
    wx_.resize(static_cast<size_t>(cols_));
    for (int x = 0; x < cols_; ++x) {
      // With f = 6, x = 10 gives u = 1.25, so block 1 is mixed with a quarter of block 2. Pixels
      // before the first block centre or after the last are clamped and take the edge block's
      // value.
      const float u = std::clamp((x - 0.5f * (f_ - 1)) / f_, 0.0f, static_cast<float>(mean_.cols - 1));
      // The left block stops at the last but one so that c0 + 1 exists. At the far edge the weight
      // becomes 1 instead, which selects the last block.
      const int c0 = std::min(static_cast<int>(u), mean_.cols - 2);
      x0_[static_cast<size_t>(x)] = c0;
      wx_[static_cast<size_t>(x)] = u - c0;
    }
  }
  bool empty() const { return mean_.empty(); }
  // The mean of row y, in `buffer` (cols floats) unless the mean is at full size.
  const float* row(int y, std::vector<float>& buffer) const {
    // The result points into the mean or into the caller's buffer, so the next call with the same
    // buffer overwrites it. Concurrent bands therefore need buffers of their own.
    if (f_ == 1) return mean_.ptr<float>(y);
    buffer.resize(static_cast<size_t>(cols_));
    const float v = std::clamp((y - 0.5f * (f_ - 1)) / f_, 0.0f, static_cast<float>(mean_.rows - 1));
    const int r0 = std::min(static_cast<int>(v), mean_.rows - 2);
    const float wy = v - r0;
    const float* a = mean_.ptr<float>(r0);
    const float* b = mean_.ptr<float>(r0 + 1);
    for (int x = 0; x < cols_; ++x) {
      const int c = x0_[static_cast<size_t>(x)];
      const float w = wx_[static_cast<size_t>(x)];
      const float top = a[c] + w * (a[c + 1] - a[c]);
      const float bottom = b[c] + w * (b[c + 1] - b[c]);
      buffer[static_cast<size_t>(x)] = top + wy * (bottom - top);
    }
    return buffer.data();
  }

 private:
  cv::Mat mean_;
  // A value of 1 means the mean is at full size and that the column tables below are empty and
  // unused.
  int f_ = 1;
  int cols_ = 0;
  int rows_ = 0;
  std::vector<int> x0_;
  std::vector<float> wx_;
};

double msSince(std::chrono::steady_clock::time_point start) {
  return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::steady_clock::now() - start)
                                 .count()) /
         1e6;
}

}  // namespace

// Settings are checked before the image, so a bad strength throws even for an empty page. An empty
// page with valid settings returns a default result.
BinarizationResult BookBinarizer::process(const cv::Mat& gray, const cv::Mat& coverage,
                                          const BinarizationConfig& config) {
  const float s0 = config.faintInkRetention;
  const float s1 = config.speckleRemoval;
  const float s2 = config.bleedthroughSuppression;
  for (float v : {s0, s1, s2}) {
    // The finite test is needed besides the range test because NaN compares false with both
    // limits.
    if (!std::isfinite(v) || v < 0.0f || v > 1.0f) {
      throw std::invalid_argument("Book binarization strengths must be finite and within [0,1]");
    }
  }
  BinarizationResult result;
  if (gray.empty()) return result;
  processingStage("book-bleach-ink");
  const auto start = std::chrono::steady_clock::now();

  // The analysis must stay alive for the whole call: the height grid, coverage and grey image
  // below are references into it.
  const BookPageAnalysis a = BookPageEnhancer::analyze(gray, coverage);
  result.normalized = a.normalized;
  result.metrics.textHeight = a.textHeight;
  result.metrics.strokeWidth = a.strokeWidth;
  result.metrics.textEvidence = a.textEvidence;
  const float T = a.textHeight;
  const float w = a.strokeWidth;
  const float E = a.textEvidence;
  const int rows = gray.rows;
  const int cols = gray.cols;
  const HeightGrid grid(a.textHeightGrid, rows, cols, T, w);
  const cv::Mat& cov = a.coverage;
  // Grey levels are read as they are (whole numbers), without a float copy.
  const cv::Mat& g = a.normalized;

  // Layer 1: paper estimate by local text size.
  // Only the sizes some pixel reads are estimated.
  PaperMean means[3];
  const double factors[3] = {0.65, 1.0, 1.45};
  const std::array<bool, 3> used = grid.classesUsed();
  for (int i = 0; i < 3; ++i) {
    if (!used[static_cast<size_t>(i)]) continue;
    // The averaging window grows with the text. At T = 40 the three windows are about 30, 46 and
    // 67 pixels wide, so large letters do not fill their own window and pass for paper.
    const int k = std::max(3, oddRound(std::clamp(factors[i] * T * 1.15, 15.0, 151.0)));
    means[i] = PaperMean(g, cov, k);
  }

  // Layer 2: contrast and valley.
  cv::Mat c(gray.size(), CV_32F);
  // A valley is how far a pixel lies below the average of two opposite neighbours. It is high on
  // thin strokes and falls towards zero inside broad solid ink, which is why later tests often
  // pair it with contrast.
  cv::Mat v(gray.size(), CV_32F);
  auto inPage = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < cols && y < rows && cov.at<float>(y, x) >= 0.5f;
  };
  // Takes the deepest valley along one direction, at distance 1 and at distance R. With neighbours
  // 220 and 200 around a pixel of 90 it gives 120. A pair with either end off the page or poorly
  // covered is skipped, and the result never drops below 0.
  auto valleyAt = [&](int x, int y, int R, int dx, int dy) {
    float best = 0.0f;
    const float g0 = g.at<uchar>(y, x);
    for (int rho : {1, R}) {
      const int ax = x + rho * dx, ay = y + rho * dy;
      const int bx = x - rho * dx, by = y - rho * dy;
      if (!inPage(ax, ay) || !inPage(bx, by)) continue;
      best = std::max(best, (static_cast<float>(g.at<uchar>(ay, ax)) + static_cast<float>(g.at<uchar>(by, bx))) * 0.5f - g0);
    }
    return best;
  };
  // Every pixel's contrast and valley depend only on the inputs, so bands of
  // rows run side by side under the caller's cancel flag and deadline.
  const Control control = currentControl();
  folica::banded::forEachRowBand(rows, [&](int y0, int y1) {
  const ScopedControl scope(control);
  std::vector<float> meanBuffers[3];
  const float* meanRows[3] = {nullptr, nullptr, nullptr};
  // Size class and valley reach of each grid cell of the current grid row.
  std::vector<int> cellClass(static_cast<size_t>(grid.cellCols())), cellReach(cellClass.size());
  int cellRow = -1;
  for (int y = y0; y < y1; ++y) {
    if (y % 32 == 0) processingCheckpoint();
    float* cr = c.ptr<float>(y);
    float* vr = v.ptr<float>(y);
    const uchar* gr = g.ptr<uchar>(y);
    for (int i = 0; i < 3; ++i) {
      // Each size class has its own buffer so that the three rows can coexist. A class without a
      // mean keeps a null row, which is never read because no pixel falls in that class.
      if (!means[i].empty()) meanRows[i] = means[i].row(y, meanBuffers[i]);
    }
    if (grid.rowCell(y) != cellRow) {
      cellRow = grid.rowCell(y);
      for (size_t k = 0; k < cellClass.size(); ++k) {
        const float r = grid.cellRatio(cellRow, static_cast<int>(k));
        cellClass[k] = HeightGrid::sizeClass(r);
        // The upper limit matches the rows gathered in around, which holds only that many above
        // and below.
        cellReach[k] = std::clamp(roundEven(grid.wsOf(r)), 1, tone::kMaxValleyReach);
      }
    }
    // Rows above and below at each reach, where they exist.
    tone::ValleyRows around;
    for (int d = -tone::kMaxValleyReach; d <= tone::kMaxValleyReach; ++d) {
      if (y + d < 0 || y + d >= rows) continue;
      around.grey[tone::kMaxValleyReach + d] = g.ptr<uchar>(y + d);
      around.cover[tone::kMaxValleyReach + d] = cov.ptr<float>(y + d);
    }
    // Along a row the cells come in runs of columns; within a run the size
    // class and reach are fixed, and away from the borders the valleys are
    // read through the row pointers several pixels at a time.
    for (int x = 0; x < cols;) {
      const size_t cell = static_cast<size_t>(grid.colCell(x));
      int end = x + 1;
      while (end < cols && static_cast<size_t>(grid.colCell(end)) == cell) ++end;
      const float* mean = meanRows[cellClass[cell]];
      for (int i = x; i < end; ++i) cr[i] = mean[i] - gr[i];
      const int R = cellReach[cell];
      // Starting with an empty middle span sends the whole run to the bounds-checked path. That is
      // what happens for rows closer than R to the top or bottom.
      int from = end, to = end;
      if (y >= R && y < rows - R) {
        // Splits the run into left edge, interior and right edge without gap or overlap. With R =
        // 3 and 200 columns, a run of 0 to 50 gives from = 3 and to = 50; a run of 150 to 200
        // gives 150 and 197.
        from = std::clamp(R, x, end);
        to = std::clamp(cols - R, from, end);
      }
      const auto edgeValleys = [&](int a, int b) {
        for (int i = a; i < b; ++i) {
          float best = 0.0f;
          for (const auto& d : kDirs) best = std::max(best, valleyAt(i, y, R, d[0], d[1]));
          vr[i] = best;
        }
      };
      edgeValleys(x, from);
      tone::interiorValleys(around, R, from, to, vr);
      edgeValleys(to, end);
      x = end;
    }
  }
  });

  std::vector<float> samples;
  for (int y = 0; y < rows; y += 4) {
    // One pixel in sixteen is enough for a page-wide figure. Well-covered pixels with contrast
    // above 10 count, so plain paper does not pull the quantile down.
    for (int x = 0; x < cols; x += 4) {
      const float cv0 = c.at<float>(y, x);
      if (cov.at<float>(y, x) >= 0.9f && cv0 > 10.0f) samples.push_back(cv0);
    }
  }
  // With fewer than 32 samples, as on a nearly blank page, a fixed 24 stands in. Nearly all later
  // darkness limits scale with C, so its clamp bounds them too.
  float C = samples.size() >= 32 ? quantile(samples, 0.85) : 24.0f;
  C = std::clamp(C, 16.0f, 160.0f);
  result.metrics.inkContrast = C;

  // More faint-ink retention lowers these bars. With C = 100 and s0 = s2 = 0.5: tS = 11, tW = 5.5,
  // L = 45, A = 25, B = 10 and D = 20.
  const float tS = std::clamp(C * (0.13f - 0.04f * s0), 8.0f, 19.0f);
  const float tW = (0.62f - 0.24f * s0) * tS;
  const float L = 0.45f * C;
  const float A = (0.34f - 0.18f * s0) * C;
  const float B = 10.0f * s2 + 5.0f;
  const float D = std::max(1.1f * tS, (0.25f - 0.1f * s0) * C);
  // The number of one-pixel growth steps used below: a stroke width of 3 gives 2.
  const int n = std::clamp(roundEven(0.8 * w), 1, 3);

  cv::Mat strong = cv::Mat::zeros(gray.size(), CV_8UC1);
  cv::Mat weak = cv::Mat::zeros(gray.size(), CV_8UC1);
  folica::banded::forEachRowBand(rows, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      const float* cr = c.ptr<float>(y);
      const float* vr = v.ptr<float>(y);
      const float* kr = cov.ptr<float>(y);
      uchar* sr = strong.ptr<uchar>(y);
      uchar* wr = weak.ptr<uchar>(y);
      for (int x = 0; x < cols; ++x) {
        if (kr[x] < 0.5f) continue;
        // High contrast alone is enough, because the middle of a broad stroke has almost no
        // valley. Both weak limits are lower than the strong ones, so every strong pixel is also
        // weak.
        if (cr[x] >= tS && (vr[x] >= 3.0f || cr[x] >= L)) sr[x] = 255;
        if (cr[x] >= tW && (vr[x] >= 2.0f || cr[x] >= L)) wr[x] = 255;
      }
    }
  });
  const cv::Mat strongInk = strong.clone();

  // Layer 3: growth.
  cv::Mat seed = strong.clone();
  // Faint edges are kept only if they connect to strong ink within n steps. Masking after each
  // step makes growth follow weak pixels and stops it jumping over bare paper.
  for (int i = 0; i < n; ++i) {
    cv::dilate(seed, seed, square3());
    seed &= weak;
  }
  cv::Mat candidate = seed.clone();
  processingCheckpoint();

  // Layer 4: component evidence.
  cv::Mat labels, stats, centroids;
  // Label 0 is the background, so the component loops start at 1.
  const int count = folica::banded::connectedComponentsWithStats(seed, labels, stats, centroids, 8);
  // Bands of rows gather on their own and are added up; the sums are exact in
  // double (float terms of bounded range), so the order does not matter.
  std::vector<ComponentEvidence> comp(static_cast<size_t>(count));
  std::mutex compMutex;
  folica::banded::forEachRowBand(rows, [&](int y0, int y1) {
    std::vector<ComponentEvidence> part(static_cast<size_t>(count));
    for (int y = y0; y < y1; ++y) {
      const int* lr = labels.ptr<int>(y);
      const float* cr = c.ptr<float>(y);
      const float* vr = v.ptr<float>(y);
      for (int x = 0; x < cols; ++x) {
        if (lr[x] == 0) continue;
        ComponentEvidence& e = part[static_cast<size_t>(lr[x])];
        ++e.area;
        e.sumContrast += cr[x];
        e.sumValley += vr[x];
        if (cr[x] >= A) ++e.solid;
        // Support asks for a clear valley and clear contrast in the same pixel, which a broad soft
        // stain rarely offers.
        if (vr[x] >= B && cr[x] >= D) ++e.supported;
      }
    }
    const std::lock_guard<std::mutex> lock(compMutex);
    for (size_t i = 0; i < part.size(); ++i) {
      ComponentEvidence& e = comp[i];
      e.area += part[i].area;
      e.sumContrast += part[i].sumContrast;
      e.sumValley += part[i].sumValley;
      e.solid += part[i].solid;
      e.supported += part[i].supported;
    }
  });
  // The centroid may miss the component's own pixels, as in a ring, but it lies inside the
  // bounding box. That is enough to find the grid cell, and the line label too, since whole boxes
  // are filled there.
  auto centroidOf = [&](int i, int& cx, int& cy) {
    cx = std::clamp(roundEven(centroids.at<double>(i, 0)), 0, cols - 1);
    cy = std::clamp(roundEven(centroids.at<double>(i, 1)), 0, rows - 1);
  };
  std::vector<uchar> acceptedComp(static_cast<size_t>(count), 0);
  for (int i = 1; i < count; ++i) {
    const ComponentEvidence& e = comp[static_cast<size_t>(i)];
    int cx, cy;
    centroidOf(i, cx, cy);
    const float t = grid.t(cx, cy);
    const float ws = grid.ws(cx, cy);
    const int bw = stats.at<int>(i, cv::CC_STAT_WIDTH);
    const int bh = stats.at<int>(i, cv::CC_STAT_HEIGHT);
    const float maxDim = static_cast<float>(std::max(bw, bh));
    const float meanC = static_cast<float>(e.sumContrast / e.area);
    const float meanV = static_cast<float>(e.sumValley / e.area);
    // About 28 percent of the pixels must be supported, and at least two: area 100 needs 28, area
    // 5 needs 2.
    const int minSupport = std::max(2, roundEven(0.28 * e.area));
    bool ok = e.supported >= minSupport && meanV >= std::max(0.8f * B, 7.0f);
    float minArea;
    // Long, thin shapes get a second way in, on mean contrast and valley alone. With t = 40 and ws
    // = 3, a shape 40 long qualifies up to area 360, an average thickness of three strokes.
    if (maxDim >= 0.75f * t && e.area <= 3.0f * ws * maxDim) {
      if (meanC >= 1.2f * tS && meanV >= B) ok = true;
      minArea = 2.0f * ws * ws;
    } else if (meanC >= 0.35f * C) {
      minArea = 2.0f * ws * ws;
    } else {
      // Faint, compact blobs need more area: with t = 40 and ws = 3 the minimum rises from 18 to
      // 64.
      minArea = std::max(2.0f * ws * ws, 0.04f * t * t);
    }
    minArea = std::max(minArea, 3.0f);
    // All limits must hold together. With t = 40 and ws = 3 a component must be at least 18 long,
    // or 11.2 long if its mean contrast reaches 0.35 C.
    acceptedComp[static_cast<size_t>(i)] =
        e.area >= minArea && maxDim >= 2.5f * ws && ok &&
        (maxDim >= 0.45f * t || (meanC >= 0.35f * C && maxDim >= 0.28f * t));
  }
  cv::Mat accepted = cv::Mat::zeros(gray.size(), CV_8UC1);
  folica::banded::forEachRowBand(rows, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      const int* lr = labels.ptr<int>(y);
      uchar* ar = accepted.ptr<uchar>(y);
      for (int x = 0; x < cols; ++x) {
        if (lr[x] > 0 && acceptedComp[static_cast<size_t>(lr[x])]) ar[x] = 255;
      }
    }
  });

  // Layer 5: text lines.
  cv::Mat lineRegion = cv::Mat::zeros(gray.size(), CV_8UC1);
  // Rejected components can be text-like too. Line detection relies on this, since a faint line
  // may consist mostly of letters that failed on their own.
  std::vector<uchar> textLike(static_cast<size_t>(count), 0);
  for (int i = 1; i < count; ++i) {
    int cx, cy;
    centroidOf(i, cx, cy);
    const float t = grid.t(cx, cy);
    const float ws = grid.ws(cx, cy);
    const int bx = stats.at<int>(i, cv::CC_STAT_LEFT);
    const int by = stats.at<int>(i, cv::CC_STAT_TOP);
    const int bw = stats.at<int>(i, cv::CC_STAT_WIDTH);
    const int bh = stats.at<int>(i, cv::CC_STAT_HEIGHT);
    const int area = comp[static_cast<size_t>(i)].area;
    if (bh >= std::max(0.22f * t, 3.0f * ws) && bh <= 2.0f * t && bw >= ws && bw <= 3.0f * t &&
        area >= std::max(3.0f * ws * ws, 0.008f * t * t)) {
      textLike[static_cast<size_t>(i)] = 1;
      lineRegion(cv::Rect(bx, by, bw, bh)).setTo(255);
    }
  }
  // Widening the filled boxes joins neighbouring letters. At T = 40 the element is about 50 wide
  // but only a few pixels high, so gaps close along a line far sooner than between lines.
  folica::banded::dilate(lineRegion, lineRegion,
             cv::getStructuringElement(cv::MORPH_RECT, cv::Size(std::max(3, oddRound(1.25 * T)),
                                                                std::max(3, oddRound(2.0 * w)))));
  // The components' pixel labels are not read again; their buffer takes the
  // line labels and later the final ones (each a full-size 32-bit plane).
  cv::Mat lineLabels = labels, lineStats, lineCentroids;
  const int lineCount =
      folica::banded::connectedComponentsWithStats(lineRegion, lineLabels, lineStats, lineCentroids, 8);
  std::vector<ComponentEvidence> lines(static_cast<size_t>(lineCount));
  for (int i = 1; i < count; ++i) {
    if (!textLike[static_cast<size_t>(i)]) continue;
    int cx, cy;
    centroidOf(i, cx, cy);
    const int line = lineLabels.at<int>(cy, cx);
    if (line <= 0) continue;
    const ComponentEvidence& e = comp[static_cast<size_t>(i)];
    ComponentEvidence& l = lines[static_cast<size_t>(line)];
    l.area += e.area;
    l.solid += e.solid;
    l.components += 1;
    if (acceptedComp[static_cast<size_t>(i)]) l.acceptedArea += e.area;
    // A member supports its line when at least 15 percent of its pixels, and no fewer than two,
    // are solid.
    if (e.solid >= std::max(2, roundEven(0.15 * e.area))) l.supported += 1;
  }
  cv::Mat lineMask = cv::Mat::zeros(gray.size(), CV_8UC1);
  cv::Mat recovery = cv::Mat::zeros(gray.size(), CV_8UC1);
  const cv::Rect pageRect(0, 0, cols, rows);
  for (int i = 1; i < lineCount; ++i) {
    const ComponentEvidence& l = lines[static_cast<size_t>(i)];
    const int bx = lineStats.at<int>(i, cv::CC_STAT_LEFT);
    const int by = lineStats.at<int>(i, cv::CC_STAT_TOP);
    const int bw = lineStats.at<int>(i, cv::CC_STAT_WIDTH);
    const int bh = lineStats.at<int>(i, cv::CC_STAT_HEIGHT);
    // A region taller than 2.2 T must be 55 percent solid instead of 28, as such height is less
    // typical of a single line.
    const float f = bh > 2.2f * T ? 0.55f : 0.28f;
    if (l.components < 4 || l.supported < 3 || l.solid < f * l.area || bw < 2.0f * T ||
        bh > 3.5f * T) {
      continue;
    }
    // The padding takes in strokes just outside the letter boxes. Clipping to the page is required
    // because OpenCV rejects a region that leaves the image.
    const int p = std::max(1, roundEven(2.0 * w));
    const cv::Rect padded = cv::Rect(bx - p, by - p, bw + 2 * p, bh + 2 * p) & pageRect;
    lineMask(padded).setTo(255);
    // Lines whose ink was at least 90 percent accepted need no rescue as a whole, yet they stay in
    // lineMask for the per-pixel recovery below.
    if (l.acceptedArea < 0.9 * l.area) recovery(padded).setTo(255);
  }

  // Layer 6: line recovery.
  const float darkBar = std::max(0.08f * C, 12.0f);
  const float valleyBar = std::max(0.08f * C, 8.0f);
  cv::Mat strongLine = cv::Mat::zeros(gray.size(), CV_8UC1);
  folica::banded::forEachRowBand(rows, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      const uchar* lm = lineMask.ptr<uchar>(y);
      const float* kr = cov.ptr<float>(y);
      const uchar* gr = g.ptr<uchar>(y);
      const float* cr = c.ptr<float>(y);
      const float* vr = v.ptr<float>(y);
      uchar* cand = candidate.ptr<uchar>(y);
      uchar* wr = weak.ptr<uchar>(y);
      uchar* sl = strongLine.ptr<uchar>(y);
      for (int x = 0; x < cols; ++x) {
        if (lm[x] == 0 || kr[x] < 0.5f) continue;
        // Darkness is taken from a fixed level here, because the local mean includes ink and sinks
        // in dense text. Contrast may therefore be slightly negative, down to half of tS.
        const float dark = 245.0f - gr[x];
        if (dark >= darkBar && cr[x] >= -0.5f * tS && vr[x] >= valleyBar) {
          cand[x] = 255;
          // Clean-up masks the result with weak after every growth step, so a recovered pixel
          // missing from it would be erased again.
          wr[x] = 255;
          // Asks for almost the full darkness as valley: at grey 145, dark is 100 and the
          // neighbours must average at least 240. Such pixels are kept without backing from their
          // line.
          if (vr[x] >= std::max(0.95f * dark, std::max(0.12f * C, B))) sl[x] = 255;
        }
      }
    }
  });
  result.metrics.candidatePixels = cv::countNonZero(candidate);

  // Candidates backed by an accepted component, a recovered line, a strong
  // line pixel or strong ink of solid contrast (all planes are 0 or 255).
  cv::Mat final(gray.size(), CV_8UC1);
  folica::banded::forEachRowBand(rows, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      const uchar* cand = candidate.ptr<uchar>(y);
      const uchar* acc = accepted.ptr<uchar>(y);
      const uchar* rec = recovery.ptr<uchar>(y);
      const uchar* sl = strongLine.ptr<uchar>(y);
      const uchar* st = strong.ptr<uchar>(y);
      const float* cr = c.ptr<float>(y);
      uchar* fr = final.ptr<uchar>(y);
      for (int x = 0; x < cols; ++x) {
        const uchar solid = cr[x] < A ? 0 : st[x];
        fr[x] = cand[x] & (acc[x] | rec[x] | sl[x] | solid);
      }
    }
  });

  // Layer 7: clean-up.
  for (int i = 0; i < n; ++i) {
    // Candidate pixels touching confirmed ink are brought back, up to n steps out. The masks keep
    // this from adding anything that was never a candidate.
    cv::dilate(final, final, square3());
    final &= weak;
    final &= candidate;
  }
  // Marks where ink is protected from the removals below. At T = 40 each accepted pixel protects
  // about 120 pixels to either side but only about 13 above and below, so dots and accents beside
  // text survive.
  cv::Mat lineSupport;
  folica::banded::dilate(accepted, lineSupport,
             cv::getStructuringElement(cv::MORPH_RECT, cv::Size(std::max(3, oddRound(6.0 * T)),
                                                                std::max(3, oddRound(0.65 * T)))));
  lineSupport |= recovery;
  for (int i = 0; i < n; ++i) {
    // Must follow the merge into final, since it grows strongLine in place. Growth stays within
    // candidates, so protection does not spread over paper.
    cv::dilate(strongLine, strongLine, square3());
    strongLine &= candidate;
    lineSupport |= strongLine;
  }
  std::atomic<int64_t> bleedRemoved{0};
  if (s2 > 0.0f) {
    folica::banded::forEachRowBand(rows, [&](int y0, int y1) {
      int64_t removed = 0;
      for (int y = y0; y < y1; ++y) {
        uchar* fr = final.ptr<uchar>(y);
        const uchar* ls = lineSupport.ptr<uchar>(y);
        const float* cr = c.ptr<float>(y);
        const float* vr = v.ptr<float>(y);
        for (int x = 0; x < cols; ++x) {
          if (fr[x] == 0 || ls[x] != 0) continue;
          // Outside protected areas, pale ink goes if it is flat or barely over the threshold.
          // With C = 100, tS = 11 and B = 10, contrast 40 is removed at valley 6 but kept at
          // valley 12.
          if (cr[x] < 0.65f * C && (vr[x] < B || cr[x] < 1.15f * tS)) {
            fr[x] = 0;
            ++removed;
          }
        }
      }
      bleedRemoved += removed;
    });
  }
  result.metrics.bleedRemovedPixels = bleedRemoved.load();

  processingCheckpoint();
  {
    // Components are labelled afresh because the removal above may have split or erased some. The
    // line labels share this buffer and are lost here.
    cv::Mat fl = lineLabels, fs, fc;
    const int fcount = folica::banded::connectedComponentsWithStats(final, fl, fs, fc, 8);
    std::vector<double> sumC(static_cast<size_t>(fcount), 0.0);
    std::vector<int> inSupport(static_cast<size_t>(fcount), 0);
    std::mutex sumMutex;
    folica::banded::forEachRowBand(rows, [&](int y0, int y1) {
      std::vector<double> partC(static_cast<size_t>(fcount), 0.0);
      std::vector<int> partSupport(static_cast<size_t>(fcount), 0);
      for (int y = y0; y < y1; ++y) {
        const int* lr = fl.ptr<int>(y);
        const float* cr = c.ptr<float>(y);
        const uchar* ls = lineSupport.ptr<uchar>(y);
        for (int x = 0; x < cols; ++x) {
          if (lr[x] == 0) continue;
          partC[static_cast<size_t>(lr[x])] += cr[x];
          if (ls[x] != 0) ++partSupport[static_cast<size_t>(lr[x])];
        }
      }
      const std::lock_guard<std::mutex> lock(sumMutex);
      for (size_t i = 0; i < partC.size(); ++i) {
        sumC[i] += partC[i];
        inSupport[i] += partSupport[i];
      }
    });
    std::vector<uchar> removeComp(static_cast<size_t>(fcount), 0);
    bool anyRemoved = false;
    // On pages with little text evidence no component is dropped here, as the limits below are all
    // based on text size.
    if (E >= 0.2f) {
      for (int i = 1; i < fcount; ++i) {
        // One pixel in a protected area saves the whole component.
        if (inSupport[static_cast<size_t>(i)] > 0) continue;
        const int cx = std::clamp(roundEven(fc.at<double>(i, 0)), 0, cols - 1);
        const int cy = std::clamp(roundEven(fc.at<double>(i, 1)), 0, rows - 1);
        const float t = grid.t(cx, cy);
        const float ws = grid.ws(cx, cy);
        const float area = static_cast<float>(fs.at<int>(i, cv::CC_STAT_AREA));
        const float maxDim = static_cast<float>(
            std::max(fs.at<int>(i, cv::CC_STAT_WIDTH), fs.at<int>(i, cv::CC_STAT_HEIGHT)));
        const float meanC = static_cast<float>(sumC[static_cast<size_t>(i)] / area);
        // With s1 = 0.5, t = 40 and ws = 3, a speckle has area below 64 and is under 16 pixels
        // long.
        const bool speckle = s1 > 0.0f &&
                             area < std::max((2.0f * s1 + 1.0f) * ws * ws, 0.08f * s1 * t * t) &&
                             maxDim < std::max(0.4f * t, 3.0f * ws);
        // Judges pale marks that may be larger than speckles. With s0 = s2 = 0.5, C = 100 and t =
        // 40 the mark must be under 22 long, under 240 in area and below 32.5 in mean contrast.
        const bool showThrough = s2 > 0.0f && maxDim < 0.55f * t && area < 0.15f * t * t &&
                                 meanC < (1.0f - 0.7f * s0) * (0.5f * s2 + 0.25f) * C;
        if (speckle || showThrough) {
          removeComp[static_cast<size_t>(i)] = 1;
          anyRemoved = true;
        }
      }
    }
    if (anyRemoved) {
      folica::banded::forEachRowBand(rows, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
          const int* lr = fl.ptr<int>(y);
          uchar* fr = final.ptr<uchar>(y);
          for (int x = 0; x < cols; ++x) {
            if (lr[x] > 0 && removeComp[static_cast<size_t>(lr[x])]) fr[x] = 0;
          }
        }
      });
    }
  }

  result.metrics.rejectedPixels = folica::banded::countSetOnlyInFirst(candidate, final);
  // Repairs go into a copy while final stays fixed. New bridges thus cannot serve as ink for
  // further bridges, and the result does not depend on band order.
  cv::Mat repaired = final.clone();

  if (config.repairStrokes) {
    const float dMin = std::max(0.07f * C, 10.0f);
    const float dStrong = std::max(0.16f * C, 18.0f);
    auto isFinal = [&](int x, int y) {
      return x >= 0 && y >= 0 && x < cols && y < rows && final.at<uchar>(y, x) != 0;
    };
    // Bands of start rows run side by side; they read only planes that no
    // band writes. A bridge may reach into a neighbouring band's rows, so
    // those marks are kept and set once every band is done.
    const Control control = currentControl();
    std::mutex spillMutex;
    std::vector<cv::Point> spilled;
    folica::banded::forEachRowBand(rows, [&](int y0, int y1) {
    const ScopedControl scope(control);
    std::vector<cv::Point> outside;
    // The direction (1, -1) climbs, so a mark can fall above the band as well as below it.
    const auto mark = [&](int px, int py) {
      if (py >= y0 && py < y1) {
        repaired.at<uchar>(py, px) = 255;
      } else {
        outside.emplace_back(px, py);
      }
    };
    // Reach and longest bridge of each grid cell of the current grid row.
    std::vector<int> cellReach(static_cast<size_t>(grid.cellCols())), cellLength(cellReach.size());
    int cellRow = -1;
    for (int y = y0; y < y1; ++y) {
      if (y % 32 == 0) processingCheckpoint();
      if (grid.rowCell(y) != cellRow) {
        cellRow = grid.rowCell(y);
        for (size_t k = 0; k < cellReach.size(); ++k) {
          const float ws = grid.wsOf(grid.cellRatio(cellRow, static_cast<int>(k)));
          const float t = grid.cellHeight(cellRow, static_cast<int>(k));
          cellReach[k] = std::clamp(roundEven(ws), 1, 6);
          // The longest gap worth closing depends on stroke width and text height: ws = 4 and t =
          // 40 give min(6, 7.2), so 6 pixels.
          cellLength[k] = std::clamp(roundEven(std::min(1.5f * ws, 0.18f * t)), 1, 8);
        }
      }
      const uchar* finalRow = final.ptr<uchar>(y);
      const uchar* supportRow = lineSupport.ptr<uchar>(y);
      const float* coverRow = cov.ptr<float>(y);
      const uchar* aboveRow = y >= 1 ? final.ptr<uchar>(y - 1) : nullptr;
      const uchar* belowRow = y + 1 < rows ? final.ptr<uchar>(y + 1) : nullptr;
      for (int x = 0; x < cols; ++x) {
        if (finalRow[x] != 0 || supportRow[x] == 0 || coverRow[x] < 0.5f) continue;
        // A bridge starts next to a stroke: without ink behind it in any
        // direction there is nothing to repair here.
        if (x >= 1 && y >= 1 && y + 1 < rows && finalRow[x - 1] == 0 && aboveRow[x] == 0 && aboveRow[x - 1] == 0 &&
            belowRow[x - 1] == 0)
          continue;
        // The early exit above names exactly the pixels one step behind in each direction of
        // kDirs, so the two must change together. Border pixels skip it and rely on the bounds
        // check in isFinal.
        const size_t cell = static_cast<size_t>(grid.colCell(x));
        const int R = cellReach[cell];
        const int Lmax = cellLength[cell];
        for (const auto& d : kDirs) {
          const int dx = d[0];
          const int dy = d[1];
          if (!isFinal(x - dx, y - dy)) continue;
          for (int k = 1; k <= Lmax; ++k) {
            // Looks for ink ahead: with ink at x - 1 and x + 3, the match comes at k = 3 and
            // pixels x to x + 2 are tested. The search goes on to Lmax after a match, so a farther
            // stroke can be joined as well.
            if (!isFinal(x + k * dx, y + k * dy)) continue;
            bool bridged = true;
            float valleySum = 0.0f;
            for (int i = 0; i < k && bridged; ++i) {
              const int qx = x + i * dx;
              const int qy = y + i * dy;
              if (!inPage(qx, qy)) {
                bridged = false;
                break;
              }
              // The valley is measured at right angles to the bridge. A worn stroke is still
              // darker than the paper on both sides, while a true gap between letters is not.
              const float cross = valleyAt(qx, qy, R, -dy, dx);
              const float dark = 245.0f - static_cast<float>(g.at<uchar>(qy, qx));
              // One failing pixel rejects the bridge. With C = 100 each needs darkness of at least
              // 10, and below 18 also a contrast that is not negative.
              if (cross < 2.5f || dark < dMin || !(dark >= dStrong || c.at<float>(qy, qx) >= 0.0f)) {
                bridged = false;
              }
              valleySum += cross;
            }
            // Besides the 2.5 minimum for each pixel, the valleys must average 5, so a bridge of 3
            // needs a sum of 15.
            if (bridged && valleySum >= 5.0f * k) {
              for (int i = 0; i < k; ++i) mark(x + i * dx, y + i * dy);
            }
          }
        }
      }
    }
    const std::lock_guard<std::mutex> lock(spillMutex);
    spilled.insert(spilled.end(), outside.begin(), outside.end());
    });
    for (const cv::Point& p : spilled) repaired.at<uchar>(p) = 255;
  }
  result.metrics.repairedPixels = folica::banded::countSetOnlyInFirst(repaired, final);
  // Masks hold ink as 255 up to this point; inverting gives dark ink on a light page.
  result.binary = folica::banded::inverted(repaired);
  processingCheckpoint();

  // The weak layer includes pixels added by line recovery, while strongInk holds the first
  // threshold's result. Rejected and repaired pixels are both taken against final as it stood
  // before repair.
  if (config.diagnosticLayers) {
    result.background = a.background;
    result.strongInk = strongInk;
    result.weakInk = weak;
    result.rejected = candidate & ~final;
    result.repairAdded = repaired & ~final;
  }
  result.metrics.elapsedMs = msSince(start);
  return result;
}

// Runs the full process and keeps only the page image, so it costs the same and throws on the same
// settings. An empty page gives an empty image.
cv::Mat BookBinarizer::binarize(const cv::Mat& gray, const cv::Mat& coverage,
                                const BinarizationConfig& config) {
  return process(gray, coverage, config).binary;
}

}  // namespace varnel::bookscan
