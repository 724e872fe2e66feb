// Moves the inner border of an accepted analysis grid onto the paper's
// physical inner edge by stretching only the blank margin next to the
// gutter, and only where the photograph shows no ink in the cells that
// change. The text field of the page is never touched.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "bookscan/surface/page_surface_internal.h"
#include "bookscan/control/processing.h"

namespace varnel::bookscan {
namespace {

std::string fixed6(double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof(buffer), "%.6f", v);
  return buffer;
}

// Bilinear lookup by fractions of the grid, with 0 the first node and 1 the last. With 5 rows a
// rowFrac of 0.375 gives rp = 1.5, halfway between rows 1 and 2. Fractions outside 0..1 are
// clamped, and on the last row or column the second neighbour falls back to the node itself.
cv::Vec2f sampleFraction(const cv::Mat& g, float rowFrac, float colFrac) {
  const float rp = std::clamp(rowFrac, 0.f, 1.f) * static_cast<float>(g.rows - 1);
  const float cp = std::clamp(colFrac, 0.f, 1.f) * static_cast<float>(g.cols - 1);
  const int r0 = std::min(static_cast<int>(rp), g.rows - 1), c0 = std::min(static_cast<int>(cp), g.cols - 1);
  const int r1 = std::min(r0 + 1, g.rows - 1), c1 = std::min(c0 + 1, g.cols - 1);
  const float fr = rp - static_cast<float>(r0), fc = cp - static_cast<float>(c0);
  const cv::Vec2f* a = g.ptr<cv::Vec2f>(r0);
  const cv::Vec2f* b = g.ptr<cv::Vec2f>(r1);
  return (a[c0] * (1 - fc) + a[c1] * fc) * (1 - fr) + (b[c0] * (1 - fc) + b[c1] * fc) * fr;
}

// Grid values run from -1 to 1 across the page: -1 becomes pixel 0 and 1 becomes width - 1 or
// height - 1, before m takes the point to the photograph.
cv::Point2f toSource(const cv::Matx33d& m, cv::Vec2f uv, cv::Size pageSize) {
  return transform(m, cv::Point2f((uv[0] + 1.0f) * 0.5f * static_cast<float>(pageSize.width - 1),
                                  (uv[1] + 1.0f) * 0.5f * static_cast<float>(pageSize.height - 1)));
}

// Grid position of edge node i at step j inward, for a grid of rows x cols.
cv::Point edgeNode(int e, int i, int j, int rows, int cols) {
  // Edges 0 to 3 are top, right, bottom and left, walked clockwise, so i runs right to left along
  // the bottom and upward along the left side. The result is (column, row): edge 1 with i = 2, j =
  // 1 in a grid of 5 columns is (3, 2).
  switch (e) {
    case 0: return cv::Point(i, j);
    case 1: return cv::Point(cols - 1 - j, i);
    case 2: return cv::Point(cols - 1 - i, rows - 1 - j);
    default: return cv::Point(j, rows - 1 - i);
  }
}

// The whole part of t selects the segment and the rest the position on it: 2.25 lies a quarter of
// the way from point 2 to point 3. The last segment also serves t = count - 1, giving the end
// point. Needs at least two points.
cv::Point2f polylineAt(const std::vector<cv::Point2f>& line, double t) {
  const int count = static_cast<int>(line.size());
  const int seg = std::clamp(static_cast<int>(t), 0, count - 2);
  const float f = static_cast<float>(std::clamp(t - seg, 0.0, 1.0));
  return line[static_cast<size_t>(seg)] * (1 - f) + line[static_cast<size_t>(seg) + 1] * f;
}

}  // namespace

// Works on a refined copy of the grid. It finds how deep the physical edge cuts into the page at
// each node along the inner edge, then tries margin widths until one gives a valid grid whose
// changed cells hold no ink. Returns the input grid itself, sharing its pixels, when there is
// nothing to move, and throws when no width works.
BoundaryGridResult retargetInnerBlankMargin(const cv::Mat& image, const PageGeometry& page,
                                            const BookPageSurface& analysisSurface,
                                            const BookPageSurface& physicalSurface, const cv::Mat& grid,
                                            const cv::Matx33d& m, cv::Size pageSize,
                                            std::vector<cv::Vec2f>* conflictSegments) {
  // Cleared up front so that early returns report no conflicts. After a final rejection it holds
  // the ink intervals, if ink was found.
  if (conflictSegments) conflictSegments->clear();
  // A stopped run must surface as a stop, not as a failed grid validation.
  processingCheckpoint();
  BoundaryGridResult result;
  std::string message;
  if (!validatePageGrid(grid, m, pageSize, image.size(), &result.areaRatio, &message))
    throw std::runtime_error("Unvalidated analysis mesh before gutter retarget: " + message);
  if (page.analysisInnerEdge.empty()) {
    result.grid = grid;
    result.note = "Single analysis/sampling domain unchanged";
    return result;
  }
  const int e = page.analysisInnerEdgeIndex;
  if (e < 0 || e > 3 || grid.type() != CV_32FC2 || grid.rows < 2 || grid.cols < 2)
    throw std::runtime_error("Invalid two-domain gutter retarget contract");
  const auto& anaEdge = analysisSurface.edges[static_cast<size_t>(e)];
  const auto& physEdge = physicalSurface.edges[static_cast<size_t>(e)];
  // Points with the same index on both edges stand for the same spot on the paper. One parameter t
  // is later applied to both lines, which needs equal counts.
  if (anaEdge.size() != physEdge.size())
    throw std::runtime_error("Analysis/physical inner edges lack node material correspondence");
  if (anaEdge.size() < 2) throw std::runtime_error("Invalid two-domain gutter retarget contract");
  if (cv::norm(anaEdge.front() - physEdge.front()) > 0.01 || cv::norm(anaEdge.back() - physEdge.back()) > 0.01)
    throw std::runtime_error("Gutter retarget may not move visible page corners");

  processingStage("gutter-retarget");

  // Refinement factor from 1 to 4, limited so that refining beyond 1 stays within 640 cells across
  // and 960 down. A grid of 321 x 321 nodes gives min(640 / 320, 960 / 320) = 2, hence 641 x 641
  // nodes.
  const int f = std::clamp(std::min(640 / (grid.cols - 1), 960 / (grid.rows - 1)), 1, 4);
  const int rowsR = (grid.rows - 1) * f + 1, colsR = (grid.cols - 1) * f + 1;
  // R holds the refined grid values and S the same nodes in photograph pixels. Both stay unchanged
  // as the baseline for every attempt.
  cv::Mat R(rowsR, colsR, CV_32FC2), S(rowsR, colsR, CV_32FC2);
  for (int r = 0; r < rowsR; ++r) {
    if (r % 32 == 0) processingCheckpoint();
    for (int c = 0; c < colsR; ++c) {
      const cv::Vec2f v = sampleFraction(grid, static_cast<float>(r) / static_cast<float>(rowsR - 1),
                                         static_cast<float>(c) / static_cast<float>(colsR - 1));
      R.at<cv::Vec2f>(r, c) = v;
      const cv::Point2f q = toSource(m, v, pageSize);
      S.at<cv::Vec2f>(r, c) = cv::Vec2f(q.x, q.y);
    }
  }

  // Material correspondence of the coarse inner-edge nodes.
  const int n = (e == 0 || e == 2) ? grid.cols : grid.rows;
  const int count = static_cast<int>(anaEdge.size());
  std::vector<double> coarseT(static_cast<size_t>(n));
  double largest = 0.0;
  for (int i = 0; i < n; ++i) {
    const cv::Point node = edgeNode(e, i, 0, grid.rows, grid.cols);
    const cv::Point2f q = toSource(m, grid.at<cv::Vec2f>(node), pageSize);
    // Projects the node onto the analysis edge and keeps the nearest spot as segment index plus
    // fraction.
    double best = 1e300, bestT = 0.0;
    for (int k = 0; k + 1 < count; ++k) {
      const cv::Point2f a = anaEdge[static_cast<size_t>(k)], b = anaEdge[static_cast<size_t>(k) + 1];
      const cv::Point2f ab = b - a;
      const double len2 = static_cast<double>(ab.x) * ab.x + static_cast<double>(ab.y) * ab.y;
      // A segment of almost no length has no direction to project on and would divide by zero.
      if (std::sqrt(len2) < 1e-8) continue;
      const double fr = std::clamp(static_cast<double>((q - a).dot(ab)) / len2, 0.0, 1.0);
      const double d = std::hypot(q.x - (a.x + fr * ab.x), q.y - (a.y + fr * ab.y));
      if (d < best) {
        best = d;
        bestT = k + fr;
      }
    }
    // Half a pixel is the limit for a border node to count as lying on the edge. It also trips
    // when every segment was skipped, as best then keeps its start value.
    if (best > 0.5) throw std::runtime_error("Accepted analysis mesh leaves its declared inner edge");
    coarseT[static_cast<size_t>(i)] = bestT;
    largest = std::max(largest, cv::norm(polylineAt(physEdge, bestT) - polylineAt(anaEdge, bestT)));
  }
  const int N = (n - 1) * f + 1;
  std::vector<double> mat(static_cast<size_t>(N));
  std::vector<cv::Point2f> delta(static_cast<size_t>(N));
  for (int i = 0; i < N; ++i) {
    // Interpolates t between coarse nodes: with f = 4, node 6 lies halfway between coarse nodes 1
    // and 2. At the last node w is 0, so clamping hi changes nothing.
    const int lo = i / f, hi = std::min(lo + 1, n - 1);
    const double w = static_cast<double>(i % f) / f;
    const double t = coarseT[static_cast<size_t>(lo)] * (1 - w) + coarseT[static_cast<size_t>(hi)] * w;
    // Position along the edge scaled to 0..1, the unit in which ink conflicts are reported.
    mat[static_cast<size_t>(i)] = t / (count - 1);
    delta[static_cast<size_t>(i)] = polylineAt(physEdge, t) - polylineAt(anaEdge, t);
  }
  // The corner check allows a 0.01 pixel difference; zeroing the ends keeps the corners exactly in
  // place.
  delta.front() = delta.back() = cv::Point2f(0, 0);
  if (largest < 1e-4) {
    result.grid = grid;
    result.note = "Analysis and physical inner edge coincide";
    return result;
  }

  const GutterInkSupport support = buildGutterInkSupport(image, page.creaseMask);
  // Number of refined cells from the inner edge to the opposite one. The margin may use at most a
  // sixteenth of them: 640 cells allow a depth of 40.
  const int cZ = (e == 1 || e == 3) ? colsR - 1 : rowsR - 1;
  const int D0 = std::max(cZ / 16, 1);
  const auto sAt = [&](const cv::Mat& g, int i, int j) {
    const cv::Vec2f v = g.at<cv::Vec2f>(edgeNode(e, i, j, rowsR, colsR));
    return cv::Point2f(v[0], v[1]);
  };

  // Physical target line, hashed in 16 px cells.
  std::vector<cv::Point2f> T(static_cast<size_t>(N));
  // Running length of the target line, used to express a crossing as a fraction of the whole.
  std::vector<double> C(static_cast<size_t>(N), 0.0);
  for (int i = 0; i < N; ++i) {
    T[static_cast<size_t>(i)] = sAt(S, i, 0) + delta[static_cast<size_t>(i)];
    if (i > 0) C[static_cast<size_t>(i)] = C[static_cast<size_t>(i) - 1] + cv::norm(T[static_cast<size_t>(i)] - T[static_cast<size_t>(i) - 1]);
  }
  const auto cellKey = [](long long cx, long long cy) {
    // Going through uint32_t keeps negative cell numbers from spreading into the other half of the
    // key.
    return static_cast<unsigned long long>(static_cast<uint32_t>(cx)) | (static_cast<unsigned long long>(static_cast<uint32_t>(cy)) << 32);
  };
  std::unordered_map<unsigned long long, std::vector<int>> hash;
  for (int i = 1; i < N; ++i) {
    const cv::Point2f a = T[static_cast<size_t>(i) - 1], b = T[static_cast<size_t>(i)];
    // The small allowance files a segment lying on a cell border under both neighbours, so
    // rounding cannot hide it from the lookup.
    const long long x0 = static_cast<long long>(std::floor((std::min(a.x, b.x) - 0.001) / 16.0));
    const long long x1 = static_cast<long long>(std::floor((std::max(a.x, b.x) + 0.001) / 16.0));
    const long long y0 = static_cast<long long>(std::floor((std::min(a.y, b.y) - 0.001) / 16.0));
    const long long y1 = static_cast<long long>(std::floor((std::max(a.y, b.y) + 0.001) / 16.0));
    for (long long y = y0; y <= y1; ++y)
      for (long long x = x0; x <= x1; ++x) hash[cellKey(x, y)].push_back(i);
  }
  const double totalC = std::max(C.back(), 1e-9);
  // depth is the distance, in refined steps inward, at which the grid line from node i meets the
  // target line; phi is where on the target line that happens, from 0 to 1.
  std::vector<double> depth(static_cast<size_t>(N), 0.0), phi(static_cast<size_t>(N), 0.0);
  for (int i = 0; i < N; ++i) {
    if (i % 16 == 0) processingCheckpoint();
    phi[static_cast<size_t>(i)] = C[static_cast<size_t>(i)] / totalC;
    const cv::Point2f d = delta[static_cast<size_t>(i)];
    // Nodes that hardly move keep depth 0, which later gives them width 0 and leaves their line
    // untouched.
    if (cv::norm(d) >= 1e-4) {
      std::vector<cv::Point2f> across(static_cast<size_t>(D0) + 1);
      float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
      for (int s = 0; s <= D0; ++s) {
        across[static_cast<size_t>(s)] = sAt(S, i, s);
        minX = std::min(minX, across[static_cast<size_t>(s)].x);
        maxX = std::max(maxX, across[static_cast<size_t>(s)].x);
        minY = std::min(minY, across[static_cast<size_t>(s)].y);
        maxY = std::max(maxY, across[static_cast<size_t>(s)].y);
      }
      std::vector<int> candidates;
      for (long long y = static_cast<long long>(std::floor((minY - 0.001) / 16.0));
           y <= static_cast<long long>(std::floor((maxY + 0.001) / 16.0)); ++y)
        for (long long x = static_cast<long long>(std::floor((minX - 0.001) / 16.0));
             x <= static_cast<long long>(std::floor((maxX + 0.001) / 16.0)); ++x) {
          const auto it = hash.find(cellKey(x, y));
          if (it != hash.end()) candidates.insert(candidates.end(), it->second.begin(), it->second.end());
        }
      // A segment crossing several cells is found more than once, so duplicates are dropped before
      // the intersection tests.
      std::sort(candidates.begin(), candidates.end());
      candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
      double smallest = 1e300;
      cv::Point2f crossing = sAt(S, i, 0);
      for (int s = 0; s < D0; ++s) {
        const cv::Point2f P = across[static_cast<size_t>(s)], Q = across[static_cast<size_t>(s) + 1];
        for (int k : candidates) {
          const cv::Point2f A = T[static_cast<size_t>(k) - 1], B = T[static_cast<size_t>(k)];
          // Solves P + a * r = A + b * q for the two fractions. A determinant near zero means
          // parallel pieces, which are skipped.
          const cv::Point2d r(Q.x - P.x, Q.y - P.y), q(B.x - A.x, B.y - A.y), w(A.x - P.x, A.y - P.y);
          const double det = r.x * (-q.y) - r.y * (-q.x);
          if (std::abs(det) < 1e-9) continue;
          const double a = (w.x * (-q.y) - w.y * (-q.x)) / det;
          const double b = (r.x * w.y - r.y * w.x) / det;
          // The slight overshoot allowed at both ends keeps a crossing exactly at a shared node
          // from being missed by both pieces.
          if (a < -1e-6 || a > 1.000001 || b < -1e-6 || b > 1.000001) continue;
          // Keeps the crossing nearest the border: step 3 with a = 0.4 gives depth 3.4.
          if (s + a < smallest) {
            smallest = s + a;
            const double bc = std::clamp(b, 0.0, 1.0);
            phi[static_cast<size_t>(i)] = (C[static_cast<size_t>(k) - 1] + bc * (C[static_cast<size_t>(k)] - C[static_cast<size_t>(k) - 1])) / totalC;
            const float ac = static_cast<float>(std::clamp(a, 0.0, 1.0));
            crossing = P + ac * (Q - P);
          }
        }
      }
      // Without a crossing smallest is still 1e300. The search runs inward from the analysis
      // border, so a target line outside the grid or deeper than D0 ends here.
      if (smallest > D0)
        throw std::runtime_error("Physical paper edge has no monotone material intersection in the blank margin at " +
                                 std::to_string(i) + "/" + std::to_string(N - 1) + " source " + fixed6(crossing.x) + "," +
                                 fixed6(crossing.y) + " delta " + fixed6(d.x) + "," + fixed6(d.y));
      depth[static_cast<size_t>(i)] = std::max(smallest, 0.0);
    }
    // Crossings must advance strictly along the target line; otherwise neighbouring grid lines
    // would meet it in swapped order and the new border would run backwards.
    if (i > 0 && !(phi[static_cast<size_t>(i)] > phi[static_cast<size_t>(i) - 1] + 1e-8))
      throw std::runtime_error("Physical inner edge material correspondence reverses");
  }

  std::string reason = "No source-supported blank gutter margin";
  bool inkedBefore = false;
  const double factors[6] = {1.05, 1.2, 1.5, 2.0, 3.0, 4.0};
  std::vector<double> width(static_cast<size_t>(N));
  // Attempts 0 to 5 scale each node's own depth, with at least one cell; later ones use a uniform
  // width of 1 up to D0 cells. For depth 3.4, attempt 2 gives 5.1 and attempt 9 gives 4.
  for (int attempt = 0; attempt <= D0 + 5; ++attempt) {
    processingCheckpoint();
    bool skip = false;
    double minWidth = 1e30, maxWidth = 0.0;
    for (int i = 0; i < N && !skip; ++i) {
      const double dp = depth[static_cast<size_t>(i)];
      double w = 0.0;
      if (dp >= 1e-5) w = attempt <= 5 ? std::max(dp * factors[attempt], 1.0) : static_cast<double>(attempt - 5);
      width[static_cast<size_t>(i)] = w;
      if (w > 0.0) {
        // The width has to exceed the depth, or the stretch below would have no room left and the
        // cells would collapse or fold.
        if (w > D0 || w >= cZ || !(w > dp + 1e-5)) skip = true;
        minWidth = std::min(minWidth, w);
        maxWidth = std::max(maxWidth, w);
      }
    }
    if (skip) continue;
    cv::Mat newR = R.clone(), newS = S.clone();
    for (int i = 0; i < N; ++i) {
      const double w = width[static_cast<size_t>(i)];
      if (w <= 0.0) continue;
      const int steps = static_cast<int>(std::ceil(w));
      for (int j = 0; j < steps; ++j) {
        if (j == 0 && i % 32 == 0) processingCheckpoint();
        // Position in the old grid that step j now shows. For depth 2 and width 4, steps 0 to 3
        // read 2, 2.5, 3 and 3.5, and step 4 would read 4, its own place. The border thus lands on
        // the physical edge and the stretch joins the untouched part without a jump.
        const double mu = (1.0 - j / w) * depth[static_cast<size_t>(i)] + j;
        const cv::Point node = edgeNode(e, i, j, rowsR, colsR);
        float rowFrac = static_cast<float>(node.y) / static_cast<float>(rowsR - 1);
        float colFrac = static_cast<float>(node.x) / static_cast<float>(colsR - 1);
        const float across = static_cast<float>(mu / cZ);
        switch (e) {
          case 0: rowFrac = across; break;
          case 1: colFrac = 1.f - across; break;
          case 2: rowFrac = 1.f - across; break;
          default: colFrac = across; break;
        }
        // Reads the input grid rather than newR, so nodes already moved do not influence later
        // ones.
        const cv::Vec2f v = sampleFraction(grid, rowFrac, colFrac);
        newR.at<cv::Vec2f>(node) = v;
        const cv::Point2f q = toSource(m, v, pageSize);
        newS.at<cv::Vec2f>(node) = cv::Vec2f(q.x, q.y);
      }
    }
    double ratio = 0.0;
    std::string validity;
    // Stretching can still make an invalid grid in the photograph, so this runs before the
    // costlier ink test. A failure moves on to the next width.
    if (!sourceGridValid(newS, image.size(), &ratio, &validity)) {
      reason = validity;
      continue;
    }
    const int W = static_cast<int>(std::ceil(maxWidth));
    std::vector<cv::Vec2f> intervals;
    bool inked = false;
    const int alongCells = N - 1;
    for (int j = 0; j < W; ++j) {
      for (int i = 0; i < alongCells; ++i) {
        if (i == 0 && j % 16 == 0) processingCheckpoint();
        // The cell between edge nodes i, i + 1 and steps j, j + 1.
        const cv::Point corners[4] = {edgeNode(e, i, j, rowsR, colsR), edgeNode(e, i + 1, j, rowsR, colsR),
                                      edgeNode(e, i + 1, j + 1, rowsR, colsR), edgeNode(e, i, j + 1, rowsR, colsR)};
        bool moved = false;
        // Collects old and new corner positions, so the hull also covers the ground between them
        // and not just the cell's final place.
        std::vector<cv::Point2f> footprint;
        for (const auto& c : corners) {
          const cv::Vec2f a = S.at<cv::Vec2f>(c), b = newS.at<cv::Vec2f>(c);
          if (std::hypot(static_cast<double>(a[0]) - b[0], static_cast<double>(a[1]) - b[1]) > 1e-5) moved = true;
          footprint.emplace_back(a[0], a[1]);
          footprint.emplace_back(b[0], b[1]);
        }
        if (!moved) continue;
        std::vector<cv::Point2f> hull;
        cv::convexHull(footprint, hull);
        if (!gutterFootprintContainsInk(support, hull, 1)) continue;
        inked = true;
        const cv::Rect box = cv::boundingRect(hull);
        // Overwritten by each inked cell, so the text names the last one found.
        reason = "Credible source ink reaches gutter margin near " + std::to_string(box.x) + "," + std::to_string(box.y) +
                 " (" + std::to_string(box.width) + "x" + std::to_string(box.height) + " source pixels)";
        const float m0 = static_cast<float>(mat[static_cast<size_t>(i)]), m1 = static_cast<float>(mat[static_cast<size_t>(i) + 1]);
        // One interval per inked cell; the same stretch of edge can appear again from another
        // depth.
        intervals.emplace_back(std::min(m0, m1), std::max(m0, m1));
      }
    }
    if (inked) {
      // Keeps the intervals of the first attempt that met ink; later attempts change the reason
      // but not this list.
      if (!inkedBefore && conflictSegments) *conflictSegments = intervals;
      inkedBefore = true;
      continue;
    }
    // An earlier width may have left intervals here, which no longer apply once a width succeeds.
    if (conflictSegments) conflictSegments->clear();
    // The returned grid has the refined node count, not that of the input.
    result.grid = newR;
    result.areaRatio = ratio;
    result.priorScale = 1.0;
    result.note = "Physical inner edge retargeted only inside verified blank source margin (" +
                  fixed6(minWidth > 1e29 ? 0.0 : minWidth) + ".." + fixed6(maxWidth) + "/" + std::to_string(cZ) +
                  " of output width/height); accepted text field retained";
    return result;
  }
  // Carries the reason of the last attempt that reached the grid or ink test, or the initial text
  // if every width was skipped.
  throw std::runtime_error("Independent paper inner edge rejected: " + reason);
}

}  // namespace varnel::bookscan
