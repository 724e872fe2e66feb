/*
 * Straightens the curved printed borders of an illustration and judges whether the result is
 * better. The first half fits a quadratic to each mask side, spreads its deviation from the
 * corner-to-corner chord into a displacement field, composes that field with a camera map and
 * finally looks for held-out border points in the new rendering. The field object carries those
 * points and their earlier straightness from proposal to validation, so the same object must be
 * passed on. The second half scores frames and text lines of two rendered images without using the
 * field. Sides are numbered 0 top, 1 right, 2 bottom, 3 left.
 */
#include "bookscan/native/page_body/illustration_edge_field.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <stdexcept>

#include <opencv2/imgproc.hpp>

#include "bookscan/native/gcs/gcs_features.h"
#include "imaging/banded_filter.h"

namespace varnel::bookscan::native_spread {

namespace {

// A side as a quadratic: the across position as a function of the along position. `center` and
// `scale` must be set before solveCurve or at(), as the coefficients only have meaning in the
// normalised variable t.
struct Curve {
  double c[3] = {0, 0, 0};
  double center = 0, scale = 1;
  // Points as (along, across) that the final coefficients were not fitted to; validation looks for
  // them again in the rendered result.
  std::vector<cv::Point_<float>> heldOut;
  double heldOutError = 0;
  double at(double along) const {
    const double t = (along - center) / scale;
    return c[0] + c[1] * t + c[2] * t * t;
  }
};

// Smoothstep for v in 0..1: it keeps 0, 0.5 and 1 in place and has zero slope at both ends, so
// blended displacements join without a crease.
inline double smooth(double v) { return (3 - 2 * v) * v * v; }
inline double clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// Grey value at (along, across) of a side, whole pixels.
inline float greyAt(const cv::Mat& g, int side, int along, int across) {
  return side == 0 || side == 2 ? g.at<float>(across, along) : g.at<float>(along, across);
}
// Outside lies at across - 4 for top and left, across + 4 for right and bottom.
inline int outwards(int side) { return side == 0 || side == 3 ? -1 : 1; }

// First mask index on the line across a side at `p`, walking in from the
// outer end; -1 when the line misses the mask.
int firstMaskIndex(const cv::Mat& mask, int side, int p, int dim) {
  const bool horizontal = side == 0 || side == 2;
  const bool forward = outwards(side) < 0;
  for (int n = 0; n < dim; ++n) {
    const int j = forward ? n : dim - 1 - n;
    if ((horizontal ? mask.at<uchar>(j, p) : mask.at<uchar>(p, j)) != 0) return j;
  }
  return -1;
}

// Search window around the mask edge a: 6 % of depth outwards, 18 %
// inwards, `border` pixels clear of the image ends; hi excluded.
std::pair<int, int> edgeWindow(int side, int a, int depth, int dim, int border) {
  // For a top edge at a = 100 and a depth of 500 the window is 70 to 190; for a bottom edge at 600
  // it is 510 to 630. Callers read four pixels either side of an index, so `border` must not drop
  // below 4. The window may come out empty.
  if (outwards(side) < 0)
    return {std::max(border, static_cast<int>(a - 0.06 * depth)), std::min(dim - border, static_cast<int>(a + 0.18 * depth))};
  return {std::max(border, static_cast<int>(a - 0.18 * depth)), std::min(dim - border, static_cast<int>(a + 0.06 * depth))};
}

cv::Mat greyOf(const cv::Mat& bgr) {
  cv::Mat g, f;
  cv::cvtColor(bgr, g, cv::COLOR_BGR2GRAY);
  g.convertTo(f, CV_32F, 1, 0);
  // The blur runs on floats so that fractional grey levels survive, and it keeps single noisy
  // pixels from passing the contrast tests.
  cv::GaussianBlur(f, f, cv::Size(0, 0), 1.5);
  return f;
}

// Least squares on rows (1, t, t squared). Overwrites the coefficients only, so the same curve can
// be refitted repeatedly with its centre and scale unchanged.
void solveCurve(const std::vector<cv::Point_<float>>& pts, Curve& curve) {
  cv::Mat A(static_cast<int>(pts.size()), 3, CV_64F), b(static_cast<int>(pts.size()), 1, CV_64F), s;
  for (int i = 0; i < A.rows; ++i) {
    const double t = (pts[i].x - curve.center) / curve.scale;
    A.at<double>(i, 0) = 1;
    A.at<double>(i, 1) = t;
    A.at<double>(i, 2) = t * t;
    b.at<double>(i) = pts[i].y;
  }
  if (!cv::solve(A, b, s, cv::DECOMP_SVD)) throw std::runtime_error("Unstable illustration edge fit");
  for (int k = 0; k < 3; ++k) curve.c[k] = s.at<double>(k);
}

// Divides by the number of points, so `pts` must not be empty; fitSide checks its set sizes first.
double rms(const std::vector<cv::Point_<float>>& pts, const Curve& curve) {
  double sum = 0;
  for (const auto& p : pts) {
    const double r = p.y - curve.at(p.x);
    sum += r * r;
  }
  return std::sqrt(sum / static_cast<double>(pts.size()));
}

// Finds one border point per sampled position, refits the quadratic while discarding outliers,
// then splits the survivors into a fitting and a test set. Returns false when the evidence is too
// thin or too scattered, and `curve` may then be partly filled.
bool fitSide(const cv::Mat& grey, const cv::Mat& mask, const cv::Rect& box, int side, Curve& curve) {
  const bool horizontal = side == 0 || side == 2;
  const int alongStart = horizontal ? box.x : box.y;
  const int length = horizontal ? box.width : box.height;
  const int depth = horizontal ? box.height : box.width;
  const int dim = horizontal ? grey.rows : grey.cols;
  curve.center = alongStart + 0.5 * length;
  // The samples cover 80 % of the side, so this scale keeps t within about -0.5..0.5 and the three
  // columns of the fit at similar size.
  curve.scale = 0.8 * length;
  const int out = outwards(side);
  std::vector<cv::Point_<float>> points;
  for (int k = 0; k < 70; ++k) {
    // Runs from 0.1 to 0.9, which leaves the corners out. A side starting at 100 with length 600
    // is sampled from 160 to 640.
    const double f = 0.1 + 0.8 * k / 69.0;
    const int p = static_cast<int>(std::nearbyint(f * length + alongStart));
    const int a = firstMaskIndex(mask, side, p, dim);
    if (a < 0) continue;
    const auto [lo, hi] = edgeWindow(side, a, depth, dim, 6);
    int best = -1;
    double bestStrength = -1;
    for (int j = lo; j < hi; ++j) {
      const double o = greyAt(grey, side, p, j + 4 * out);
      const double i = greyAt(grey, side, p, j - 4 * out);
      // Accepts only light paper outside with something clearly darker inside, eight pixels apart
      // in total.
      if (o >= 165 && o - i >= 22) {
        // Contrast is capped and then discounted by distance from the mask edge, falling to 0.37
        // at 3 % of the depth. With a depth of 500, a contrast of 50 found 15 pixels away scores
        // about 18 and loses to a contrast of 22 right at the mask edge.
        const double strength = std::min(50.0, o - i) * std::exp(-std::abs(j - a) / (0.03 * depth));
        if (strength > bestStrength) {
          bestStrength = strength;
          best = j;
        }
      }
    }
    if (best >= 0) points.emplace_back(float(p), float(best));
  }
  if (points.size() < 40) return false;
  std::vector<std::size_t> inliers(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) inliers[i] = i;
  const auto subset = [&](const std::vector<std::size_t>& idx) {
    std::vector<cv::Point_<float>> s;
    for (std::size_t i : idx) s.push_back(points[i]);
    return s;
  };
  for (int pass = 0; pass < 5; ++pass) {
    if (inliers.size() < 38) return false;
    const auto current = subset(inliers);
    solveCurve(current, curve);
    std::vector<double> res;
    for (const auto& p : current) res.push_back(std::abs(p.y - curve.at(p.x)));
    std::sort(res.begin(), res.end());
    // 1.4826 times the median absolute residual estimates the standard deviation of normal noise.
    // A median of 1 gives a limit of about 3.7 pixels; a median of 0.5 would give 1.9 and is
    // raised to 3.
    const double threshold = std::max(3.0, 2.5 * 1.4826 * res[res.size() / 2]);
    // The inliers are chosen afresh from all points, so a point rejected in an early, poor fit can
    // come back in a later pass.
    inliers.clear();
    for (std::size_t i = 0; i < points.size(); ++i)
      if (std::abs(points[i].y - curve.at(points[i].x)) <= threshold) inliers.push_back(i);
  }
  if (inliers.size() < 38 || rms(subset(inliers), curve) > 3) return false;
  std::vector<cv::Point_<float>> fitSet;
  curve.heldOut.clear();
  // Splits by the parity of the point's index, which interleaves both sets along the side, so the
  // test points cover the same stretch as the fitted ones.
  for (std::size_t i : inliers) (i % 2 == 1 ? curve.heldOut : fitSet).push_back(points[i]);
  if (fitSet.size() < 12 || curve.heldOut.size() < 12) return false;
  // Refitted without the held-out points, so that the error below comes from points that had no
  // part in these coefficients.
  solveCurve(fitSet, curve);
  curve.heldOutError = rms(curve.heldOut, curve);
  return curve.heldOutError < 1.2;
}

// Bilinear lookup with the position clamped to the map, which must have at least two rows and
// columns.
cv::Vec2f sampleMap(const cv::Mat& M, double a, double b) {
  a = std::clamp(a, 0.0, double(M.cols - 1));
  b = std::clamp(b, 0.0, double(M.rows - 1));
  // Capped at the last but one column so that x0 + 1 exists. With 100 columns, a = 99 gives x0 =
  // 98 and fx = 1, which is exactly the last entry.
  const int x0 = std::min(M.cols - 2, static_cast<int>(a));
  const int y0 = std::min(M.rows - 2, static_cast<int>(b));
  const double fx = a - x0, fy = b - y0;
  const cv::Vec2f p00 = M.at<cv::Vec2f>(y0, x0), p10 = M.at<cv::Vec2f>(y0, x0 + 1);
  const cv::Vec2f p01 = M.at<cv::Vec2f>(y0 + 1, x0), p11 = M.at<cv::Vec2f>(y0 + 1, x0 + 1);
  cv::Vec2f r;
  for (int c = 0; c < 2; ++c)
    r[c] = static_cast<float>((1 - fy) * ((1 - fx) * p00[c] + fx * p10[c]) + fy * ((1 - fx) * p01[c] + fx * p11[c]));
  return r;
}

}  // namespace

// RMS distance, measured in y, from the best-fitting straight line. Tilt costs nothing and only
// bending counts. `pts` must not be empty.
double straightness(const std::vector<cv::Point_<float>>& pts) {
  cv::Mat A(static_cast<int>(pts.size()), 2, CV_64F), b(static_cast<int>(pts.size()), 1, CV_64F), s;
  for (int i = 0; i < A.rows; ++i) {
    A.at<double>(i, 0) = 1;
    A.at<double>(i, 1) = pts[i].x;
    b.at<double>(i) = pts[i].y;
  }
  cv::solve(A, b, s, cv::DECOMP_SVD);
  return cv::norm(b - A * s) / std::sqrt(static_cast<double>(A.rows));
}

// A proposal exists only if `outputToBaseline` has been filled. The early exits leave `reason`
// untouched, while the later refusals set it.
IllustrationEdgeField proposeIllustrationEdgeField(const cv::Mat& image, const cv::Mat& mask) {
  IllustrationEdgeField field;
  if (image.type() != CV_8UC3 || mask.type() != CV_8UC1 || mask.size() != image.size()) return field;
  const cv::Rect box = cv::boundingRect(mask);
  if (box.width < 200 || box.height < 200) return field;
  cv::Mat labels;
  // The count includes the background label, so 2 means exactly one connected illustration.
  if (cv::connectedComponents(mask, labels, 8, CV_32S) != 2) return field;
  const cv::Mat grey = greyOf(image);
  std::array<Curve, 4> curves;
  for (int side = 0; side < 4; ++side)
    if (!fitSide(grey, mask, box, side, curves[side])) return field;
  const Curve &top = curves[0], &right = curves[1], &bottom = curves[2], &left = curves[3];
  std::array<cv::Point2d, 4> corner;  // TL, TR, BR, BL
  for (int k = 0; k < 4; ++k) {
    const bool isLeft = k == 0 || k == 3, isTop = k == 0 || k == 1;
    double x = isLeft ? box.x : box.x + box.width, y = 0;
    // Finds the corner where two fitted curves cross by evaluating them in turn, starting from the
    // box corner. The error shrinks by the product of both slopes each round: with slopes of 0.1
    // it falls a hundredfold, so twelve rounds are ample for nearly axis-aligned sides.
    for (int it = 0; it < 12; ++it) {
      y = (isTop ? top : bottom).at(x);
      x = (isLeft ? left : right).at(y);
    }
    corner[k] = {x, y};
  }
  const cv::Point2d TL = corner[0], TR = corner[1], BR = corner[2], BL = corner[3];
  const double L = (TL.x + BL.x) / 2, R = (TR.x + BR.x) / 2, T = (TL.y + TR.y) / 2, B = (BL.y + BR.y) / 2;
  const double width = R - L, height = B - T;
  // Width of the collar over which the field fades out around the illustration. A box of 800 by
  // 600 gives 42 pixels.
  const double M = std::max(30.0, 0.07 * std::min(box.width, box.height));
  // The fitted rectangle must fill at least 80 % of the box each way, and the collar must fit
  // inside the image, so that the displacement is gone before the image border.
  if (width < 0.8 * box.width || height < 0.8 * box.height || L < M || T < M || R + M >= image.cols ||
      B + M >= image.rows)
    return field;
  // Chord ends per side in (along, across) axes.
  const std::array<std::pair<cv::Point2d, cv::Point2d>, 4> chords = {{{TL, TR}, {TR, BR}, {BL, BR}, {TL, BL}}};
  // Swaps the coordinates for the vertical sides. It is its own inverse, so the same lambda also
  // converts (along, across) back to image coordinates further down.
  const auto axes = [](int side, const cv::Point2d& p) {
    return side == 0 || side == 2 ? p : cv::Point2d(p.y, p.x);
  };
  bool anyCurved = false;
  for (int side = 0; side < 4; ++side) {
    const cv::Point2d a = axes(side, chords[side].first), b = axes(side, chords[side].second);
    double deviation = 0;
    // Only interior points are compared; the chord ends are the corners, where curve and chord
    // meet.
    for (int k = 1; k <= 27; ++k) {
      const double s = k / 28.0;
      const cv::Point2d q = (1 - s) * a + s * b;
      deviation = std::max(deviation, std::abs(curves[side].at(q.x) - q.y));
    }
    // A side that stays within 3 pixels of its chord counts as straight and adds nothing to the
    // displacement.
    field.curved[side] = deviation > 3;
    anyCurved = anyCurved || field.curved[side];
    field.heldOut[side] = curves[side].heldOut;
    field.before[side] = straightness(field.heldOut[side]);
  }
  if (!anyCurved) {
    field.reason = "no illustration curvature above the measurement noise";
    return field;
  }
  cv::Mat map(image.size(), CV_32FC2);
  for (int y = 0; y < map.rows; ++y)
    for (int x = 0; x < map.cols; ++x) {
      // Clamping lets pixels in the collar reuse the displacement of the nearest point of the
      // rectangle, which the fade then scales down.
      const double v = clamp01((y - T) / height), u = clamp01((x - L) / width);
      const double sv = smooth(v), su = smooth(u);
      double P = 0, O = 0;
      if (field.curved[0]) {
        const cv::Point2d q = (1 - u) * TL + u * TR;
        // The curve's offset from its chord at this column, at full strength on the top side and
        // zero at the bottom. If the top bows 5 pixels, P is 5 at v = 0, 2.5 at v = 0.5 and 0 at v
        // = 1. An output pixel on the straight chord thus reads the baseline pixel on the curve.
        P += (top.at(q.x) - q.y) * (1 - sv);
      }
      if (field.curved[2]) {
        const cv::Point2d q = (1 - u) * BL + u * BR;
        P += (bottom.at(q.x) - q.y) * sv;
      }
      if (field.curved[1]) {
        const cv::Point2d q = (1 - v) * TR + v * BR;
        O += (right.at(q.y) - q.x) * su;
      }
      if (field.curved[3]) {
        const cv::Point2d q = (1 - v) * TL + v * BL;
        O += (left.at(q.y) - q.x) * (1 - su);
      }
      const double d = std::max({0.0, L - x, x - R, T - y, y - B});
      // The fade is 1 inside the rectangle, 0.5 halfway across the collar and 0 from M outwards.
      // There the entry equals its own pixel position exactly, which composeIllustrationEdgeField
      // tests for.
      const double g = smooth(clamp01(1 - d / M));
      map.at<cv::Vec2f>(y, x) = cv::Vec2f(static_cast<float>(x + g * O), static_cast<float>(y + g * P));
      field.maximumDisplacement = std::max(field.maximumDisplacement, std::hypot(g * O, g * P));
    }
  // The limit is 3.5 % of the shorter box side, 21 pixels for 600. The map is still local here, so
  // a refusal leaves none in the field.
  if (field.maximumDisplacement > 0.035 * std::min(box.width, box.height)) {
    field.reason = "illustration residual too large";
    return field;
  }
  // Starts from reversed extremes and grows to the bounds of the four fitted curves, in image
  // coordinates.
  cv::Point2d lo(image.cols, image.rows), hi(0, 0);
  for (int side = 0; side < 4; ++side) {
    const cv::Point2d a = axes(side, chords[side].first), b = axes(side, chords[side].second);
    for (int k = 0; k <= 32; ++k) {
      const double s = k / 32.0;
      const double along = (1 - s) * a.x + s * b.x;
      const cv::Point2d p = axes(side, cv::Point2d(along, curves[side].at(along)));
      lo.x = std::min(lo.x, p.x);
      lo.y = std::min(lo.y, p.y);
      hi.x = std::max(hi.x, p.x);
      hi.y = std::max(hi.y, p.y);
    }
  }
  cv::Mat closed;
  // The closing lifts dark detail narrower than 31 pixels to the brightness around it, which gives
  // a local paper level to compare ink with.
  cv::morphologyEx(grey, closed, cv::MORPH_CLOSE, cv::Mat::ones(31, 31, CV_8U), cv::Point(-1, -1), 1,
                   cv::BORDER_CONSTANT, cv::Scalar::all(FLT_MAX));
  int strong = 0;
  for (int y = 0; y < map.rows && strong < 9; ++y) {
    const bool rowOutside = y < lo.y - 6 || y > hi.y + 6;
    for (int x = 0; x < map.cols && strong < 9; ++x) {
      // Skips the illustration itself with 6 pixels to spare; what remains is the collar and the
      // page beyond it.
      if (!rowOutside && x >= lo.x - 6 && x <= hi.x + 6) continue;
      const cv::Vec2f m = map.at<cv::Vec2f>(y, x);
      // Pixels that move by a quarter of a pixel or less are ignored, since ink there is hardly
      // disturbed.
      if (std::hypot(m[0] - x, m[1] - y) <= 0.25) continue;
      // Ink means darker than 75 % of the local paper level. Nine such pixels are enough to refuse
      // the field, as it would bend text or line work next to the picture, and the loops stop
      // there.
      if (grey.at<float>(y, x) < 0.75 * closed.at<float>(y, x)) ++strong;
    }
  }
  if (strong >= 9) {
    field.reason = "strong ink in illustration transition collar protected";
    return field;
  }
  field.outputToBaseline = map;
  field.reason = "bounded corner-retaining illustration residual proposed";
  return field;
}

// Chains two lookups: the field takes an output pixel to a baseline pixel, and `sourceMap` takes
// that to the photograph. Both maps must have the same size.
cv::Mat composeIllustrationEdgeField(const cv::Mat& sourceMap, const IllustrationEdgeField& field) {
  CV_Assert(sourceMap.type()==CV_32FC2&&field.outputToBaseline.type()==CV_32FC2&&sourceMap.size()==field.outputToBaseline.size());
  cv::Mat out = sourceMap.clone();
  for (int y = 0; y < out.rows; ++y)
    for (int x = 0; x < out.cols; ++x) {
      const cv::Vec2f ab = field.outputToBaseline.at<cv::Vec2f>(y, x);
      // Exact comparison is intended: unmoved pixels keep their original entry bit for bit instead
      // of going through interpolation.
      if (ab[0] == float(x) && ab[1] == float(y)) continue;
      out.at<cv::Vec2f>(y, x) = sampleMap(sourceMap, ab[0], ab[1]);
    }
  return out;
}

// Expects the image rendered through the composed map, at the field's size. It stops at the first
// side that fails, so `after` is then not updated for the sides that follow.
bool validateIllustrationEdgeField(const cv::Mat& rendered, IllustrationEdgeField& field) {
  const cv::Mat grey = greyOf(rendered);
  for (int side = 0; side < 4; ++side) {
    const bool horizontal = side == 0 || side == 2;
    const int out = outwards(side);
    const int alongDim = horizontal ? grey.cols : grey.rows;
    const int dim = horizontal ? grey.rows : grey.cols;
    std::vector<cv::Point_<float>> found;
    for (const auto& h : field.heldOut[side]) {
      const cv::Point2d B = horizontal ? cv::Point2d(h.x, h.y) : cv::Point2d(h.y, h.x);
      cv::Point2d q = B;
      // Inverts the field by fixed-point iteration, looking for the output pixel whose baseline
      // position is B. With a constant shift of 5 the first round moves q to B - 5, which already
      // maps to B; a slowly varying field settles within a few rounds.
      for (int it = 0; it < 8; ++it) {
        const cv::Vec2f m = sampleMap(field.outputToBaseline, q.x, q.y);
        q += B - cv::Point2d(m[0], m[1]);
      }
      const int P = static_cast<int>(std::lround(horizontal ? q.x : q.y));
      if (P < 0 || P >= alongDim) continue;
      const int c = static_cast<int>(std::lround(horizontal ? q.y : q.x));
      int best = -1;
      double bestContrast = -1;
      // Searches 6 pixels either side of the predicted position, kept far enough from the image
      // ends for the reads at four pixels' distance.
      for (int k = std::max(c - 6, 5); k <= std::min(c + 6, dim - 6); ++k) {
        const double o = greyAt(grey, side, P, k + 4 * out), i = greyAt(grey, side, P, k - 4 * out);
        if (o >= 165 && o - i >= 22 && o - i > bestContrast) {
          bestContrast = o - i;
          best = k;
        }
      }
      if (best >= 0) found.emplace_back(float(P), float(best));
    }
    // Losing points could make the remaining ones look straighter, so 80 % must be found again: at
    // least 16 out of 20.
    if (found.size() < 0.8 * field.heldOut[side].size()) {
      field.reason = "held-out illustration border lost";
      return false;
    }
    field.after[side] = straightness(found);
    // A side that was corrected must gain at least 0.25 pixels of straightness, while a side that
    // was already straight may lose up to 0.5.
    if (field.curved[side] ? field.after[side] > field.before[side] - 0.25
                           : field.after[side] > field.before[side] + 0.5) {
      field.reason = "held-out illustration border regressed";
      return false;
    }
  }
  field.reason = "held-out illustration border improved without distant map changes";
  return true;
}

}  // namespace varnel::bookscan::native_spread

namespace varnel::bookscan::native_spread {

namespace {

// Slope is in pixels across per pixel along. Curvature is the RMS variation of the quadratic part
// in pixels, free of tilt.
struct EdgeFit {
  double slope = 0, curvature = 0;
};

// Unlike fitSide, keeps up to three edge candidates per position and lets a consensus search
// decide which of them form one smooth border. `out` is written only on success.
bool fitEdge(const cv::Mat& grey, const cv::Mat& mask, const cv::Rect& box, int side, EdgeFit& out) {
  const bool horizontal = side == 0 || side == 2;
  const int alongStart = horizontal ? box.x : box.y;
  const int length = horizontal ? box.width : box.height;
  const int depth = horizontal ? box.height : box.width;
  const int dim = horizontal ? grey.rows : grey.cols;
  const int o4 = outwards(side);
  std::vector<cv::Point2d> points;  // (t, across)
  for (int k = 0; k < 72; ++k) {
    const double f = 0.1 + 0.8 * k / 71.0;
    const int p = static_cast<int>(std::nearbyint(f * length + alongStart));
    const int a = firstMaskIndex(mask, side, p, dim);
    if (a < 0) continue;
    const auto [lo, hi] = edgeWindow(side, a, depth, dim, 5);
    if (lo >= hi) continue;
    struct Candidate {
      double position, strength;
    };
    std::vector<Candidate> candidates;
    std::vector<std::pair<int, double>> run;
    // Turns a run of neighbouring passing pixels into one candidate, centred on those within 90 %
    // of the peak. Strengths 0.1, 0.2 and 0.19 at 100, 101 and 102 drop the first pixel, average
    // to about 101.5 and round to 101.
    const auto closeRun = [&]() {
      if (run.empty()) return;
      double m = 0;
      for (const auto& e : run) m = std::max(m, e.second);
      double num = 0, den = 0;
      for (const auto& e : run)
        if (e.second >= 0.9 * m) {
          num += e.first * e.second;
          den += e.second;
        }
      const double position = std::nearbyint(num / std::max(den, 1e-9));
      candidates.push_back({position, std::min(0.25, m) * std::exp(-std::abs(position - a) / std::max(1.0, 0.03 * depth))});
      run.clear();
    };
    for (int j = lo; j < hi; ++j) {
      const double o = greyAt(grey, side, p, j + 4 * o4), i = greyAt(grey, side, p, j - 4 * o4);
      // The contrast limit scales with the paper brightness: 19 grey levels at 200, but never less
      // than 10, which is what applies at 80.
      if (o >= 80 && o - i >= std::max(0.095 * o, 10.0))
        run.emplace_back(j, (o - i) / std::max(o, 1.0));
      else
        closeRun();
    }
    // Closes a run that reaches the end of the window, which would otherwise be lost.
    closeRun();
    // A stable sort keeps equally strong candidates in scan order, so the result is reproducible.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& x, const Candidate& y) { return x.strength > y.strength; });
    std::vector<double> accepted;
    for (const Candidate& c : candidates) {
      // Takes the strongest candidates, at most three per position and at least 6 pixels apart, so
      // one thick edge does not fill all the places.
      if (accepted.size() == 3) break;
      bool near = false;
      for (double q : accepted) near = near || std::abs(q - c.position) < 6;
      if (near) continue;
      accepted.push_back(c.position);
      points.emplace_back(f - 0.5, c.position);
    }
  }
  // Counts positions rather than points, since one position can supply three points and would make
  // a short stretch look well covered.
  std::vector<double> distinct;
  for (const auto& p : points) {
    bool seen = false;
    for (double d : distinct) seen = seen || std::abs(d - p.x) < 1e-7;
    if (!seen) distinct.push_back(p.x);
  }
  if (points.size() < 40 || distinct.size() < 40) return false;
  // For each spread, the points at the positions nearest to the left, middle and right targets.
  // The targets snap to positions that have points, so no list is empty and the modulo by its size
  // below is defined.
  std::array<std::array<std::vector<int>, 3>, 3> anchors;
  const double spreads[3] = {0.32, 0.25, 0.37};
  for (int s = 0; s < 3; ++s) {
    const double targets[3] = {-spreads[s], 0.0, spreads[s]};
    for (int a = 0; a < 3; ++a) {
      double best = distinct[0];
      for (double d : distinct)
        if (std::abs(d - targets[a]) < std::abs(best - targets[a])) best = d;
      for (std::size_t i = 0; i < points.size(); ++i)
        if (std::abs(points[i].x - best) < 1e-7) anchors[s][a].push_back(static_cast<int>(i));
    }
  }
  const int n = static_cast<int>(points.size());
  // A fixed start value makes the random part of the search repeat exactly for the same points.
  std::uint32_t state = 1729;
  int bestInliers = 0;
  double bestSum = 1e30;
  std::vector<int> bestSet;
  for (int r = 0; r < 240; ++r) {
    int idx[3];
    // The first 81 tries are systematic: 3 spreads times 27 ways to choose a candidate at each
    // anchor. r = 41 gives s = 1 and c = 14, which picks candidates 2, 1 and 1, wrapped to the
    // lists' sizes. The remaining tries draw points at random.
    if (r < 81) {
      const int s = r / 27, c = r % 27;
      const auto& L = anchors[s][0];
      const auto& Mi = anchors[s][1];
      const auto& R = anchors[s][2];
      idx[0] = L[(c % 3) % L.size()];
      idx[1] = Mi[((c / 3) % 3) % Mi.size()];
      idx[2] = R[(c / 9) % R.size()];
    } else {
      for (int& v : idx) {
        state = 1664525u * state + 1013904223u;
        v = static_cast<int>(state % static_cast<std::uint32_t>(n));
      }
    }
    // Points were added in rising t, so sorting the indices also sorts by t and the gaps below
    // cannot be negative.
    std::sort(idx, idx + 3);
    const cv::Point2d P0 = points[idx[0]], P1 = points[idx[1]], P2 = points[idx[2]];
    // Skips triples that are bunched together or share a position; a quadratic through them would
    // be unstable or undefined.
    if (P1.x - P0.x < 0.12 || P2.x - P1.x < 0.12) continue;
    cv::Matx33d A(1, P0.x, P0.x * P0.x, 1, P1.x, P1.x * P1.x, 1, P2.x, P2.x * P2.x);
    cv::Vec3d c(0, 0, 0);
    if (cv::determinant(A) != 0) c = A.solve(cv::Vec3d(P0.y, P1.y, P2.y), cv::DECOMP_LU);
    // One inlier per sample value: the closest.
    std::vector<std::pair<double, std::pair<int, double>>> perT;  // t -> (index, residual)
    for (int i = 0; i < n; ++i) {
      const double res = std::abs(points[i].y - (c[0] + c[1] * points[i].x + c[2] * points[i].x * points[i].x));
      if (res > 1.8) continue;
      bool found = false;
      for (auto& e : perT)
        if (std::abs(e.first - points[i].x) < 1e-7) {
          found = true;
          if (res < e.second.second) e.second = {i, res};
        }
      if (!found) perT.push_back({points[i].x, {i, res}});
    }
    if (perT.empty()) continue;
    double tmin = 1e9, tmax = -1e9, sum = 0;
    for (const auto& e : perT) {
      tmin = std::min(tmin, e.first);
      tmax = std::max(tmax, e.first);
      sum += e.second.second * e.second.second;
    }
    // The inliers must span 0.52 of the side, out of the 0.8 sampled, so a well-fitting local
    // stretch cannot win.
    if (tmax - tmin < 0.52) continue;
    const int count = static_cast<int>(perT.size());
    // More positions win; on equal counts the smaller sum of squared residuals decides.
    if (count > bestInliers || (count == bestInliers && sum < bestSum)) {
      bestInliers = count;
      bestSum = sum;
      bestSet.clear();
      for (const auto& e : perT) bestSet.push_back(e.second.first);
    }
  }
  // With all 72 positions present 46 must agree; with 50 the share would be 32, so the minimum of
  // 35 applies.
  if (bestInliers < std::max(35, static_cast<int>(0.65 * distinct.size()))) return false;
  // The winning triple only selected the points; the final coefficients come from least squares
  // over its whole consensus set.
  cv::Mat A(static_cast<int>(bestSet.size()), 3, CV_64F), b(static_cast<int>(bestSet.size()), 1, CV_64F), s;
  for (int i = 0; i < A.rows; ++i) {
    const cv::Point2d& p = points[bestSet[i]];
    A.at<double>(i, 0) = 1;
    A.at<double>(i, 1) = p.x;
    A.at<double>(i, 2) = p.x * p.x;
    b.at<double>(i) = p.y;
  }
  if (!cv::solve(A, b, s, cv::DECOMP_SVD)) return false;
  // t is a fraction of the side length, so dividing by the length turns the coefficient into
  // pixels per pixel.
  out.slope = s.at<double>(1) / length;
  std::vector<double> values;
  // Takes the spread of the quadratic term alone over the middle 70 % of the side. A coefficient
  // of 100 yields a curvature of about 3.8 pixels.
  for (int k = 0; k <= 40; ++k) {
    const double u = -0.35 + 0.7 * k / 40;
    values.push_back(s.at<double>(2) * u * u);
  }
  double mean = 0;
  for (double v : values) mean += v;
  mean /= 41;
  double var = 0;
  for (double v : values) var += (v - mean) * (v - mean);
  out.curvature = std::sqrt(var / 41);
  return true;
}

// Gives one number per long text line, its upper-quartile distance from a robustly fitted straight
// line, sorted ascending so that callers can pick percentiles by index. It is empty when no line
// qualifies.
std::vector<double> residualProfile(const cv::Mat& image, const cv::Mat& mask) {
  const native_gcs::Features f = native_gcs::extractFeatures(image, mask);
  std::vector<double> profile;
  for (const auto& line : f.lines) {
    if (line.points.size() < 12 || line.points.back().x - line.points.front().x < 0.25 * f.gray.cols) continue;
    std::vector<cv::Point2f> pts;
    for (const auto& p : line.points) pts.emplace_back(static_cast<float>(p.x), static_cast<float>(p.y));
    cv::Vec4f l;
    cv::fitLine(pts, l, cv::DIST_HUBER, 0, 0.01, 0.01);
    std::vector<double> d;
    // fitLine returns a unit direction and a point on the line, so the cross product is the
    // perpendicular distance.
    for (const auto& p : pts) d.push_back(std::abs((p.x - l[2]) * l[1] - (p.y - l[3]) * l[0]) / f.ratio);
    std::sort(d.begin(), d.end());
    profile.push_back(d[3 * d.size() / 4]);
  }
  std::sort(profile.begin(), profile.end());
  return profile;
}

}  // namespace

IllustrationGeometryQuality measureIllustrationGeometry(const cv::Mat& image, const cv::Mat& mask) {
  IllustrationGeometryQuality q;
  if (image.empty() || image.type() != CV_8UC3 || mask.type() != CV_8UC1 || mask.size() != image.size()) {
    q.reason = "invalid illustration evidence";
    return q;
  }
  // Shrinks the long side to 1280 but does not enlarge smaller images. The pixel limits below then
  // mean much the same for photographs of different resolution.
  const double s = std::min(1.0, 1280.0 / std::max(image.rows, image.cols));
  cv::Mat preview, grey, small;
  folica::banded::resizeArea(image, preview, cv::Size(), s, s);
  cv::cvtColor(preview, grey, cv::COLOR_BGR2GRAY);
  grey.convertTo(grey, CV_32F, 1, 0);
  cv::GaussianBlur(grey, grey, cv::Size(0, 0), 0.8);
  // Resized to the grey image's actual size, so rounding cannot make the two differ; nearest
  // neighbour avoids invented in-between mask values.
  cv::resize(mask, small, grey.size(), 0, 0, cv::INTER_NEAREST);
  cv::Mat labels, stats, centroids;
  const int n = folica::banded::connectedComponentsWithStats(small, labels, stats, centroids, 8);
  if (n < 2) {
    q.reason = "insufficient consistent printed-frame evidence";
    return q;
  }
  double scoreSum = 0, curvatureSum = 0, rectSum = 0, weightSum = 0;
  for (int l = 1; l < n && q.frames < 8; ++l) {
    const cv::Rect box(stats.at<int>(l, cv::CC_STAT_LEFT), stats.at<int>(l, cv::CC_STAT_TOP),
                       stats.at<int>(l, cv::CC_STAT_WIDTH), stats.at<int>(l, cv::CC_STAT_HEIGHT));
    if (box.width < 120 || box.height < 120 || double(box.area()) < 0.04 * double(grey.total())) continue;
    // Isolates one illustration, so that the walk towards the mask in fitEdge cannot stop at
    // another one on the same line.
    const cv::Mat component = labels == l;
    std::array<EdgeFit, 4> fits;
    std::array<bool, 4> seen{};
    for (int side = 0; side < 4; ++side) seen[side] = fitEdge(grey, component, box, side, fits[side]);
    if (q.frames == 0)
      for (int side = 0; side < 4; ++side)
        if (seen[side]) q.edgeCurvature[side] = fits[side].curvature;
    const int nH = int(seen[0]) + int(seen[2]), nV = int(seen[1]) + int(seen[3]);
    // With three sides seen, both directions are represented, which keeps the divisions by nH and
    // nV defined.
    if (nH + nV < 3 || nH < 1 || nV < 1) continue;
    double h = 0, v = 0;
    for (int side : {0, 2})
      if (seen[side]) h += std::atan(fits[side].slope) / nH;
    for (int side : {1, 3})
      if (seen[side]) v += std::atan(fits[side].slope) / nV;
    // A pure rotation tilts horizontal and vertical edges by opposite amounts, for example 0.02
    // and -0.02, and cancels out. What remains is shear; the next two lines add half the angle
    // between opposite sides.
    double e = std::abs(h + v);
    if (seen[0] && seen[2]) e += std::abs(std::atan(fits[0].slope) - std::atan(fits[2].slope)) / 2;
    if (seen[1] && seen[3]) e += std::abs(std::atan(fits[1].slope) - std::atan(fits[3].slope)) / 2;
    // Converts the angle error to pixels so that it can be added to the curvature: a shorter side
    // of 400 and an error of 0.02 give 1.2.
    const double penalty = 0.15 * std::min(box.width, box.height) * e;
    double c = 0;
    for (int side = 0; side < 4; ++side)
      if (seen[side]) c += fits[side].curvature / (nH + nV);
    const double A = double(box.width) * box.height;
    // Weighted by box area, so large illustrations dominate the averages computed after the loop.
    scoreSum += A * (c + penalty);
    curvatureSum += A * c;
    rectSum += A * penalty;
    weightSum += A;
    ++q.frames;
    q.edges += nH + nV;
  }
  if (q.frames > 0) {
    q.valid = true;
    q.score = scoreSum / weightSum;
    q.curvature = curvatureSum / weightSum;
    q.rectangularity = rectSum / weightSum;
    q.reason = "printed-frame curvature and rectangularity measured at fixed preview scale";
  } else {
    q.reason = "insufficient consistent printed-frame evidence";
  }
  return q;
}

// Decides whether `c` is clearly better than `b`; lower scores are better. `reason` is set on each
// path.
bool preferIllustrationGeometry(const IllustrationGeometryQuality& b, const IllustrationGeometryQuality& c,
                                std::string& reason) {
  // Scores are averages over frames, so they compare only when the frame counts match; fewer
  // visible edges in `c` could hide a side that got worse.
  if (!b.valid || !c.valid || b.frames != c.frames || c.edges < b.edges) {
    reason = "incomparable or insufficient illustration evidence";
    return false;
  }
  // A negative curvature on either side excludes that edge from the comparison. No single edge may
  // worsen by more than 0.5, even if the average improves.
  for (int side = 0; side < 4; ++side)
    if (b.edgeCurvature[side] >= 0 && c.edgeCurvature[side] >= 0 && c.edgeCurvature[side] > b.edgeCurvature[side] + 0.5) {
      reason = "an observed illustration edge became more curved";
      return false;
    }
  // Both a relative and an absolute gain are required. A score of 5 must fall to 4, where the 20 %
  // rule is the stricter one; a score of 2 must fall to 1.35, where the 0.65 rule is.
  if (c.score > 0.8 * b.score || c.score > b.score - 0.65) {
    reason = "no substantial illustration geometry improvement";
    return false;
  }
  reason = "corroborated printed-frame geometry improvement";
  return true;
}

bool illustrationTextEvidenceSafe(const cv::Mat& baselineImage, const cv::Mat& baselineMask,
                                  const cv::Mat& candidateImage, const cv::Mat& candidateMask) {
  const std::vector<double> B = residualProfile(baselineImage, baselineMask);
  const std::size_t nB = B.size();
  // With fewer than three measurable lines in the baseline there is nothing to compare, so text
  // does not block the candidate and its features are not extracted.
  if (nB < 3) return true;
  const std::vector<double> C = residualProfile(candidateImage, candidateMask);
  const std::size_t nC = C.size();
  // The candidate must keep three quarters of the lines, rounded down: 7 of 10. The minimum of 3
  // also guarantees that the indexing below has elements to read.
  if (nC < std::max<std::size_t>(3, 3 * nB / 4)) return false;
  // The median line may become at most 0.5 less straight.
  if (C[nC / 2] > B[nB / 2] + 0.5) return false;
  // The 90th percentile may grow by at most 1, which catches a few badly bent lines that the
  // median would hide. With ten lines this index is the worst one.
  return C[9 * nC / 10] <= B[9 * nB / 10] + 1;
}

}  // namespace varnel::bookscan::native_spread
