/*
 * Builds and checks camera maps, grids whose entry at each output pixel holds the source
 * coordinates to read. One part compares a candidate map with a reference and decides whether it
 * folds, stretches or crops the page. Another blends two maps with a weight set by the distance to
 * pictures and to the sheet border. The last part turns printed text rows into smooth curves and
 * shifts the base map vertically so that those curves come out level. Corrections are composed
 * into the map and not into pixels, and nothing is kept between calls.
 */
#include "bookscan/native/page_body/mixed_page_geometry.h"
#include "imaging/banded_filter.h"

#include <algorithm>
#include <cfloat>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include <opencv2/imgproc.hpp>

namespace varnel::bookscan::native_spread {

// Bilinear resampling with the corners aligned: the first and last output samples land exactly on
// the first and last source samples. This is why every dimension must exceed 1, as the step
// divides by size - 1.
cv::Mat resizeCameraMap(const cv::Mat& source, cv::Size size) {
  if (!(source.type() == CV_32FC2 && source.cols > 1 && source.rows > 1 && size.width > 1 && size.height > 1))
    cv::error(cv::Error::StsAssert,
              "source.type()==CV_32FC2 && source.cols>1 && source.rows>1 && size.width>1 && size.height>1",
              "resizeCameraMap", __FILE__, __LINE__);
  cv::Mat out(size, CV_32FC2);
  cv::parallel_for_(cv::Range(0, size.height), [&](const cv::Range& range) {
    for (int y = range.start; y < range.end; ++y) {
      const double sy = double(source.rows - 1) * y / (size.height - 1);
      // Capped at rows - 2 so that y0 + 1 exists. With 3 source rows and 5 output rows, y = 4
      // gives sy = 2, y0 = 1 and fy = 1, which reads source row 2 exactly.
      const int y0 = std::min(source.rows - 2, static_cast<int>(sy));
      const float fy = static_cast<float>(sy - y0);
      const cv::Vec2f* s0 = source.ptr<cv::Vec2f>(y0);
      const cv::Vec2f* s1 = source.ptr<cv::Vec2f>(y0 + 1);
      cv::Vec2f* o = out.ptr<cv::Vec2f>(y);
      for (int x = 0; x < size.width; ++x) {
        const double sx = double(source.cols - 1) * x / (size.width - 1);
        const int x0 = std::min(source.cols - 2, static_cast<int>(sx));
        const float fx = static_cast<float>(sx - x0);
        for (int c = 0; c < 2; ++c)
          o[x][c] = (1 - fy) * ((1 - fx) * s0[x0][c] + fx * s0[x0 + 1][c]) +
                    fy * ((1 - fx) * s1[x0][c] + fx * s1[x0 + 1][c]);
      }
    }
  });
  return out;
}

namespace {

struct Jacobian {
  double a, b, c, d;  // [[a, b], [c, d]]
  // Signed area scale of a grid cell; zero or less means the cell has collapsed or turned over.
  double det() const { return a * d - b * c; }
};

// Forward differences to the right and lower neighbours, so r and c must stay one short of the
// last row and column.
Jacobian jacobianAt(const cv::Mat& M, int r, int c) {
  const cv::Vec2f p = M.at<cv::Vec2f>(r, c);
  const cv::Vec2f right = M.at<cv::Vec2f>(r, c + 1);
  const cv::Vec2f down = M.at<cv::Vec2f>(r + 1, c);
  return {double(right[0] - p[0]), double(down[0] - p[0]), double(right[1] - p[1]), double(down[1] - p[1])};
}

double coverage(const cv::Mat& mask, const cv::Mat& canvas) {
  const int total = cv::countNonZero(mask);
  // An empty mask counts as fully covered, so a page without pictures passes the picture test.
  if (total == 0) return 1.0;
  cv::Mat both;
  cv::bitwise_and(mask != 0, canvas, both);
  return double(cv::countNonZero(both)) / total;
}

}  // namespace

// Fills the audit step by step and returns at the first hard failure, so the figures in a rejected
// audit may cover only part of the grid. accepted is set only in the last branch.
MixedPageAudit auditMixedPageMap(const cv::Mat& candidate, const cv::Mat& reference, const cv::Mat& paperMask,
                                 const cv::Mat& pictureMask) {
  MixedPageAudit audit;
  const auto maskType = [](const cv::Mat& m) { return m.empty() || m.type() == CV_8UC1; };
  // The masks may have another size than the maps but must match each other, since they are later
  // combined pixel by pixel.
  if (candidate.empty() || candidate.type() != CV_32FC2 || reference.rows != candidate.rows ||
      reference.cols != candidate.cols || !maskType(paperMask) || !maskType(pictureMask) ||
      pictureMask.rows != paperMask.rows || pictureMask.cols != paperMask.cols) {
    audit.reason = "invalid mixed-page map";
    return audit;
  }
  // Both maps are reduced to the same 64 by 96 cells, which bounds the work whatever the map size
  // and fixes the indices used below.
  const cv::Mat A = resizeCameraMap(candidate, cv::Size(65, 97));
  const cv::Mat B = resizeCameraMap(reference, cv::Size(65, 97));
  if (!cv::checkRange(A, true, nullptr, -DBL_MAX, DBL_MAX)) {
    audit.reason = "nonfinite mixed-page map";
    return audit;
  }
  const cv::Vec2f b0 = B.at<cv::Vec2f>(0, 0), b1 = B.at<cv::Vec2f>(96, 64);
  // Source diagonal of the reference, used to make displacement relative. Corners at (0, 0) and
  // (3000, 4000) give 5000, so a node moved by 425 pixels scores 0.085. The floor of 1 prevents a
  // division by zero.
  const double h = std::max(1.0, std::hypot(double(b0[0]) - b1[0], double(b0[1]) - b1[1]));
  for (int r = 0; r < 96; ++r)
    for (int c = 0; c < 64; ++c) {
      const cv::Vec2f a = A.at<cv::Vec2f>(r, c), b = B.at<cv::Vec2f>(r, c);
      audit.displacement = std::max(audit.displacement, std::hypot(double(a[0]) - b[0], double(a[1]) - b[1]) / h);
      const Jacobian JA = jacobianAt(A, r, c), JB = jacobianAt(B, r, c);
      // Must come before the inverse below, which divides by the reference determinant.
      if (JB.det() <= 0 || JA.det() <= 0) {
        audit.reason = "folded mixed-page map";
        return audit;
      }
      const double inv = 1.0 / JB.det();
      // T = JA * JB^-1
      const double i00 = JB.d * inv, i01 = -JB.b * inv, i10 = -JB.c * inv, i11 = JB.a * inv;
      const double t00 = JA.a * i00 + JA.b * i10, t01 = JA.a * i01 + JA.b * i11;
      const double t10 = JA.c * i00 + JA.d * i10, t11 = JA.c * i01 + JA.d * i11;
      // Closed-form singular values of T, the candidate's stretch relative to the reference: S is
      // the sum of their squares and D their product up to sign. For T = diag(1.5, 0.8), S = 2.89,
      // D = 1.2 and q = 1.61, giving smin = 0.8 and smax = 1.5. The max with 0 absorbs rounding
      // below zero before the roots.
      const double S = t00 * t00 + t01 * t01 + t10 * t10 + t11 * t11;
      const double D = t00 * t11 - t01 * t10;
      const double q = std::sqrt(std::max(0.0, S * S - 4 * D * D));
      const double smin = std::sqrt(std::max(0.0, (S - q) / 2)), smax = std::sqrt(std::max(0.0, (S + q) / 2));
      if (smin < audit.minScale) audit.minScale = smin;
      if (smax > audit.maxScale) audit.maxScale = smax;
    }
  // Coverage is measured on a canvas of at most 768 pixels on the long side and is never enlarged:
  // a 3072 by 2048 mask gives s = 0.25 and a 768 by 512 canvas.
  const double s = std::min(1.0, 768.0 / std::max(paperMask.rows, paperMask.cols));
  const cv::Size canvasSize(std::max(2, static_cast<int>(std::ceil(paperMask.cols * s))),
                            std::max(2, static_cast<int>(std::ceil(paperMask.rows * s))));
  cv::Mat canvas = cv::Mat::zeros(canvasSize, CV_8U);
  for (int r = 0; r < 96; ++r)
    for (int c = 0; c < 64; ++c) {
      const cv::Vec2f q[4] = {A.at<cv::Vec2f>(r, c), A.at<cv::Vec2f>(r, c + 1), A.at<cv::Vec2f>(r + 1, c + 1),
                              A.at<cv::Vec2f>(r + 1, c)};
      cv::Point quad[4];
      for (int k = 0; k < 4; ++k) {
        // Tested before the rounding to integers, so wild coordinates never reach the polygon
        // fill.
        if (std::abs(q[k][0]) > 4.0 * paperMask.cols || std::abs(q[k][1]) > 4.0 * paperMask.rows) {
          audit.reason = "mixed map leaves source";
          return audit;
        }
        quad[k] = cv::Point(cvRound(q[k][0] * s), cvRound(q[k][1] * s));
      }
      // Neighbouring cells share rounded corners, so their union is the source area that the map
      // reads, without seams.
      cv::fillConvexPoly(canvas, quad, 4, cv::Scalar(255), cv::LINE_8, 0);
    }
  cv::Mat paper, picture;
  if (!paperMask.empty()) {
    // Binarised first: a picture marked 2 on paper marked 1 is still a
    // picture on paper.
    cv::resize(paperMask != 0, paper, canvasSize, 0, 0, cv::INTER_NEAREST);
    cv::resize(pictureMask != 0, picture, canvasSize, 0, 0, cv::INTER_NEAREST);
  } else {
    paper = cv::Mat::zeros(canvasSize, CV_8U);
    picture = paper.clone();
  }
  // Trims a pixel from the paper outline, so rounding of the quad corners there does not count as
  // cropping. The picture is then limited to this trimmed paper.
  cv::erode(paper, paper, cv::Mat::ones(3, 3, CV_8U));
  cv::bitwise_and(picture, paper, picture);
  audit.paperCoverage = coverage(paper, canvas);
  audit.pictureCoverage = coverage(picture, canvas);
  // Pictures are held to a tighter limit than paper: of 1000 picture pixels 995 covered still pass
  // and 994 do not. Cropping is reported ahead of a bad scale when both apply.
  if (audit.paperCoverage < 0.985 || audit.pictureCoverage < 0.995)
    audit.reason = "source paper or picture cropped";
  else if (audit.minScale < 0.65 || audit.maxScale > 1.55 || audit.displacement > 0.085)
    audit.reason = "unstable mixed-page scale or displacement";
  else {
    audit.accepted = true;
    audit.reason = "complete pictures and bounded page scale";
  }
  return audit;
}

}  // namespace varnel::bookscan::native_spread

namespace varnel::bookscan::native_spread {

namespace {

inline float clamp01(float t) { return t < 0 ? 0.0f : (t > 1 ? 1.0f : t); }
inline float smoothstep(float t) { return t * t * (3 - 2 * t); }

// The transform measures the distance to the nearest zero pixel, so the mask is inverted first:
// the result is 0 inside a picture and grows away from it.
cv::Mat pictureDistance(const cv::Mat& pictureMask) {
  cv::Mat d;
  cv::distanceTransform(pictureMask == 0, d, cv::DIST_L2, 3, CV_32F);
  return d;
}

// result = base + k * (other - base), k = cap(length) * weight(x, y).
template <typename Weight>
cv::Mat blend(const cv::Mat& base, const cv::Mat& other, double limit, Weight weight) {
  // Starts as a copy of the base, so pixels that the weight function skips keep their base
  // coordinates.
  cv::Mat result = base.clone();
  const int R = base.rows, C = base.cols;
  cv::parallel_for_(cv::Range(0, R), [&](const cv::Range& range) {
    for (int y = range.start; y < range.end; ++y) {
      const cv::Vec2f* b = base.ptr<cv::Vec2f>(y);
      const cv::Vec2f* o = other.ptr<cv::Vec2f>(y);
      cv::Vec2f* out = result.ptr<cv::Vec2f>(y);
      for (int x = 0; x < C; ++x) {
        // Distance in pixels to the nearest sheet border, 0 on the border itself.
        const int e = std::min(std::min(x, y), std::min(C - 1 - x, R - 1 - y));
        double w;
        if (!weight(y, x, e, w)) continue;
        const float dx = o[x][0] - b[x][0], dy = o[x][1] - b[x][1];
        const double length = std::sqrt(double(dx) * dx + double(dy) * dy);
        // Caps the move at limit before the weight is applied: with limit 30, length 60 and w = 1,
        // k is 0.5 and the point moves 30. The floor of 1 avoids dividing by zero where both maps
        // agree.
        const float k = static_cast<float>(std::min(1.0, limit / std::max(length, 1.0)) * w);
        out[x] = cv::Vec2f(b[x][0] + k * dx, b[x][1] + k * dy);
      }
    }
  });
  return result;
}

}  // namespace

// Takes the candidate on and around pictures and returns to the base elsewhere. The weight eases
// from full at a picture to 0 at distance r, and also falls to 0 at the sheet border. For a 2000
// by 3000 map r is 160 and the move is capped at 90 source pixels; 80 pixels from a picture, away
// from the border, half of strength remains.
cv::Mat boundedIllustrationMap(const cv::Mat& base, const cv::Mat& candidate, const cv::Mat& pictureMask,
                               double strength) {
  CV_Assert(base.type()==CV_32FC2&&base.size()==candidate.size()&&base.size()==pictureMask.size()&&pictureMask.type()==CV_8U);
  CV_Assert(candidate.type() == CV_32FC2);
  if (cv::countNonZero(pictureMask) == 0) return base.clone();
  const cv::Mat d = pictureDistance(pictureMask);
  const int R = base.rows, C = base.cols;
  const float r = std::max(0.08f * static_cast<float>(std::min(R, C)), 24.0f);
  const double L = 0.03 * std::max(R, C);
  return blend(base, candidate, L, [&](int y, int x, int e, double& w) {
    const float wf = smoothstep(clamp01(1 - d.at<float>(y, x) / r)) * smoothstep(clamp01(static_cast<float>(e) / r));
    if (wf == 0.0f) return false;
    w = double(wf) * strength;
    return true;
  });
}

// The counterpart for text: the weight is 0 inside pictures, so they keep the base exactly, and
// rises to full at distance r. For a 2000 by 3000 map r is 70 and the cap is 54. The ramp at the
// sheet border is linear here.
cv::Mat protectedMixedTextMap(const cv::Mat& base, const cv::Mat& refined, const cv::Mat& pictureMask,
                              double strength) {
  CV_Assert(base.type()==CV_32FC2&&base.size()==refined.size()&&base.size()==pictureMask.size()&&pictureMask.type()==CV_8U);
  CV_Assert(refined.type() == CV_32FC2);
  const cv::Mat d = pictureDistance(pictureMask);
  const int R = base.rows, C = base.cols;
  const float r = std::max(0.035f * static_cast<float>(std::min(R, C)), 12.0f);
  const double L = 0.018 * std::max(R, C);
  return blend(base, refined, L, [&](int y, int x, int e, double& w) {
    const float p = smoothstep(clamp01(d.at<float>(y, x) / r));
    const float g = clamp01(static_cast<float>(e) / r);
    w = double(p) * strength * double(g);
    return true;
  });
}

}  // namespace varnel::bookscan::native_spread

namespace varnel::bookscan::native_spread {

// Finds text rows from connected components alone and reports them as one block in page pixels,
// hence ratio 1. If too few glyphs are found the result has no lines, which callers must accept.
native_gcs::Features residualGlyphFeatures(const cv::Mat& gray, const cv::Mat& pictureMask) {
  native_gcs::Features features;
  features.ratio = 1.0;
  features.em = 20.0;
  features.blocks = 1;
  features.confidence_filter = false;
  const int W = gray.cols, H = gray.rows;
  // The kernel size is forced odd, so it has a centre pixel, and is at least 9: a short side of
  // 2000 gives 30, then 31.
  int k = static_cast<int>(std::nearbyint(0.015 * std::min(W, H))) | 1;
  if (k < 10) k = 9;
  cv::Mat paper;
  // Closing fills dark strokes narrower than the kernel and leaves an estimate of the bare paper.
  cv::morphologyEx(gray, paper, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(k, k)));
  paper = cv::max(paper, 1);
  cv::Mat normalised;
  // Dividing by the paper evens out the lighting: ink 100 on paper 200 and ink 60 on paper 120
  // both come to about 128, so one global threshold serves the whole page.
  cv::divide(gray, paper, normalised, 255.0, CV_8U);
  cv::Mat ink;
  cv::threshold(normalised, ink, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
  // Pictures are blanked after thresholding, so their pixels still take part in the Otsu threshold
  // but yield no glyphs.
  if (!pictureMask.empty()) ink.setTo(0, pictureMask != 0);
  cv::Mat labels, stats, centroids;
  const int n = folica::banded::connectedComponentsWithStats(ink, labels, stats, centroids, 8);
  std::vector<cv::Rect> candidates;
  for (int l = 1; l < n; ++l) {
    const int x = stats.at<int>(l, cv::CC_STAT_LEFT), y = stats.at<int>(l, cv::CC_STAT_TOP);
    const int w = stats.at<int>(l, cv::CC_STAT_WIDTH), h = stats.at<int>(l, cv::CC_STAT_HEIGHT);
    const int a = stats.at<int>(l, cv::CC_STAT_AREA);
    // Keeps character-like shapes and drops specks, rules and merged words. At height 30 the width
    // must lie between 13.5 and 54, and a box 20 wide needs at least 72 ink pixels.
    if (h < 8 || h > 0.035 * H || 0.45 * h > w || w > 1.8 * h || 0.12 * (double(w) * h) > a) continue;
    candidates.emplace_back(x, y, w, h);
  }
  if (candidates.size() < 80) return features;
  std::vector<int> heights;
  for (const auto& c : candidates) heights.push_back(c.height);
  std::sort(heights.begin(), heights.end());
  // Upper quartile of the heights, so that many small marks do not pull the estimate down.
  const double em = heights[3 * heights.size() / 4];
  features.em = em;
  std::vector<cv::Rect> glyphs;
  for (const auto& c : candidates)
    if (c.height >= 0.75 * em && c.height <= 1.5 * em && c.width >= 0.45 * em) glyphs.push_back(c);
  // Counts, for each image row, the glyph boxes that cross it; text rows show up as peaks.
  cv::Mat profile = cv::Mat::zeros(H, 1, CV_64F);
  for (const auto& g : glyphs)
    for (int y = g.y; y < g.y + g.height; ++y) profile.at<double>(y) += 1;
  cv::Mat P;
  cv::GaussianBlur(profile, P, cv::Size(0, 0), 0.1, std::max(0.2 * em, 2.0), cv::BORDER_REFLECT_101);
  double M = 0;
  cv::minMaxLoc(P, nullptr, &M);
  std::vector<int> peaks;
  for (int i = 1; i + 1 < H; ++i) {
    const double v = P.at<double>(i);
    // The mixed >= and > report a flat top once, at its last sample.
    if (v > 0.18 * M && v >= P.at<double>(i - 1) && v > P.at<double>(i + 1)) peaks.push_back(i);
  }
  // Strongest first, so that in the suppression below a weak peak within 1.3 em of a stronger kept
  // one is the one to go.
  std::stable_sort(peaks.begin(), peaks.end(), [&](int a, int b) { return P.at<double>(a) > P.at<double>(b); });
  std::vector<int> kept;
  for (int p : peaks) {
    bool near = false;
    for (int q : kept)
      if (std::abs(p - q) < 1.3 * em) near = true;
    if (!near) kept.push_back(p);
  }
  std::sort(kept.begin(), kept.end());
  std::vector<std::vector<cv::Rect>> rows(kept.size());
  for (const auto& g : glyphs) {
    if (kept.empty()) break;
    const double c = g.y + g.height / 2.0;
    std::size_t best = 0;
    for (std::size_t i = 1; i < kept.size(); ++i)
      if (std::abs(kept[i] - c) < std::abs(kept[best] - c)) best = i;
    // A glyph farther than 0.9 em from every kept peak belongs to no row and is dropped.
    if (std::abs(kept[best] - c) < 0.9 * em) rows[best].push_back(g);
  }
  for (auto& row : rows) {
    if (row.size() < 18) continue;
    // The left-to-right order matters beyond the span test here: fitMixedTextLines takes the first
    // and last points as the ends of the line.
    std::stable_sort(row.begin(), row.end(), [](const cv::Rect& a, const cv::Rect& b) { return a.x < b.x; });
    if (row.back().x - row.front().x < 0.45 * W) continue;
    native_gcs::FeatureLine line;
    for (const auto& g : row) {
      line.points.emplace_back(g.x + g.width / 2.0, g.y + g.height / 2.0);
      line.boxes.emplace_back(g.x, g.y, g.width, g.height);
    }
    line.block = 0;
    line.high_confidence = true;
    features.lines.push_back(std::move(line));
  }
  return features;
}

}  // namespace varnel::bookscan::native_spread

namespace varnel::bookscan::native_spread {

namespace {

inline double clampd(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }
// How far x lies outside [a, b], and 0 inside it.
inline double outside(double x, double a, double b) { return std::max({a - x, 0.0, x - b}); }
inline double residual(const Row& r, double t) { return r.c0 + t * (r.c1 + t * (r.c2 + t * r.c3)); }
// Maps left..right to -1..1 and lets the curve run on only 7.5% of the row width past either end,
// where a cubic soon grows large. For a row from 100 to 900, x = 500 gives 0 and x = 1000 gives
// 1.25, held at 1.15.
inline double rowT(const Row& r, double x) { return clampd(2 * (x - r.left) / (r.right - r.left) - 1, -1.15, 1.15); }

}  // namespace

// Turns fitted rows into a vertical offset for each output pixel and composes it with the base
// map. Each row needs right > left and a block index below blocks, and W must cover the columns of
// base.
void mixedTextCorrectionMap(std::vector<Row> rows, double em, int blocks, int W, int H, const cv::Mat& base,
                            MixedTextLineFit& fit) {
  std::vector<std::pair<double, double>> extent(static_cast<std::size_t>(std::max(blocks, 0)),
                                                {double(W), 0.0});
  for (const Row& r : rows) {
    auto& e = extent[static_cast<std::size_t>(r.block)];
    e.first = std::min(e.first, r.left);
    e.second = std::max(e.second, r.right);
  }
  for (Row& r : rows) {
    const auto& e = extent[static_cast<std::size_t>(r.block)];
    // Moves each row's reference height to the centre of its block, so short and long rows are
    // ordered at the same x. The curve is unchanged: if the residual there is 3, y grows by 3 and
    // c0 drops by 3.
    const double tc = clampd((e.first + e.second - 2 * r.left) / (r.right - r.left) - 1, -1.15, 1.15);
    const double v = residual(r, tc);
    r.y += v;
    r.c0 -= v;
  }
  // Sorted again because the heights have just changed; the search and interpolation below need
  // them ascending.
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.y < b.y; });
  const std::size_t n = rows.size();
  std::vector<std::vector<float>> field(n, std::vector<float>(static_cast<std::size_t>(W)));
  for (std::size_t i = 0; i < n; ++i) {
    const Row& row = rows[i];
    const auto& e = extent[static_cast<std::size_t>(row.block)];
    for (int xi = 0; xi < W; ++xi) {
      const double x = xi;
      const double dRow = outside(x, row.left, row.right);
      // The correction dies out over 3 em beyond the sides of the block.
      const double fade = clampd(1 - outside(x, e.first, e.second) / (3 * em), 0, 1);
      double v = residual(row, rowT(row, x));
      if (dRow > 0) {
        const Row* best = nullptr;
        double bestCost = 0;
        for (const Row& k : rows) {
          if (k.block != row.block) continue;
          // One pixel outside a row costs as much as a full page height, so rows that cover x are
          // preferred, then the nearest in height. The row itself is among the choices, so best is
          // always set.
          const double cost = std::abs(k.y - row.y) + H * outside(x, k.left, k.right);
          if (!best || cost < bestCost) {
            best = &k;
            bestCost = cost;
          }
        }
        // Past its own end a short row passes over to the chosen neighbour within 2 em: with em =
        // 30, 30 pixels beyond the end mixes them half and half.
        const double s = std::min(1.0, dRow / (2 * em));
        v = (1 - s) * v + s * residual(*best, rowT(*best, x));
      }
      field[i][static_cast<std::size_t>(xi)] = static_cast<float>(fade * v);
      fit.maximumCorrection = std::max(fit.maximumCorrection, std::abs(fade * v));
    }
  }
  // A correction under 0.75 pixel is not worth a resampling: no map is created, though
  // maximumCorrection still reports the size found.
  if (fit.maximumCorrection < 0.75) return;
  fit.rows = static_cast<int>(n);
  fit.map.create(base.size(), CV_32FC2);
  const int Hb = base.rows;
  cv::parallel_for_(cv::Range(0, fit.map.rows), [&](const cv::Range& range) {
    for (int yi = range.start; yi < range.end; ++yi) {
      const double y = yi;
      std::size_t k = 0;
      while (k < n && rows[k].y < y) ++k;
      // Above the first row hi and lo are both 0; below the last, hi is the last row and b clamps
      // to 1. Either way the nearest row's field is used.
      const std::size_t hi = std::min(k, n - 1);
      std::size_t lo = hi;
      double b = 0;
      if (hi > 0) {
        lo = hi - 1;
        const double span = rows[hi].y - rows[lo].y;
        // Rows of equal height: take the lower row's field.
        b = span > 0 ? clampd((y - rows[lo].y) / span, 0, 1) : 0.0;
      }
      // Outside the text the correction fades over 6 em: with em = 30, half is left 90 pixels
      // above the first row.
      const double d = std::max({rows[0].y - y, 0.0, y - rows[n - 1].y});
      const double fade = clampd(1 - d / (6 * em), 0, 1);
      // Across a gap of more than 8 em the two rows are not interpolated; each fades out by
      // itself. With em = 30 and a gap of 600, g is 180, so 200 pixels below the upper row both
      // weights are 0 and the base stands.
      const bool wideGap = hi > 0 && rows[lo].y <= y && y <= rows[hi].y && rows[hi].y - rows[lo].y > 8 * em;
      const double g = wideGap ? std::min((rows[hi].y - rows[lo].y) / 2, 6 * em) : 1.0;
      cv::Vec2f* out = fit.map.ptr<cv::Vec2f>(yi);
      for (int x = 0; x < fit.map.cols; ++x) {
        const double fl = field[lo][static_cast<std::size_t>(x)], fh = field[hi][static_cast<std::size_t>(x)];
        double o = ((1 - b) * fl + b * fh) * fade;
        if (wideGap)
          o = fl * clampd(1 - (y - rows[lo].y) / g, 0, 1) + fh * clampd(1 - (rows[hi].y - y) / g, 0, 1);
        // The output row reads the base at the height of the printed curve: where a row at 1000
        // has residual 4, output row 1000 takes the entry of row 1004, which levels the line.
        const double v = clampd(y + o, 0, Hb - 1);
        // Capped so that r0 + 1 exists on the last row, which is why the base needs at least two
        // rows.
        const int r0 = std::min(Hb - 2, static_cast<int>(v));
        const float phi = static_cast<float>(v - r0);
        const cv::Vec2f p0 = base.at<cv::Vec2f>(r0, x), p1 = base.at<cv::Vec2f>(r0 + 1, x);
        out[x] = (1 - phi) * p0 + phi * p1;
      }
    }
  });
}

}  // namespace varnel::bookscan::native_spread

namespace varnel::bookscan::native_spread {

namespace {

std::string shortNumber(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", v);
  return buffer;
}

void profileLine(const std::string& text) {
  if (std::getenv("VARNEL_BOOKSCAN_PROFILE") == nullptr) return;
  std::cerr << text << std::endl;
}

// Robust low-order polynomial of a line in t = 2 (x - left) / (right - left) - 1.
bool linePolynomial(const std::vector<cv::Point2d>& obs, double left, double right, double em, bool cubic,
                    std::vector<double>& c) {
  const int n = static_cast<int>(obs.size());
  // Without glyph mode there is one observation per filled column, so at least half of the 24
  // columns must hold points.
  if (n < 12) return false;
  const int p = cubic ? 4 : 3;
  const double kappa = cubic ? 0.08 : 0.16;
  cv::Mat X(n, p, CV_64F), y(n, 1, CV_64F), sol;
  for (int i = 0; i < n; ++i) {
    const double t = 2 * (obs[i].x - left) / (right - left) - 1;
    double v = 1;
    for (int k = 0; k < p; ++k, v *= t) X.at<double>(i, k) = v;
    y.at<double>(i) = obs[i].y;
  }
  std::vector<double> w(n, 1.0);
  for (int pass = 0; pass < 3; ++pass) {
    cv::Mat Xw = X.clone(), yw = y.clone();
    for (int i = 0; i < n; ++i) {
      // The square root, because least squares squares the scaled residual again.
      const double s = std::sqrt(w[i]);
      Xw.row(i) *= s;
      yw.at<double>(i) *= s;
    }
    cv::solve(Xw, yw, sol, cv::DECOMP_SVD);
    const cv::Mat r = y - X * sol;
    // Huber weights: full up to kappa * em, then falling with the inverse of the residual. For a
    // quadratic with em = 30 the knee is at 4.8 pixels, and a point 9.6 off counts half.
    for (int i = 0; i < n; ++i) w[i] = std::min(1.0, kappa * em / std::max(1e-6, std::abs(r.at<double>(i))));
  }
  const cv::Mat r = y - X * sol;
  if (cv::norm(r) / std::sqrt(double(n)) > 0.32 * em) return false;
  double size = 0;
  for (int k = 1; k < p; ++k) size += std::abs(sol.at<double>(k));
  // For t in -1..1 this sum bounds how far the curve can stray from its constant term, so steep or
  // wild fits are refused. c is written only on success.
  if (size > 2 * em) return false;
  c.assign(sol.begin<double>(), sol.end<double>());
  return true;
}

}  // namespace

// Fits one curve per text row, quadratic for extracted features and cubic for raw glyphs, then has
// mixedTextCorrectionMap build the map. When evidence is too thin or the text already level, no
// map is created, so callers must check for an empty one.
MixedTextLineFit fitMixedTextLines(const cv::Mat& gray, const cv::Mat& pictureMask, const cv::Mat& baseMap,
                                   bool glyphMode) {
  // Without this a map of another size would be read and written out of
  // bounds by the resampling.
  CV_Assert(baseMap.type() == CV_32FC2 && baseMap.size() == gray.size() && baseMap.rows >= 2);
  MixedTextLineFit result;
  native_gcs::Features F;
  if (glyphMode) {
    F = residualGlyphFeatures(gray, pictureMask);
  } else {
    cv::Mat bgr;
    cv::cvtColor(gray, bgr, cv::COLOR_GRAY2BGR);
    F = native_gcs::extractFeatures(bgr, pictureMask);
  }
  const double em = F.em / F.ratio;
  const int W = gray.cols, H = gray.rows;
  if (glyphMode)
    profileLine("BOOKSCAN_ROW_RESIDUAL observed_lines=" + std::to_string(F.lines.size()) + " em=" + shortNumber(em));
  std::vector<Row> rows;
  for (const native_gcs::FeatureLine& line : F.lines) {
    if (line.points.size() < 12) continue;
    if (!glyphMode && !line.high_confidence && line.points.size() < 24) continue;
    // Points are in working pixels: back to page pixels.
    const double left = line.points.front().x / F.ratio, right = line.points.back().x / F.ratio;
    // Short lines say little about page bend: with em = 30 and W = 2000 a line must span 600
    // pixels. The test also keeps right - left positive for the divisions below.
    if (right - left < std::max(12 * em, 0.3 * W)) continue;
    struct Column {
      double sumX = 0;
      std::vector<double> centers, tops, bottoms;
    };
    std::array<Column, 24> columns;
    for (std::size_t i = 0; i < line.points.size(); ++i) {
      const cv::Rect_<double> b(line.boxes[i].x / F.ratio, line.boxes[i].y / F.ratio, line.boxes[i].width / F.ratio,
                                line.boxes[i].height / F.ratio);
      cv::Point2d pos(line.points[i].x / F.ratio, line.points[i].y / F.ratio);
      if (glyphMode) {
        if (b.width < 0.55 * em || b.width > 1.8 * em || b.height < 0.65 * em || b.height > 1.8 * em) continue;
        pos = {b.x + b.width / 2, b.y + b.height / 2};
      }
      // The last point gives exactly 24, hence the clamp to 23.
      const int k = std::clamp(static_cast<int>(24 * (pos.x - left) / (right - left)), 0, 23);
      columns[k].sumX += pos.x;
      columns[k].centers.push_back(pos.y);
      columns[k].tops.push_back(b.y);
      columns[k].bottoms.push_back(b.y + b.height);
    }
    std::vector<cv::Point2d> primary, band;
    if (glyphMode)
      for (const auto& p : line.points) primary.emplace_back(p.x / F.ratio, p.y / F.ratio);
    for (auto& col : columns) {
      const std::size_t n = col.centers.size();
      if (n == 0) continue;
      const double mx = col.sumX / static_cast<double>(n);
      if (!glyphMode) {
        std::vector<double> c = col.centers;
        std::sort(c.begin(), c.end());
        primary.emplace_back(mx, c[n / 2]);
      }
      std::sort(col.tops.begin(), col.tops.end());
      std::sort(col.bottoms.begin(), col.bottoms.end());
      // Low and high quantiles, not extremes, so one stray accent or descender does not set the
      // band: with 10 boxes these are entries 1 and 7 of the sorted lists.
      const double top = col.tops[static_cast<std::size_t>(0.15 * double(n - 1))];
      const double bottom = col.bottoms[static_cast<std::size_t>(0.85 * double(n - 1))];
      if (bottom - top >= 0.6 * em && bottom - top <= 2 * em) band.emplace_back(mx, (top + bottom) / 2);
    }
    std::vector<double> c;
    // The centres are tried first; the middle of the top and bottom band is the fallback when they
    // fit badly.
    if (!linePolynomial(primary, left, right, em, glyphMode, c) && !linePolynomial(band, left, right, em, glyphMode, c)) {
      if (glyphMode)
        profileLine("BOOKSCAN_ROW_RESIDUAL rejected_y=" + shortNumber(line.points.front().y / F.ratio) +
                    " glyphs=" + std::to_string(line.points.size()) + " observations=" + std::to_string(primary.size()));
      continue;
    }
    Row row;
    // Mean height of the curve over t in -1..1, where t and its cube average 0 and t squared
    // averages 1/3. With c[0] = 500 and c[2] = 6, y is 502 and c0 is -2.
    row.y = c[0] + c[2] / 3;
    row.c0 = c[0] - row.y;
    row.c1 = c[1];
    row.c2 = c[2];
    row.c3 = glyphMode ? c[3] : 0.0;
    row.left = left;
    row.right = right;
    row.block = line.block;
    rows.push_back(row);
  }
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.y < b.y; });
  std::vector<Row> kept;
  // Rows closer than 0.7 em to the last kept one are taken as duplicates, and the upper one stays.
  for (const Row& r : rows)
    if (kept.empty() || r.y > kept.back().y + 0.7 * em) kept.push_back(r);
  if (kept.size() < (glyphMode ? 5u : 3u)) return result;
  if (glyphMode) {
    std::vector<double> bows;
    for (const Row& r : kept) {
      double lo = std::numeric_limits<double>::infinity(), hi = -lo;
      for (int j = 0; j <= 16; ++j) {
        const double t = -1 + j / 8.0;
        // Peak-to-peak bend over 17 samples. The median over the rows must reach the larger of
        // 0.08 em and 1.5 pixels, 2.4 for em = 30, so a few badly fitted rows cannot trigger a
        // correction of level text.
        const double v = r.c0 + t * (r.c1 + t * (r.c2 + t * r.c3));
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
      bows.push_back(hi - lo);
    }
    std::sort(bows.begin(), bows.end());
    if (std::max(0.08 * em, 1.5) > bows[bows.size() / 2]) return result;
  }
  mixedTextCorrectionMap(kept, em, std::max(F.blocks, 1), W, H, baseMap, result);
  return result;
}

}  // namespace varnel::bookscan::native_spread
