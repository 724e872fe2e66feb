/*
 * Straightens the four borders of a picture in an image while its corners stay in place. The
 * proposal fits a curve to each border, turns the gap between curve and corner-to-corner chord
 * into a displacement map, and stores that map only once its checks pass. Composition chains it
 * with an existing source map; validation then searches the rendered result for border points left
 * out of the final fit. The calls need that order, as the later two read what the proposal put in
 * the field. Sides are numbered 0 top, 1 right, 2 bottom, 3 left.
 */
#include "bookscan/native/illustration_edge_field.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <stdexcept>

#include <opencv2/imgproc.hpp>

namespace varnel::bookscan::native_spread {

namespace {

// Position across a side as a quadratic of the position along it, in pixels. Centring and scaling
// keep the powers of similar size: with fitSide's values, the sampled 10 % to 90 % of a side spans
// t = -0.5 to 0.5. heldOut holds (along, across) pairs, not (x, y).
struct Curve {
  double c[3] = {0, 0, 0};
  double center = 0, scale = 1;
  std::vector<cv::Point_<float>> heldOut;
  double heldOutError = 0;
  double at(double along) const {
    const double t = (along - center) / scale;
    return c[0] + c[1] * t + c[2] * t * t;
  }
};

inline double smooth(double v) { return (3 - 2 * v) * v * v; }
inline double clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// Grey value at (along, across) of a side, whole pixels.
inline float greyAt(const cv::Mat& g, int side, int along, int across) {
  return side == 0 || side == 2 ? g.at<float>(across, along) : g.at<float>(along, across);
}
// Outside lies at across - 4 for top and left, across + 4 for right and bottom.
inline int outwards(int side) { return side == 0 || side == 3 ? -1 : 1; }

cv::Mat greyOf(const cv::Mat& bgr) {
  cv::Mat g, f;
  cv::cvtColor(bgr, g, cv::COLOR_BGR2GRAY);
  g.convertTo(f, CV_32F, 1, 0);
  cv::GaussianBlur(f, f, cv::Size(0, 0), 1.5);
  return f;
}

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

double rms(const std::vector<cv::Point_<float>>& pts, const Curve& curve) {
  double sum = 0;
  for (const auto& p : pts) {
    const double r = p.y - curve.at(p.x);
    sum += r * r;
  }
  return std::sqrt(sum / static_cast<double>(pts.size()));
}

// Collects up to 70 border points, drops outliers over five refits, then fits one half of the rest
// and scores the other. On false the curve may hold partial results and must not be used.
bool fitSide(const cv::Mat& grey, const cv::Mat& mask, const cv::Rect& box, int side, Curve& curve) {
  const bool horizontal = side == 0 || side == 2;
  const int alongStart = horizontal ? box.x : box.y;
  const int length = horizontal ? box.width : box.height;
  const int depth = horizontal ? box.height : box.width;
  const int dim = horizontal ? grey.rows : grey.cols;
  curve.center = alongStart + 0.5 * length;
  curve.scale = 0.8 * length;
  const int out = outwards(side);
  std::vector<cv::Point_<float>> points;
  for (int k = 0; k < 70; ++k) {
    const double f = 0.1 + 0.8 * k / 69.0;
    const int p = static_cast<int>(std::nearbyint(f * length + alongStart));
    int a = -1;
    // From the outer end of the line across the side.
    if (out < 0) {
      for (int j = 0; j < dim && a < 0; ++j)
        if ((horizontal ? mask.at<uchar>(j, p) : mask.at<uchar>(p, j)) != 0) a = j;
    } else {
      for (int j = dim - 1; j >= 0 && a < 0; --j)
        if ((horizontal ? mask.at<uchar>(j, p) : mask.at<uchar>(p, j)) != 0) a = j;
    }
    if (a < 0) continue;
    // The window reaches 18 % of the depth inwards from the mask edge but only 6 % outwards: a top
    // edge at 200 with depth 500 gives 170 up to 290. The limits of 6 keep the reads at j - 4 and
    // j + 4 inside the image.
    const int lo = out < 0 ? std::max(6, static_cast<int>(a - 0.06 * depth)) : std::max(6, static_cast<int>(a - 0.18 * depth));
    const int hi = out < 0 ? std::min(dim - 6, static_cast<int>(a + 0.18 * depth))
                           : std::min(dim - 6, static_cast<int>(a + 0.06 * depth));
    int best = -1;
    double bestStrength = -1;
    for (int j = lo; j < hi; ++j) {
      const double o = greyAt(grey, side, p, j + 4 * out);
      const double i = greyAt(grey, side, p, j - 4 * out);
      if (o >= 165 && o - i >= 22) {
        // Contrast is capped at 50 and discounted with distance from the mask edge, so strong
        // detail deeper in the picture rarely beats the border. At depth 500, a full step 15
        // pixels away scores 50 * 0.37 = 18.4, less than a step of 22 right at the edge.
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
    // 1.4826 turns a median absolute residual into a standard deviation for normal noise. A median
    // of 1 gives a cut of 3.7 pixels; a median of 0.5 falls back to the floor of 3.
    const double threshold = std::max(3.0, 2.5 * 1.4826 * res[res.size() / 2]);
    inliers.clear();
    // All points are tested again, so one rejected by an early, poor fit can return.
    for (std::size_t i = 0; i < points.size(); ++i)
      if (std::abs(points[i].y - curve.at(points[i].x)) <= threshold) inliers.push_back(i);
  }
  if (inliers.size() < 38 || rms(subset(inliers), curve) > 3) return false;
  std::vector<cv::Point_<float>> fitSet;
  curve.heldOut.clear();
  // Splitting by odd and even sample index spreads both halves along the side. The odd half stays
  // out of the solve below, so its error tests the curve between the fitted points.
  for (std::size_t i : inliers) (i % 2 == 1 ? curve.heldOut : fitSet).push_back(points[i]);
  if (fitSet.size() < 12 || curve.heldOut.size() < 12) return false;
  solveCurve(fitSet, curve);
  curve.heldOutError = rms(curve.heldOut, curve);
  return curve.heldOutError < 1.2;
}

// Bilinear read, clamped to a map of at least 2 x 2 entries. Capping x0 at cols - 2 keeps x0 + 1
// valid: with 100 columns, a = 99 uses x0 = 98 and fx = 1.
cv::Vec2f sampleMap(const cv::Mat& M, double a, double b) {
  a = std::clamp(a, 0.0, double(M.cols - 1));
  b = std::clamp(b, 0.0, double(M.rows - 1));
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

// Rms deviation across the side from the best-fitting line. A tilted but straight border scores 0,
// so this measures bending, not rotation. Needs at least one point.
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

IllustrationEdgeField proposeIllustrationEdgeField(const cv::Mat& image, const cv::Mat& mask) {
  IllustrationEdgeField field;
  if (image.type() != CV_8UC3 || mask.type() != CV_8UC1 || mask.size() != image.size()) return field;
  const cv::Rect box = cv::boundingRect(mask);
  if (box.width < 200 || box.height < 200) return field;
  cv::Mat labels;
  // The count includes the background label, so 2 means exactly one connected picture.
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
    // Alternating between the two curves closes in on their crossing because each runs nearly
    // along its own axis. With slopes of 0.05, the error shrinks by a factor of 0.0025 per round.
    for (int it = 0; it < 12; ++it) {
      y = (isTop ? top : bottom).at(x);
      x = (isLeft ? left : right).at(y);
    }
    corner[k] = {x, y};
  }
  const cv::Point2d TL = corner[0], TR = corner[1], BR = corner[2], BL = corner[3];
  const double L = (TL.x + BL.x) / 2, R = (TR.x + BR.x) / 2, T = (TL.y + TR.y) / 2, B = (BL.y + BR.y) / 2;
  const double width = R - L, height = B - T;
  // Width of the collar in which the correction fades out, 56 pixels for a 1000 x 800 box. It must
  // fit between the borders and the image edge, or the map would still be moving pixels there.
  const double M = std::max(30.0, 0.07 * std::min(box.width, box.height));
  if (width < 0.8 * box.width || height < 0.8 * box.height || L < M || T < M || R + M >= image.cols ||
      B + M >= image.rows)
    return field;
  // Chord ends per side in (along, across) axes.
  const std::array<std::pair<cv::Point2d, cv::Point2d>, 4> chords = {{{TL, TR}, {TR, BR}, {BL, BR}, {TL, BL}}};
  const auto axes = [](int side, const cv::Point2d& p) {
    return side == 0 || side == 2 ? p : cv::Point2d(p.y, p.x);
  };
  bool anyCurved = false;
  for (int side = 0; side < 4; ++side) {
    const cv::Point2d a = axes(side, chords[side].first), b = axes(side, chords[side].second);
    double deviation = 0;
    for (int k = 1; k <= 27; ++k) {
      const double s = k / 28.0;
      const cv::Point2d q = (1 - s) * a + s * b;
      deviation = std::max(deviation, std::abs(curves[side].at(q.x) - q.y));
    }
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
      const double v = clamp01((y - T) / height), u = clamp01((x - L) / width);
      const double sv = smooth(v), su = smooth(u);
      // P and O say how far away to read, down and to the right. If the top curve lies at 104
      // where its chord is at 100, output row 100 reads row 104, which puts the border on the
      // chord. The shift falls to 2 at mid-height and 0 at the bottom. Curve and chord meet at the
      // corners, so those stay put.
      double P = 0, O = 0;
      if (field.curved[0]) {
        const cv::Point2d q = (1 - u) * TL + u * TR;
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
      // Distance outside the corner rectangle, taking the larger axis. The correction is full
      // inside, half at M / 2 and exactly 0 from M onwards.
      const double d = std::max({0.0, L - x, x - R, T - y, y - B});
      const double g = smooth(clamp01(1 - d / M));
      map.at<cv::Vec2f>(y, x) = cv::Vec2f(static_cast<float>(x + g * O), static_cast<float>(y + g * P));
      field.maximumDisplacement = std::max(field.maximumDisplacement, std::hypot(g * O, g * P));
    }
  if (field.maximumDisplacement > 0.035 * std::min(box.width, box.height)) {
    field.reason = "illustration residual too large";
    return field;
  }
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
  // Closing replaces dark marks narrower than the 31-pixel window with the tone around them,
  // giving a paper level to compare ink against. The FLT_MAX border cannot win the erosion's
  // minimum, so edge pixels take their level from windows inside the image.
  cv::morphologyEx(grey, closed, cv::MORPH_CLOSE, cv::Mat::ones(31, 31, CV_8U), cv::Point(-1, -1), 1,
                   cv::BORDER_CONSTANT, cv::Scalar::all(FLT_MAX));
  // Counts ink more than 6 pixels beyond the borders' extent that the map would shift by over 0.25
  // pixels. The ninth such pixel rejects the map, since fading would distort nearby print.
  int strong = 0;
  for (int y = 0; y < map.rows && strong < 9; ++y) {
    const bool rowOutside = y < lo.y - 6 || y > hi.y + 6;
    for (int x = 0; x < map.cols && strong < 9; ++x) {
      if (!rowOutside && x >= lo.x - 6 && x <= hi.x + 6) continue;
      const cv::Vec2f m = map.at<cv::Vec2f>(y, x);
      if (std::hypot(m[0] - x, m[1] - y) <= 0.25) continue;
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

cv::Mat composeIllustrationEdgeField(const cv::Mat& sourceMap, const IllustrationEdgeField& field) {
  CV_Assert(sourceMap.type()==CV_32FC2&&field.outputToBaseline.type()==CV_32FC2&&sourceMap.size()==field.outputToBaseline.size());
  cv::Mat out = sourceMap.clone();
  for (int y = 0; y < out.rows; ++y)
    for (int x = 0; x < out.cols; ++x) {
      const cv::Vec2f ab = field.outputToBaseline.at<cv::Vec2f>(y, x);
      // Unmoved pixels keep their cloned value without interpolation rounding. Exact comparison
      // works because a zero collar weight stores x and y unchanged.
      if (ab[0] == float(x) && ab[1] == float(y)) continue;
      out.at<cv::Vec2f>(y, x) = sampleMap(sourceMap, ab[0], ab[1]);
    }
  return out;
}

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
      // The map leads from output to baseline, so the output position of a baseline point is found
      // by adding the remaining miss each round. With a constant shift of 4 and B at 104, q goes
      // to 100, which maps back to 104.
      for (int it = 0; it < 8; ++it) {
        const cv::Vec2f m = sampleMap(field.outputToBaseline, q.x, q.y);
        q += B - cv::Point2d(m[0], m[1]);
      }
      const int P = static_cast<int>(std::lround(horizontal ? q.x : q.y));
      if (P < 0 || P >= alongDim) continue;
      const int c = static_cast<int>(std::lround(horizontal ? q.y : q.x));
      int best = -1;
      double bestContrast = -1;
      for (int k = std::max(c - 6, 5); k <= std::min(c + 6, dim - 6); ++k) {
        const double o = greyAt(grey, side, P, k + 4 * out), i = greyAt(grey, side, P, k - 4 * out);
        if (o >= 165 && o - i >= 22 && o - i > bestContrast) {
          bestContrast = o - i;
          best = k;
        }
      }
      if (best >= 0) found.emplace_back(float(P), float(best));
    }
    if (found.size() < 0.8 * field.heldOut[side].size()) {
      field.reason = "held-out illustration border lost";
      return false;
    }
    field.after[side] = straightness(found);
    // A curved side must become straighter by at least 0.25 pixels rms, while a side left alone
    // may worsen by up to 0.5. From 2.0 before, a curved side passes at 1.75 or less.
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
