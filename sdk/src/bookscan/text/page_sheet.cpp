#include "bookscan/text/page_sheet.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <vector>

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include "bookscan/control/processing.h"

namespace varnel::bookscan {

namespace {

// Where the focal length starts, as a share of the photograph's longer
// side: a phone's main lens sees about 60 to 75 degrees across its diagonal.
constexpr double kFocalShare = 0.8;
// The page is read for its rows at this width (or its own, when smaller).
constexpr int kSpanPreviewWidth = 1000;
constexpr int kMaxSamplesPerSpan = 24;
// Iterations of each short descent that looks for the fit's start.
constexpr int kProbeIterations = 12;
// The focal lengths those descents start from, as factors of the first
// guess: the rows have valleys of their own in it.
constexpr std::array<double, 3> kLensFactors = {1.0, 0.65, 1.6};
// Iterations of the descent that lets the cubic sheet bend at its side edges
// and taper down the page: it starts where the cubic's fit ended, near its
// valley.
constexpr int kBendIterations = 20;

double median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  const size_t m = v.size() / 2;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(m), v.end());
  return v[m];
}

// One text span: its centre points in the photograph.
struct Span {
  std::vector<cv::Point2d> points;
};

// Text spans of a page crop: characters are linked along the row into bands,
// and each band's centre line is sampled about once per character width. A
// band whose columns hold two rows (touching lines, a picture) is left out.
std::vector<Span> findSpans(const cv::Mat& gray, double* charHeight) {
  std::vector<Span> spans;
  const int W = gray.cols, H = gray.rows;
  const int block = std::max(15, (std::min(W, H) / 40) | 1);
  cv::Mat ink;
  cv::adaptiveThreshold(gray, ink, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY_INV, block, 12);
  cv::Mat labels, stats, centroids;
  const int n = cv::connectedComponentsWithStats(ink, labels, stats, centroids, 8, CV_32S);
  std::vector<double> heights;
  for (int i = 1; i < n; ++i) {
    const int w = stats.at<int>(i, cv::CC_STAT_WIDTH), h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
    if (h >= 4 && h <= H / 12 && w <= W / 8 && stats.at<int>(i, cv::CC_STAT_AREA) >= 10 && w <= 6 * h && h <= 8 * w)
      heights.push_back(h);
  }
  if (heights.size() < 20) return spans;
  const double ch = median(heights);
  *charHeight = ch;
  std::vector<uchar> isChar(static_cast<size_t>(n), 0);
  for (int i = 1; i < n; ++i) {
    const int w = stats.at<int>(i, cv::CC_STAT_WIDTH), h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
    if (h >= 0.4 * ch && h <= 2.6 * ch && w <= 6 * h && w <= W / 8) isChar[static_cast<size_t>(i)] = 255;
  }
  cv::Mat chars(gray.size(), CV_8U);
  for (int y = 0; y < H; ++y) {
    const int* l = labels.ptr<int>(y);
    uchar* c = chars.ptr<uchar>(y);
    for (int x = 0; x < W; ++x) c[x] = isChar[static_cast<size_t>(l[x])];
  }
  cv::Mat bands;
  const int reach = std::max(3, static_cast<int>(std::lround(1.6 * ch)));
  cv::morphologyEx(chars, bands, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(reach, 1)));
  cv::Mat bandLabels, bandStats, bandCentroids;
  const int m = cv::connectedComponentsWithStats(bands, bandLabels, bandStats, bandCentroids, 8, CV_32S);
  const int bin = std::max(2, static_cast<int>(std::lround(ch)));
  std::vector<double> centres;
  for (int i = 1; i < m; ++i) {
    const int x0 = bandStats.at<int>(i, cv::CC_STAT_LEFT), y0 = bandStats.at<int>(i, cv::CC_STAT_TOP);
    const int w = bandStats.at<int>(i, cv::CC_STAT_WIDTH), h = bandStats.at<int>(i, cv::CC_STAT_HEIGHT);
    if (w < 2.5 * ch) continue;
    Span span;
    int merged = 0, columns = 0;
    for (int b0 = x0; b0 < x0 + w; b0 += bin) {
      centres.clear();
      for (int x = b0; x < std::min(x0 + w, b0 + bin); ++x) {
        int top = -1, bottom = -1;
        for (int y = y0; y < y0 + h; ++y)
          if (bandLabels.at<int>(y, x) == i) {
            if (top < 0) top = y;
            bottom = y;
          }
        if (top < 0) continue;
        ++columns;
        if (bottom - top + 1 > 2.2 * ch) ++merged;
        centres.push_back(0.5 * (top + bottom));
      }
      if (centres.size() * 2 < static_cast<size_t>(bin)) continue;
      span.points.emplace_back(b0 + 0.5 * (std::min(x0 + w, b0 + bin) - b0) - 0.5, median(centres));
    }
    if (span.points.size() < 3 || merged > columns / 5) continue;
    if (span.points.size() > kMaxSamplesPerSpan) {
      std::vector<cv::Point2d> kept;
      const double step = static_cast<double>(span.points.size() - 1) / (kMaxSamplesPerSpan - 1);
      for (int k = 0; k < kMaxSamplesPerSpan; ++k)
        kept.push_back(span.points[static_cast<size_t>(std::lround(k * step))]);
      span.points = std::move(kept);
    }
    spans.push_back(std::move(span));
  }
  return spans;
}

// The sheet's shape: the cubic across the page, a bend confined to the last
// quarter at either side edge (where a page curls down into the spine while
// the rest of it lies flat, which the cubic cannot follow without bending the
// whole page), and the change of that height down the page (a page curls more
// at the top of the gutter than at the bottom, or the other way).
struct Shape {
  double a = 0.0, b = 0.0;  // end slopes of the cubic
  double right = 0.0, left = 0.0;  // depth of the bend over the last quarter at x = 1, x = 0
  double taper = 0.0;       // relative change of the height from the top edge to the bottom one
  double height = 1.0;      // of the page, in page widths
  // A curl over the last fifth at either side edge, sharper than the bend
  // and apart from the taper: its depth at x = 1 (x = 0) at the top edge, the
  // middle and the bottom edge, in between along the parabola through them.
  // A page held down in the middle of its gutter can sink further into the
  // spine at the top than at the bottom, and both more than midway.
  std::array<double, 3> rightCurl{}, leftCurl{};

  static double edge(double t) { return t > 0.0 ? t * t * t : 0.0; }
  static double edgeSlope(double t) { return t > 0.0 ? 3.0 * t * t : 0.0; }
  double across(double x) const {
    return a * (x - 2 * x * x + x * x * x) + b * (x * x * x - x * x) + right * edge((x - 0.75) / 0.25) +
           left * edge((0.25 - x) / 0.25);
  }
  double acrossSlope(double x) const {
    return a * (1 - 4 * x + 3 * x * x) + b * (3 * x * x - 2 * x) + right * edgeSlope((x - 0.75) / 0.25) / 0.25 -
           left * edgeSlope((0.25 - x) / 0.25) / 0.25;
  }
  double scale(double y) const { return 1.0 + taper * (y / height - 0.5); }

  static constexpr double kCurlReach = 0.2;
  static double curl(double t) { return t > 0.0 ? t * t : 0.0; }
  static double curlSlope(double t) { return t > 0.0 ? 2.0 * t : 0.0; }
  // The curl's depth at `y` down the page and its change with y.
  static double depthAt(const std::array<double, 3>& d, double s) {
    return d[1] + (d[2] - d[0]) * s + 2.0 * (d[0] + d[2] - 2.0 * d[1]) * s * s;
  }
  static double depthSlope(const std::array<double, 3>& d, double s) {
    return (d[2] - d[0]) + 4.0 * (d[0] + d[2] - 2.0 * d[1]) * s;
  }
  bool curled() const {
    for (int i = 0; i < 3; ++i)
      if (rightCurl[i] != 0.0 || leftCurl[i] != 0.0) return true;
    return false;
  }
  double curls(double x, double y) const {
    const double s = y / height - 0.5;
    return depthAt(rightCurl, s) * curl((x - 1.0 + kCurlReach) / kCurlReach) +
           depthAt(leftCurl, s) * curl((kCurlReach - x) / kCurlReach);
  }
  double z(double x, double y) const { return scale(y) * across(x) + curls(x, y); }
  double dzdx(double x, double y) const {
    const double s = y / height - 0.5;
    return scale(y) * acrossSlope(x) +
           (depthAt(rightCurl, s) * curlSlope((x - 1.0 + kCurlReach) / kCurlReach) -
            depthAt(leftCurl, s) * curlSlope((kCurlReach - x) / kCurlReach)) /
               kCurlReach;
  }
  double dzdy(double x, double y) const {
    const double s = y / height - 0.5;
    return taper / height * across(x) + (depthSlope(rightCurl, s) * curl((x - 1.0 + kCurlReach) / kCurlReach) +
                                         depthSlope(leftCurl, s) * curl((kCurlReach - x) / kCurlReach)) /
                                            height;
  }
};

// The camera and sheet for one parameter vector: rvec, tvec, and the shape.
struct Camera {
  cv::Matx33d R;
  cv::Vec3d t;
  Shape shape;
  double f;
  cv::Point2d c;

  Camera(const double* p, const Shape& sheet, double focal, cv::Point2d centre) : shape(sheet), f(focal), c(centre) {
    cv::Rodrigues(cv::Vec3d(p[0], p[1], p[2]), R);
    t = {p[3], p[4], p[5]};
  }
  cv::Vec3d camera(double x, double y) const { return R * cv::Vec3d(x, y, shape.z(x, y)) + t; }
  cv::Point2d image(const cv::Vec3d& q) const { return {f * q[0] / q[2] + c.x, f * q[1] / q[2] + c.y}; }
  // The points of one row of the sheet, at a fixed y. The rows are solved
  // by many steps along x for every evaluation of the sheet, so what
  // depends on y alone is formed once per row instead of at every step.
  // Each is the same product or sum, in the same order, as `camera` and the
  // shape form it, so the points come out the same to the last bit.
  struct Row {
    const Camera& cam;
    double scale, th, right, left, rightSlope, leftSlope;
    cv::Vec3d ry;
    Row(const Camera& c, double y) : cam(c) {
      const Shape& sh = c.shape;
      const double s = y / sh.height - 0.5;
      scale = sh.scale(y);
      th = sh.taper / sh.height;
      right = Shape::depthAt(sh.rightCurl, s);
      left = Shape::depthAt(sh.leftCurl, s);
      rightSlope = Shape::depthSlope(sh.rightCurl, s);
      leftSlope = Shape::depthSlope(sh.leftCurl, s);
      for (int i = 0; i < 3; ++i) ry[i] = c.R(i, 1) * y;
    }
    static double rightAt(double x) { return (x - 1.0 + Shape::kCurlReach) / Shape::kCurlReach; }
    static double leftAt(double x) { return (Shape::kCurlReach - x) / Shape::kCurlReach; }
    double z(double x) const {
      return scale * cam.shape.across(x) + (right * Shape::curl(rightAt(x)) + left * Shape::curl(leftAt(x)));
    }
    double dzdx(double x) const {
      return scale * cam.shape.acrossSlope(x) +
             (right * Shape::curlSlope(rightAt(x)) - left * Shape::curlSlope(leftAt(x))) / Shape::kCurlReach;
    }
    double dzdy(double x) const {
      return th * cam.shape.across(x) +
             (rightSlope * Shape::curl(rightAt(x)) + leftSlope * Shape::curl(leftAt(x))) / cam.shape.height;
    }
    // R * (x, y, z) + t, summed as the matrix product sums it.
    cv::Vec3d camera(double x) const {
      const double zx = z(x);
      cv::Vec3d q;
      for (int i = 0; i < 3; ++i) {
        double s = 0;
        s += cam.R(i, 0) * x;
        s += ry[i];
        s += cam.R(i, 2) * zx;
        q[i] = s + cam.t[i];
      }
      return q;
    }
    // The image point of (x, y), with its derivative along x (axis 0) or
    // along y (axis 1): each step forms only the derivative it reads.
    cv::Point2d along(double x, int axis, cv::Point2d* d) const {
      const cv::Vec3d q = camera(x);
      const double s = axis == 0 ? dzdx(x) : dzdy(x);
      const cv::Matx33d& R = cam.R;
      const cv::Vec3d qd(R(0, axis) + s * R(0, 2), R(1, axis) + s * R(1, 2), R(2, axis) + s * R(2, 2));
      const double iz = 1.0 / q[2], iz2 = iz * iz;
      const double f = cam.f;
      *d = {f * (qd[0] * q[2] - q[0] * qd[2]) * iz2, f * (qd[1] * q[2] - q[1] * qd[2]) * iz2};
      return {f * q[0] * iz + cam.c.x, f * q[1] * iz + cam.c.y};
    }
    // The image point alone, as the two above give it.
    cv::Point2d project(double x) const {
      const cv::Vec3d q = camera(x);
      const double iz = 1.0 / q[2];
      return {cam.f * q[0] * iz + cam.c.x, cam.f * q[1] * iz + cam.c.y};
    }
  };
  // The map from the photograph to the plane z = 0 of the sheet frame, for
  // `onPlane`: it is the camera's alone, so the fit forms and inverts it
  // once per camera rather than once per point of every row.
  cv::Matx33d toPlane() const {
    const cv::Matx33d K(f, 0, c.x, 0, f, c.y, 0, 0, 1);
    const cv::Matx33d G = K * cv::Matx33d(R(0, 0), R(0, 1), t[0], R(1, 0), R(1, 1), t[1], R(2, 0), R(2, 1), t[2]);
    return G.inv();
  }
  // Where the photograph point `p` meets that plane.
  static cv::Point2d onPlane(const cv::Matx33d& toPlane, cv::Point2d p) {
    const cv::Vec3d q = toPlane * cv::Vec3d(p.x, p.y, 1.0);
    return {q[0] / q[2], q[1] / q[2]};
  }
};

// The rows' own unknowns for a given camera and sheet: each span's y and
// each point's x along it, by Gauss-Newton from where the point meets the
// chord plane. What remains is each point's offset across its row's image.
struct RowSolution {
  std::vector<double> y;               // per span
  std::vector<std::vector<double>> x;  // per span, per point
};

RowSolution solveRows(const Camera& cam, const std::vector<Span>& spans) {
  RowSolution s;
  s.y.resize(spans.size());
  s.x.resize(spans.size());
  std::vector<double> ys;
  const cv::Matx33d toPlane = cam.toPlane();
  for (size_t k = 0; k < spans.size(); ++k) {
    const auto& pts = spans[k].points;
    auto& xs = s.x[k];
    xs.resize(pts.size());
    ys.clear();
    for (size_t i = 0; i < pts.size(); ++i) {
      const cv::Point2d q = Camera::onPlane(toPlane, pts[i]);
      xs[i] = std::isfinite(q.x) ? std::clamp(q.x, -0.5, 1.5) : 0.5;
      ys.push_back(std::isfinite(q.y) ? q.y : 0.0);
    }
    double y = median(ys);
    cv::Point2d dx, dy;
    for (int round = 0; round < 4; ++round) {
      const Camera::Row row(cam, y);
      for (size_t i = 0; i < pts.size(); ++i)
        for (int step = 0; step < 2; ++step) {
          const cv::Point2d e = row.along(xs[i], 0, &dx) - pts[i];
          const double d = dx.dot(dx);
          if (!(d > 1e-12)) break;
          xs[i] = std::clamp(xs[i] - dx.dot(e) / d, -0.5, 1.5);
        }
      double num = 0.0, den = 0.0;
      for (size_t i = 0; i < pts.size(); ++i) {
        const cv::Point2d e = row.along(xs[i], 1, &dy) - pts[i];
        num += dy.dot(e);
        den += dy.dot(dy);
      }
      if (den > 1e-12) y -= num / den;
    }
    s.y[k] = y;
  }
  return s;
}

struct SheetProblem : cv::LMSolver::Callback {
  std::vector<Span> spans;
  std::array<cv::Point2d, 4> corners;
  static constexpr int kParams = 18;
  // The bent sheet's twelve: the cubic's nine, the bends and the taper.
  static constexpr int kBentParams = 12;
  // The cubic sheet's nine parameters alone are fitted while the bends and
  // the taper are held at zero: a start from the flat page with all twelve
  // free folds many pages' edges back behind the camera.
  static constexpr int kCubicParams = 9;
  int freeParams = kCubicParams;
  // The share of their usual weight the corners keep (see `setSpans`).
  double cornerHold = 1.0;
  double height = 1.0, focal = 0.0, cornerWeight = 1.0, shapeWeight = 0.0, focalWeight = 0.0, taperWeight = 0.0;
  cv::Point2d centre;
  int points = 0;
  // How many times the rows were set: the residuals formed before another
  // set of rows are not those of the rows now.
  long spansSet = 0;

  int residuals() const { return 2 * points + 8 + kParams - 6; }

  // p: rvec, tvec, alpha, beta, the log of the focal length's share of
  // its start, the bends at the right and left edges and the taper down the
  // page; the camera's distance grows with its focal length, so a
  // change of focal length alone keeps the page's size in the photograph
  // and only changes how strongly its depth is foreshortened.
  static double focalScale(const double* p) { return std::exp(p[8]); }
  // Held at its start while `fixedLens`: the fit of a phone's lens.
  bool fixedLens = false;
  // The cores the Jacobian's columns are shared among (one: in turn).
  int jacobianWorkers = 2;
  Camera camera(const double* p) const {
    const double k = fixedLens ? 1.0 : focalScale(p);
    const double q[6] = {p[0], p[1], p[2], k * p[3], k * p[4], k * p[5]};
    return Camera(q, shapeOf(p), k * focal, centre);
  }
  Shape shapeOf(const double* p) const {
    Shape sh;
    sh.a = p[6];
    sh.b = p[7];
    sh.right = p[9];
    sh.left = p[10];
    sh.taper = p[11];
    for (int i = 0; i < 3; ++i) {
      sh.rightCurl[static_cast<size_t>(i)] = p[12 + i];
      sh.leftCurl[static_cast<size_t>(i)] = p[15 + i];
    }
    sh.height = height;
    return sh;
  }

  void evaluate(const double* p, double* e) const {
    const Camera cam = camera(p);
    const RowSolution rows = solveRows(cam, spans);
    int r = 0;
    for (size_t k = 0; k < spans.size(); ++k) {
      const Camera::Row row(cam, rows.y[k]);
      for (size_t i = 0; i < spans[k].points.size(); ++i) {
        const cv::Point2d d = row.project(rows.x[k][i]) - spans[k].points[i];
        e[r++] = d.x;
        e[r++] = d.y;
      }
    }
    const cv::Point2d sheetCorners[4] = {{0, 0}, {1, 0}, {1, height}, {0, height}};
    for (int c = 0; c < 4; ++c) {
      const cv::Point2d d = cam.image(cam.camera(sheetCorners[c].x, sheetCorners[c].y)) - corners[c];
      e[r++] = cornerWeight * d.x;
      e[r++] = cornerWeight * d.y;
    }
    e[r++] = shapeWeight * p[6];
    e[r++] = shapeWeight * p[7];
    e[r++] = focalWeight * p[8];
    e[r++] = shapeWeight * p[9];
    e[r++] = shapeWeight * p[10];
    e[r++] = taperWeight * p[11];
    for (int i = 12; i < kParams; ++i) e[r++] = shapeWeight * p[i];
  }

  bool compute(cv::InputArray param, cv::OutputArray err, cv::OutputArray J) const override {
    cv::Mat p = param.getMat();
    CV_Assert(p.type() == CV_64F && static_cast<int>(p.total()) == freeParams);
    // The held parameters are zero.
    cv::Mat pc(kParams, 1, CV_64F, cv::Scalar(0.0));
    p.reshape(1, freeParams).copyTo(pc.rowRange(0, freeParams));
    err.create(residuals(), 1, CV_64F);
    cv::Mat e = err.getMat();
    // The solver forms the residuals of a trial step alone, and once it
    // takes the step asks for them again with the Jacobian: those are the
    // ones it was given a call before, from the same parameters and the
    // same rows.
    std::vector<double> key = stateKey(pc);
    if (J.needed() && key == formed.key && static_cast<int>(formed.residuals.size()) == residuals()) {
      std::copy(formed.residuals.begin(), formed.residuals.end(), e.ptr<double>());
    } else {
      evaluate(pc.ptr<double>(), e.ptr<double>());
    }
    if (!J.needed()) {
      formed.key = std::move(key);
      formed.residuals.assign(e.ptr<double>(), e.ptr<double>() + residuals());
    }
    if (J.needed()) {
      J.create(residuals(), freeParams, CV_64F);
      cv::Mat j = J.getMat();
      // Forward differences from the residuals just formed: each evaluation
      // solves every row again, and the shape's twelve parameters made the
      // central differences' two per parameter the larger part of the fit.
      // The columns are independent, each written by one worker alone, so
      // they are shared among the cores: they are nearly all of the fit's
      // time, which the capture otherwise spends on one core.
      const double* here = e.ptr<double>();
      processingParallelFor(
          freeParams,
          [&](int c) {
            std::vector<double> plus(static_cast<size_t>(residuals()));
            const double h = c >= 3 && c < 6 ? 1e-6 * std::max(1.0, std::abs(pc.at<double>(c))) : 1e-6;
            cv::Mat q = pc.clone();
            q.at<double>(c) += h;
            evaluate(q.ptr<double>(), plus.data());
            for (int r = 0; r < residuals(); ++r) j.at<double>(r, c) = (plus[r] - here[r]) / h;
          },
          jacobianWorkers);
    }
    return true;
  }

  // Everything `evaluate` reads besides the rows' points: the parameters
  // (all of them, the held ones zero), the lens held or free, the weights,
  // the camera's centre and focal length, the page's corners and height, and
  // which rows are read.
  std::vector<double> stateKey(const cv::Mat& pc) const {
    std::vector<double> key(pc.ptr<double>(), pc.ptr<double>() + kParams);
    key.insert(key.end(), {fixedLens ? 1.0 : 0.0, height, focal, centre.x, centre.y, cornerWeight, shapeWeight,
                           focalWeight, taperWeight, static_cast<double>(spansSet), static_cast<double>(points)});
    for (const cv::Point2d& c : corners) key.insert(key.end(), {c.x, c.y});
    return key;
  }
  struct Formed {
    std::vector<double> key;
    std::vector<double> residuals;
  };
  mutable Formed formed;

  // All twelve parameters, the held ones zero.
  static cv::Mat full(const cv::Mat& p) {
    cv::Mat out(kParams, 1, CV_64F, cv::Scalar(0.0));
    p.reshape(1, static_cast<int>(p.total())).copyTo(out.rowRange(0, static_cast<int>(p.total())));
    return out;
  }

  // Per span: the root mean square of its points' offsets (px).
  std::vector<double> spanErrors(const cv::Mat& p, double* total) const {
    std::vector<double> e(static_cast<size_t>(residuals()));
    evaluate(full(p).ptr<double>(), e.data());
    std::vector<double> out;
    double sum = 0.0;
    int r = 0;
    for (const Span& s : spans) {
      double ss = 0.0;
      for (size_t i = 0; i < s.points.size(); ++i, r += 2) ss += e[r] * e[r] + e[r + 1] * e[r + 1];
      sum += ss;
      out.push_back(std::sqrt(ss / static_cast<double>(s.points.size())));
    }
    *total = points > 0 ? std::sqrt(sum / points) : 0.0;
    return out;
  }

  void setSpans(std::vector<Span> s) {
    spans = std::move(s);
    ++spansSet;
    points = 0;
    for (const Span& span : spans) points += static_cast<int>(span.points.size());
    // The four corners together weigh about as much as a tenth of the rows:
    // enough to hold the sheet's extent and pose, not to bend it.
    cornerWeight = cornerHold * std::sqrt(std::max(1.0, 0.1 * points / 4.0));
    // A gentle pull of the slopes towards a flat sheet: a slope of 1 costs
    // as much as one point a pixel off, so text decides.
    shapeWeight = 1.0;
    // The focal length is the rows' to set too (the lens of the camera is
    // not known): a third longer or shorter costs about as much as one
    // point a pixel off.
    focalWeight = 3.5;
    // A taper of 1 (the curl twice as deep at one end of the gutter as in
    // the middle, gone at the other) costs as much as a few points a pixel
    // off: the rows of a page with its gutter as deep at the top as at the
    // bottom keep it near 0.
    taperWeight = 2.0;
  }
};

}  // namespace

namespace {
Shape shapeOf(const PageSheet& s) {
  Shape sh;
  sh.a = s.alpha;
  sh.b = s.beta;
  sh.right = s.rightBend;
  sh.left = s.leftBend;
  sh.taper = s.taper;
  sh.rightCurl = s.rightCurl;
  sh.leftCurl = s.leftCurl;
  sh.height = s.height;
  return sh;
}
}  // namespace

double PageSheet::z(double x, double y) const { return shapeOf(*this).z(x, y < 0.0 ? 0.5 * height : y); }
double PageSheet::slope(double x, double y) const { return shapeOf(*this).dzdx(x, y < 0.0 ? 0.5 * height : y); }

bool PageSheet::curled() const { return shapeOf(*this).curled(); }

double PageSheet::depth() const {
  double best = 0.0;
  for (int i = 0; i <= 200; ++i) {
    const double v = z(i / 200.0);
    if (std::abs(v) > std::abs(best)) best = v;
  }
  return std::abs(best);
}

cv::Point2d PageSheet::project(double x, double y) const {
  const double p[6] = {rvec[0], rvec[1], rvec[2], tvec[0], tvec[1], tvec[2]};
  const Camera cam(p, shapeOf(*this), focal, centre);
  return cam.image(cam.camera(x, y));
}

PageSheetFits fitPageSheets(const cv::Mat& bgr, const std::array<cv::Point2f, 4>& corners, cv::Size pageSize,
                            int workers) {
  PageSheet out;
  if (bgr.empty() || pageSize.width < 2 || pageSize.height < 2) {
    out.note = "sheet fit skipped: no page";
    return {out, out, out, out, out};
  }
  out.height = static_cast<double>(pageSize.height) / pageSize.width;
  out.focal = kFocalShare * std::max(bgr.cols, bgr.rows);
  out.centre = {0.5 * (bgr.cols - 1), 0.5 * (bgr.rows - 1)};

  // The page's rows are read on a plain crop of its corners, where they run
  // nearly level, and mapped back into the photograph for the fit.
  const double topWidth = cv::norm(corners[1] - corners[0]), bottomWidth = cv::norm(corners[2] - corners[3]);
  const int pw = std::clamp(static_cast<int>(std::lround(std::max(topWidth, bottomWidth))), 16, kSpanPreviewWidth);
  const int ph = std::max(16, static_cast<int>(std::lround(pw * out.height)));
  const cv::Point2f rect[4] = {{0.f, 0.f},
                               {static_cast<float>(pw - 1), 0.f},
                               {static_cast<float>(pw - 1), static_cast<float>(ph - 1)},
                               {0.f, static_cast<float>(ph - 1)}};
  const cv::Point2f quad[4] = {corners[0], corners[1], corners[2], corners[3]};
  const cv::Matx33d toPhoto(cv::getPerspectiveTransform(rect, quad));
  cv::Mat crop, gray;
  cv::warpPerspective(bgr, crop, cv::Mat(toPhoto), cv::Size(pw, ph), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                      cv::BORDER_REPLICATE);
  if (crop.channels() == 3) {
    cv::cvtColor(crop, gray, cv::COLOR_BGR2GRAY);
  } else {
    gray = crop;
  }
  double charHeight = 0.0;
  std::vector<Span> spans = findSpans(gray, &charHeight);
  processingCheckpoint();
  for (Span& s : spans)
    for (cv::Point2d& p : s.points) {
      const cv::Vec3d q = toPhoto * cv::Vec3d(p.x, p.y, 1.0);
      p = {q[0] / q[2], q[1] / q[2]};
    }
  int points = 0;
  for (const Span& s : spans) points += static_cast<int>(s.points.size());
  if (spans.size() < 4 || points < 30) {
    out.note = cv::format("sheet fit skipped: %d text spans (%d points), too few to shape the page",
                          static_cast<int>(spans.size()), points);
    return {out, out, out, out, out};
  }

  // The start: the flat page through its four corners.
  const std::vector<cv::Point3d> objectCorners = {{0, 0, 0}, {1, 0, 0}, {1, out.height, 0}, {0, out.height, 0}};
  const std::vector<cv::Point2d> imageCorners(quad, quad + 4);
  const cv::Matx33d K(out.focal, 0, out.centre.x, 0, out.focal, out.centre.y, 0, 0, 1);
  cv::Mat rvec, tvec;
  if (!cv::solvePnP(objectCorners, imageCorners, K, cv::noArray(), rvec, tvec, false, cv::SOLVEPNP_IPPE)) {
    out.note = "sheet fit skipped: no camera pose fits the page corners";
    return {out, out, out, out, out};
  }
  cv::Mat params(SheetProblem::kCubicParams, 1, CV_64F, cv::Scalar(0.0));
  for (int i = 0; i < 3; ++i) {
    params.at<double>(i) = rvec.at<double>(i);
    params.at<double>(3 + i) = tvec.at<double>(i);
  }

  auto problem = cv::makePtr<SheetProblem>();
  problem->jacobianWorkers = workers;
  for (int c = 0; c < 4; ++c) problem->corners[static_cast<size_t>(c)] = imageCorners[static_cast<size_t>(c)];
  problem->height = out.height;
  problem->focal = out.focal;
  problem->centre = out.centre;
  problem->setSpans(std::move(spans));
  double planeRms = 0.0;
  problem->spanErrors(params, &planeRms);
  out.planeRms = planeRms;

  // A problem of its own for a descent run beside others: each descent sets
  // the rows, the lens and the corners' hold it reads, and the residuals it
  // keeps from its last step are its own.
  const auto ownProblem = [&](int jacobianWorkers) {
    cv::Ptr<SheetProblem> own = cv::makePtr<SheetProblem>(*problem);
    own->jacobianWorkers = jacobianWorkers;
    return own;
  };
  // Descents side by side each keep to one core; a descent alone shares its
  // Jacobian's columns among them all.
  const int besideOthers = 1;
  const cv::Ptr<cv::LMSolver> solver = cv::LMSolver::create(problem, 60);
  {
    // The fit from the flat page through its corners, with a phone's lens.
    // That descent can stop in a shallow curl when the lens is another (a
    // wide phone lens held close, a document camera's long one): the rows'
    // error has several valleys in the slopes and the focal length. A few
    // short descents from starts spread over both, the page curled either
    // way, find the deepest; the fit from there replaces the first only
    // where it fits the rows clearly better, as a lens set free always fits
    // them a little better.
    // All of them start from the same parameters and none reads what
    // another finds, so they run side by side (nearly all of a descent is
    // the residuals of one trial step after another, on one core); the
    // deepest is chosen in the starts' order, as one core would choose it.
    struct Start {
      double lens, a, b;
    };
    std::vector<Start> starts;
    for (const double lens : kLensFactors)
      for (const auto& [a, b] : {std::pair{0.0, 0.0}, std::pair{-0.5, 0.5}, std::pair{0.5, -0.5}})
        starts.push_back({lens, a, b});
    cv::Mat flatStart = params.clone();
    double flatRms = 0.0;
    std::vector<cv::Mat> probed(starts.size());
    std::vector<double> probedRms(starts.size(), 0.0);
    processingParallelFor(
        static_cast<int>(starts.size()) + 1,
        [&](int k) {
          processingCheckpoint();
          const cv::Ptr<SheetProblem> own = ownProblem(besideOthers);
          if (k == 0) {
            own->fixedLens = true;
            cv::LMSolver::create(own, 60)->run(flatStart);
            own->spanErrors(flatStart, &flatRms);
            return;
          }
          const Start& s = starts[static_cast<size_t>(k - 1)];
          own->fixedLens = false;
          cv::Mat q = params.clone();
          q.at<double>(6) = s.a;
          q.at<double>(7) = s.b;
          q.at<double>(8) = std::log(s.lens);
          cv::LMSolver::create(own, kProbeIterations)->run(q);
          own->spanErrors(q, &probedRms[static_cast<size_t>(k - 1)]);
          probed[static_cast<size_t>(k - 1)] = q;
        },
        workers);
    problem->fixedLens = false;
    cv::Mat best;
    double bestRms = 0.0;
    for (size_t k = 0; k < probed.size(); ++k) {
      const double r = probedRms[k];
      if (std::isfinite(r) && (best.empty() || r < bestRms)) {
        best = probed[k];
        bestRms = r;
      }
    }
    double freeRms = 0.0;
    if (!best.empty()) {
      solver->run(best);
      problem->spanErrors(best, &freeRms);
    }
    constexpr double kClearlyBetterFit = 0.9;
    if (!best.empty() && std::isfinite(freeRms) && !(freeRms >= kClearlyBetterFit * flatRms)) {
      params = best;
    } else {
      params = flatStart;
      problem->fixedLens = true;
    }
  }
  // Two rounds: spans that fit the sheet far worse than the rest (a rule,
  // a picture's edge, print of the facing page) are left out of the second.
  const double pxPerChar = charHeight * std::max(topWidth, bottomWidth) / pw;
  const std::vector<Span> allSpans = problem->spans;
  const auto fitInTwoRounds = [&](const cv::Ptr<SheetProblem>& on, const cv::LMSolver& descent, cv::Mat& p) {
    for (int round = 0; round < 2; ++round) {
      processingCheckpoint();
      descent.run(p);
      double rms = 0.0;
      const std::vector<double> errors = on->spanErrors(p, &rms);
      if (round == 1) break;
      const double limit = std::max(3.0 * median(errors), 0.25 * pxPerChar);
      std::vector<Span> kept;
      for (size_t k = 0; k < errors.size(); ++k)
        if (errors[k] <= limit) kept.push_back(on->spans[k]);
      if (kept.size() == on->spans.size() || kept.size() < 4) break;
      on->setSpans(std::move(kept));
    }
  };
  fitInTwoRounds(problem, *solver, params);
  // The sheet of the parameters `p` (nine or twelve) as the rows of `on`
  // are fitted, or none where it is no page.
  const auto sheetOf = [&](const SheetProblem& on, const cv::Mat& p, const char* what) {
    PageSheet sheet = out;
    double rms = 0.0;
    on.spanErrors(p, &rms);
    const cv::Mat q = SheetProblem::full(p);
    sheet.spans = static_cast<int>(on.spans.size());
    sheet.points = on.points;
    sheet.sheetRms = rms;
    const double k = on.fixedLens ? 1.0 : SheetProblem::focalScale(q.ptr<double>());
    sheet.focal *= k;
    sheet.rvec = {q.at<double>(0), q.at<double>(1), q.at<double>(2)};
    sheet.tvec = {k * q.at<double>(3), k * q.at<double>(4), k * q.at<double>(5)};
    sheet.alpha = q.at<double>(6);
    sheet.beta = q.at<double>(7);
    sheet.rightBend = q.at<double>(9);
    sheet.leftBend = q.at<double>(10);
    sheet.taper = q.at<double>(11);
    for (size_t i = 0; i < 3; ++i) {
      sheet.rightCurl[i] = q.at<double>(12 + static_cast<int>(i));
      sheet.leftCurl[i] = q.at<double>(15 + static_cast<int>(i));
    }

    // A sheet folded back on itself or behind the camera is no page. A taper
    // of 2 turns the curl over at one end of the gutter; up to there the
    // page may lie flat at one end, curled at the other.
    bool sound = std::isfinite(rms) && std::abs(sheet.alpha) < 4.0 && std::abs(sheet.beta) < 4.0 &&
                 std::abs(sheet.rightBend) < 1.0 && std::abs(sheet.leftBend) < 1.0 && std::abs(sheet.taper) < 2.0 &&
                 k > 0.4 && k < 2.5;
    for (size_t i = 0; i < 3; ++i)
      sound = sound && std::abs(sheet.rightCurl[i]) < 1.0 && std::abs(sheet.leftCurl[i]) < 1.0;
    for (int i = 0; sound && i <= 20; ++i)
      for (int j = 0; sound && j <= 20; ++j) {
        const double c[6] = {sheet.rvec[0], sheet.rvec[1], sheet.rvec[2], sheet.tvec[0], sheet.tvec[1], sheet.tvec[2]};
        const Camera cam(c, shapeOf(sheet), sheet.focal, sheet.centre);
        sound = cam.camera(i / 20.0, j * sheet.height / 20.0)[2] > 1e-6;
      }
    if (!sound) {
      sheet.note = cv::format("%s rejected: the fitted sheet is not a page in front of the camera", what);
      return sheet;
    }
    // Rows that stay off the sheet by a third of the print's height, where
    // the sheet took away less than 40% of the flat page's error, do not
    // follow any sheet (blocks of print or pictures read as rows): such a
    // sheet only guesses a curl.
    constexpr double kLooseRowShare = 0.3, kLittleGain = 0.6;
    if (sheet.sheetRms > kLooseRowShare * pxPerChar && sheet.sheetRms > kLittleGain * sheet.planeRms) {
      sheet.note = cv::format("%s rejected: the rows stay %.2f of the print's height off the sheet (%.2f px flat -> "
                              "%.2f px)",
                              what, sheet.sheetRms / std::max(1e-9, pxPerChar), sheet.planeRms, sheet.sheetRms);
      return sheet;
    }
    sheet.fitted = true;
    sheet.note = cv::format("%s: %d spans, %d points, row error %.2f px flat -> %.2f px sheet (%.2f of the print's "
                            "height), slopes %.3f %.3f, "
                            "edge bends %.3f %.3f, taper %.2f, depth %.3f of the width, focal length %.2f of the "
                            "longer side",
                            what, sheet.spans, sheet.points, sheet.planeRms, sheet.sheetRms,
                            sheet.sheetRms / std::max(1e-9, pxPerChar), sheet.alpha, sheet.beta,
                            sheet.leftBend, sheet.rightBend, sheet.taper, sheet.depth(),
                            sheet.focal / std::max(bgr.cols, bgr.rows));
    if (sheet.curled())
      sheet.note += cv::format(", curl at the left side %.3f %.3f %.3f and at the right %.3f %.3f %.3f (top, middle, "
                               "bottom)",
                               sheet.leftCurl[0], sheet.leftCurl[1], sheet.leftCurl[2], sheet.rightCurl[0],
                               sheet.rightCurl[1], sheet.rightCurl[2]);
    return sheet;
  };
  PageSheetFits fits;
  fits.cubic = sheetOf(*problem, params, "sheet fit");
  // From the cubic's valley, the bends at the side edges and the taper set
  // free for short descents: they follow a page lying flat but for its curl
  // into the spine, and starting there keeps the sheet in front of the
  // camera where a start from the flat page did not. All the spans take
  // part again: the cubic leaves out the very rows that curl over their
  // last fifth, which alone show the bend.
  // The corners found are not always the paper's: a page the photograph
  // cuts off has its corners on the frame, and the top edge of a stack of
  // pages or an outline turned against the print holds the sheet turned
  // against the rows. Held as firmly as the paper's own corners they keep the
  // sheet from following the rows (rows a line height off it, a row error of
  // a quarter of the print's height and more). Held loosely, the rows shape
  // the sheet and the corners only keep it from sliding along them.
  // Both start from the cubic's valley and are fitted side by side.
  // Held loosely, the rows have valleys of their own in the focal length:
  // from the cubic's lens that descent can stop in a shallow one (a curled
  // page filling the frame, shifted by a pixel, kept a row error of 4.9 px
  // where one of 2.7 px lay at a focal length half as long again). Where
  // the lens is free, it also starts from the cubic's with the focal length
  // scaled as the cubic's probes scale theirs, and the sheet that fits the
  // rows best is kept.
  const auto startOf = [](const cv::Mat& p, int n) { return SheetProblem::full(p).rowRange(0, n).clone(); };
  constexpr double kLooseHold = 0.05;
  cv::Mat bent = startOf(params, SheetProblem::kBentParams);
  std::array<cv::Mat, kLensFactors.size()> looseFrom;
  std::array<PageSheet, kLensFactors.size()> looseFits;
  const size_t looseStarts = problem->fixedLens ? 1 : kLensFactors.size();
  processingParallelFor(
      1 + static_cast<int>(looseStarts),
      [&](int k) {
        const cv::Ptr<SheetProblem> own = ownProblem(besideOthers);
        own->freeParams = SheetProblem::kBentParams;
        // The corners' hold weighs them as the spans are set.
        if (k >= 1) own->cornerHold = kLooseHold;
        own->setSpans(allSpans);
        if (k == 0) {
          fitInTwoRounds(own, *cv::LMSolver::create(own, kBendIterations), bent);
          fits.bent = sheetOf(*own, bent, "bent sheet fit");
          return;
        }
        const size_t s = static_cast<size_t>(k - 1);
        cv::Mat p = startOf(params, SheetProblem::kBentParams);
        p.at<double>(8) += std::log(kLensFactors[s]);
        fitInTwoRounds(own, *cv::LMSolver::create(own, kBendIterations), p);
        looseFits[s] = sheetOf(*own, p, "loosely held sheet fit");
        looseFrom[s] = p;
      },
      workers);
  // In the starts' order, as one core would choose.
  size_t deepest = 0;
  for (size_t s = 1; s < looseStarts; ++s)
    if (looseFits[s].fitted && (!looseFits[deepest].fitted || looseFits[s].sheetRms < looseFits[deepest].sheetRms))
      deepest = s;
  fits.loose = looseFits[deepest];
  cv::Mat loose = looseFrom[deepest];
  // Held firmly from the cubic's valley, the corners can keep the descent in
  // a shallow valley: a page lying flat at its head and curled at its foot
  // stops there with a fifth of its taper, the lens and the slopes making up
  // for the rest. Held loosely, the rows find that taper from wherever they
  // start; from there the corners, held firmly again, set the sheet's
  // extent. Another candidate, not the bent sheet's stand-in: where it fits
  // the rows only a little better, the pages it gave came out no
  // straighter.
  const bool looseInFront = fits.loose.fitted;
  // Corners held loosely always let the rows fit a little better; only a
  // sheet that fits them clearly better than the firmly held ones shows
  // corners that were not the paper's. Where it fits them only somewhat
  // better, the pages it gave came out no straighter, some less.
  constexpr double kClearlyBetterRows = 0.75;
  double held = 0.0;
  for (const PageSheet* s : {&fits.cubic, &fits.bent})
    if (s->fitted && (held == 0.0 || s->sheetRms < held)) held = s->sheetRms;
  if (fits.loose.fitted && held > 0.0 && !(fits.loose.sheetRms < kClearlyBetterRows * held)) {
    fits.loose.fitted = false;
    fits.loose.note = cv::format("loosely held sheet fit unused: its row error %.2f px is not clearly below the "
                                 "firmly held sheet's %.2f px",
                                 fits.loose.sheetRms, held);
  }
  // The bent sheet's bend reaches over the last quarter and its depth
  // changes down the page with the whole sheet's: rows whose ends sink into
  // the spine over their last fifth, more at the top of the gutter than at
  // the bottom (a page held down in the middle of its gutter, a thick book's
  // first pages), stay off it by a line height there. From the sheet the
  // choice would otherwise be made among (the loosely held one where it is
  // given, held as loosely), a curl over the last fifth at both side edges,
  // its depth free at the top, the middle and the bottom.
  const bool fromLoose = fits.loose.fitted && !(fits.bent.fitted && fits.bent.sheetRms <= fits.loose.sheetRms);
  const bool curling = fromLoose || fits.bent.fitted;
  // The two descents read only what the ones before them found, so they run
  // side by side, each on a core of its own where both run.
  const int descents = (looseInFront ? 1 : 0) + (curling ? 1 : 0);
  const int ownWorkers = descents == 2 ? besideOthers : workers;
  // Either is kept only where it fits the rows better than its start by a
  // tenth.
  constexpr double kBetterByATenth = 0.9;
  const auto reheld = [&] {
    cv::Mat p = loose.clone();
    const cv::Ptr<SheetProblem> own = ownProblem(ownWorkers);
    own->freeParams = SheetProblem::kBentParams;
    own->setSpans(allSpans);
    fitInTwoRounds(own, *cv::LMSolver::create(own, kBendIterations), p);
    fits.reheld = sheetOf(*own, p, "bent sheet fit held again at its corners");
    if (fits.reheld.fitted && fits.bent.fitted && !(fits.reheld.sheetRms < kBetterByATenth * fits.bent.sheetRms)) {
      fits.reheld.fitted = false;
      fits.reheld.note = cv::format("bent sheet fit held again at its corners unused: its row error %.2f px is not "
                                    "below the bent sheet's %.2f px by a tenth",
                                    fits.reheld.sheetRms, fits.bent.sheetRms);
    }
  };
  const auto curl = [&] {
    cv::Mat curled = startOf(fromLoose ? loose : bent, SheetProblem::kParams);
    const cv::Ptr<SheetProblem> own = ownProblem(ownWorkers);
    own->freeParams = SheetProblem::kParams;
    own->cornerHold = fromLoose ? kLooseHold : 1.0;
    own->setSpans(allSpans);
    fitInTwoRounds(own, *cv::LMSolver::create(own, kBendIterations), curled);
    fits.curled = sheetOf(*own, curled, fromLoose ? "loosely held sheet fit curled at its sides" : "sheet fit curled at its sides");
    const PageSheet& start = fromLoose ? fits.loose : fits.bent;
    if (fits.curled.fitted && !(fits.curled.sheetRms < kBetterByATenth * start.sheetRms)) {
      fits.curled.fitted = false;
      fits.curled.note = cv::format("sheet curled at its sides unused: its row error %.2f px is not below its start's "
                                    "%.2f px by a tenth",
                                    fits.curled.sheetRms, start.sheetRms);
    }
  };
  if (!looseInFront)
    fits.reheld.note = "bent sheet fit held again at its corners not fitted: no loosely held sheet to start from";
  if (!curling) fits.curled.note = "sheet curled at its sides not fitted: no bent sheet to start from";
  processingParallelFor(
      2,
      [&](int k) {
        processingCheckpoint();
        if (k == 0 && looseInFront) reheld();
        if (k == 1 && curling) curl();
      },
      descents == 2 ? workers : 1);
  return fits;
}

PageSheet fitPageSheet(const cv::Mat& bgr, const std::array<cv::Point2f, 4>& corners, cv::Size pageSize) {
  PageSheetFits fits = fitPageSheets(bgr, corners, pageSize);
  PageSheet* best = &fits.cubic;
  for (PageSheet* s : {&fits.bent, &fits.reheld})
    if (s->fitted && !(best->fitted && best->sheetRms <= s->sheetRms)) best = s;
  return *best;
}

cv::Mat pageSheetGrid(const PageSheet& sheet, cv::Size nodes) {
  return pageSheetGrid(sheet, nodes, cv::Rect2d(0.0, 0.0, 1.0, sheet.height));
}

cv::Rect2d pageSheetWindow(const PageSheet& sheet, const std::vector<cv::Point2f>& outline, cv::Size photo) {
  const cv::Rect2d whole(0.0, 0.0, 1.0, sheet.height);
  // A side may keep a tenth of its points a little beyond the outline (a
  // corner cut off by a thumb, a page edge traced through a shadow), never
  // beyond the photograph.
  constexpr double kAllowedOutside = 0.1;
  constexpr int kAlong = 33;
  enum Place { kInside, kBeyondOutline, kBeyondPhoto };
  const auto where = [&](double x, double y) {
    const cv::Point2d p = sheet.project(x, y);
    if (!(p.x >= 0.0 && p.y >= 0.0 && p.x <= photo.width - 1.0 && p.y <= photo.height - 1.0)) return kBeyondPhoto;
    if (outline.size() < 3) return kInside;
    return cv::pointPolygonTest(outline, cv::Point2f(static_cast<float>(p.x), static_cast<float>(p.y)), true) > -1.5
               ? kInside
               : kBeyondOutline;
  };
  // Each side moves in by a hundredth of the page at a time while too much
  // of it lies outside, the one with the most points outside first; the top
  // and the bottom count half, as the running head and the page number lie
  // there while the side margins are blank.
  double x0 = 0.0, x1 = 1.0, y0 = 0.0, y1 = sheet.height;
  const double stepX = 0.01, stepY = 0.01 * sheet.height;
  for (int round = 0; round < 60; ++round) {
    double weight[4] = {0, 0, 0, 0};
    bool beyondPhoto[4] = {false, false, false, false}, tooMuch[4] = {false, false, false, false};
    int outside[4] = {0, 0, 0, 0};
    for (int k = 0; k < kAlong; ++k) {
      const double u = x0 + (x1 - x0) * k / (kAlong - 1), v = y0 + (y1 - y0) * k / (kAlong - 1);
      const Place w[4] = {where(u, y0), where(x1, v), where(u, y1), where(x0, v)};
      for (int e = 0; e < 4; ++e) {
        outside[e] += w[e] != kInside ? 1 : 0;
        beyondPhoto[e] = beyondPhoto[e] || w[e] == kBeyondPhoto;
      }
    }
    int worst = -1;
    for (int e = 0; e < 4; ++e) {
      tooMuch[e] = beyondPhoto[e] || outside[e] > kAllowedOutside * kAlong;
      weight[e] = outside[e] * (e % 2 == 0 ? 0.5 : 1.0);
      if (tooMuch[e] && (worst < 0 || weight[e] > weight[worst])) worst = e;
    }
    if (worst < 0) break;
    if (worst == 0) y0 += stepY;
    if (worst == 1) x1 -= stepX;
    if (worst == 2) y1 -= stepY;
    if (worst == 3) x0 += stepX;
  }
  if (x1 - x0 < 0.6 || y1 - y0 < 0.6 * sheet.height) return whole;
  return {x0, y0, x1 - x0, y1 - y0};
}

namespace {

// The glyph-like marks of the sheet's part `part`, read as `size` pixels
// through a grid of `nodes`; what lies beyond the page's support is paper.
// A mark counts where it stands at least `leastContrast` grey levels below
// the paper closed over it; `contrasts`, when given, receives each mark's.
// `touching` (-1: any mark) counts only the marks that reach that column of
// the strip.
// The glyph-like marks of the sheet's part `part`, read as `size` pixels
// through a grid of `nodes`, each with the contrast it stands by (with
// `weighed`: its darkest pixel against the paper closed over it, else 0).
struct StripMark {
  cv::Rect box;
  double contrast = 0.0;
};
std::vector<StripMark> stripMarks(const cv::Mat& bgr, const cv::Mat& support, const PageSheet& sheet,
                                  const cv::Rect2d& part, cv::Size size, cv::Size nodesOf, bool weighed) {
  const cv::Mat nodes = pageSheetGrid(sheet, nodesOf, part);
  cv::Mat map;
  cv::resize(nodes, map, size, 0, 0, cv::INTER_LINEAR);
  cv::Mat strip, held, gray;
  cv::remap(bgr, strip, map, cv::noArray(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar::all(255));
  if (!support.empty()) {
    cv::remap(support, held, map, cv::noArray(), cv::INTER_NEAREST, cv::BORDER_CONSTANT, cv::Scalar(0));
    strip.setTo(cv::Scalar::all(255), held == 0);
  }
  if (strip.channels() == 3) {
    cv::cvtColor(strip, gray, cv::COLOR_BGR2GRAY);
  } else {
    gray = strip;
  }
  cv::Mat ink;
  cv::adaptiveThreshold(gray, ink, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY_INV, 31, 18);
  cv::Mat labels, stats, centroids;
  const int n = cv::connectedComponentsWithStats(ink, labels, stats, centroids, 8, CV_32S);
  // Each mark's darkest pixel against the paper closed over it: print is
  // ink, while the grain of a marble or wooden desk, the shade of a
  // page's curled edge or a thumb's outline pass the threshold as blobs
  // only a few dozen levels darker than what lies round them.
  std::vector<int> darkest;
  std::vector<double> paper, count;
  if (weighed) {
    cv::Mat closed;
    cv::morphologyEx(gray, closed, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_RECT, {15, 15}));
    darkest.assign(static_cast<size_t>(n), 255);
    paper.assign(static_cast<size_t>(n), 0.0);
    count.assign(static_cast<size_t>(n), 0.0);
    for (int y = 0; y < gray.rows; ++y) {
      const int* label = labels.ptr<int>(y);
      const uchar* g = gray.ptr<uchar>(y);
      const uchar* c = closed.ptr<uchar>(y);
      for (int x = 0; x < gray.cols; ++x) {
        const size_t i = static_cast<size_t>(label[x]);
        if (i == 0) continue;
        darkest[i] = std::min<int>(darkest[i], g[x]);
        paper[i] += c[x];
        count[i] += 1.0;
      }
    }
  }
  // Glyphs: blobs a few pixels to a few dozen tall and not much longer
  // than tall; the edges of a stack of pages and a frame's border are long
  // lines, speckle is smaller.
  std::vector<StripMark> marks;
  for (int i = 1; i < n; ++i) {
    const int w = stats.at<int>(i, cv::CC_STAT_WIDTH), h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
    if (!(h >= 6 && h <= 60 && w <= 4 * h && h <= 6 * w && stats.at<int>(i, cv::CC_STAT_AREA) >= 15)) continue;
    StripMark mark;
    mark.box = cv::Rect(stats.at<int>(i, cv::CC_STAT_LEFT), stats.at<int>(i, cv::CC_STAT_TOP), w, h);
    if (weighed) {
      const size_t k = static_cast<size_t>(i);
      mark.contrast = paper[k] / std::max(1.0, count[k]) - darkest[k];
    }
    marks.push_back(mark);
  }
  return marks;
}

int marksIn(const cv::Mat& bgr, const cv::Mat& support, const PageSheet& sheet, const cv::Rect2d& part, cv::Size size,
            cv::Size nodesOf, double leastContrast = 0.0, std::vector<double>* contrasts = nullptr, int touching = -1) {
  const bool weighed = leastContrast > 0.0 || contrasts != nullptr;
  int marks = 0;
  for (const StripMark& m : stripMarks(bgr, support, sheet, part, size, nodesOf, weighed)) {
    const int x = m.box.x;
    if (touching >= 0 && (touching < x - 1 || touching > x + m.box.width)) continue;
    if (weighed) {
      if (contrasts != nullptr) contrasts->push_back(m.contrast);
      if (m.contrast < leastContrast) continue;
    }
    ++marks;
  }
  return marks;
}

// The marks of the sheet between the heights `from` and `to` over the
// columns of `window`, read as a strip a thousand pixels wide.
constexpr int kWide = 1000;
int marksBetween(const cv::Mat& bgr, const cv::Mat& support, const PageSheet& sheet, const cv::Rect2d& window,
                 double from, double to, double leastContrast = 0.0, std::vector<double>* contrasts = nullptr) {
  if (to - from < 1e-3) return 0;
  const int tall = std::max(4, static_cast<int>(std::lround(kWide * (to - from) / std::max(1e-6, window.width))));
  return marksIn(bgr, support, sheet, cv::Rect2d(window.x, from, window.width, to - from), cv::Size(kWide, tall),
                 cv::Size(65, std::max(2, tall / 16)), leastContrast, contrasts);
}

// The marks of the sheet beside `window`, from its side `from` out to `to`
// (either side of it), over its rows, read at the scale of marksBetween's.
int marksBeside(const cv::Mat& bgr, const cv::Mat& support, const PageSheet& sheet, const cv::Rect2d& window,
                double from, double to, double leastContrast = 0.0, bool cut = false) {
  const double x0 = std::min(from, to), width = std::abs(to - from);
  if (width < 1e-3 || window.height < 1e-3) return 0;
  const double scale = kWide / std::max(1e-6, window.width);
  const int wide = std::max(4, static_cast<int>(std::lround(scale * width)));
  const int tall = std::max(4, static_cast<int>(std::lround(scale * window.height)));
  // The glyphs the side cuts run on from its own column.
  const int side = !cut ? -1 : to > from ? 0 : wide - 1;
  return marksIn(bgr, support, sheet, cv::Rect2d(x0, window.y, width, window.height), cv::Size(wide, tall),
                 cv::Size(std::max(2, wide / 16), std::max(2, tall / 16)), leastContrast, nullptr, side);
}

// The marks beside both sides of `window`, out to a tenth of the sheet's
// width beyond them; only those its sides cut through where `cut`.
int marksAtSides(const cv::Mat& bgr, const cv::Mat& support, const PageSheet& sheet, const cv::Rect2d& window,
                 double leastContrast, bool cut) {
  // A sheet held loosely, turned against print whose corners were the
  // frame's, can end short of the gutter, the rows' ends lying beyond its
  // side edge (the rows were fitted there too, on the sheet's surface
  // carried on past it).
  constexpr double kBeside = 0.1;
  return marksBeside(bgr, support, sheet, window, window.x, window.x - kBeside, leastContrast, cut) +
         marksBeside(bgr, support, sheet, window, window.br().x, window.br().x + kBeside, leastContrast, cut);
}

// The glyphs a side of `window` cuts through whose row runs on inside it:
// the strip read across the side, from a tenth of the sheet's width beyond
// it to a twentieth within, and a glyph crossing the side's column counts
// where another glyph at its height lies within the part beside it, no
// further off than its own height: the next letter of its word. A column
// of marks along the side with the page's margin inside it (a spiral
// binding's rings, a ruled frame's ticks) runs on into no row.
int rowGlyphsCut(const cv::Mat& bgr, const cv::Mat& support, const PageSheet& sheet, const cv::Rect2d& window,
                 bool left, double leastContrast) {
  constexpr double kBeyond = 0.1, kWithin = 0.05;
  const double x0 = left ? window.x - kBeyond : window.br().x - kWithin;
  const double width = kBeyond + kWithin;
  if (window.height < 1e-3) return 0;
  const double scale = kWide / std::max(1e-6, window.width);
  const int wide = std::max(4, static_cast<int>(std::lround(scale * width)));
  const int tall = std::max(4, static_cast<int>(std::lround(scale * window.height)));
  const int side = static_cast<int>(std::lround(scale * (left ? kBeyond : kWithin)));
  const std::vector<StripMark> marks =
      stripMarks(bgr, support, sheet, cv::Rect2d(x0, window.y, width, window.height), cv::Size(wide, tall),
                 cv::Size(std::max(2, wide / 16), std::max(2, tall / 16)), leastContrast > 0.0);
  int cut = 0;
  for (const StripMark& m : marks) {
    if (m.contrast < leastContrast || m.box.x > side || m.box.br().x <= side) continue;
    const int space = m.box.height;
    for (const StripMark& next : marks) {
      if (&next == &m || next.contrast < leastContrast) continue;
      const int overlap = std::min(m.box.br().y, next.box.br().y) - std::max(m.box.y, next.box.y);
      if (overlap < std::min(m.box.height, next.box.height) / 2) continue;
      const int gap = left ? next.box.x - m.box.br().x : m.box.x - next.box.br().x;
      const bool inside = left ? next.box.x >= side : next.box.br().x <= side;
      if (inside && gap >= -1 && gap <= space) {
        ++cut;
        break;
      }
    }
  }
  return cut;
}

}  // namespace

int pageSheetRowGlyphsCut(const cv::Mat& bgr, const cv::Mat& support, const PageSheet& sheet,
                          const cv::Rect2d& window, double leastContrast) {
  return rowGlyphsCut(bgr, support, sheet, window, true, leastContrast) +
         rowGlyphsCut(bgr, support, sheet, window, false, leastContrast);
}

int pageSheetMarksLeftOut(const cv::Mat& bgr, const cv::Mat& support, const PageSheet& sheet,
                          const cv::Rect2d& window, double leastContrast) {
  // The sheet above the part and below it.
  return marksBetween(bgr, support, sheet, window, 0.0, window.y, leastContrast) +
         marksBetween(bgr, support, sheet, window, window.br().y, sheet.height, leastContrast);
}

int pageSheetGlyphsCut(const cv::Mat& bgr, const cv::Mat& support, const PageSheet& sheet, const cv::Rect2d& window,
                       double leastContrast) {
  return marksAtSides(bgr, support, sheet, window, leastContrast, true);
}

double pageSheetPrintContrast(const cv::Mat& bgr, const cv::Mat& support, const PageSheet& sheet,
                              const cv::Rect2d& window) {
  std::vector<double> contrasts;
  marksBetween(bgr, support, sheet, window, window.y, window.br().y, 0.0, &contrasts);
  if (contrasts.size() < 30) return 0.0;
  std::nth_element(contrasts.begin(), contrasts.begin() + contrasts.size() / 2, contrasts.end());
  return contrasts[contrasts.size() / 2];
}

int pageSheetMarksBeside(const cv::Mat& bgr, const cv::Mat& support, const PageSheet& sheet,
                         const cv::Rect2d& window, double leastContrast) {
  return marksAtSides(bgr, support, sheet, window, leastContrast, false);
}

cv::Rect2d pageSheetWindowOverPrint(const cv::Mat& bgr, const cv::Mat& support, const PageSheet& sheet,
                                    const cv::Rect2d& window, double reach) {
  const double step = 0.01 * sheet.height;
  const int steps = static_cast<int>(std::floor(reach / 0.01 + 1e-9));
  // The new end, but for a tenth of it, on the page read: the page is never
  // taken in beyond it. Where the paper runs off the photograph (a corner
  // the frame cuts off), the end may run off with it over under two thirds
  // of it: the grid is drawn in there (pageSheetGridReaching). A sheet
  // curled at its sides bows its rows up toward the photograph's edge at
  // both ends, so a running head along that edge lies ahead of a row that
  // leaves the photograph over more than half of it; a part stopped there
  // cuts through the head.
  const auto onPage = [&](double y) {
    int off = 0, beyond = 0;
    for (int k = 0; k <= 32; ++k) {
      const cv::Point2d p = sheet.project(window.x + window.width * k / 32.0, y);
      if (!(p.x >= 0.0 && p.y >= 0.0 && p.x <= bgr.cols - 1.0 && p.y <= bgr.rows - 1.0))
        ++beyond;
      else if (!support.empty() && support.at<uchar>(cvRound(p.y), cvRound(p.x)) == 0)
        ++off;
    }
    return off <= 3 && beyond < 22;
  };
  // Each end moves out a hundredth at a time while print lies within the
  // next three hundredths beyond it, then a hundredth more for the margin
  // above a running head or below a page number.
  constexpr int kAhead = 3;
  double y0 = window.y, y1 = window.br().y;
  bool top = false, bottom = false;
  for (int k = 0; k < steps && onPage(y0 - step); ++k) {
    if (marksBetween(bgr, support, sheet, window, y0 - kAhead * step, y0) == 0) break;
    y0 -= step;
    top = true;
  }
  if (top && onPage(y0 - step)) y0 -= step;
  for (int k = 0; k < steps && onPage(y1 + step); ++k) {
    if (marksBetween(bgr, support, sheet, window, y1, y1 + kAhead * step) == 0) break;
    y1 += step;
    bottom = true;
  }
  if (bottom && onPage(y1 + step)) y1 += step;
  return {window.x, y0, window.width, y1 - y0};
}

cv::Rect2d pageSheetMarginOverPaper(const cv::Mat& bgr, const cv::Mat& support, const PageSheet& sheet,
                                    const cv::Rect2d& window, const cv::Rect2d& reaching, double margin) {
  const double step = 0.01 * sheet.height;
  const int steps = static_cast<int>(std::floor(margin / 0.01 + 1e-9));
  // The paper bowing out beyond the chord between the corners falls back
  // to them: a row of the sheet out there may leave a fifth of its points,
  // by the corners, off the page read, never one beyond the photograph.
  constexpr int kOffAtCorners = 6;
  const auto onPaper = [&](double y) {
    int off = 0;
    for (int k = 0; k <= 32; ++k) {
      const cv::Point2d p = sheet.project(reaching.x + reaching.width * k / 32.0, y);
      if (!(p.x >= 0.0 && p.y >= 0.0 && p.x <= bgr.cols - 1.0 && p.y <= bgr.rows - 1.0)) return false;
      if (!support.empty() && support.at<uchar>(cvRound(p.y), cvRound(p.x)) == 0) ++off;
    }
    return off <= kOffAtCorners;
  };
  double y0 = reaching.y, y1 = reaching.br().y;
  const bool top = y0 < window.y - 1e-9 * sheet.height, bottom = y1 > window.br().y + 1e-9 * sheet.height;
  for (int k = 0; top && k < steps && onPaper(y0 - step); ++k) y0 -= step;
  for (int k = 0; bottom && k < steps && onPaper(y1 + step); ++k) y1 += step;
  return {reaching.x, y0, reaching.width, y1 - y0};
}

cv::Mat pageSheetGrid(const PageSheet& sheet, cv::Size nodes, const cv::Rect2d& window) {
  CV_Assert(nodes.width >= 2 && nodes.height >= 2);
  // Arc length across the sheet, to place the columns evenly along it; the
  // height may change down the page, so each row of nodes has its own.
  constexpr int kSteps = 512;
  std::vector<double> arc(kSteps + 1, 0.0);
  std::vector<double> xs(static_cast<size_t>(nodes.width));
  cv::Mat grid(nodes, CV_32FC2);
  for (int r = 0; r < nodes.height; ++r) {
    const double y = window.y + window.height * r / (nodes.height - 1);
    if (r == 0 || sheet.taper != 0.0 || sheet.curled()) {
      for (int i = 1; i <= kSteps; ++i) {
        const double x = window.x + window.width * (i - 0.5) / kSteps, s = sheet.slope(x, y);
        arc[static_cast<size_t>(i)] = arc[static_cast<size_t>(i - 1)] + std::sqrt(1.0 + s * s) / kSteps;
      }
      size_t k = 0;
      for (int c = 0; c < nodes.width; ++c) {
        const double target = arc.back() * c / (nodes.width - 1);
        while (k + 1 < arc.size() - 1 && arc[k + 1] < target) ++k;
        const double span = arc[k + 1] - arc[k];
        const double f = span > 0 ? std::clamp((target - arc[k]) / span, 0.0, 1.0) : 0.0;
        xs[static_cast<size_t>(c)] = window.x + window.width * (static_cast<double>(k) + f) / kSteps;
      }
    }
    for (int c = 0; c < nodes.width; ++c) {
      const cv::Point2d p = sheet.project(xs[static_cast<size_t>(c)], y);
      grid.at<cv::Vec2f>(r, c) = {static_cast<float>(p.x), static_cast<float>(p.y)};
    }
  }
  return grid;
}

cv::Mat pageSheetGridReaching(const PageSheet& sheet, cv::Size nodes, const cv::Rect2d& window,
                              const cv::Rect2d& reaching, const cv::Mat& support) {
  cv::Mat grid = pageSheetGrid(sheet, nodes, reaching);
  const int rows = grid.rows;
  if (reaching.height <= 0.0 || rows < 2 || support.empty()) return grid;
  const double last = rows - 1.0;
  // The window's top and bottom as heights in the rows.
  const double top = std::clamp((window.y - reaching.y) / reaching.height * last, 0.0, last);
  const double bottom = std::clamp((window.br().y - reaching.y) / reaching.height * last, top, last);
  // A couple of pixels within it: the page is sampled between the nodes.
  cv::Mat held;
  cv::erode(support, held, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5)), cv::Point(-1, -1), 1,
            cv::BORDER_CONSTANT, cv::Scalar(0));
  const auto inside = [&](const cv::Vec2f& p) {
    if (!(p[0] >= 0.f && p[1] >= 0.f && p[0] <= held.cols - 1.f && p[1] <= held.rows - 1.f)) return false;
    return held.at<uchar>(cvRound(p[1]), cvRound(p[0])) != 0;
  };
  std::vector<cv::Vec2f> column(static_cast<size_t>(rows));
  const auto at = [&](double t) {
    const int i = std::clamp(static_cast<int>(std::floor(t)), 0, rows - 2);
    const float f = static_cast<float>(std::clamp(t - i, 0.0, 1.0));
    return column[static_cast<size_t>(i)] * (1.f - f) + column[static_cast<size_t>(i + 1)] * f;
  };
  for (int c = 0; c < grid.cols; ++c) {
    for (int r = 0; r < rows; ++r) column[static_cast<size_t>(r)] = grid.at<cv::Vec2f>(r, c);
    // From the window's end outwards to the row where the column leaves the
    // page read, found to a hundredth of a row.
    for (const auto& [from, to] : {std::pair{bottom, last}, std::pair{top, 0.0}}) {
      if (std::abs(to - from) < 1e-9 || !inside(at(from)) || inside(at(to))) continue;
      double in = from, out = to;
      for (int k = 0; k < 20; ++k) {
        const double mid = 0.5 * (in + out);
        (inside(at(mid)) ? in : out) = mid;
      }
      const double keep = (in - from) / (to - from);
      const int first = static_cast<int>(to > from ? std::floor(from) + 1 : std::ceil(from) - 1);
      for (int r = first; to > from ? r < rows : r >= 0; r += to > from ? 1 : -1) {
        const double t = from + (r - from) * keep;
        grid.at<cv::Vec2f>(r, c) = at(t);
      }
    }
  }
  return grid;
}

}  // namespace varnel::bookscan
