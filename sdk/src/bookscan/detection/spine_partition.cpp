// Spine partition of the detector's paper, the short-gap retry, the source
// crease recovery and the source-paper envelope retry.

#include "bookscan/detection/spine_partition.h"
#include "bookscan/detection/page_quads.h"
#include "imaging/banded_filter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include <opencv2/imgproc.hpp>

namespace varnel::bookscan {
namespace {

// Splits detected paper into two labelled pages by finding the spine between them. The plain route
// builds a paper mask, takes the main axis of the best elongated spine region, turns the maps so
// that this axis runs down the rows, traces the cheapest path and labels paper by its side of that
// path. If the spine is too short for the paper, the route is repeated with a wider closing, then
// the crease is sought in the grey image, and last with paper enlarged by bright pixels. Later
// stages depend on the status and paper mask that earlier ones leave in the result.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Halves go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
int roundEven(double v) { return static_cast<int>(std::nearbyint(v)); }

// The axis frame: a square of side S in which the spine axis runs straight
// down the rows through column h.
struct Frame {
  int S = 0;
  double h = 0.0;
  cv::Mat transform;  // map -> frame, CV_32F
  cv::Mat inverse;    // frame -> map, CV_32F
  // Kept at the precision of the matrix that warps the maps, so that column() and row() agree with
  // the warped images.
  double m[6] = {};   // transform coefficients as stored (single precision), in double

  // The axis centre lands on column h and row h, and the axis direction points down the rows; a
  // vertical axis needs just a shift. For a map of 300 by 400 the diagonal is 500, so S is 504 and
  // h is 251.5, the middle of columns 0 to 503.
  Frame(cv::Size mapSize, const SpineAxis& axis) {
    const int D = static_cast<int>(std::ceil(std::hypot(mapSize.width, mapSize.height)));
    S = D + 4;
    h = (D + 3) / 2.0;
    transform = (cv::Mat_<float>(2, 3) << static_cast<float>(axis.dy), static_cast<float>(-axis.dx),
                 static_cast<float>(h - (axis.cx * axis.dy - axis.cy * axis.dx)), static_cast<float>(axis.dx),
                 static_cast<float>(axis.dy), static_cast<float>(h - (axis.cx * axis.dx + axis.cy * axis.dy)));
    cv::invertAffineTransform(transform, inverse);
    for (int i = 0; i < 6; ++i) m[i] = transform.at<float>(i / 3, i % 3);
  }
  double column(double x, double y) const { return m[0] * x + m[1] * y + m[2]; }
  double row(double x, double y) const { return m[3] * x + m[4] * y + m[5]; }
  cv::Point2f toMap(float column, float row) const {
    const float* a = inverse.ptr<float>(0);
    const float* b = inverse.ptr<float>(1);
    return {a[0] * column + a[1] * row + a[2], b[0] * column + b[1] * row + b[2]};
  }
  // Frame pixels that come from outside the map read 0, which means no paper or no spine
  // probability.
  cv::Mat warp(const cv::Mat& map, int interpolation) const {
    cv::Mat out;
    cv::warpAffine(map, out, transform, cv::Size(S, S), interpolation, cv::BORDER_CONSTANT, cv::Scalar(0));
    return out;
  }
};

// The line is three pixels thick and may spill over the paper's edge, so it is cut back to the
// paper afterwards.
void drawSpine(cv::Mat& spine, const std::vector<cv::Point2f>& path, const cv::Mat& paper) {
  std::vector<cv::Point> rounded;
  rounded.reserve(path.size());
  for (const auto& p : path) rounded.emplace_back(cvRound(p.x), cvRound(p.y));
  cv::polylines(spine, std::vector<std::vector<cv::Point>>{rounded}, false, cv::Scalar(1), 3, cv::LINE_8);
  spine.setTo(0, paper == 0);
}

double percentile(const std::vector<double>& sorted, double p) {
  const double pos = p * static_cast<double>(sorted.size() - 1);
  const size_t i = static_cast<size_t>(std::floor(pos));
  if (i + 1 >= sorted.size()) return sorted.back();
  return sorted[i] + (pos - static_cast<double>(i)) * (sorted[i + 1] - sorted[i]);
}

}  // namespace

// Reads a non-empty list at a fractional index and holds the end values beyond it: for 4 and 6, x
// = 0.5 gives 5 and x = 9 gives 6.
double interpolate(const std::vector<double>& values, double x) {
  if (x <= 0) return values.front();
  if (x >= static_cast<double>(values.size() - 1)) return values.back();
  const size_t i = static_cast<size_t>(std::floor(x));
  return values[i] + (x - static_cast<double>(i)) * (values[i + 1] - values[i]);
}

// Turns the class map into one solid 0/1 paper mask: a 3 by 3 closing, the largest connected
// piece, then its holes filled. The valid area is applied again after closing and after filling,
// because both can set pixels outside it.
cv::Mat cleanPaper(const cv::Mat& classMap, const cv::Mat& valid) {
  cv::Mat m = (classMap > 0) / 255;
  m.setTo(0, valid == 0);
  cv::morphologyEx(m, m, cv::MORPH_CLOSE, cv::Mat::ones(3, 3, CV_8U));
  m.setTo(0, valid == 0);
  cv::Mat labels, stats, centroids;
  const int count = folica::banded::connectedComponentsWithStats(m, labels, stats, centroids, 8);
  if (count <= 1) return cv::Mat::zeros(classMap.size(), CV_8U);
  int best = 1;
  for (int i = 2; i < count; ++i)
    if (stats.at<int>(i, cv::CC_STAT_AREA) > stats.at<int>(best, cv::CC_STAT_AREA)) best = i;
  m = (labels == best) / 255;
  cv::Mat padded;
  // The empty border lets the fill from the corner run around paper that touches the map's edge.
  // Whatever the fill does not reach is paper or an enclosed hole, and both become 1.
  cv::copyMakeBorder(m, padded, 1, 1, 1, 1, cv::BORDER_CONSTANT, cv::Scalar(0));
  cv::Mat filled = padded.clone();
  cv::floodFill(filled, cv::Point(0, 0), cv::Scalar(1), nullptr, cv::Scalar(0), cv::Scalar(0), 4);
  padded.setTo(1, filled == 0);
  cv::Mat result = padded(cv::Rect(1, 1, m.cols, m.rows)).clone();
  result.setTo(0, valid == 0);
  return result;
}

// Picks the spine region with the largest product of mean probability and length. The axis is
// written only when a region qualifies, and the return value tells whether one did.
bool mainSpineAxis(const cv::Mat& spineProbability, const cv::Mat& paper, SpineAxis& axis, int closingSize) {
  cv::Mat s = (spineProbability >= 0.5f) / 255;
  s.setTo(0, paper == 0);
  // Closing joins pieces separated by small gaps. The pixels it adds keep their low probability in
  // the mean below, so bridged gaps lower the score.
  cv::morphologyEx(s, s, cv::MORPH_CLOSE, cv::Mat::ones(closingSize, closingSize, CV_8U));
  cv::Mat labels;
  const int count = cv::connectedComponents(s, labels, 8, CV_32S);
  std::vector<std::vector<cv::Point>> pixels(static_cast<size_t>(std::max(count, 1)));
  for (int y = 0; y < labels.rows; ++y) {
    const int* row = labels.ptr<int>(y);
    for (int x = 0; x < labels.cols; ++x)
      if (row[x] > 0) pixels[static_cast<size_t>(row[x])].emplace_back(x, y);
  }
  double bestScore = -1.0;
  for (int label = 1; label < count; ++label) {
    const auto& pts = pixels[static_cast<size_t>(label)];
    const size_t n = pts.size();
    if (n < 12) continue;
    double cx = 0, cy = 0, sum = 0;
    for (const auto& p : pts) {
      cx += p.x;
      cy += p.y;
      sum += spineProbability.at<float>(p);
    }
    cx /= static_cast<double>(n);
    cy /= static_cast<double>(n);
    double sxx = 0, sxy = 0, syy = 0;
    for (const auto& p : pts) {
      sxx += (p.x - cx) * (p.x - cx);
      sxy += (p.x - cx) * (p.y - cy);
      syy += (p.y - cy) * (p.y - cy);
    }
    sxx /= static_cast<double>(n - 1);
    sxy /= static_cast<double>(n - 1);
    syy /= static_cast<double>(n - 1);
    const double mean = (sxx + syy) / 2.0;
    const double spread = std::sqrt((sxx - syy) * (sxx - syy) / 4.0 + sxy * sxy);
    const double l1 = mean + spread, l2 = mean - spread;
    // The variance along the region must be at least eight times that across it. A strip 3 wide
    // and 30 long has about 75 against 0.67 and passes. The floor of 0.25 prevents a division by
    // zero for a line one pixel wide.
    if (l1 / std::max(0.25, l2) < 8.0) continue;
    double dx, dy;
    // Eigenvector of the larger variance. It would shrink to zero when the covariance term is 0
    // and x varies less, so that case picks the coordinate axis directly.
    if (sxy != 0.0) {
      dx = l1 - syy;
      dy = sxy;
    } else {
      dx = sxx >= syy ? 1.0 : 0.0;
      dy = sxx >= syy ? 0.0 : 1.0;
    }
    const double len = std::hypot(dx, dy);
    dx /= len;
    dy /= len;
    const bool xLarger = std::abs(dx) >= std::abs(dy);
    // An eigenvector has no sign of its own. Making its larger component positive fixes which side
    // of the axis gets the higher frame columns.
    if ((xLarger && dx < 0) || (!xLarger && dy < 0)) {
      dx = -dx;
      dy = -dy;
    }
    std::vector<double> t;
    t.reserve(n);
    for (const auto& p : pts) t.push_back((p.x - cx) * dx + (p.y - cy) * dy);
    std::sort(t.begin(), t.end());
    const double extent = t.back() - t.front();
    const double score = sum / static_cast<double>(n) * extent;
    if (score > bestScore) {
      bestScore = score;
      // The extent spans the whole region, while the projections drop the outer 1% at both ends so
      // that stray pixels do not stretch the traced range.
      axis = {cx, cy, dx, dy, extent, percentile(t, 0.01), percentile(t, 0.99)};
    }
  }
  return bestScore >= 0.0;
}

// Finds the spine column for each frame row by dynamic programming. On failure it sets
// result.status and returns false; the measurements stored up to then stay in the result.
bool traceSpine(const cv::Mat& spineProbability, const cv::Mat& paper, const SpineAxis& axis, TracedSpine& traced,
                SpinePartitionResult& result) {
  const Frame frame(paper.size(), axis);
  const int S = frame.S;
  traced.transform = frame.transform.clone();
  // Nearest-neighbour sampling keeps the paper mask at 0 and 1, while the probabilities are
  // interpolated.
  const cv::Mat P = frame.warp(paper, cv::INTER_NEAREST);
  const cv::Mat B = frame.warp(spineProbability, cv::INTER_LINEAR);

  std::vector<int> rowCount(S);
  int total = 0, widest = 0, first = -1, last = -1;
  for (int r = 0; r < S; ++r) {
    rowCount[r] = cv::countNonZero(P.row(r));
    total += rowCount[r];
    widest = std::max(widest, rowCount[r]);
    if (rowCount[r] > 0) {
      if (first < 0) first = r;
      last = r;
    }
  }
  if (total < 100) {
    result.status = "paper_too_small";
    return false;
  }
  result.axisExtent = axis.extent;
  // The spine must cover 60% of the paper's rows: 400 rows need an extent of 240. The retries
  // further down react to exactly this status.
  if (axis.extent < 0.6 * (last - first + 1)) {
    result.status = "no_longitudinal_spine";
    return false;
  }
  int firstWide = -1, lastWide = -1;
  for (int r = 0; r < S; ++r)
    if (rowCount[r] >= 0.3 * widest) {
      if (firstWide < 0) firstWide = r;
      lastWide = r;
    }
  if (firstWide < 0) {
    result.status = "no_two_sided_paper";
    return false;
  }
  // Projections are relative to the axis centre, which sits at row h. The range is also limited to
  // the span between the first and last rows with 30% of the widest row's paper, which leaves out
  // narrow tips.
  const int r0 = std::max(static_cast<int>(std::ceil(frame.h + axis.lowerProjection)), firstWide);
  const int r1 = std::min(static_cast<int>(std::floor(frame.h + axis.upperProjection)), lastWide);
  if (!(r0 < r1)) {
    result.status = "no_supported_spine_extent";
    return false;
  }
  const int n = r1 - r0 + 1;
  const double W = std::max(1, widest);
  std::vector<float> cost(static_cast<size_t>(n) * S, std::numeric_limits<float>::infinity());
  for (int k = 0; k < n; ++k) {
    const int r = r0 + k;
    // A thin or empty row inside the range ends the trace. The check also guarantees that the two
    // scans below meet a paper pixel and stop.
    if (rowCount[r] < 10) {
      result.status = "paper_cross_section_gap";
      return false;
    }
    const uchar* pr = P.ptr<uchar>(r);
    const float* br = B.ptr<float>(r);
    int a = 0, b = S - 1;
    while (!pr[a]) ++a;
    while (!pr[b]) --b;
    const int width = b - a;
    const double centre = (a + b) / 2.0;
    // The path stays out of the outer fifth of the row on both sides: a width of 100 leaves 20
    // columns free at either end. Columns that are skipped keep an infinite cost.
    int margin = static_cast<int>(0.2 * width);
    if (margin < 3) margin = 2;
    float* row = cost.data() + static_cast<size_t>(k) * S;
    for (int c = a + margin; c <= b - margin; ++c) {
      if (!pr[c]) continue;
      // The lower bound limits the cost of a blank pixel to about 5.3, so the path can cross faint
      // places. The pull to the centre is weak: 100 columns off with a widest row of 400 adds
      // 0.01.
      const double p = std::clamp(static_cast<double>(br[c]), 0.005, 1.0);
      row[c] = static_cast<float>(std::abs(c - centre) * 0.04 / W - std::log(p));
    }
  }
  std::vector<double> previous(S), current(S);
  std::vector<int8_t> moves(static_cast<size_t>(n) * S, 0);
  for (int c = 0; c < S; ++c) previous[c] = cost[static_cast<size_t>(c)];
  for (int k = 1; k < n; ++k) {
    const float* row = cost.data() + static_cast<size_t>(k) * S;
    int8_t* move = moves.data() + static_cast<size_t>(k) * S;
    for (int c = 0; c < S; ++c) {
      double best = kInf;
      int bestS = 0;
      // The path may move up to four columns per row at a quadratic price: one column costs 0.12,
      // four cost 1.92. This favours a smooth line over chasing single bright pixels.
      for (int s = -4; s <= 4; ++s) {
        if (c + s < 0 || c + s >= S) continue;
        const double v = previous[c + s] + 0.12 * s * s;
        if (v < best) {
          best = v;
          bestS = s;
        }
      }
      current[c] = best + row[c];
      move[c] = static_cast<int8_t>(bestS);
    }
    std::swap(previous, current);
  }
  const int end = static_cast<int>(std::min_element(previous.begin(), previous.end()) - previous.begin());
  // An infinite minimum means that no chain of allowed columns links the first row to the last.
  if (!std::isfinite(previous[end])) {
    result.status = "no_continuous_path";
    return false;
  }
  std::vector<int> path(n);
  path[n - 1] = end;
  // A move stored for a row leads to the column in the row above, so the path is read back from
  // the cheapest end.
  for (int k = n - 2; k >= 0; --k) path[k] = path[k + 1] + moves[static_cast<size_t>(k + 1) * S + path[k + 1]];

  double sum = 0.0;
  int supported = 0;
  for (int k = 0; k < n; ++k) {
    const float p = B.at<float>(r0 + k, path[k]);
    sum += p;
    if (p >= 0.5f) ++supported;
  }
  result.spineMeanProbability = sum / n;
  result.spineSupport = static_cast<double>(supported) / n;
  result.spineCoverage = static_cast<double>(n) / (last - first + 1);
  // At least 70% of the rows must reach a probability of 0.5 on the path, and the mean must be at
  // least 0.55. The cheapest path alone proves nothing, since one also exists over faint ground.
  if (result.spineSupport < 0.7 || result.spineMeanProbability < 0.55) {
    result.status = "weak_or_incomplete_spine";
    return false;
  }
  traced.points.clear();
  for (int k = 0; k < n; ++k)
    traced.points.push_back(frame.toMap(static_cast<float>(path[k]), static_cast<float>(r0 + k)));
  traced.columns.assign(S, 0.0);
  // Rows above and below the traced range reuse the nearest end column, so paper beyond the
  // spine's ends can be assigned to a side too.
  for (int v = 0; v < S; ++v) traced.columns[v] = path[std::clamp(v - r0, 0, n - 1)];
  return true;
}

// Runs the plain route once with the given closing size. Success is set only at the end, so early
// returns carry a status and whatever masks were ready by then.
SpinePartitionResult partitionBookPagesImpl(const cv::Mat& pages, const cv::Mat& spine, const cv::Rect& rect,
                                            int closingSize) {
  SpinePartitionResult result;
  // Set first so that the checks on types, sizes, rectangle and probability values can return
  // without naming a reason of their own.
  result.status = "invalid_input";
  if (pages.empty() || pages.type() != CV_32FC3 || spine.type() != CV_32FC1 || pages.size() != spine.size() ||
      rect.width <= 0 || rect.height <= 0 || (rect & cv::Rect(0, 0, pages.cols, pages.rows)) != rect)
    return result;
  result.labels = cv::Mat::zeros(pages.size(), CV_8U);
  result.paper = cv::Mat::zeros(pages.size(), CV_8U);
  result.spine = cv::Mat::zeros(pages.size(), CV_8U);
  cv::Mat classMap = cv::Mat::zeros(pages.size(), CV_8U);
  cv::Mat valid = cv::Mat::zeros(pages.size(), CV_8U);
  valid(rect).setTo(1);
  const auto probability = [](float v) { return std::isfinite(v) && v >= 0.0f && v <= 1.0f; };
  for (int y = 0; y < pages.rows; ++y) {
    const cv::Vec3f* p = pages.ptr<cv::Vec3f>(y);
    const float* s = spine.ptr<float>(y);
    uchar* c = classMap.ptr<uchar>(y);
    for (int x = 0; x < pages.cols; ++x) {
      if (!probability(s[x]) || !probability(p[x][0]) || !probability(p[x][1]) || !probability(p[x][2]))
        return result;
      // The largest class wins and ties go to the lower index: 0.4, 0.4, 0.2 counts as class 0,
      // which is not paper.
      int k = p[x][1] > p[x][0] ? 1 : 0;
      if (p[x][2] > p[x][k]) k = 2;
      c[x] = static_cast<uchar>(k);
    }
  }
  result.paper = cleanPaper(classMap, valid);
  const int paperPixels = cv::countNonZero(result.paper);
  result.paperFraction = static_cast<double>(paperPixels) / (static_cast<double>(rect.width) * rect.height);
  if (result.paperFraction < 0.08) {
    result.status = "paper_too_small";
    return result;
  }
  SpineAxis axis;
  if (!mainSpineAxis(spine, result.paper, axis, closingSize)) {
    result.status = "no_elongated_spine";
    return result;
  }
  TracedSpine traced;
  if (!traceSpine(spine, result.paper, axis, traced, result)) return result;

  const float* t0 = traced.transform.ptr<float>(0);
  const float* t1 = traced.transform.ptr<float>(1);
  cv::Mat sides = cv::Mat::zeros(pages.size(), CV_8U);
  double count[3] = {0, 0, 0}, difference[3] = {0, 0, 0};
  for (int y = 0; y < pages.rows; ++y) {
    const uchar* paper = result.paper.ptr<uchar>(y);
    const cv::Vec3f* p = pages.ptr<cv::Vec3f>(y);
    uchar* side = sides.ptr<uchar>(y);
    for (int x = 0; x < pages.cols; ++x) {
      if (!paper[x]) continue;
      const double u = static_cast<double>(t0[0]) * x + static_cast<double>(t0[1]) * y + t0[2];
      const double v = static_cast<double>(t1[0]) * x + static_cast<double>(t1[1]) * y + t1[2];
      // Side 1 has the lower frame columns and includes the path itself. These are still geometric
      // sides; the page classes decide the final labels below.
      const int s = u <= interpolate(traced.columns, v) ? 1 : 2;
      side[x] = static_cast<uchar>(s);
      count[s] += 1;
      difference[s] += static_cast<double>(p[x][1]) - p[x][2];
    }
  }
  // A side with less than 15% of the paper suggests a path along an edge rather than between
  // pages. It also keeps the divisions below away from zero.
  if (std::min(count[1], count[2]) < 0.15 * paperPixels) {
    result.status = "unbalanced_partition";
    return result;
  }
  // Compares how strongly the sides favour class 1 over class 2. With means of -0.6 and 0.6 the
  // contrast is -1.2, so the labels are swapped through 3 - label. This gives the right order even
  // when the photograph is turned.
  const double contrast = difference[1] / count[1] - difference[2] / count[2];
  result.classContrast = std::abs(contrast);
  result.labels = sides;
  if (contrast < 0) {
    for (int y = 0; y < sides.rows; ++y) {
      uchar* l = result.labels.ptr<uchar>(y);
      for (int x = 0; x < sides.cols; ++x)
        if (l[x]) l[x] = static_cast<uchar>(3 - l[x]);
    }
  }
  result.spinePath = traced.points;
  drawSpine(result.spine, result.spinePath, result.paper);
  bool border = false;
  for (int y = rect.y; y < rect.y + rect.height && !border; ++y) {
    const uchar* row = result.paper.ptr<uchar>(y);
    // Paper within two pixels of the rectangle's edge may continue outside it. That changes the
    // status and the flag but is no failure.
    const bool edgeRow = y < rect.y + 2 || y >= rect.y + rect.height - 2;
    for (int x = rect.x; x < rect.x + rect.width; ++x) {
      if (!row[x]) continue;
      if (edgeRow || x < rect.x + 2 || x >= rect.x + rect.width - 2) {
        border = true;
        break;
      }
    }
  }
  result.edgeMissingPossible = border;
  result.status = border ? "image_edge_missing_possible" : "candidate_requires_visual_review";
  result.success = true;
  return result;
}

SpinePartitionResult partitionBookPages(const cv::Mat& pages, const cv::Mat& spine, const cv::Rect& rect) {
  return partitionBookPagesImpl(pages, spine, rect, 3);
}

SpinePartitionResult partitionBookPagesWithShortGaps(const cv::Mat& pages, const cv::Mat& spine, const cv::Rect& rect) {
  SpinePartitionResult first = partitionBookPagesImpl(pages, spine, rect, 3);
  // Only a spine that came out too short can gain from bridging wider gaps. If the 5 by 5 closing
  // does not succeed, the first result is returned, whose status the crease recovery needs.
  if (first.status != "no_longitudinal_spine") return first;
  SpinePartitionResult retry = partitionBookPagesImpl(pages, spine, rect, 5);
  if (!retry.success) return first;
  retry.shortGapRepair = true;
  return retry;
}


namespace {

// First paper row of frame columns c-2..c+2 seen from one end: the median of
// at least three columns that hold paper.
bool edgeRow(const cv::Mat& P, int c, bool fromTop, int& row) {
  const std::vector<int> found = firstRowsOf(P, c - 2, c + 2, fromTop);
  if (found.size() < 3) return false;
  // The median ignores a ragged column: of the rows 10, 11, 11, 12, 40 it takes 11.
  row = found[found.size() / 2];
  return true;
}

// Records why the recovery stopped in a field of its own and leaves the partition's status as it
// was.
SpinePartitionResult creaseFailure(SpinePartitionResult partition, const char* reason) {
  partition.sourceCreaseStatus = reason;
  return partition;
}

}  // namespace

// Uses the short piece of spine that was found as an anchor and follows the dark crease through
// the grey image along the rest of the paper. A partition that succeeded, or failed for another
// reason, passes straight through, as does one whose grey image has the wrong type or size.
SpinePartitionResult recoverSourceCrease(const cv::Mat& pages, const cv::Mat& spineProbability, const cv::Rect& rect,
                                         const cv::Mat& gray, SpinePartitionResult partition) {
  if (partition.success || partition.status != "no_longitudinal_spine" || gray.type() != CV_8UC1 ||
      gray.size() != pages.size())
    return partition;
  SpineAxis axis;
  if (!mainSpineAxis(spineProbability, partition.paper, axis, 3)) return creaseFailure(partition, "missing_anchor_axis");
  const Frame frame(gray.size(), axis);
  const int S = frame.S;
  const double h = frame.h;
  const cv::Mat P = frame.warp(partition.paper, cv::INTER_NEAREST);
  const cv::Mat B = frame.warp(spineProbability, cv::INTER_LINEAR);
  cv::Mat grayF;
  gray.convertTo(grayF, CV_32F);
  cv::Mat G = frame.warp(grayF, cv::INTER_LINEAR);
  // The blur reaches further along the crease than across it, which reduces noise while a narrow
  // dark line survives.
  folica::banded::gaussianBlur(G, G, cv::Size(3, 7), 0, 0, cv::BORDER_REFLECT_101);

  std::vector<int> rowWidth(S);
  int widest = 0, firstPaper = -1, lastPaper = -1;
  for (int r = 0; r < S; ++r) {
    rowWidth[r] = cv::countNonZero(P.row(r));
    widest = std::max(widest, rowWidth[r]);
    if (rowWidth[r] > 0) {
      if (firstPaper < 0) firstPaper = r;
      lastPaper = r;
    }
  }
  // Half the width of the search band around the axis. A widest row of 200 gives 9 columns; 400
  // would give 18 and is limited to 16.
  const int halfBand = std::clamp(roundEven(0.045 * widest), 5, 16);
  const int centre = static_cast<int>(std::floor(h));
  const int left = centre - halfBand, right = centre + halfBand;
  // The depth measure looks six columns to either side and averages one more, hence the seven
  // columns of room beyond the band.
  if (left < 7 || right + 7 >= S || widest < 60) return creaseFailure(partition, "insufficient_paper_width");

  const int axisColumn = roundEven(h);
  int firstRow = -1, lastRow = -1, paperTop = -1, paperBottom = -1;
  for (int r = 0; r < S; ++r) {
    if (rowWidth[r] >= 0.6 * widest && P.at<uchar>(r, axisColumn)) {
      if (firstRow < 0) firstRow = r;
      lastRow = r;
    }
    if (rowWidth[r] >= 0.2 * widest) {
      if (paperTop < 0) paperTop = r;
      paperBottom = r;
    }
  }
  if (firstRow < 0) return creaseFailure(partition, "insufficient_two_sided_extent");
  const int paperLength = paperBottom - paperTop + 1;

  const double reach = 0.2 * widest;
  // True when an unbroken run of paper reaches at least 20% of the widest row to the left and
  // right of the column.
  const auto twoSidedAt = [&](int r, int c) {
    const uchar* row = P.ptr<uchar>(r);
    if (!row[c]) return false;
    int a = c, b = c;
    while (a > 0 && row[a - 1]) --a;
    while (b < S - 1 && row[b + 1]) ++b;
    return c - a >= reach && b - c >= reach;
  };
  const auto twoSidedRow = [&](int r) {
    for (int c = left; c <= right; ++c)
      if (twoSidedAt(r, c)) return true;
    return false;
  };
  while (firstRow <= lastRow && !twoSidedRow(firstRow)) ++firstRow;
  // Just the ends are trimmed. A one-sided row further in gets infinite costs in the search below,
  // which then finds no path.
  if (firstRow <= lastRow)
    while (lastRow > firstRow && !twoSidedRow(lastRow)) --lastRow;

  const int offset = std::max(8, roundEven(0.1 * widest));
  // Accepts an end where the pages on both sides reach past the anchor row, as at a fold that dips
  // between them. With the first row at 60 and page edges at 50 and 52 the gaps are 10 and 8,
  // which pass for 200 rows because they lie between 1.5 and 20.
  const auto endCapPasses = [&](bool top) {
    int e1, e2;
    if (!edgeRow(P, axisColumn - offset, top, e1) || !edgeRow(P, axisColumn + offset, top, e2)) return false;
    const int sign = top ? 1 : -1;
    const int anchor = top ? firstRow : lastRow;
    const double g1 = (anchor - e1) * sign, g2 = (anchor - e2) * sign;
    return std::min(g1, g2) >= 1.5 && std::max(g1, g2) < 0.1 * (lastRow - firstRow + 1);
  };
  // An uncovered end of up to 8% of the paper's length is accepted without that test. This reason
  // is the one that leads the caller to try an enlarged paper mask.
  if (firstRow - paperTop > 0.08 * paperLength && !endCapPasses(true))
    return creaseFailure(partition, "excessive_one_sided_endcap");
  if (paperBottom - lastRow > 0.08 * paperLength && !endCapPasses(false))
    return creaseFailure(partition, "excessive_one_sided_endcap");

  const int n = lastRow - firstRow + 1;
  // Needs at least 60 rows, which also keeps n - 1 in the curve fit above zero, and an anchor at
  // least a fifth as long as the stretch to be recovered.
  if (lastRow - firstRow < 59 || 0.2 * n > axis.extent) return creaseFailure(partition, "insufficient_anchor_extent");

  const auto classSample = [&](int r, int c) {
    const cv::Point2f m = frame.toMap(static_cast<float>(c), static_cast<float>(r));
    const int x = std::clamp(roundEven(m.x), 0, pages.cols - 1);
    const int y = std::clamp(roundEven(m.y), 0, pages.rows - 1);
    return pages.at<cv::Vec3f>(y, x);
  };
  const int semanticFirst = std::max(firstRow, roundEven(h + axis.lowerProjection));
  const int semanticLast = std::min(lastRow, roundEven(h + axis.upperProjection));
  // On rows with a clear spine peak the page classes are read this far to its left and right, 21
  // columns for a widest row of 300. Both points must be paper, or the anchor is not a spine
  // between pages.
  const int probe = std::max(5, roundEven(0.07 * widest));
  double classSum = 0.0, peakSum = 0.0;
  int counted = 0;
  for (int r = semanticFirst; r <= semanticLast; ++r) {
    float peak = 0.0f;
    int peakColumn = axisColumn;
    for (int c = axisColumn - 3; c <= axisColumn + 3; ++c) {
      if (B.at<float>(r, c) > peak) {
        peak = B.at<float>(r, c);
        peakColumn = c;
      }
    }
    if (peak < 0.5f) continue;
    const int lc = peakColumn - probe, rc = peakColumn + probe;
    if (lc < 0 || rc >= S || !P.at<uchar>(r, lc) || !P.at<uchar>(r, rc))
      return creaseFailure(partition, "anchor_not_between_pages");
    const cv::Vec3f a = classSample(r, lc), b = classSample(r, rc);
    // Positive when the lower columns look more like class 1 than the higher ones. The sum later
    // decides which side gets which label.
    classSum += static_cast<float>((a[1] - a[2]) - (b[1] - b[2]));
    peakSum += peak;
    ++counted;
  }
  const double m = std::max(counted, 1);
  // Enough anchor rows, strong peaks and a steady difference between the sides are all required;
  // the difference can reach 2 per row, and a mean of 0.6 is enough.
  if (counted < 0.18 * n || peakSum / m < 0.75 || std::abs(classSum) / m < 0.6)
    return creaseFailure(partition, "insufficient_anchor_semantics_or_confidence");

  cv::Mat box;
  cv::blur(G, box, cv::Size(3, 1), cv::Point(-1, -1), cv::BORDER_REFLECT_101);
  // Measures how much darker a pixel is than the darker of its two shoulders. Shoulders of 200 and
  // 180 around 165 give 15, while a plain step from light to dark gives about 0 on its dark side,
  // so a shadow's edge does not pass for a crease.
  const auto depth = [&](int r, int c) {
    const float* b = box.ptr<float>(r);
    const int cl = std::max(c - 6, 0), cr = std::min(c + 6, S - 1);
    return static_cast<double>(std::min(b[cr], b[cl]) - G.at<float>(r, c));
  };

  const int columns = 2 * halfBand + 1;
  std::vector<double> previous(columns, kInf), current(columns);
  std::vector<int> predecessor(static_cast<size_t>(n) * columns, 0);
  for (int i = 0; i < n; ++i) {
    const int r = firstRow + i;
    for (int j = 0; j < columns; ++j) {
      const int c = left + j;
      if (!twoSidedAt(r, c)) {
        current[j] = kInf;
        continue;
      }
      // Lying 10 columns off the axis costs 2, a depth of 20 earns 2 back and a spine probability
      // of 1 earns another 2. Depth beyond 40 earns nothing more, so a black mark cannot dominate.
      double cellCost = 0.02 * (c - h) * (c - h) - 0.1 * std::clamp(depth(r, c), 0.0, 40.0) - 2.0 * B.at<float>(r, c);
      if (i > 0) {
        double best = kInf;
        int from = j;
        for (int k = std::max(j - 2, 0); k <= std::min(j + 2, columns - 1); ++k) {
          const double v = previous[k] + 0.45 * (j - k) * (j - k);
          if (v < best) {
            best = v;
            from = k;
          }
        }
        // Holds the band column in the row above, not an offset as in traceSpine, so the way back
        // simply follows the indices.
        predecessor[static_cast<size_t>(i) * columns + j] = from;
        cellCost += best;
      }
      current[j] = cellCost;
    }
    std::swap(previous, current);
  }
  const int end = static_cast<int>(std::min_element(previous.begin(), previous.end()) - previous.begin());
  if (!std::isfinite(previous[end])) return creaseFailure(partition, "no_two_sided_source_path");
  std::vector<int> path(n);
  int j = end;
  for (int i = n - 1; i >= 0; --i) {
    path[i] = left + j;
    j = predecessor[static_cast<size_t>(i) * columns + j];
  }

  // Weighted, re-weighted least squares of a quadratic through the path.
  std::vector<double> robust(n, 1.0);
  cv::Mat coefficients;
  for (int pass = 0; pass < 4; ++pass) {
    cv::Mat A(n, 3, CV_64F), y(n, 1, CV_64F);
    for (int i = 0; i < n; ++i) {
      const double t = static_cast<double>(i) / (n - 1) - 0.5;
      // Rows with spine probability count up to 13 times as much as those without. The square root
      // is taken because both sides of the equation are multiplied by w.
      const double w = std::sqrt((1.0 + 12.0 * B.at<float>(firstRow + i, path[i])) * robust[i]);
      A.at<double>(i, 0) = w;
      A.at<double>(i, 1) = w * t;
      A.at<double>(i, 2) = w * t * t;
      y.at<double>(i) = w * (path[i] - h);
    }
    if (!cv::solve(A, y, coefficients, cv::DECOMP_SVD)) return creaseFailure(partition, "source_curve_fit_failed");
    const double* a = coefficients.ptr<double>();
    for (int i = 0; i < n; ++i) {
      const double t = static_cast<double>(i) / (n - 1) - 0.5;
      // Rows within 3 columns of the curve keep full weight and others lose it in proportion: 6
      // columns off gives 0.5. The lower bound avoids dividing by zero on an exact hit.
      robust[i] = std::min(1.0, 3.0 / std::max(std::abs(path[i] - (h + a[0] + a[1] * t + a[2] * t * t)), 0.01));
    }
  }
  const double* a = coefficients.ptr<double>();
  std::vector<double> crease(S, 0.0);
  int supported = 0, confident = 0;
  int quarterRows[4] = {0, 0, 0, 0}, quarterSupported[4] = {0, 0, 0, 0};
  double probabilitySum = 0.0;
  for (int i = 0; i < n; ++i) {
    const int r = firstRow + i;
    const double t = static_cast<double>(i) / (n - 1) - 0.5;
    const double x = h + a[0] + a[1] * t + a[2] * t * t;
    const int c = roundEven(x);
    const int q = std::min(4 * i / n, 3);
    // The smooth curve can leave the band or the paper even though the path did not, so it is
    // tested again row by row.
    if (c < left || c > right || !P.at<uchar>(r, c)) return creaseFailure(partition, "source_curve_outside_paper");
    crease[r] = x;
    ++quarterRows[q];
    const float p = B.at<float>(r, c);
    if (p >= 0.5f) ++confident;
    probabilitySum += p;
    // Either the spine map or a visible dark valley supports a row, which lets the crease continue
    // where the map is silent.
    if (p >= 0.5f || std::max(depth(r, c), 0.0) >= 3.0) {
      ++supported;
      ++quarterSupported[q];
    }
  }
  partition.sourceCreaseSupport = static_cast<double>(supported) / n;
  if (partition.sourceCreaseSupport < 0.7) return creaseFailure(partition, "insufficient_source_crease_support");
  // A gap must not hide in the average: three full quarters and one empty one give 75% overall,
  // yet the empty quarter is refused here.
  for (int q = 0; q < 4; ++q)
    if (quarterSupported[q] < 0.5 * quarterRows[q]) return creaseFailure(partition, "source_crease_missing_in_quarter");
  // Extends the crease straight to the frame's ends, so that paper above and below the fitted rows
  // can be labelled as well.
  for (int r = 0; r < firstRow; ++r) crease[r] = crease[firstRow];
  for (int r = lastRow + 1; r < S; ++r) crease[r] = crease[lastRow];

  // Looks for the notch where the fold meets the paper's edge: at the crease the edge must lie
  // deeper than on both sides, by at least 1.5 rows and less than 10% of n. One such end is
  // enough.
  const auto mouth = [&](bool top) {
    const int x = roundEven(crease[top ? firstRow : lastRow]);
    int eL, eR, eM;
    if (!edgeRow(P, x - offset, top, eL) || !edgeRow(P, x + offset, top, eR) || !edgeRow(P, x, top, eM)) return false;
    const double d1 = top ? eM - eL : eL - eM, d2 = top ? eM - eR : eR - eM;
    return std::min(d1, d2) >= 1.5 && std::max(d1, d2) < 0.1 * n;
  };
  if (!mouth(true) && !mouth(false)) return creaseFailure(partition, "no_supported_fold_mouth");

  cv::Mat labels = cv::Mat::zeros(pages.size(), CV_8U);
  int counts[3] = {0, 0, 0};
  const bool classOneRight = classSum > 0;
  for (int y = 0; y < pages.rows; ++y) {
    const uchar* paper = partition.paper.ptr<uchar>(y);
    uchar* l = labels.ptr<uchar>(y);
    for (int x = 0; x < pages.cols; ++x) {
      if (!paper[x]) continue;
      const double u = frame.column(x, y), v = frame.row(x, y);
      // When the flag is true, paper at columns up to the crease becomes 1 and the rest 2; when it
      // is false, the other way round.
      const int label = (u > interpolate(crease, v)) != classOneRight ? 1 : 2;
      l[x] = static_cast<uchar>(label);
      ++counts[label];
    }
  }
  const int paperPixels = cv::countNonZero(partition.paper);
  if (std::min(counts[1], counts[2]) < 0.2 * paperPixels) return creaseFailure(partition, "unbalanced_source_partition");

  SpinePartitionResult out = partition;
  out.labels = labels;
  for (int r = firstRow; r <= lastRow; ++r)
    out.spinePath.push_back(frame.toMap(static_cast<float>(crease[r]), static_cast<float>(r)));
  out.spine = cv::Mat::zeros(pages.size(), CV_8U);
  drawSpine(out.spine, out.spinePath, out.paper);
  out.success = true;
  // Works on a copy because the interior is erased. Any paper left in the two-pixel rim may
  // continue beyond the rectangle.
  cv::Mat rim = out.paper.clone();
  const cv::Rect interior(rect.x + 2, rect.y + 2, std::max(rect.width, 4) - 4, std::max(rect.height, 4) - 4);
  if (interior.width > 0 && interior.height > 0) rim(interior & cv::Rect(0, 0, rim.cols, rim.rows)).setTo(0);
  out.edgeMissingPossible = cv::countNonZero(rim) > 0;
  out.sourceCreaseRecovered = true;
  out.sourceCreaseStatus = "supported_source_crease";
  out.status = out.edgeMissingPossible ? "image_edge_missing_possible" : "source_crease_recovery_requires_review";
  out.classContrast = std::abs(classSum) / counted;
  out.spineMeanProbability = probabilitySum / n;
  out.spineSupport = static_cast<double>(confident) / n;
  out.spineCoverage = static_cast<double>(n) / (lastPaper - firstPaper + 1);
  return out;
}

SpinePartitionResult partitionBookPagesWithSourceCrease(const cv::Mat& pages, const cv::Mat& spine,
                                                        const cv::Rect& rect, const cv::Mat& gray,
                                                        const cv::Mat& color) {
  const SpinePartitionResult first = partitionBookPagesWithShortGaps(pages, spine, rect);
  SpinePartitionResult firstRecovery = recoverSourceCrease(pages, spine, rect, gray, first);
  // Enlarging the paper can help only when one end of it was too short on one side. Other
  // outcomes, good or bad, are final.
  if (firstRecovery.success || firstRecovery.sourceCreaseStatus != "excessive_one_sided_endcap") return firstRecovery;

  // The neural paper may stop short of one end of the crease: enlarge it by
  // the bright paper of the photograph itself and try once more.
  cv::Mat inside;
  const double otsu = cv::threshold(gray(rect), inside, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
  cv::Mat valid = cv::Mat::zeros(gray.size(), CV_8U);
  valid(rect).setTo(1);
  SpineAxis axis;
  if (!mainSpineAxis(spine, first.paper, axis, 3)) return firstRecovery;
  std::vector<int> samples[2];
  // Tells on which side of the axis a pixel lies, with 1 for the higher frame columns. The
  // brightness limits are set per side because the two pages may be lit differently.
  const auto sideOf = [&](int x, int y) { return (x - axis.cx) * axis.dy - (y - axis.cy) * axis.dx > 0 ? 1 : 0; };
  for (int y = rect.y; y < rect.y + rect.height; ++y)
    for (int x = rect.x; x < rect.x + rect.width; ++x)
      if (first.paper.at<uchar>(y, x) && gray.at<uchar>(y, x) > otsu)
        samples[sideOf(x, y)].push_back(gray.at<uchar>(y, x));
  double threshold[2];
  for (int side = 0; side < 2; ++side) {
    auto& list = samples[side];
    if (list.size() < 100) return firstRecovery;
    std::sort(list.begin(), list.end());
    const double p90 = list[(9 * (list.size() - 1)) / 10];
    // Paper may be 12% darker than the side's 90th percentile, but at least 20 levels, and not
    // below the Otsu limit. A percentile of 220 with an Otsu value of 150 gives 193.6.
    threshold[side] = std::max(otsu, p90 - std::max(20.0, 0.12 * p90));
  }
  cv::Mat envelope = cv::Mat::zeros(gray.size(), CV_8U);
  for (int y = rect.y; y < rect.y + rect.height; ++y)
    for (int x = rect.x; x < rect.x + rect.width; ++x)
      if (gray.at<uchar>(y, x) >= threshold[sideOf(x, y)]) envelope.at<uchar>(y, x) = 255;
  if (color.type() == CV_8UC3 && color.size() == gray.size()) {
    std::vector<float> redBlue, redGreen;
    // Dividing by the sum makes the measure depend on hue more than on brightness. Nearly black
    // pixels divide by 1 instead, which avoids a zero divisor.
    const auto ratios = [](const cv::Vec3b& c) {
      float sum = static_cast<float>(c[0]) + c[1] + c[2];
      if (sum < 2) sum = 1;
      return std::pair<float, float>((static_cast<float>(c[0]) - c[2]) / sum, (static_cast<float>(c[0]) - c[1]) / sum);
    };
    for (int y = rect.y; y < rect.y + rect.height; ++y)
      for (int x = rect.x; x < rect.x + rect.width; ++x)
        if (first.paper.at<uchar>(y, x) && envelope.at<uchar>(y, x)) {
          const auto [rb, rg] = ratios(color.at<cv::Vec3b>(y, x));
          redBlue.push_back(rb);
          redGreen.push_back(rg);
        }
    if (redBlue.size() >= 100) {
      std::sort(redBlue.begin(), redBlue.end());
      std::sort(redGreen.begin(), redGreen.end());
      const float m1 = redBlue[redBlue.size() / 2], m2 = redGreen[redGreen.size() / 2];
      for (int y = rect.y; y < rect.y + rect.height; ++y)
        for (int x = rect.x; x < rect.x + rect.width; ++x) {
          const auto [rb, rg] = ratios(color.at<cv::Vec3b>(y, x));
          // Removes bright pixels whose first channel stands out from the other two clearly more
          // than it does on typical paper. Both limits must be exceeded, so a mild tint of the
          // page remains.
          if (rb > m1 + 0.06f && rg > m2 + 0.035f) envelope.at<uchar>(y, x) = 0;
        }
    }
  }
  const int P = cv::countNonZero(first.paper);
  // Measured before the known paper is merged in. If brightness finds less than half of that
  // paper, it says little about where more of it lies.
  if (cv::countNonZero(envelope & (first.paper > 0)) < 0.5 * P) return firstRecovery;
  envelope.setTo(255, first.paper > 0);
  const cv::Mat cleaned = cleanPaper(envelope, valid);
  const int kept = cv::countNonZero((cleaned > 0) & (first.paper > 0));
  const int added = cv::countNonZero((cleaned > 0) & (first.paper == 0));
  // The enlarged region must keep 94% of the known paper and add between 8% and 80%. For P =
  // 50,000 that is at least 47,000 kept and 4,000 to 40,000 added; more would suggest a bright
  // background.
  if (kept < 0.94 * P || added < 0.08 * P || added > 0.8 * P) return firstRecovery;
  SpinePartitionResult enlarged = first;
  cv::bitwise_or(cleaned, first.paper, enlarged.paper);
  // The second attempt finds the axis, widths and end rows again from the larger paper. It is let
  // in because the copied status still says that the spine was too short.
  SpinePartitionResult second = recoverSourceCrease(pages, spine, rect, gray, enlarged);
  if (!second.success) return firstRecovery;
  second.sourceCreaseStatus = "source_paper_envelope_and_supported_crease";
  return second;
}
}  // namespace varnel::bookscan
