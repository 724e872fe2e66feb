// Fitting the GCS parameters of one page to its text-line and segment
// features: seven starting poses on all lines, then alignment classes and a
// few passes that drop lines and segments the model cannot explain.

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "bookscan/native/gcs/gcs_fit.h"
#include "bookscan/native/native_math.h"
#include "bookscan/native/surface_fit.h"

namespace native_gcs {

namespace {

// Fits eight parameters to the page evidence in two stages. gcsOptimize first solves from several
// start poses with the focal length held fixed and keeps the one with the lowest normalised
// residual. That pose decides the alignment class of each block and which segments count as page
// structure. Up to three further solves then free the focal length, each starting from the last
// result and followed by a new choice of lines and segments. gcsCost turns data into an Objective,
// gcsSolve moves theta in place within bounds, and gcsProject is the common route from image
// points to surface coordinates.
constexpr double kTan37 = 0.7535540501027942;
constexpr double kTan15 = 0.2679491924311227;

// Start values for theta entries 4, 5 and 1; the other entries are the same for every start.
struct StartPose {
  double rotationX, rotationY, profile1;
};
constexpr StartPose kStarts[7] = {{0, 0, 0},     {0.35, 0, 0}, {-0.35, 0, 0}, {0, 0.35, 0},
                                  {0, -0.35, 0}, {0, 0, 0.5},  {0, 0, -0.5}};

// cv::Mat assignment shares the buffer and gcsSolve writes into it, so a start that must not
// disturb its source needs its own theta.
GcsParameters copyOf(const GcsParameters& p) {
  GcsParameters out = p;
  out.theta = p.theta.clone();
  return out;
}

void writeTheta(cv::FileStorage& report, const char* key, const cv::Mat& theta) {
  if (!report.isOpened()) return;
  report << key << "[";
  for (int k = 0; k < 8; ++k) report << theta.at<double>(k);
  report << "]";
}

// Finite values only: a non-finite projection cannot be ordered.
std::vector<double> finiteOnly(const std::vector<double>& values) {
  std::vector<double> out;
  for (double v : values)
    if (std::isfinite(v)) out.push_back(v);
  return out;
}

// The weighted median of the chord angles of all lines.
double textAngle(const std::vector<FeatureLine>& lines) {
  std::vector<double> angles, weights;
  for (const FeatureLine& line : lines) {
    if (line.points.empty()) continue;
    const auto& f = line.points.front();
    const auto& l = line.points.back();
    // Chords that are almost vertical have no weight to give and are skipped.
    if (std::abs(l.x - f.x) > 1e-9) {
      angles.push_back(std::atan2(l.y - f.y, l.x - f.x));
      weights.push_back(std::abs(l.x - f.x));
    }
  }
  if (angles.empty()) return 0.0;
  double total = 0.0;
  for (double w : weights) total += w;
  double running = 0.0;
  // Walks the angles in sorted order until half the total weight is reached, so long lines decide
  // and a few stray short ones cannot pull the result. Angles 0.01, 0.02 and 0.30 with weights
  // 100, 300 and 50 total 450; the running sum passes 225 at the second, giving 0.02.
  for (const std::int32_t k : referenceArgsort(angles)) {
    running += weights[k];
    if (running >= total / 2) return angles[k];
  }
  return angles[referenceArgsort(angles).back()];
}

std::vector<std::string> classifyAlignment(const GcsData& text, const GcsParameters& W, int blocks) {
  std::vector<std::string> out(std::max(blocks, 0), "none");
  for (int b = 0; b < blocks; ++b) {
    std::vector<double> lefts, rights, widths;
    for (const FeatureLine& line : text.lines) {
      if (line.block != b) continue;
      const std::vector<double> u = coordinates(gcsProject(line.points, W, true), 0);
      const auto [lo, hi] = std::minmax_element(u.begin(), u.end());
      lefts.push_back(*lo);
      rights.push_back(*hi);
      widths.push_back(*hi - *lo);
    }
    // With fewer than three lines, here or after the short ones are removed, an edge cannot be
    // told from chance and the block stays "none".
    if (widths.size() < 3) continue;
    double mean = 0.0;
    for (double w : widths) mean += w;
    mean /= static_cast<double>(widths.size());
    std::vector<double> keptLefts, keptRights;
    for (std::size_t i = 0; i < widths.size(); ++i)
      if (widths[i] >= 0.8 * mean) {
        keptLefts.push_back(lefts[i]);
        keptRights.push_back(rights[i]);
      }
    if (keptLefts.size() < 3) continue;
    const double L = interpolatedQuantile(keptLefts, 0.5);
    const double R = interpolatedQuantile(keptRights, 0.5);
    const double tolerance = 2 * text.em;
    const double n = static_cast<double>(keptLefts.size());
    double nearLeft = 0, nearRight = 0;
    for (std::size_t i = 0; i < keptLefts.size(); ++i) {
      if (std::abs(keptLefts[i] - L) < tolerance) ++nearLeft;
      if (std::abs(keptRights[i] - R) < tolerance) ++nearRight;
    }
    // Shares between 0.4 and 0.6 are deliberately undecided. Of ten lines, nine near the left
    // median and three near the right give "left"; nine and five match no case and leave "none";
    // nine and seven give "justified".
    const double shareLeft = nearLeft / n, shareRight = nearRight / n;
    if (shareLeft > 0.6 && shareRight > 0.6)
      out[b] = "justified";
    else if (shareLeft > 0.6 && shareRight <= 0.4)
      out[b] = "left";
    else if (shareRight > 0.6 && shareLeft <= 0.4)
      out[b] = "right";
  }
  return out;
}

// Segments whose midpoint lies far outside the text area on the surface
// are not page structure.
std::vector<bool> gateSegments(const GcsData& text, const GcsData& coarse, const GcsParameters& W) {
  std::vector<bool> flags(text.segments.size(), true);
  PointList points;
  for (const FeatureLine& line : coarse.lines) points.insert(points.end(), line.points.begin(), line.points.end());
  // Below 200 text points the text area is too poorly known to judge by, so every segment stays.
  if (text.segments.empty() || points.size() < 200) return flags;
  const PointList uv = gcsProject(points, W, true);
  double range[2][2];
  for (int axis = 0; axis < 2; ++axis) {
    const std::vector<double> values = finiteOnly(coordinates(uv, axis));
    if (values.empty()) {
      // Comparisons with NaN are false, so an axis without finite values rejects every segment in
      // the test below.
      range[axis][0] = range[axis][1] = std::numeric_limits<double>::quiet_NaN();
      continue;
    }
    const double lo = interpolatedQuantile(values, 0.01), hi = interpolatedQuantile(values, 0.99);
    // The central 98 percent of the text widened by 30 percent at both ends: text from 100 to 1100
    // admits midpoints between -200 and 1400.
    range[axis][0] = lo - 0.3 * (hi - lo);
    range[axis][1] = hi + 0.3 * (hi - lo);
  }
  PointList mids;
  for (const auto& s : text.segments) mids.emplace_back((s[0] + s[2]) / 2, (s[1] + s[3]) / 2);
  const PointList projected = gcsProject(mids, W, true);
  for (std::size_t i = 0; i < projected.size(); ++i) {
    const double u = projected[i].x, v = projected[i].y;
    flags[i] = std::isfinite(u + v) && u > range[0][0] && u < range[0][1] && v > range[1][0] && v < range[1][1];
  }
  return flags;
}

// Copies the flagged lines and segments. The alignment list is kept whole, because the lines still
// refer to it by their original block number.
GcsData reduced(const GcsData& text, const std::vector<bool>& lineFlags, const std::vector<bool>& segmentFlags) {
  GcsData out;
  for (std::size_t i = 0; i < text.lines.size(); ++i)
    if (lineFlags[i]) out.lines.push_back(text.lines[i]);
  for (std::size_t i = 0; i < text.segments.size(); ++i)
    if (segmentFlags[i]) out.segments.push_back(text.segments[i]);
  out.alignment = text.alignment;
  out.width = text.width;
  out.height = text.height;
  out.em = text.em;
  return out;
}

}  // namespace

double interpolatedQuantile(std::vector<double> values, double q) {
  // NaN sorts last, so the order stays strict and weak.
  std::sort(values.begin(), values.end(),
            [](double a, double b) { return a < b || (!std::isnan(a) && std::isnan(b)); });
  const double p = static_cast<double>(values.size() - 1) * q;
  const auto lo = static_cast<std::size_t>(std::floor(p));
  const auto hi = static_cast<std::size_t>(std::ceil(p));
  return values[lo] + (values[hi] - values[lo]) * (p - static_cast<double>(lo));
}

std::vector<double> coordinates(const PointList& points, int axis) {
  std::vector<double> out;
  out.reserve(points.size());
  for (const auto& p : points) out.push_back(axis == 0 ? p.x : p.y);
  return out;
}

// Results follow the order of the input, and callers match them up by index. With arc set, u is
// the length along the curved surface instead of the plain profile coordinate.
PointList gcsProject(const PointList& points, const GcsParameters& parameters, bool arc) {
  if (points.empty()) return {};
  Observations observations;
  observations.points = points;
  const Camera camera(parameters.theta, parameters.cx, parameters.cy, parameters.scale);
  const auto projected = camera.project(observations, false, arc);
  PointList out;
  out.reserve(projected.size());
  for (const auto& [u, v] : projected) out.emplace_back(u.value, v.value);
  return out;
}

// Segment midpoints join in only when the lines supply fewer than 200 points. The result is empty
// when there is neither, which callers check.
PointList gcsAnchor(const GcsData& data) {
  PointList out;
  for (const FeatureLine& line : data.lines) out.insert(out.end(), line.points.begin(), line.points.end());
  if (out.size() < 200)
    for (const auto& s : data.segments) out.emplace_back((s[0] + s[2]) / 2, (s[1] + s[3]) / 2);
  return out;
}

// Only cx, cy and scale are taken from the parameters; theta is passed later to solve or evaluate,
// so one parameter set can serve many start poses. The data travels as the same kind of JSON
// request that fitGcs reads from a file, so both build the Objective through one constructor.
Objective gcsCost(const GcsData& data, const GcsParameters& parameters, const PointList& anchors,
                  double anchorScale, const BoundarySides& boundary, double boundaryWeight) {
  cv::FileStorage request("memory.json", cv::FileStorage::WRITE | cv::FileStorage::MEMORY | cv::FileStorage::FORMAT_JSON);
  request << "width" << data.width << "height" << data.height << "em" << data.em;
  request << "cx" << parameters.cx << "cy" << parameters.cy << "scale" << parameters.scale;
  request << "anchor_scale" << anchorScale << "boundary_weight" << boundaryWeight << "use_segments" << 1;
  request << "alignment" << "[";
  for (const std::string& a : data.alignment) request << a;
  request << "]";
  request << "lines" << "[";
  for (const FeatureLine& line : data.lines) {
    request << "{" << "block" << line.block << "points";
    gcsPoints(request, line.points);
    request << "}";
  }
  request << "]";
  request << "segments" << "[";
  for (const auto& s : data.segments) request << "[" << s[0] << s[1] << s[2] << s[3] << "]";
  request << "]";
  request << "anchor";
  gcsPoints(request, anchors);
  request << "boundary" << "[";
  for (int side = 0; side < 4; ++side) {
    // Missing sides are left out of the list, so each entry carries its index.
    if (boundary[side].empty()) continue;
    request << "{" << "index" << side << "points";
    gcsPoints(request, boundary[side]);
    request << "}";
  }
  request << "]";
  const std::string text = request.releaseAndGetString();
  const cv::FileStorage reader(text, cv::FileStorage::READ | cv::FileStorage::MEMORY | cv::FileStorage::FORMAT_JSON);
  return Objective(reader.root());
}

// Overwrites parameters.theta with the solution. Entries 0 to 3 are limited to 5 either way, the
// rotation entries 4 to 6 to 1.
void gcsSolve(Objective& objective, GcsParameters& parameters, bool fixFocal) {
  std::vector<double> lower(8), upper(8);
  for (int k = 0; k < 4; ++k) lower[k] = -5, upper[k] = 5;
  for (int k = 4; k < 7; ++k) lower[k] = -1, upper[k] = 1;
  cv::Mat& theta = parameters.theta;
  if (fixFocal) {
    // Equal bounds pin the focal length to its present value.
    lower[7] = upper[7] = theta.at<double>(7);
  } else {
    const double h = 0.5 * std::max(objective.width, objective.height);
    // Limits the half angle of view along the longer side to between 15 and 37 degrees. For a
    // longer side of 2000 pixels h is 1000, and the focal length may run from about 1327 to 3732.
    lower[7] = std::log(h / kTan37);
    upper[7] = std::log(h / kTan15);
  }
  const int bounded = fixFocal ? 7 : 8;
  // Starts strictly inside the bounds. A pinned focal length is skipped, because shrinking equal
  // bounds would put the lower limit above the upper one, which std::clamp does not allow.
  for (int k = 0; k < bounded; ++k)
    theta.at<double>(k) = std::clamp(theta.at<double>(k), lower[k] + 1e-12, upper[k] - 1e-12);
  solve(objective, theta, lower, upper, 600);
}

GcsResult gcsOptimize(const Features& features, cv::FileStorage& report) {
  const int blocks = features.blocks;
  GcsData coarse, text;
  for (GcsData* set : {&coarse, &text}) {
    set->width = features.image.cols;
    set->height = features.image.rows;
    set->em = features.em;
  }
  coarse.lines = features.lines;
  // Segments support the coarse fit only when there are at most nine lines.
  if (features.lines.size() <= 9) coarse.segments = features.segments;
  coarse.alignment.assign(std::max(blocks, 0), "__coarse__");
  // The coarse set keeps every line, while this one may be limited to high-confidence lines.
  for (const FeatureLine& line : features.lines)
    if (!features.confidence_filter || line.high_confidence) text.lines.push_back(line);
  text.segments = features.segments;
  text.alignment.assign(std::max(blocks, 0), "none");
  if (text.lines.empty() && text.segments.empty()) throw std::runtime_error("No GCS geometry evidence");

  GcsParameters P;
  const double side = std::max(text.width, text.height);
  P.theta = cv::Mat::zeros(8, 1, CV_64F);
  // A focal length equal to the longer side puts the half angle of view at atan(0.5), about 26.6
  // degrees, inside the range gcsSolve allows later.
  P.theta.at<double>(7) = std::log(side);
  P.cx = text.width / 2.0;
  P.cy = text.height / 2.0;
  P.scale = side;

  const PointList anchors = gcsAnchor(text);
  if (anchors.empty()) throw std::runtime_error("No GCS scale anchor");
  const double angle = textAngle(features.lines);

  const BoundarySides noBoundary{};
  GcsParameters W = copyOf(P);
  double best = std::numeric_limits<double>::infinity();
  int selected = -1;
  std::vector<double> scores;
  for (int s = 0; s < 7; ++s) {
    GcsParameters Q = copyOf(P);
    Q.theta.at<double>(4) = kStarts[s].rotationX;
    Q.theta.at<double>(5) = kStarts[s].rotationY;
    Q.theta.at<double>(1) = kStarts[s].profile1;
    Q.theta.at<double>(6) = angle;
    Objective objective = gcsCost(coarse, P, {}, 0.0, noBoundary, 0.0);
    // The focal length stays fixed so that the starts differ in pose and profile alone and their
    // scores can be compared.
    gcsSolve(objective, Q, true);

    const PointList uv = gcsProject(anchors, Q, true);
    const std::vector<double> us = coordinates(uv, 0), vs = coordinates(uv, 1);
    const auto [uLo, uHi] = std::minmax_element(us.begin(), us.end());
    const auto [vLo, vHi] = std::minmax_element(vs.begin(), vs.end());
    const double spanU = *uHi - *uLo, spanV = *vHi - *vLo;
    const double rotation = cv::norm(Q.theta.rowRange(4, 7));
    const double aspect = spanV / std::max(1e-6, spanU);
    // Rejects a pose that turned too far, collapsed to almost no height, or became more than ten
    // times longer one way than the other.
    const bool accepted =
        rotation <= 1 && std::isfinite(spanU + spanV) && spanV >= 1e-6 && aspect >= 0.1 && aspect <= 10;
    double score = std::numeric_limits<double>::infinity();
    if (accepted) {
      Objective scoring = gcsCost(coarse, P, {}, 0.0, noBoundary, 0.0);
      cv::Mat r = scoring.evaluate(Q.theta, false);
      std::vector<double> squares(r.rows);
      for (int k = 0; k < r.rows; ++k) squares[k] = r.at<double>(k) * r.at<double>(k);
      // Dividing by the squared height makes the score independent of surface size; otherwise a
      // pose could win by shrinking everything. A residual sum of 50 at height 1000 scores the
      // same as 12.5 at height 500.
      score = native_math::pairwiseSum(squares.data(), squares.size()) / (spanV * spanV);
    }
    // A sum of squares cannot be negative, so -1 marks a rejected pose unmistakably in the report.
    scores.push_back(std::isfinite(score) ? score : -1.0);
    // The strict comparison keeps the earlier pose on a tie and never selects an infinite score. W
    // may share Q's theta, because the next turn creates a new Q.
    if (best > score) {
      W = Q;
      best = score;
      selected = s;
    }
  }
  // When every start was rejected, W is still the copy of P and is solved once from there.
  if (selected < 0) {
    Objective objective = gcsCost(coarse, P, {}, 0.0, noBoundary, 0.0);
    gcsSolve(objective, W, true);
  }

  // Needs the coarse pose and has to come before the passes, since reduced copies these classes
  // into the data being fitted.
  text.alignment = classifyAlignment(text, W, blocks);

  // The spread of the anchors under the coarse pose is handed to the later solves as the anchor
  // scale.
  const double anchorReference = native_math::deviation(coordinates(gcsProject(anchors, W, false), 1));
  if (report.isOpened()) report << "anchor_reference" << anchorReference;
  writeTheta(report, "coarse_theta", W.theta);

  std::vector<bool> segmentFlags = gateSegments(text, coarse, W);
  std::vector<bool> lineFlags(text.lines.size(), true);
  double threshold = 0.01;
  GcsData C;
  for (int pass = 0; pass < 3; ++pass) {
    // Selects from the full text set each time, using the flags of the previous pass, while W
    // carries on from its last solution.
    C = reduced(text, lineFlags, segmentFlags);
    Objective objective = gcsCost(C, P, anchors, anchorReference, noBoundary, 0.0);
    gcsSolve(objective, W, false);

    // Starts from the current flags, so a dropped segment never returns. Lines are judged afresh
    // from the full set below and can come back.
    std::vector<bool> newSegments = segmentFlags;
    PointList starts, ends;
    for (const auto& s : text.segments) {
      starts.emplace_back(s[0], s[1]);
      ends.emplace_back(s[2], s[3]);
    }
    const PointList ps = gcsProject(starts, W, true), pe = gcsProject(ends, W, true);
    for (std::size_t i = 0; i < text.segments.size(); ++i) {
      if (!newSegments[i]) continue;
      const double du = pe[i].x - ps[i].x, dv = pe[i].y - ps[i].y;
      // The squared sine of the angle to the nearer axis. The limits 0.01, 0.005 and 0.0025 allow
      // about 5.7, 4.1 and 2.9 degrees. A segment with du = 100 and dv = 8 gives 0.0064, so it
      // survives the first pass and fails the second.
      const double axisRatio = std::min(du * du, dv * dv) / std::max(1e-18, du * du + dv * dv);
      newSegments[i] = axisRatio < threshold;
    }

    std::vector<double> deviations;
    for (const FeatureLine& line : text.lines)
      deviations.push_back(native_math::deviation(coordinates(gcsProject(line.points, W, false), 1)));
    double limit = 0.3 * text.em;
    if (!deviations.empty()) {
      const std::vector<double> finite = finiteOnly(deviations);
      const double median = finite.empty() ? std::numeric_limits<double>::quiet_NaN()
                                           : interpolatedQuantile(finite, 0.5);
      // The limit follows the typical line but never falls below 0.3 em, so a good fit does not
      // discard lines over tiny differences. At em 20 a median of 1 leaves the limit at 6, and a
      // median of 4 raises it to 12.
      limit = std::max(0.3 * text.em, 3 * median);
      if (!std::isfinite(limit)) limit = 0.3 * text.em;
    }
    std::vector<bool> newLines(text.lines.size());
    // A NaN deviation fails the comparison, which drops the line.
    for (std::size_t i = 0; i < deviations.size(); ++i) newLines[i] = deviations[i] < limit;
    // Fewer than two surviving lines are too little to fit, so the previous selection stands.
    if (std::count(newLines.begin(), newLines.end(), true) < 2) newLines = lineFlags;

    const bool changed = newLines != lineFlags || newSegments != segmentFlags;
    lineFlags = std::move(newLines);
    segmentFlags = std::move(newSegments);
    threshold /= 2;
    // Unchanged flags would only repeat the same fit. The first pass never ends the loop, because
    // the segment limit has just been halved and the next test is stricter.
    if (!changed && pass >= 1) break;
  }

  if (report.isOpened()) {
    report << "selected_pose" << selected;
    report << "coarse_scores" << "[";
    for (double s : scores) report << s;
    report << "]";
    report << "alignment" << "[";
    for (const std::string& a : text.alignment) report << a;
    report << "]";
    report << "inlier_lines" << static_cast<int>(C.lines.size());
    report << "inlier_segments" << static_cast<int>(C.segments.size());
  }
  writeTheta(report, "processing_theta", W.theta);
  // C is the selection the last solve used, so parameters and evidence belong together; flags
  // worked out after that solve are not applied to it.
  return {W, C};
}

}  // namespace native_gcs
