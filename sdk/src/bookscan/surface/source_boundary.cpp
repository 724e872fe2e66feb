// Bottom edges repaired from the photograph: the paper-shoulder test, the
// verified exterior below a page, the continuous edge search, the per-page
// and the paired spread repair, and the verified bottom selection of the
// cleanup.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "bookscan/control/book_math.h"
#include "bookscan/surface/page_surface_internal.h"
#include "bookscan/control/processing.h"

namespace varnel::bookscan::source_boundary {
namespace {

double msSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Blends the four pixels around p, reading column x0 + 1 and row y0 + 1 with no range check.
// Callers must test the point first, with inShoulderBounds or an equal margin test.
float bilinear(const cv::Mat& g, cv::Point2f p) {
  const int x0 = static_cast<int>(std::floor(p.x)), y0 = static_cast<int>(std::floor(p.y));
  const float fx = p.x - static_cast<float>(x0), fy = p.y - static_cast<float>(y0);
  const uchar* r0 = g.ptr<uchar>(y0);
  const uchar* r1 = g.ptr<uchar>(y0 + 1);
  return (r0[x0] * (1 - fx) + r0[x0 + 1] * fx) * (1 - fy) + (r1[x0] * (1 - fx) + r1[x0 + 1] * fx) * fy;
}

// The upper limit of size minus 2 leaves room for the right and lower neighbours that bilinear
// reads. In a 100-pixel-wide image x must stay below 98, so the furthest column read is 98. A NaN
// coordinate fails the comparisons and counts as outside.
bool inShoulderBounds(const cv::Mat& g, cv::Point2f p) {
  return p.x >= 1.f && p.y >= 1.f && p.x < static_cast<float>(g.cols - 2) && p.y < static_cast<float>(g.rows - 2);
}

// For an even count this takes the higher of the two middle values without averaging: 52 samples
// give sorted index 26. It reorders v and needs at least one element.
float upperMedian(std::vector<float>& v) {
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

cv::Mat greyOf(const cv::Mat& image) {
  cv::Mat grey;
  cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
  return grey;
}

// Outward quadrilaterals of depth `depth` below every bottom segment.
void fillBottomBand(cv::Mat& band, const std::vector<cv::Point2f>& bottom, float depth) {
  for (size_t i = 1; i < bottom.size(); ++i) {
    const cv::Point2f a = bottom[i - 1], b = bottom[i];
    const cv::Point2f d = b - a;
    const double len = cv::norm(d);
    if (len < 1e-6) continue;
    const cv::Point2f t = d * static_cast<float>(1.0 / len);
    // This normal points out of the page only when the bottom edge runs right to left. With y
    // growing downward, t = (-1, 0) gives u = (0, 1), which is straight down. Reversing the edge
    // would put the band on the page itself.
    const cv::Point2f u(t.y, -t.x);
    const std::vector<cv::Point> quad = {
        cv::Point(detail::roundEven(a.x), detail::roundEven(a.y)), cv::Point(detail::roundEven(b.x), detail::roundEven(b.y)),
        cv::Point(detail::roundEven(b.x + depth * u.x), detail::roundEven(b.y + depth * u.y)),
        cv::Point(detail::roundEven(a.x + depth * u.x), detail::roundEven(a.y + depth * u.y))};
    cv::fillPoly(band, std::vector<std::vector<cv::Point>>{quad}, cv::Scalar(255), cv::LINE_8);
  }
}

// Works on a copy, so a caller can let refineEdge overwrite the bottom edge in the result while
// the original geometry and surface stay as they were.
PageGeometry withSurfaceEdges(const PageGeometry& geometry, const BookPageSurface& surface) {
  PageGeometry copy = geometry;
  copy.edges = surface.edges;
  return copy;
}

// Cheapest path through `stations` x `K` candidate costs whose candidate
// index moves by at most `step` between stations, each unit of movement
// costing 0.45 / s; ties go to the lowest index.
std::vector<int> cheapestPath(const std::vector<double>& cost, int stations, int K, int step, double s) {
  // acc holds the cheapest total up to each station and candidate, and pred the candidate it came
  // from. Both use the row layout of cost, with K entries per station.
  std::vector<double> acc(cost.size());
  std::vector<int> pred(cost.size(), 0);
  for (int k = 0; k < K; ++k) acc[static_cast<size_t>(k)] = cost[static_cast<size_t>(k)];
  for (int i = 1; i < stations; ++i) {
    const size_t row = static_cast<size_t>(i) * K, prev = row - K;
    for (int k = 0; k < K; ++k) {
      double best = std::numeric_limits<double>::infinity();
      int from = 0;
      for (int k2 = std::max(0, k - step); k2 <= std::min(K - 1, k + step); ++k2) {
        const double v = acc[prev + k2] + 0.45 * std::abs(k - k2) / s;
        // The strict comparison, with k2 rising, is what settles ties on the lowest index. With s
        // = 1 a move of two candidates adds 0.9, so a path shifts when the gain in candidate cost
        // outweighs the movement.
        if (v < best) {
          best = v;
          from = k2;
        }
      }
      acc[row + k] = cost[row + k] + best;
      pred[row + k] = from;
    }
  }
  std::vector<int> choice(static_cast<size_t>(stations));
  const size_t last = static_cast<size_t>(stations - 1) * K;
  int end = 0;
  for (int k = 1; k < K; ++k)
    if (acc[last + k] < acc[last + end]) end = k;
  choice.back() = end;
  // Walks back from the cheapest final candidate. Each station's predecessor was stored in that
  // station's own row, so choice[i] must be known before choice[i - 1] can be read.
  for (int i = stations - 1; i > 0; --i)
    choice[static_cast<size_t>(i) - 1] = pred[static_cast<size_t>(i) * K + choice[static_cast<size_t>(i)]];
  return choice;
}

// Passes an empty grid and an identity matrix and drops the result, so the call matters just for
// the exception it can raise. Callers run it inside their try block and treat a throw as a
// rejected surface.
void guardNonfolding(const cv::Mat& image, const BookPageSurface& surface) {
  (void)constrainPageGrid(cv::Mat(), cv::Matx33d::eye(), image.size(), surface);
}

}  // namespace

// Measures brightness on both sides of an edge point. t must be the unit tangent and n the unit
// normal pointing into the page. Thirteen positions from -9s to +9s along the edge each give a
// near probe at 3s and far probes at 7s, 9s, 11s and 13s per side, so a far median rests on 52
// samples. If one probe leaves the image the result is false and the four outputs are not written.
bool shoulders(const cv::Mat& grey, cv::Point2f p, cv::Point2f t, cv::Point2f n, float s, float& nearInner,
               float& nearOuter, float& farInner, float& farOuter) {
  if (grey.type() != CV_8UC1) return false;
  std::vector<float> ni, no, fi, fo;
  ni.reserve(13);
  no.reserve(13);
  fi.reserve(52);
  fo.reserve(52);
  for (int l = -6; l <= 6; ++l) {
    const cv::Point2f u = p + (1.5f * static_cast<float>(l) * s) * t;
    const cv::Point2f pts[2] = {u + (3.f * s) * n, u - (3.f * s) * n};
    for (const auto& q : pts)
      if (!inShoulderBounds(grey, q)) return false;
    ni.push_back(bilinear(grey, pts[0]));
    no.push_back(bilinear(grey, pts[1]));
    for (int m = 7; m <= 13; m += 2) {
      const cv::Point2f a = u + (static_cast<float>(m) * s) * n, b = u - (static_cast<float>(m) * s) * n;
      if (!inShoulderBounds(grey, a) || !inShoulderBounds(grey, b)) return false;
      fi.push_back(bilinear(grey, a));
      fo.push_back(bilinear(grey, b));
    }
  }
  nearInner = upperMedian(ni);
  nearOuter = upperMedian(no);
  farInner = upperMedian(fi);
  farOuter = upperMedian(fo);
  return true;
}

// Asks for bright paper inside and a drop to the outside at both distances. Near values 200 and
// 190 pass with a step of 10, but far values 210 and 200 then fail, because the far step must
// reach 12.
bool shoulderEvidence(float nearInner, float nearOuter, float farInner, float farOuter) {
  return nearInner >= 145.f && farInner >= 155.f && nearInner - nearOuter >= 8.f && farInner - farOuter >= 12.f;
}

// The caps stop a very dark surround from dominating. Near 200 over 120 gives 80, and far 210 over
// 110 is capped at 65 and adds 16.25, for a score of 96.25. The ceiling is 116.25.
double shoulderScore(float nearInner, float nearOuter, float farInner, float farOuter) {
  return std::min(100.0, static_cast<double>(nearInner - nearOuter)) +
         0.25 * std::min(65.0, static_cast<double>(farInner - farOuter));
}

namespace {
// Writes score only when the evidence holds, so a caller must not read it after a false return.
bool evidenceAt(const cv::Mat& grey, cv::Point2f p, cv::Point2f t, cv::Point2f n, float s, double* score) {
  float a = 0, b = 0, c = 0, d = 0;
  if (!shoulders(grey, p, t, n, s, a, b, c, d) || !shoulderEvidence(a, b, c, d)) return false;
  if (score) *score = shoulderScore(a, b, c, d);
  return true;
}
}  // namespace

// Builds a mask of background pixels below the bottom edge, in three stages: brightness limits
// learned from the band, a flood fill from pixels clearly off the page, and cuts where dark
// strokes reach the edge. An empty Mat means the evidence was too weak, which differs from a mask
// of zeros. The support mask must match the image size, and the bottom edge must run right to
// left.
cv::Mat verifiedBottomExterior(const cv::Mat& image, const PageGeometry& geometry, const BookPageSurface& surface) {
  if (image.empty() || image.type() != CV_8UC3 || geometry.outline.size() < 5 || surface.support.size() != image.size() ||
      surface.support.type() != CV_8UC1 || surface.edges[2].size() < 9)
    return cv::Mat();
  const cv::Mat grey = greyOf(image);
  const int rows = image.rows, cols = image.cols;
  // s scales pixel distances to a shorter side of 1200 pixels, where it is 1. The band depth D is
  // 8 percent of that side, 96 pixels at 1200, and never below 16.
  const float s = static_cast<float>(std::min(rows, cols)) / 1200.f;
  const float D = std::max(16.f, 0.08f * static_cast<float>(std::min(rows, cols)));
  const auto& bottom = surface.edges[2];
  const int n = static_cast<int>(bottom.size());
  std::vector<float> levels;
  int counted = 0;
  // The two stations at each end are left out, which leaves n - 4. At least 90 percent of them
  // must show a paper shoulder: with n = 9 there are five, and the limit of 4.5 means all five. A
  // station with no usable tangent counts as a failure.
  for (int i = 2; i <= n - 3; ++i) {
    const cv::Point2f t = bottom[i + 1] - bottom[i - 1];
    const double tl = cv::norm(t);
    if (tl < 1e-6) continue;
    const cv::Point2f u = t * static_cast<float>(1.0 / tl);
    float ni = 0, no = 0, fi = 0, fo = 0;
    if (shoulders(grey, bottom[i], u, cv::Point2f(-u.y, u.x), s, ni, no, fi, fo) && shoulderEvidence(ni, no, fi, fo)) {
      ++counted;
      levels.push_back(std::min(ni, fi));
    }
  }
  if (counted < 0.9 * (n - 4) || levels.empty()) return cv::Mat();
  std::sort(levels.begin(), levels.end());
  // Takes a low paper level, near the tenth percentile, so that unevenly lit paper is still
  // covered. With 41 levels the index is 4. The darkness tests below are all relative to L.
  const float L = levels[static_cast<size_t>(std::floor(0.1 * (levels.size() - 1)))];

  cv::Mat band = cv::Mat::zeros(image.size(), CV_8U);
  fillBottomBand(band, bottom, D);
  cv::Mat pageMask = cv::Mat::zeros(image.size(), CV_8U);
  std::vector<cv::Point> poly;
  for (const auto& p : geometry.outline) poly.emplace_back(detail::roundEven(p.x), detail::roundEven(p.y));
  cv::fillPoly(pageMask, std::vector<std::vector<cv::Point>>{poly}, cv::Scalar(255), cv::LINE_8);
  // The 5 by 5 kernel widens the outline by two pixels, which keeps pixels right at the page
  // border out of the histogram and the fill seeds.
  cv::dilate(pageMask, pageMask, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5)));

  std::vector<long> hist(256, 0);
  long total = 0;
  for (int y = 0; y < rows; ++y) {
    if (y % 32 == 0) processingCheckpoint();
    const uchar* b = band.ptr<uchar>(y);
    const uchar* sp = surface.support.ptr<uchar>(y);
    const uchar* pm = pageMask.ptr<uchar>(y);
    const uchar* g = grey.ptr<uchar>(y);
    for (int x = 0; x < cols; ++x)
      if (b[x] && !sp[x] && !pm[x] && g[x] < L - 10.f) {
        ++hist[g[x]];
        ++total;
      }
  }
  if (total < 100) return cv::Mat();
  // Returns the first grey level whose running count exceeds q * (total - 1). With 101 samples and
  // q = 0.9 that is the level where the count reaches 91.
  const auto percentile = [&](double q) {
    long run = 0;
    for (int v = 0; v < 256; ++v) {
      run += hist[v];
      if (run > q * (total - 1)) return v;
    }
    return 255;
  };
  // A background whose 10th and 90th percentiles lie less than 10 levels apart is too flat to be
  // accepted, and the function gives up.
  if (percentile(0.9) - percentile(0.1) < 10) return cv::Mat();
  // The accepted range is the 2nd to 98th percentile widened by 12 levels. Taking the maximum
  // first keeps low from going negative: a percentile of 5 gives 0 and one of 40 gives 28. The
  // upper limit stays at least 10 levels below paper.
  const int low = std::max(12, percentile(0.02)) - 12;
  const int high = std::min(percentile(0.98) + 12, static_cast<int>(std::floor(L - 10.f)));

  cv::Mat result = cv::Mat::zeros(image.size(), CV_8U);
  std::vector<cv::Point> queue;
  for (int y = 0; y < rows; ++y) {
    const uchar* b = band.ptr<uchar>(y);
    const uchar* sp = surface.support.ptr<uchar>(y);
    const uchar* pm = pageMask.ptr<uchar>(y);
    const uchar* g = grey.ptr<uchar>(y);
    uchar* r = result.ptr<uchar>(y);
    for (int x = 0; x < cols; ++x)
      if (!pm[x] && b[x] && !sp[x] && g[x] >= low && g[x] <= high) {
        r[x] = 255;
        queue.emplace_back(x, y);
      }
  }
  // The queue grows while it is walked, so the loop tests its size each time. Growth checks the
  // band and the support but not pageMask, so the fill can enter the strip between the old outline
  // and the surface's support, where no seed was allowed.
  for (size_t head = 0; head < queue.size(); ++head) {
    if (head % 4096 == 0) processingCheckpoint();
    // Copied by value because push_back below may reallocate the queue and would leave a reference
    // dangling.
    const cv::Point c = queue[head];
    const int gc = grey.at<uchar>(c);
    const cv::Vec3b pc = image.at<cv::Vec3b>(c);
    const int bgC = pc[0] - pc[1], rgC = pc[2] - pc[1];
    const cv::Point next[4] = {{c.x + 1, c.y}, {c.x - 1, c.y}, {c.x, c.y + 1}, {c.x, c.y - 1}};
    for (const auto& q : next) {
      if (q.x < 0 || q.y < 0 || q.x >= cols || q.y >= rows) continue;
      if (result.at<uchar>(q) || !band.at<uchar>(q) || surface.support.at<uchar>(q)) continue;
      const int gq = grey.at<uchar>(q);
      // The brightness limit compares direct neighbours, so the fill follows a gradual shadow but
      // stops at a jump of more than 24 levels. The test after it does the same for blue minus
      // green and red minus green, with a limit of 10.
      if (gq < low || gq > high || std::abs(gq - gc) > 24) continue;
      const cv::Vec3b pq = image.at<cv::Vec3b>(q);
      if (std::abs((pq[0] - pq[1]) - bgC) > 10 || std::abs((pq[2] - pq[1]) - rgC) > 10) continue;
      result.at<uchar>(q) = 255;
      queue.push_back(q);
    }
  }
  const int reach = std::max(8, detail::roundEven(18.0 * s));
  const int needed = std::max(3, reach / 7);
  const int thickness = std::max(3, detail::roundEven(2.0 * s));
  const auto probeOk = [&](cv::Point2f p) {
    return p.x >= 1.f && p.x < static_cast<float>(cols - 2) && p.y >= 1.f && p.y < static_cast<float>(rows - 2);
  };
  for (size_t i = 1; i < bottom.size(); ++i) {
    const cv::Point2f a = bottom[i - 1], d = bottom[i] - a;
    const double len = cv::norm(d);
    if (len < 1e-6) continue;
    const cv::Point2f t = d * static_cast<float>(1.0 / len);
    const cv::Point2f in(-t.y, t.x), out(t.y, -t.x);
    // Steps along the segment one pixel at a time and clamps the last step to its end. A length of
    // 3.4 is probed at 0, 1, 2, 3 and 3.4.
    for (int r = 0; r <= static_cast<int>(std::ceil(len)); ++r) {
      const cv::Point2f q = a + static_cast<float>(std::min(len, static_cast<double>(r))) * t;
      int hits = 0;
      for (int m = 4; m <= reach; ++m) {
        const cv::Point2f c = q + static_cast<float>(m) * in;
        if (!probeOk(c) || !(bilinear(grey, c) < L - 30.f)) continue;
        const cv::Point2f c1 = c + (3.f * s) * t, c2 = c - (3.f * s) * t;
        if (!probeOk(c1) || !probeOk(c2)) continue;
        const float v1 = bilinear(grey, c1), v2 = bilinear(grey, c2);
        // A hit is a thin dark mark: the centre is over 30 levels below L, while points 3s to
        // either side along the edge are near paper level and differ by less than 12. A broad
        // shadow darkens the side points too and does not count.
        if (v1 >= L - 10.f && v2 >= L - 10.f && std::abs(v1 - v2) < 12.f) ++hits;
      }
      // Enough hits on one inward line mean a stroke runs towards the edge here. The mask is
      // cleared from 2 pixels inside the page out to the full band depth, so a continuation of
      // that stroke below the edge is not marked as background.
      if (hits >= needed) {
        const cv::Point2f p0 = q + 2.f * in, p1 = q + D * out;
        cv::line(result, cv::Point(detail::roundEven(p0.x), detail::roundEven(p0.y)),
                 cv::Point(detail::roundEven(p1.x), detail::roundEven(p1.y)), cv::Scalar(0), thickness, cv::LINE_8);
      }
    }
  }
  return result;
}

// Searches along the normal of each station for a line with paper evidence, picks one offset per
// station with cheapestPath, smooths the line and tests it again. out equals edge unless accepted
// is true. The two must be separate vectors, because a failed final test restores out from edge.
EdgeRefinement refineEdge(const cv::Mat& grey, const std::vector<cv::Point2f>& edge, std::vector<cv::Point2f>& out,
                          bool useGradient) {
  EdgeRefinement result;
  out = edge;
  const int n = static_cast<int>(edge.size());
  const int rows = grey.rows, cols = grey.cols;
  if (n < 9 || std::min(rows, cols) < 320 || grey.type() != CV_8UC1) return result;
  const float s = static_cast<float>(std::min(rows, cols)) / 1200.f;
  // The search covers 6.5 percent of the shorter side in each direction. At 1200 pixels h is 78,
  // which gives 157 candidates per station, with index h standing for the unmoved edge.
  int h = detail::roundEven(0.065 * std::min(rows, cols));
  if (h < 5) h = 4;
  const int K = 2 * h + 1;
  const float tol = std::clamp(0.008f * static_cast<float>(std::min(rows, cols)), 2.f, 24.f);
  // Limits the movement between neighbouring stations to about 1.2 times their mean spacing, and
  // to no less than 2. A chord of 800 pixels with 41 stations gives 24.
  int step = detail::roundEven(1.2 * cv::norm(edge.back() - edge.front()) / (n - 1));
  if (step < 3) step = 2;
  std::vector<cv::Point2f> T(n), N(n);
  for (int S = 0; S < n; ++S) {
    const cv::Point2f t = edge[std::min(S + 1, n - 1)] - edge[std::max(S - 1, 0)];
    const double tl = cv::norm(t);
    if (tl < 1e-6) return result;
    T[S] = t * static_cast<float>(1.0 / tl);
    // N points into the page for a bottom edge running right to left, so a positive offset moves
    // the edge inward and a negative one outward. shoulders relies on the same direction.
    N[S] = cv::Point2f(-T[S].y, T[S].x);
  }
  std::vector<double> cost(static_cast<size_t>(n) * K);
  std::vector<uchar> evidence(static_cast<size_t>(n) * K, 0);
  for (int S = 0; S < n; ++S)
    for (int j = 0; j < K; ++j) {
      const int o = j - h;
      double& c = cost[static_cast<size_t>(S) * K + j];
      if (S == 0 || S == n - 1) {
        // The huge cost pins both end stations to offset 0, so the repaired edge still meets the
        // page corners.
        c = o == 0 ? 0.0 : 1e6;
        // Evidence still matters for the statistics of interior stations only.
        continue;
      }
      const cv::Point2f p = edge[S] + static_cast<float>(o) * N[S];
      double score = 0.0;
      const bool ev = evidenceAt(grey, p, T[S], N[S], s, &score);
      evidence[static_cast<size_t>(S) * K + j] = ev;
      if (ev) {
        double g = 0.0;
        // The shoulder probes start 3s away and respond broadly. The gradient term adds the median
        // step between points just s inside and s outside, which favours the candidate sitting
        // right on the brightness change.
        if (useGradient) {
          std::vector<float> diffs;
          for (int k = -3; k <= 3; ++k) {
            const cv::Point2f q = p + static_cast<float>(k) * s * T[S];
            const cv::Point2f a = q + s * N[S], b = q - s * N[S];
            if (!inShoulderBounds(grey, a) || !inShoulderBounds(grey, b)) continue;
            diffs.push_back(bilinear(grey, a) - bilinear(grey, b));
          }
          if (!diffs.empty()) g = std::clamp(static_cast<double>(upperMedian(diffs)), 0.0, 100.0);
        }
        // Evidence makes the cost negative, so supported candidates attract the path, with a
        // slight pull towards the old edge. With s = 1, an offset of 10 and a score of 90, the
        // cost is -89.8 without the gradient term.
        c = std::abs(o) * 0.02 / s - (score + g);
      } else {
        c = std::abs(o) * 0.1 / s + 80.0;
      }
      // Caps the cost of staying put at 30, while a moved candidate without evidence costs over
      // 80. Where nothing is supported, the path therefore tends to keep the original position.
      if (o == 0) c = std::min(c, 30.0);
    }
  const std::vector<int> choice = cheapestPath(cost, n, K, step, s);

  const int m = n - 4;
  int ev = 0, displaced = 0, noNear = 0, strong = 0;
  std::vector<double> improvements;
  const int nearLimit = static_cast<int>(std::ceil(tol));
  for (int S = 2; S <= n - 3; ++S) {
    const int o = choice[S] - h;
    const bool e = evidence[static_cast<size_t>(S) * K + choice[S]];
    if (e) ++ev;
    if (e && std::abs(o) > tol) ++displaced;
    bool near = false;
    // Looks for evidence anywhere within the tolerance of the old edge, not just at the chosen
    // offset. A station without any is one where the old edge itself is contradicted.
    for (int j = std::max(0, h - nearLimit); j <= std::min(K - 1, h + nearLimit) && !near; ++j)
      near = evidence[static_cast<size_t>(S) * K + j] != 0;
    if (!near) ++noNear;
    result.maxDisplacement = std::max(result.maxDisplacement, static_cast<double>(std::abs(o)));
    if (useGradient && e) {
      // Improvement is the cost of the old position minus the cost of the chosen one. A station is
      // strong when it also moved by more than 3s, so small shifts do not count towards the second
      // way to pass.
      const double imp = cost[static_cast<size_t>(S) * K + h] - cost[static_cast<size_t>(S) * K + choice[S]];
      improvements.push_back(imp);
      if (std::abs(o) > 3 * s && imp > 10) ++strong;
    }
  }
  result.evidenceFraction = static_cast<double>(ev) / m;
  result.displacedFraction = static_cast<double>(displaced) / m;
  result.noNearEvidenceFraction = static_cast<double>(noNear) / m;
  // Finding a good line is not enough to move the edge. Over a quarter of the stations must lack
  // evidence near the old edge, and over a quarter must have moved beyond the tolerance.
  bool pass = result.evidenceFraction >= 0.9 && result.noNearEvidenceFraction > 0.25 && result.displacedFraction > 0.25;
  // In gradient mode a well-supported line may also pass when at least half of the stations are
  // strong and the median improvement exceeds 10, even if the old edge had some evidence nearby.
  if (!pass && result.evidenceFraction >= 0.9 && useGradient && strong >= 0.5 * m && !improvements.empty()) {
    std::nth_element(improvements.begin(), improvements.begin() + static_cast<std::ptrdiff_t>(improvements.size() / 2),
                     improvements.end());
    pass = improvements[improvements.size() / 2] > 10;
  }
  if (!pass) return result;
  std::vector<cv::Point2f> P(n);
  for (int i = 0; i < n; ++i) P[i] = edge[i] + static_cast<float>(choice[i] - h) * N[i];
  out[0] = edge[0];
  out[n - 1] = edge[n - 1];
  out[1] = P[1];
  out[n - 2] = P[n - 2];
  // Smooths each point with its neighbours: offsets of 10, 20 and 10 on a straight edge give 16.
  // The end points keep their old place and the points next to them keep their unsmoothed choice.
  for (int i = 2; i <= n - 3; ++i) out[i] = 0.2f * P[i - 1] + 0.6f * P[i] + 0.2f * P[i + 1];
  int passes = 0;
  // Smoothing moves points off the candidates that were tested, so the evidence is measured again
  // with tangents taken from the new line. Less than 90 percent support discards the whole
  // proposal.
  for (int i = 2; i <= n - 3; ++i) {
    const cv::Point2f t = out[i + 1] - out[i - 1];
    const double tl = cv::norm(t);
    if (tl < 1e-6) continue;
    const cv::Point2f u = t * static_cast<float>(1.0 / tl);
    if (evidenceAt(grey, out[i], u, cv::Point2f(-u.y, u.x), s, nullptr)) ++passes;
  }
  result.supportFraction = static_cast<double>(passes) / m;
  if (result.supportFraction >= 0.9) {
    result.accepted = true;
  } else {
    out = edge;
  }
  return result;
}

// Replaces the surface only after the new edge, the ink check and the folding check have all
// passed. Each earlier return, and an exception from a check, leaves the caller's surface as it
// was, with the outcome in the flags and message.
SourceBoundaryResult refine(const cv::Mat& image, const PageGeometry& geometry, BookPageSurface& surface) {
  const auto start = std::chrono::steady_clock::now();
  SourceBoundaryResult result;
  const auto done = [&](const std::string& message) {
    result.message = message;
    result.elapsedMs = msSince(start);
    return result;
  };
  if (!surface.automaticEdges) {
    result.retained = true;
    return done("Explicit physical curves retained unchanged");
  }
  if (image.empty() || image.type() != CV_8UC3) return done("Source-boundary evidence requires BGR8 original");
  try {
    const cv::Mat grey = greyOf(image);
    PageGeometry working = withSurfaceEdges(geometry, surface);
    result.edges[2] = refineEdge(grey, surface.edges[2], working.edges[2], false);
    if (!result.edges[2].accepted) return done("No broad reliable original-source edge contradiction");
    BookPageSurface candidate = buildPageSurface(image, working);
    result.excludedInkFraction = excludedSourceInkFraction(image, geometry, candidate);
    // A proposal that would leave more than 0.2 percent of the ink outside the page is dropped,
    // since the evidence for a new edge does not outweigh losing content.
    if (result.excludedInkFraction > 0.002) {
      result.inkRejected = true;
      return done("Source-supported proposal rejects credible source ink; old physical edges retained");
    }
    guardNonfolding(image, candidate);
    // buildPageSurface starts a new surface, so these values are carried over by hand. This must
    // happen before the move below replaces the old surface.
    candidate.automaticEdges = surface.automaticEdges;
    candidate.maxResidual = surface.maxResidual;
    candidate.note = surface.note + "; unreliable automatic edge bow repaired from continuous original-source paper shoulders";
    surface = std::move(candidate);
    result.applied = true;
    return done("Continuous original-source edge proposal passes ink and nonfolding physical-domain guards");
  } catch (const std::exception& e) {
    result.failed = true;
    return done(std::string("Original physical edges retained: ") + e.what());
  }
}

// ---- paired spread bottom ---------------------------------------------------

double sample(const cv::Mat& grey, cv::Point2d p) {
  // Unlike bilinear, this accepts points outside the image and reads missing pixels as 0. The
  // negated comparisons also turn away NaN. Positions are rounded to 1/32 pixel: x = 10.3 becomes
  // 330, which is pixel 10 with weight 0.3125.
  if (grey.type() != CV_8UC1 || !(std::abs(p.x) < 1e9) || !(std::abs(p.y) < 1e9)) return 0.0;
  const long fx = std::lrint(p.x * 32.0), fy = std::lrint(p.y * 32.0);
  const long x0 = fx >> 5, y0 = fy >> 5;
  const double wx = static_cast<double>(fx & 31) / 32.0, wy = static_cast<double>(fy & 31) / 32.0;
  const auto at = [&](long x, long y) -> double {
    if (x < 0 || y < 0 || x >= grey.cols || y >= grey.rows) return 0.0;
    return grey.at<uchar>(static_cast<int>(y), static_cast<int>(x));
  };
  return (at(x0, y0) * (1 - wx) + at(x0 + 1, y0) * wx) * (1 - wy) + (at(x0, y0 + 1) * (1 - wx) + at(x0 + 1, y0 + 1) * wx) * wy;
}

namespace {
// Averages the two middle values for an even count, where upperMedian takes the higher one, so the
// two evidence tests can differ slightly. It sorts v and needs at least one value.
double trueMedian(std::vector<double>& v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}
}  // namespace

// Applies the same thresholds as shoulderEvidence, but here n must point out of the page, the
// reverse of shoulders. Probes outside the image count as 0 and do not reject the point. The score
// is filled in even when supported is false.
PaperEvidence paperEvidence(const cv::Mat& grey, cv::Point2d p, cv::Point2d t, cv::Point2d n, double s) {
  std::vector<double> ni, no, fi, fo;
  for (int g = -6; g <= 6; ++g) {
    const cv::Point2d q = p + 1.5 * g * s * t;
    ni.push_back(sample(grey, q - 3 * s * n));
    no.push_back(sample(grey, q + 3 * s * n));
    for (int m = 7; m <= 13; m += 2) {
      fi.push_back(sample(grey, q - m * s * n));
      fo.push_back(sample(grey, q + m * s * n));
    }
  }
  const double a = trueMedian(ni), b = trueMedian(no), c = trueMedian(fi), d = trueMedian(fo);
  PaperEvidence e;
  e.supported = a >= 145 && c >= 155 && a - b >= 8 && c - d >= 12;
  e.score = std::min(100.0, a - b) + 0.25 * std::min(65.0, c - d);
  return e;
}

// Adds the point only if it continues forward from the chosen end. With a last segment of (0, 10),
// a point 1 across and 5 further down gives a dot product of 50 and is added. A point level with
// the end or behind it returns false and leaves the edge unchanged.
bool extendInner(std::vector<cv::Point2f>& edge, cv::Point2f point, bool atFront) {
  if (edge.size() < 2) return false;
  const cv::Point2f f = atFront ? edge.front() : edge.back();
  const cv::Point2f e = atFront ? edge[1] : edge[edge.size() - 2];
  if ((point - f).dot(f - e) <= 0) return false;
  if (atFront)
    edge.insert(edge.begin(), point);
  else
    edge.push_back(point);
  return true;
}

// Repairs the bottoms of two facing pages as one line, so that they keep a common point at the
// spine. It searches outward and inward from the straight chord between the outer bottom corners,
// not from the existing edges. detection is assigned at the very end, after both pages pass.
SpreadBottomResult refineSpreadBottom(const cv::Mat& image, DetectionResult& detection) {
  const auto start = std::chrono::steady_clock::now();
  SpreadBottomResult r;
  const auto done = [&](const std::string& message) {
    r.message = message;
    r.elapsedMs = msSince(start);
    return r;
  };
  if (detection.partial) {
    r.partialRetained = true;
    return done("Known partial visible range retained");
  }
  if (image.empty() || image.type() != CV_8UC3 || image.size() != detection.sourceSize || !detection.ok ||
      detection.pages.size() != 2 || detection.spine.size() < 4) {
    r.ineligible = true;
    return done("Paired source-bottom evidence requires complete original BGR8 detector geometry");
  }
  for (const auto& page : detection.pages) {
    if (!page.analysisInnerEdge.empty() || page.analysisInnerEdgeIndex >= 0) {
      r.retained = true;
      return done("Existing analysis/retarget material retained");
    }
    for (const auto& e : page.edges)
      if (e.size() < 2 || e.size() > 2048) {
        r.ineligible = true;
        return done("Paired materialized four-edge geometry is required");
      }
  }
  const auto& leftInner = detection.pages[0].edges[1];
  const auto& rightInner = detection.pages[1].edges[3];
  if (leftInner.size() != rightInner.size()) {
    r.ineligible = true;
    return done("Paired bottom repair requires one established shared inner source locus");
  }
  // The left page's inner edge and the right page's run in opposite directions, so one is read
  // backwards. Points must agree within 0.01 pixel, since both edges later get the same new end
  // point.
  for (size_t i = 0; i < leftInner.size(); ++i)
    if (cv::norm(leftInner[i] - rightInner[rightInner.size() - 1 - i]) > 0.01) {
      r.ineligible = true;
      return done("Paired inner curves do not represent the same shared source material");
    }
  try {
    const cv::Mat grey = greyOf(image);
    const auto& lb = detection.pages[0].edges[2];
    const auto& rb = detection.pages[1].edges[2];
    // Both bottoms run right to left, so U is the outer left corner and S the outer right one. The
    // remaining ends, lb.front() and rb.back(), meet at the spine.
    const cv::Point2d U(lb.back().x, lb.back().y), S(rb.front().x, rb.front().y);
    const cv::Point2d V = S - U;
    const double X = std::hypot(V.x, V.y);
    if (X < 100) throw std::runtime_error("Paired bottom span lacks usable source material");
    const cv::Point2d d = V / X;
    cv::Point2d C(0, 0);
    for (const auto& page : detection.pages)
      for (const auto& c : page.corners) C += cv::Point2d(c.x, c.y);
    C *= 1.0 / 8.0;
    const cv::Point2d M = (U + S) * 0.5;
    // Chooses the normal that points away from the mean of the eight page corners, so n leads out
    // of the page even in a rotated photograph. With d = (1, 0) and the centre above the chord, n
    // is (0, 1).
    const cv::Point2d n = cv::Point2d(-d.y, d.x).dot(C - M) > 0 ? cv::Point2d(d.y, -d.x) : cv::Point2d(-d.y, d.x);
    cv::Vec4f line;
    cv::fitLine(detection.spine, line, cv::DIST_HUBER, 0, 0.01, 0.01);
    const double vx = line[0], vy = line[1], x0 = line[2], y0 = line[3];
    const double den = V.x * vy - V.y * vx;
    if (std::abs(den) < 1e-6) throw std::runtime_error("Source guide does not cross the paired bottom band");
    // Solves where the fitted spine line crosses the chord, with c as the fraction from U to S.
    // den is near zero when the two are parallel, which the test above has ruled out.
    const double c = ((x0 - U.x) * vy - vx * (y0 - U.y)) / den;
    // Written as a negation so that NaN is rejected too. A crossing too close to either corner
    // would leave one page with hardly any bottom edge.
    if (!(c > 0.15 && c < 0.85)) throw std::runtime_error("Common source-spine position lacks paired bottom correspondence");
    std::vector<cv::Point2d> P(129), Q(129);
    const auto along = [](const std::vector<cv::Point2f>& e, double param) {
      const double pos = std::clamp(param, 0.0, 1.0) * static_cast<double>(e.size() - 1);
      const size_t lo = std::min(static_cast<size_t>(pos), e.size() - 1), hi = std::min(lo + 1, e.size() - 1);
      const double f = pos - static_cast<double>(lo);
      return cv::Point2d(e[lo].x * (1 - f) + e[hi].x * f, e[lo].y * (1 - f) + e[hi].y * f);
    };
    for (int i = 0; i <= 128; ++i) {
      // P holds 129 stations on the chord, with 64 always at the spine crossing, whatever the page
      // widths. Q samples the current bottoms at matching stations. The parameter runs backwards
      // because the edges go right to left while the stations go left to right.
      P[i] = i <= 64 ? U + (c * i / 64.0) * V : U + (c + (1 - c) * (i - 64) / 64.0) * V;
      Q[i] = i <= 64 ? along(lb, 1.0 - i / 64.0) : along(rb, 1.0 - (i - 64) / 64.0);
    }
    const double s = std::min(image.rows, image.cols) / 1200.0;
    const cv::Point2d oldEnd((lb.front().x + rb.back().x) * 0.5, (lb.front().y + rb.back().y) * 0.5);
    r.oldCommonEndpoint = cv::Point2f(static_cast<float>(oldEnd.x), static_cast<float>(oldEnd.y));
    r.commonEndpointSupported = paperEvidence(grey, oldEnd, d, n, s).supported;
    int unsupported[2] = {0, 0};
    // Each page is judged on 61 stations, which skip the area around the outer corners and the
    // spine.
    for (int i = 2; i <= 62; ++i) unsupported[0] += paperEvidence(grey, Q[i], d, n, s).supported ? 0 : 1;
    for (int i = 66; i <= 126; ++i) unsupported[1] += paperEvidence(grey, Q[i], d, n, s).supported ? 0 : 1;
    r.unsupportedBefore = {unsupported[0] / 61.0, unsupported[1] / 61.0};
    // The worse page decides. With 61 stations, 15 unsupported ones (0.246) still keep the old
    // bottom, while 16 (0.262) start the search.
    if (std::max(r.unsupportedBefore[0], r.unsupportedBefore[1]) <= 0.25)
      return done("Already source-supported paired bottom retained");
    const double sides = (pageEdgeLength(detection.pages[0].edges[1]) + pageEdgeLength(detection.pages[0].edges[3]) +
                          pageEdgeLength(detection.pages[1].edges[1]) + pageEdgeLength(detection.pages[1].edges[3])) /
                         4.0;
    // The search depth follows the mean length of the four side edges: 1000 pixels give H = 120
    // and 241 candidates. The limit on K below bounds both the cost table and the number of
    // evidence tests.
    int H = detail::roundEven(0.12 * sides);
    if (H < 5) H = 4;
    const int K = 2 * H + 1;
    if (K > 8192) throw std::runtime_error("Paired source search exceeds bounded resource limit");
    // Uses the narrower page's station spacing. With X = 1280 and c = 0.5 the stations are 10
    // pixels apart and the step is 12.
    const int step = std::max(1, detail::roundEven(1.2 * std::min(c * X, (1 - c) * X) / 64.0));
    std::vector<double> cost(129 * static_cast<size_t>(K));
    for (int i = 0; i <= 128; ++i) {
      if (i % 16 == 0) processingCheckpoint();
      for (int k = 0; k < K; ++k) {
        const int o = k - H;
        double& cst = cost[static_cast<size_t>(i) * K + k];
        if (i == 0 || i == 128) {
          cst = o == 0 ? 0.0 : 1e6;
          continue;
        }
        const PaperEvidence e = paperEvidence(grey, P[i] + o * n, d, n, s);
        // Same costs as in refineEdge without the gradient, but offset 0 gets no discount here,
        // because the chord is merely a baseline and not the existing edge.
        cst = e.supported ? std::abs(o) * 0.02 / s - e.score : std::abs(o) * 0.1 / s + 80.0;
      }
    }
    const std::vector<int> choice = cheapestPath(cost, 129, K, step, s);
    std::vector<cv::Point2d> B(129), Bs(129);
    for (int i = 0; i <= 128; ++i) B[i] = P[i] + (choice[i] - H) * n;
    Bs[0] = U;
    Bs[128] = S;
    Bs[1] = B[1];
    Bs[127] = B[127];
    // Station 64 is smoothed like its neighbours, across the spine, so the line has no break
    // between the pages. The outer corners stay at U and S.
    for (int i = 2; i <= 126; ++i) Bs[i] = 0.2 * B[i - 1] + 0.6 * B[i] + 0.2 * B[i + 1];
    r.newCommonEndpoint = cv::Point2f(static_cast<float>(Bs[64].x), static_cast<float>(Bs[64].y));
    r.commonEndpointShift = cv::norm(r.newCommonEndpoint - r.oldCommonEndpoint);
    int supported[2] = {0, 0};
    for (int i = 2; i <= 62; ++i) supported[0] += paperEvidence(grey, Bs[i], d, n, s).supported ? 1 : 0;
    for (int i = 66; i <= 126; ++i) supported[1] += paperEvidence(grey, Bs[i], d, n, s).supported ? 1 : 0;
    r.supportAfter = {supported[0] / 61.0, supported[1] / 61.0};
    if (r.supportAfter[0] < 0.9 || r.supportAfter[1] < 0.9 || !paperEvidence(grey, Bs[64], d, n, s).supported)
      return done("Whole paired paper/table boundary lacks continuous final source support");
    // The spine point must move by more than 0.8 percent of the shorter side, held between 2 and
    // 24 pixels, and the old point must lack paper evidence. Otherwise the existing bottoms stay.
    if (r.commonEndpointShift <= std::clamp(0.008 * std::min(image.rows, image.cols), 2.0, 24.0) ||
        r.commonEndpointSupported)
      return done("Existing common paper-bottom material retained");
    DetectionResult proposal = detection;
    auto& leftBottom = proposal.pages[0].edges[2];
    auto& rightBottom = proposal.pages[1].edges[2];
    leftBottom.clear();
    rightBottom.clear();
    // Writes the stations in reverse to restore the right-to-left order that other code relies on.
    // Both pages include station 64, so their common end point is identical.
    for (int i = 64; i >= 0; --i) leftBottom.emplace_back(static_cast<float>(Bs[i].x), static_cast<float>(Bs[i].y));
    for (int i = 128; i >= 64; --i) rightBottom.emplace_back(static_cast<float>(Bs[i].x), static_cast<float>(Bs[i].y));
    // The left inner edge ends at the bottom and the right one starts there, so the same point
    // goes to the back of one and the front of the other. This keeps the two edges mirror images.
    if (!extendInner(proposal.pages[0].edges[1], r.newCommonEndpoint, false) ||
        !extendInner(proposal.pages[1].edges[3], r.newCommonEndpoint, true)) {
      r.ineligible = true;
      return done("New paper bottom does not extend the observed inner source locus");
    }
    const SpreadGutterEvidence legacy = analyzeSpreadGutter(image, detection);
    const SpreadGutterEvidence fresh = analyzeSpreadGutter(image, proposal);
    r.legacyCreaseVerified = legacy.ok;
    r.proposalCreaseVerified = fresh.ok;
    // A crease that was verified with the old geometry must still be verified with the new one. If
    // neither verifies, the repair may go on.
    if (legacy.ok && !fresh.ok) {
      r.ineligible = true;
      return done("Paired proposal would invalidate verified legacy crease evidence");
    }
    // The crease mask belongs to the geometry it was measured with, so the old one is replaced or,
    // without a new verification, cleared.
    for (auto& page : proposal.pages) page.creaseMask = fresh.ok ? fresh.creaseMask : cv::Mat();
    // The pages are checked one after the other, but a failure on either rejects both, because a
    // repaired page beside an old one would no longer share the end point.
    for (int p = 0; p < 2; ++p) {
      const BookPageSurface surface = buildPageSurface(image, proposal.pages[p]);
      r.pageInkFraction[p] = excludedSourceInkFraction(image, proposal.pages[p], surface);
      r.excludedInkFraction = std::max(r.excludedInkFraction, r.pageInkFraction[p]);
      if (r.pageInkFraction[p] > 0.002) {
        r.inkRejected = true;
        return done("Whole paired proposal excludes credible original source ink");
      }
      guardNonfolding(image, surface);
    }
    detection = std::move(proposal);
    r.applied = true;
    return done(
        "Continuous paired source-paper bottom and common endpoint verified; observed inner locus, source ink and "
        "nonfolding domain retained");
  } catch (const std::exception& e) {
    r.failed = true;
    return done(std::string("Legacy paired material retained: ") + e.what());
  } catch (...) {
    r.failed = true;
    return done("Legacy paired material retained after optional source-evidence exception");
  }
}

// ---- verified bottom selection ----------------------------------------------

void keepVerifiedComponents(cv::Mat& selection, const cv::Mat& exterior, int minimum) {
  // Removes the 8-connected parts of selection that overlap exterior in fewer than minimum pixels.
  // A part that passes is kept whole, including pixels that exterior does not cover. Both masks
  // must have the same size, and label 0 is the background.
  cv::Mat labels;
  const int count = cv::connectedComponents(selection, labels, 8, CV_32S);
  std::vector<int> hits(static_cast<size_t>(count), 0);
  for (int y = 0; y < labels.rows; ++y) {
    if (y % 32 == 0) processingCheckpoint();
    const int* l = labels.ptr<int>(y);
    const uchar* e = exterior.ptr<uchar>(y);
    for (int x = 0; x < labels.cols; ++x)
      if (l[x] > 0 && e[x]) ++hits[static_cast<size_t>(l[x])];
  }
  for (int y = 0; y < labels.rows; ++y) {
    if (y % 32 == 0) processingCheckpoint();
    const int* l = labels.ptr<int>(y);
    uchar* sel = selection.ptr<uchar>(y);
    for (int x = 0; x < labels.cols; ++x)
      if (l[x] > 0 && hits[static_cast<size_t>(l[x])] < minimum) sel[x] = 0;
  }
}

// Without strict it returns the background mask from verifiedBottomExterior and needs an accepted
// new edge and the ink check. With strict it can also work from the unrefined surface, skips the
// ink check, and returns whole areas of the band below the page. supportCore is filled just in
// strict mode and is empty after a failure. An empty result means nothing was verified.
cv::Mat verifiedBottomSelection(const cv::Mat& image, const PageGeometry& geometry, bool strict, cv::Mat* supportCore) {
  if (supportCore) supportCore->release();
  try {
    if (image.empty() || image.type() != CV_8UC3) return cv::Mat();
    const BookPageSurface base = buildPageSurface(image, geometry);
    if (base.edges[2].size() < 5) return cv::Mat();
    const cv::Mat grey = greyOf(image);
    PageGeometry working = withSurfaceEdges(geometry, base);
    const EdgeRefinement found = refineEdge(grey, base.edges[2], working.edges[2], true);
    if (!found.accepted && !strict) return cv::Mat();
    const BookPageSurface refined = found.accepted ? buildPageSurface(image, working) : base;
    if (!strict && excludedSourceInkFraction(image, geometry, refined) > 0.002) return cv::Mat();
    guardNonfolding(image, refined);
    cv::Mat exterior = verifiedBottomExterior(image, geometry, refined);
    if (exterior.empty() || !strict) return exterior;
    const float s = static_cast<float>(std::min(image.rows, image.cols)) / 1200.f;
    cv::Mat selection = cv::Mat::zeros(image.size(), CV_8U);
    // Starts from the whole band, with the same 8 percent depth, and removes the page support
    // grown by k pixels, so the selection keeps a small gap from the page. At s = 1, k is 1 and
    // the kernel is 3 by 3.
    fillBottomBand(selection, refined.edges[2], 0.08f * static_cast<float>(std::min(image.rows, image.cols)));
    const int k = std::max(1, static_cast<int>(std::ceil(0.5f * s)));
    cv::Mat grown;
    cv::dilate(refined.support, grown, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * k + 1, 2 * k + 1)));
    selection.setTo(0, grown);
    // exterior serves as proof, not as the result: an area of the band survives when at least 100
    // of its pixels were verified as background.
    keepVerifiedComponents(selection, exterior, 100);
    if (supportCore) {
      // Shrinks the support to pixels well inside the page. At s = 1, kc is 2, so the kernel is 5
      // by 5 and about two pixels are lost at the border.
      const int kc = std::max(1, static_cast<int>(std::ceil(1.2f * s)));
      cv::erode(refined.support, *supportCore,
                cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * kc + 1, 2 * kc + 1)));
    }
    return selection;
  } catch (const ProcessingStopped&) {
    // Passes a stop on to the caller, where an empty mask would read as a page without a verified
    // bottom.
    throw;
  } catch (const std::exception&) {
    if (supportCore) supportCore->release();
    return cv::Mat();
  }
}

}  // namespace varnel::bookscan::source_boundary
