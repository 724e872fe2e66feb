// Editing engine of the page-geometry editor.

#include "bookscan/editor/editor_core.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "varnel/bookscan/book_pipeline.h"

namespace varnel::bookscan {
namespace {

// Turns editor state into page geometry and back: polygon checks first, then the engine that seeds
// the state, moves handles and evaluates the result. Each page is a closed loop of four edges,
// top, right, bottom and left, running clockwise on screen, and each edge ends where the next
// begins. Moves rewrite the stored boundaries and then bring arc handles, cached curve parameters
// and edit flags into line. The evaluation reads those boundaries and falls back on the detection
// for pages that were not edited. initialize has to run before handles can be moved.
constexpr double kBand = 0.01;

double cross(const cv::Point2d& a, const cv::Point2d& b) { return a.x * b.y - a.y * b.x; }

bool finite(const cv::Point2d& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

bool inBand(const cv::Point2d& p, cv::Size size) {
  return finite(p) && p.x >= -kBand && p.y >= -kBand && p.x <= size.width - 1 + kBand &&
         p.y <= size.height - 1 + kBand;
}

// Both dimensions must be at least 1, since std::clamp needs its lower bound not to exceed the
// upper.
void clampInto(Polyline& points, cv::Size size) {
  for (auto& p : points) {
    p.x = std::clamp(p.x, 0.0, static_cast<double>(size.width - 1));
    p.y = std::clamp(p.y, 0.0, static_cast<double>(size.height - 1));
  }
}

void absorb(Polyline& points, cv::Size size) {
  // Clamping is limited to polylines lying wholly within the tolerance. One point further out
  // leaves the polyline unchanged, so that later checks still see and reject it.
  if (insideImage(points, size)) clampInto(points, size);
}

double polylineLength(const Polyline& p) {
  double total = 0.0;
  for (size_t i = 1; i < p.size(); ++i) total += cv::norm(p[i] - p[i - 1]);
  return total;
}

Polyline reversed(Polyline p) {
  std::reverse(p.begin(), p.end());
  return p;
}

// Cosine of the angle between two vectors, floored denominator.
double cosine(const cv::Point2d& a, const cv::Point2d& b) {
  return a.dot(b) / std::max(cv::norm(a) * cv::norm(b), 1e-12);
}

// Requires a closed loop: each edge has two or more points and its end lies within half a pixel of
// the next edge's start, edge 3 wrapping round to edge 0.
bool physicalEdgesPass(const EdgeList& e, cv::Size size) {
  if (e.size() != 4) return false;
  for (const auto& edge : e)
    if (edge.size() < 2 || !insideImage(edge, size)) return false;
  for (int k = 0; k < 4; ++k)
    if (cv::norm(e[(k + 1) % 4].front() - e[k].back()) > 0.5) return false;
  return simpleOutline(outlineFromEdges(e));
}

bool analysisEdgePasses(const Polyline& a, int k, const EdgeList& e, cv::Size size) {
  // No points together with index -1 means that the page has no analysis edge, which is
  // acceptable. Any other combination must match an edge in point count and at both ends.
  if (a.empty() && k == -1) return true;
  if (k < 0 || k > 3 || a.size() < 2 || !insideImage(a, size) || e.size() != 4) return false;
  const Polyline& edge = e[static_cast<size_t>(k)];
  return edge.size() == a.size() && cv::norm(a.front() - edge.front()) < 0.5 &&
         cv::norm(a.back() - edge.back()) < 0.5;
}

}  // namespace

// Accepts four corners in clockwise screen order (y pointing down). Each cross product is twice
// the area of the triangle of three consecutive corners, so 4.0 demands at least two square
// pixels; sides must be 12 pixels or longer.
bool convexQuad(const Polyline& q) {
  if (q.size() != 4) return false;
  double previous = 0.0;
  for (int i = 0; i < 4; ++i) {
    const double c = cross(q[(i + 1) % 4] - q[i], q[(i + 2) % 4] - q[i]);
    // Written as a negated comparison so that NaN fails too.
    if (!(std::abs(c) >= 4.0)) return false;
    if (i > 0 && (c > 0) != (previous > 0)) return false;
    if (!(cv::norm(q[(i + 1) % 4] - q[i]) >= 12.0)) return false;
    previous = c;
  }
  // All four signs agree by now, so the last one gives the winding.
  return previous > 0;
}

// An empty polyline passes, so callers that need points must check the count themselves.
bool insideImage(const Polyline& points, cv::Size size) {
  for (const auto& p : points)
    if (!inBand(p, size)) return false;
  return true;
}

Polyline outlineFromEdges(const EdgeList& edges) {
  Polyline out;
  for (const auto& e : edges)
    if (e.size() >= 2) out.insert(out.end(), e.begin(), e.end() - 1);
  return out;
}

// Treats the points as a closed polygon and compares each pair of non-adjacent sides, so the cost
// grows with the square of the point count.
bool simpleOutline(const Polyline& p) {
  const size_t n = p.size();
  if (n < 3) return false;
  for (size_t i = 0; i < n; ++i) {
    const cv::Point2d a = p[i], b = p[(i + 1) % n];
    for (size_t j = i + 2; j < n; ++j) {
      // The first and last sides share a corner and are neighbours.
      if (i == 0 && j == n - 1) continue;
      const cv::Point2d c = p[j], d = p[(j + 1) % n];
      // The ends of each side must lie strictly on opposite sides of the other; sides that merely
      // touch or overlap along a line do not count as crossing.
      if (cross(b - a, c - a) * cross(b - a, d - a) < -1e-8 && cross(d - c, a - c) * cross(d - c, b - c) < -1e-8)
        return false;
    }
  }
  double sum = 0.0;
  for (size_t i = 0; i < n; ++i) sum += p[i].x * p[(i + 1) % n].y - p[i].y * p[(i + 1) % n].x;
  // The sum is twice the signed area, so the outline must cover more than 64 square pixels.
  return std::abs(sum) > 128.0;
}

// Uses the longer of each pair of opposite sides, rounded up: a top of 100.2 and a bottom of 98
// give a width of 101.
cv::Size outputSize(const Polyline& q) {
  if (q.size() != 4) return {0, 0};
  const double w = std::max(cv::norm(q[1] - q[0]), cv::norm(q[2] - q[3]));
  const double h = std::max(cv::norm(q[3] - q[0]), cv::norm(q[2] - q[1]));
  return {static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h))};
}

// Finds a quadrilateral around a curved outline that keeps the perspective of the given quad. The
// outline is mapped to the frame where the quad is the unit square, boxed there, and the box is
// mapped back. An empty result means that no usable quad was found.
Polyline enclosingQuad(const Polyline& outline, const Polyline& quad, cv::Size size) {
  if (outline.size() < 3 || !insideImage(outline, size) || !convexQuad(quad)) return {};
  Projective h;
  if (!Projective::quadToQuad(quad, unitSquare(), h)) return {};
  const Polyline mapped = h.map(outline);
  // Starting from the unit square means the box can grow but not shrink below the quad. An outline
  // bulging to y = -0.05 moves just the top side.
  double left = 0, top = 0, right = 1, bottom = 1;
  for (const auto& p : mapped) {
    left = std::min(left, p.x);
    top = std::min(top, p.y);
    right = std::max(right, p.x);
    bottom = std::max(bottom, p.y);
  }
  Polyline candidate = h.inverse().map(Polyline{{left, top}, {right, top}, {right, bottom}, {left, bottom}});
  if (insideImage(candidate, size)) {
    clampInto(candidate, size);
    if (convexQuad(candidate)) return candidate;
  }
  // The grown quad left the image or was not convex, so the outline's upright bounding rectangle
  // is used instead.
  double x0 = outline[0].x, y0 = outline[0].y, x1 = x0, y1 = y0;
  for (const auto& p : outline) {
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
  const Polyline r = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  Polyline best;
  double bestScore = -std::numeric_limits<double>::infinity();
  // Picks which rectangle corner comes first by comparing side directions with the quad's. An
  // upright quad scores 2 unrotated, 0 after a quarter turn and -2 after a half turn, so page
  // orientation is kept.
  for (int i = 0; i < 4; ++i) {
    const Polyline rot = {r[i], r[(i + 1) % 4], r[(i + 2) % 4], r[(i + 3) % 4]};
    const double score = cosine(rot[1] - rot[0], quad[1] - quad[0]) + cosine(rot[3] - rot[0], quad[3] - quad[0]);
    if (score > bestScore) {
      bestScore = score;
      best = rot;
    }
  }
  if (!insideImage(best, size)) return {};
  clampInto(best, size);
  return convexQuad(best) ? best : Polyline{};
}

void absorbGeometryRoundoff(BookEditorGeometry& g) {
  const cv::Size size = g.imageSize;
  for (int p = 0; p < 2; ++p) {
    absorb(g.corners[p], size);
    absorb(g.outlines[p], size);
    absorb(g.analysisInnerEdges[p], size);
    for (auto& e : g.edges[p]) absorb(e, size);
  }
  absorb(g.spine, size);
}

// Repackages the geometry as a single-precision detection and runs the pipeline's own gate on it.
// It can turn valid off but does not turn it on.
void validateProcessingContract(BookEditorGeometry& g) {
  DetectionResult detection;
  detection.ok = true;
  detection.sourceSize = g.imageSize;
  const auto toFloat = [](const Polyline& p) {
    std::vector<cv::Point2f> out;
    out.reserve(p.size());
    for (const auto& q : p) out.emplace_back(static_cast<float>(q.x), static_cast<float>(q.y));
    return out;
  };
  for (int p = 0; p < (g.pageCount == 2 ? 2 : 1); ++p) {
    if (g.corners[p].size() != 4) {
      g.valid = false;
      g.message = "editor-invalid-corners";
      return;
    }
    PageGeometry page;
    page.outline = toFloat(g.outlines[p]);
    for (int i = 0; i < 4; ++i)
      page.corners[i] = cv::Point2f(static_cast<float>(g.corners[p][i].x), static_cast<float>(g.corners[p][i].y));
    page.outputSize = g.outputSizes[p];
    // Without a full set of four edges, the page goes to the gate with its edge slots as
    // constructed.
    if (g.edges[p].size() == 4)
      for (int e = 0; e < 4; ++e) page.edges[e] = toFloat(g.edges[p][e]);
    page.analysisInnerEdge = toFloat(g.analysisInnerEdges[p]);
    page.analysisInnerEdgeIndex = g.analysisInnerEdgeIndices[p];
    detection.pages.push_back(std::move(page));
  }
  std::string reason;
  if (!BookPipeline::validateGeometry(detection, g.imageSize, reason)) {
    g.valid = false;
    g.message = "editor-invalid-physical-edges";
  }
}

// ---- EditorCore --------------------------------------------------------

Polyline EditorCore::cornerQuad(int page) const {
  if (!s_.doublePage) return s_.outer;
  // Both pages of a spread share the spine's two ends as corners. An empty quad tells callers that
  // the state cannot supply corners yet.
  if (s_.outer.size() != 4 || s_.spine.empty()) return {};
  if (page == 0) return {s_.outer[0], s_.spine.front(), s_.spine.back(), s_.outer[3]};
  return {s_.spine.front(), s_.outer[1], s_.outer[2], s_.spine.back()};
}

EdgeList EditorCore::boundaries(int page) const {
  return s_.boundaries[page].size() == 4 ? s_.boundaries[page] : generatedBoundaries(page);
}

EdgeList EditorCore::generatedBoundaries(int page) const {
  const Polyline q = cornerQuad(page);
  if (q.size() != 4) return {};
  EdgeList e(4);
  e[0] = quadraticEdge(q[0], s_.pageArcs[2 * page], q[1]);
  // The left page's right edge and the right page's left edge are both the spine. Edges run
  // clockwise, so the right page takes it bottom to top, hence the reversal below.
  e[1] = s_.doublePage && page == 0 ? smoothSpine() : quadraticEdge(q[1], s_.rightArc, q[2]);
  e[2] = quadraticEdge(q[2], s_.pageArcs[2 * page + 1], q[3]);
  e[3] = s_.doublePage && page == 1 ? reversed(smoothSpine()) : quadraticEdge(q[3], s_.leftArc, q[0]);
  return e;
}

// Interpolates the spine in the frame where the outer quad is the unit square, so the smoothing
// follows the page's perspective. Eight samples per segment plus the final point turn nine spine
// points into 65.
Polyline EditorCore::smoothSpine() const {
  const Polyline& spine = s_.spine;
  if (spine.size() < 2) return {};
  Projective h;
  if (!Projective::quadToQuad(s_.outer, unitSquare(), h)) return spine;
  const Polyline u = h.map(spine);
  const size_t n = u.size();
  Polyline out;
  for (size_t k = 0; k + 1 < n; ++k) {
    // At either end the missing neighbour is replaced by the end point itself.
    const cv::Point2d P0 = u[k == 0 ? 0 : k - 1], P1 = u[k], P2 = u[k + 1], P3 = u[std::min(k + 2, n - 1)];
    for (int j = 0; j < 8; ++j) {
      const double s = j / 8.0;
      const double x = 0.5 * (2 * P1.x + (P2.x - P0.x) * s + (2 * P0.x - 5 * P1.x + 4 * P2.x - P3.x) * s * s +
                              (3 * P1.x - P0.x - 3 * P2.x + P3.x) * s * s * s);
      // Only x follows the cubic. y is linear between points, so a spine that runs steadily
      // downwards cannot fold back through overshoot.
      const double y = (1 - s) * P1.y + s * P2.y;
      out.emplace_back(x, y);
    }
  }
  out.push_back(u[n - 1]);
  return h.inverse().map(out);
}

// Moves an edge's ends to new positions and spreads the displacement along it, keeping its detail.
// A point at parameter 0.25 takes three quarters of the start's shift and one quarter of the
// end's.
void EditorCore::shiftEnds(int page, int edge, const cv::Point2d& start, const cv::Point2d& end) {
  Polyline& e = s_.boundaries[page][edge];
  std::vector<double>& params = s_.edgeParameters[page][edge];
  // Cached parameters are reused while the counts match. Code that reshapes an edge must clear
  // them, or points would be weighted by the old shape.
  if (params.size() != e.size()) params = curveParameters(e);
  const Polyline old = e;
  if (e.size() < 2) {
    e = {start, end};
  } else {
    const cv::Point2d dS = start - e.front(), dE = end - e.back();
    for (size_t j = 0; j < e.size(); ++j) e[j] += params[j] * dE + (1.0 - params[j]) * dS;
    // The ends are assigned outright so that rounding cannot open a gap to the neighbouring edge.
    e.front() = start;
    e.back() = end;
  }
  Polyline& analysis = s_.analysisInnerEdges[page];
  // The analysis edge pairs with this edge point by point, so it takes the same shifts; with
  // differing counts there is no pairing and it stays put.
  if (s_.analysisInnerEdgeIndices[page] == edge && analysis.size() == old.size())
    for (size_t j = 0; j < analysis.size() && j < e.size(); ++j) analysis[j] += e[j] - old[j];
}

// Puts each arc handle on the middle of its curve. Stored boundaries come first, then detected
// edges if the page counts agree; without either, the midpoint is inferred from the outline.
void EditorCore::initializeArcs() {
  const bool agree = s_.doublePage == (s_.detected.pageCount == 2);
  const int pages = s_.doublePage ? 2 : 1;
  for (int p = 0; p < pages; ++p) {
    const Polyline quad = cornerQuad(p);
    if (quad.size() != 4) continue;
    const EdgeList* source = nullptr;
    if (s_.boundaries[p].size() == 4)
      source = &s_.boundaries[p];
    else if (agree)
      source = &s_.detected.edges[p];
    static const Polyline kNone;
    const Polyline& reference = agree ? s_.detected.outlines[p] : kNone;
    const auto arc = [&](int e) {
      if (source && source->size() == 4) {
        const Polyline sc = sampledCurve((*source)[e]);
        // Index 4 is the middle of nine samples; if sampling yields another count, the chord's
        // midpoint serves.
        return sc.size() == 9 ? sc[4] : (quad[e] + quad[(e + 1) % 4]) * 0.5;
      }
      return inferredMidpoint(reference, quad, e);
    };
    s_.pageArcs[2 * p] = arc(0);
    s_.pageArcs[2 * p + 1] = arc(2);
    // The side arcs belong to the outer edges: left on the first page, right on the last. A single
    // page supplies both.
    if (p == 0) s_.leftArc = arc(3);
    if (p == pages - 1) s_.rightArc = arc(1);
  }
}

// Builds one centre line midway between the two facing inner edges and records where each
// inner-edge point sits along it, so that moveSpine can later move both pages together. Both
// pages' boundaries must already be filled.
void EditorCore::initializeGutter() {
  const Polyline L = s_.boundaries[0][1];
  // Reversed so that both inner edges run top to bottom and equal parameters face each other.
  const Polyline R = reversed(s_.boundaries[1][3]);
  const Polyline A0 = s_.analysisInnerEdgeIndices[0] == 1 ? s_.analysisInnerEdges[0] : Polyline{};
  const Polyline A1 = s_.analysisInnerEdgeIndices[1] == 3 ? reversed(s_.analysisInnerEdges[1]) : Polyline{};
  const std::vector<double> pL = curveParameters(A0.size() == L.size() ? A0 : L);
  const std::vector<double> pR = curveParameters(A1.size() == R.size() ? A1 : R);
  const std::vector<double> pA0 = A0.size() >= 2 ? curveParameters(A0) : std::vector<double>{};
  const std::vector<double> pA1 = A1.size() >= 2 ? curveParameters(A1) : std::vector<double>{};
  std::vector<double> T;
  // The centre line gets a point at each parameter used by any of the lists: {0, 0.5, 1} and {0,
  // 0.4, 1} give {0, 0.4, 0.5, 1}.
  for (const auto* list : {&pL, &pR, &pA0, &pA1}) T.insert(T.end(), list->begin(), list->end());
  std::sort(T.begin(), T.end());
  T.erase(std::unique(T.begin(), T.end()), T.end());
  s_.gutterCenter.clear();
  for (double t : T) s_.gutterCenter.push_back((curvePoint(L, pL, t) + curvePoint(R, pR, t)) * 0.5);
  s_.gutterParameters = curveParameters(s_.gutterCenter);
  // Converts a parameter to the centre line's own measure. Each x came from one of the lists
  // merged into T, so the search lands on its exact entry.
  const auto translate = [&](const std::vector<double>& list) {
    std::vector<double> out;
    out.reserve(list.size());
    for (double x : list) {
      const size_t k = static_cast<size_t>(std::lower_bound(T.begin(), T.end(), x) - T.begin());
      out.push_back(s_.gutterParameters[std::min(k, T.size() - 1)]);
    }
    return out;
  };
  s_.innerEdgeGutterParameters[0] = translate(pL);
  s_.innerEdgeGutterParameters[1] = translate(pR);
  s_.analysisGutterParameters[0] = translate(pA0);
  s_.analysisGutterParameters[1] = translate(pA1);
  const Polyline sampled = sampledCurve(s_.gutterCenter);
  if (sampled.size() == 9) s_.spine = sampled;
}

// Discards the previous state completely. A detection is used if it is valid, was made for this
// image size and has four corners on page 0; otherwise a default frame remains.
void EditorCore::initialize(const BookEditorGeometry& g, cv::Size size) {
  s_ = BookGeometryEditorState{};
  s_.imageSize = size;
  const bool usable = size.width > 0 && size.height > 0 && g.valid && g.imageSize == size && g.corners[0].size() == 4;
  s_.hasDetectedGeometry = usable;
  s_.partial = g.partial;
  // The floor of 2 keeps both spans at 1 or more. A 101 by 201 image gets a default frame from (8,
  // 16) to (92, 184).
  const double W = std::max(size.width, 2) - 1, H = std::max(size.height, 2) - 1;
  s_.outer = {{0.08 * W, 0.08 * H}, {0.92 * W, 0.08 * H}, {0.92 * W, 0.92 * H}, {0.08 * W, 0.92 * H}};
  s_.doublePage = g.pageCount == 2;
  if (usable) {
    // Prefers the points where the edges start, since the stored corners may be an enclosing quad
    // lying outside the page's real edges.
    const auto cornersOf = [&](int p) {
      const auto& edges = g.edges[p];
      if (edges.size() == 4 && std::none_of(edges.begin(), edges.end(), [](const Polyline& e) { return e.empty(); })) {
        const Polyline firsts = {edges[0].front(), edges[1].front(), edges[2].front(), edges[3].front()};
        if (convexQuad(firsts)) return firsts;
      }
      return g.corners[p];
    };
    const Polyline c0 = cornersOf(0);
    const Polyline c1 = cornersOf(1);
    s_.outer = c0;
    // A spread's outer frame takes its left corners from page 0 and its right corners from page 1.
    if (s_.doublePage && c1.size() == 4) s_.outer = {c0[0], c1[1], c1[2], c0[3]};
  }
  const cv::Point2d top = (s_.outer[0] + s_.outer[1]) * 0.5, bottom = (s_.outer[3] + s_.outer[2]) * 0.5;
  s_.spine.clear();
  // A straight nine-point spine is the default, replaced below when the detection supplies a
  // curve.
  for (int i = 0; i <= 8; ++i) s_.spine.push_back(top + (bottom - top) * (i / 8.0));
  if (usable) {
    Polyline resampled;
    if (g.edges[0].size() == 4 && g.edges[0][1].size() >= 2)
      resampled = sampledCurve(g.edges[0][1]);
    else if (g.spine.size() >= 2)
      resampled = sampledCurve(g.spine);
    if (!resampled.empty()) s_.spine = resampled;
    s_.detected = g;
  }
  // Arcs are needed here because generatedBoundaries bends its edges through them.
  initializeArcs();
  for (int p = 0; p < (s_.doublePage ? 2 : 1); ++p) {
    const auto& edges = s_.detected.edges[p];
    // One edge with fewer than two points causes the whole page to be generated, so detected and
    // generated edges are not mixed.
    const bool detectedEdges =
        edges.size() == 4 && std::all_of(edges.begin(), edges.end(), [](const Polyline& e) { return e.size() >= 2; });
    s_.boundaries[p] = detectedEdges ? edges : generatedBoundaries(p);
    s_.analysisInnerEdges[p] = s_.detected.analysisInnerEdges[p];
    s_.analysisInnerEdgeIndices[p] = s_.detected.analysisInnerEdgeIndices[p];
    const cv::Size detectedSize = s_.detected.outputSizes[p];
    s_.outputSizes[p] =
        detectedSize.width >= 1 && detectedSize.height >= 1 ? detectedSize : outputSize(cornerQuad(p));
  }
  if (s_.doublePage) initializeGutter();
  // Repeated because the boundaries now exist and the arcs should sit on them.
  initializeArcs();
}

// The order is a contract with moveHandle: corners, spine, top and bottom arc per page, left arc,
// right arc. A single page has 8 handles, a spread with nine spine points 19.
std::vector<cv::Point2d> EditorCore::handles() const {
  std::vector<cv::Point2d> h(s_.outer.begin(), s_.outer.end());
  if (s_.doublePage) h.insert(h.end(), s_.spine.begin(), s_.spine.end());
  h.push_back(s_.pageArcs[0]);
  h.push_back(s_.pageArcs[1]);
  if (s_.doublePage) {
    h.push_back(s_.pageArcs[2]);
    h.push_back(s_.pageArcs[3]);
  }
  h.push_back(s_.leftArc);
  h.push_back(s_.rightArc);
  return h;
}

void EditorCore::ensureBoundaries(int page) {
  if (s_.boundaries[page].size() != 4) s_.boundaries[page] = generatedBoundaries(page);
}

void EditorCore::moveHandle(int handle, const cv::Point2d& target, bool straight) {
  // Cleared before the target is checked, so an ignored move also resets it.
  s_.stoppedShort = false;
  if (!finite(target) || handle < 0) return;
  const int n = spineCount();
  if (handle < 4)
    moveCorner(handle, target);
  else if (handle < 4 + n)
    moveSpine(handle - 4, target);
  else
    moveArc(handle - 4 - n, target, straight);
}

void EditorCore::moveCorner(int h, const cv::Point2d& P) {
  // A move this small returns before the edited flag is set, so a mere click keeps an untouched
  // detection confirmed.
  if (s_.outer.size() != 4 || cv::norm(s_.outer[h] - P) <= 1e-7) return;
  // Corners 1 and 2 belong to the right page of a spread. Their numbers are the same in that
  // page's own quad, so h also names the edge starting there.
  const int page = s_.doublePage && (h == 1 || h == 2) ? 1 : 0;
  ensureBoundaries(page);
  const EdgeList old = s_.boundaries[page];
  const cv::Size size = s_.outputSizes[page];
  s_.outer[h] = P;
  shiftEnds(page, h, P, s_.boundaries[page][h].back());
  // The corner is also the end of the preceding edge; both must move or the loop would open.
  const int before = (h + 3) % 4;
  shiftEnds(page, before, s_.boundaries[page][before].front(), P);
  s_.pageEdited[page] = true;
  if (old.size() == 4 && size.width > 0 && size.height > 0) {
    const EdgeList& e = s_.boundaries[page];
    // Scales the output size with the mean length of opposite edges. A mean growing from 99 to 109
    // takes 200 pixels to 220. Adding one avoids a zero divisor, and the result is at least 2.
    const auto scaled = [](double newMean, double oldMean, int length) {
      return std::max(2, static_cast<int>(std::lround((newMean + 1.0) * length / (oldMean + 1.0))));
    };
    s_.outputSizes[page] = cv::Size(
        scaled((polylineLength(e[0]) + polylineLength(e[2])) / 2, (polylineLength(old[0]) + polylineLength(old[2])) / 2,
               size.width),
        scaled((polylineLength(e[1]) + polylineLength(e[3])) / 2, (polylineLength(old[1]) + polylineLength(old[3])) / 2,
               size.height));
  }
  initializeArcs();
  s_.edited = true;
}

// Drags one spine point and bends the gutter around it. Both inner edges and their analysis edges
// receive the displacement of the centre line, so the gap between the pages is carried along. The
// spine needs at least two points.
void EditorCore::moveSpine(int i, const cv::Point2d& P) {
  const int n = static_cast<int>(s_.spine.size());
  if (cv::norm(s_.spine[i] - P) <= 1e-7) return;
  ensureBoundaries(0);
  ensureBoundaries(1);
  const cv::Point2d S = s_.spine[i];
  s_.spine[i] = P;
  const double t = static_cast<double>(i) / (n - 1);
  Polyline G = s_.gutterCenter;
  std::vector<double> U = s_.gutterParameters;
  insertCurveParameter(G, U, t);

  Polyline inner[2] = {s_.boundaries[0][1], reversed(s_.boundaries[1][3])};
  Polyline analysis[2];
  bool hasAnalysis[2];
  for (int p = 0; p < 2; ++p) {
    // The parameter list is updated together with its edge, as the two are read by the same index.
    insertCurveParameter(inner[p], s_.innerEdgeGutterParameters[p], t);
    hasAnalysis[p] = s_.analysisInnerEdgeIndices[p] == (p == 0 ? 1 : 3) && s_.analysisInnerEdges[p].size() >= 2;
    if (hasAnalysis[p]) {
      analysis[p] = p == 0 ? s_.analysisInnerEdges[p] : reversed(s_.analysisInnerEdges[p]);
      insertCurveParameter(analysis[p], s_.analysisGutterParameters[p], t);
    }
  }
  for (size_t k = 0; k < G.size(); ++k) {
    // Distance is counted in handle spacings. The weight falls from 1 at the handle through 0.5
    // halfway to 0 at the next handle, so neighbouring handles stay where they are.
    const double d = std::abs(U[k] - t) * (n - 1);
    if (d < 1.0) G[k] += (0.5 * std::cos(CV_PI * d) + 0.5) * (P - S);
  }
  const auto displaced = [&](Polyline& edge, const std::vector<double>& params) {
    for (size_t j = 0; j < edge.size() && j < params.size(); ++j)
      edge[j] += curvePoint(G, U, params[j]) - curvePoint(s_.gutterCenter, s_.gutterParameters, params[j]);
  };
  for (int p = 0; p < 2; ++p) {
    displaced(inner[p], s_.innerEdgeGutterParameters[p]);
    if (hasAnalysis[p]) {
      displaced(analysis[p], s_.analysisGutterParameters[p]);
      s_.analysisInnerEdges[p] = p == 0 ? analysis[p] : reversed(analysis[p]);
    }
  }
  s_.boundaries[0][1] = inner[0];
  s_.boundaries[1][3] = reversed(inner[1]);
  // The top and bottom edges of both pages follow the new inner ends while their outer ends stay
  // fixed.
  shiftEnds(0, 0, s_.boundaries[0][0].front(), inner[0].front());
  shiftEnds(0, 2, inner[0].back(), s_.boundaries[0][2].back());
  shiftEnds(1, 0, inner[1].front(), s_.boundaries[1][0].back());
  shiftEnds(1, 2, s_.boundaries[1][2].front(), inner[1].back());
  s_.gutterCenter = G;
  s_.gutterParameters = U;
  // The inner edges have changed shape and perhaps point count, so their cached parameters no
  // longer apply.
  s_.edgeParameters[0][1].clear();
  s_.edgeParameters[1][3].clear();
  s_.pageEdited = {true, true};
  initializeArcs();
  s_.edited = true;
}

// Bends one edge through the target, or flattens it when straight is set. The edge's ends stay
// fixed, as does the page's output size.
void EditorCore::moveArc(int a, const cv::Point2d& P, bool straight) {
  const int B = s_.doublePage ? 2 : 0;
  if (a < 0 || a >= B + 4) return;
  int page, edge;
  cv::Point2d* handle;
  if (a < B + 2) {
    page = a / 2;
    edge = a % 2 == 0 ? 0 : 2;
    handle = &s_.pageArcs[a];
  } else if (a == B + 2) {
    page = 0;
    edge = 3;
    handle = &s_.leftArc;
  } else {
    page = s_.doublePage ? 1 : 0;
    edge = 1;
    handle = &s_.rightArc;
  }
  // Straightening skips this test, because a wavy edge can have its handle on the chord's midpoint
  // already.
  if (!straight && cv::norm(*handle - P) <= 1e-7) return;
  ensureBoundaries(page);
  const Polyline old = s_.boundaries[page][edge];
  if (old.size() < 2) return;
  const cv::Point2d a0 = old.front(), b0 = old.back();
  Polyline bent;
  if (edge == 1 || edge == 3 || straight) {
    bent = old;
    std::vector<double> u = curveParameters(old);
    insertCurveParameter(bent, u, 0.5);
    const cv::Point2d offset = P - (a0 + b0) * 0.5;
    // The edge becomes a parabola over its chord. The factor 4u(1-u) is 1 at the middle, so the
    // curve passes through P; at u = 0.25 it applies three quarters of the offset.
    for (size_t j = 0; j < bent.size(); ++j) bent[j] = (1 - u[j]) * a0 + u[j] * b0 + 4 * u[j] * (1 - u[j]) * offset;
  } else {
    bent = moveCurveMidpoint(old, P);
  }
  Polyline& analysis = s_.analysisInnerEdges[page];
  if (s_.analysisInnerEdgeIndices[page] == edge && analysis.size() == old.size()) {
    const std::vector<double> pOld = curveParameters(old);
    Polyline oldPrime = old;
    std::vector<double> pPrime = pOld;
    // The same midpoint goes into the old edge, so that its indices line up with the bent edge.
    insertCurveParameter(oldPrime, pPrime, 0.5);
    Polyline moved;
    for (size_t j = 0; j < oldPrime.size() && j < bent.size(); ++j)
      moved.push_back(bent[j] + (curvePoint(analysis, pOld, pPrime[j]) - oldPrime[j]));
    analysis = moved;
  }
  s_.boundaries[page][edge] = bent;
  s_.edgeParameters[page][edge].clear();
  *handle = P;
  s_.pageEdited[page] = true;
  s_.edited = true;
}

// Evaluates the state without changing it. Checks run from corners to spine to curves, and the
// first failure returns with its own message.
BookEditorGeometry EditorCore::value() const {
  BookEditorGeometry g;
  g.pageCount = s_.doublePage ? 2 : 1;
  g.needsReview = false;
  g.partial = s_.partial;
  g.boundaryRisk = s_.detected.boundaryRisk;
  g.experimental = s_.detected.experimental;
  g.imageSize = s_.imageSize;
  g.method = "manual";
  g.message = "editor-confirmed";
  const cv::Size size = s_.imageSize;
  if (size.width < 1 || size.height < 1 || !insideImage(s_.outer, size) || !convexQuad(s_.outer)) {
    g.message = "editor-invalid-corners";
    return g;
  }
  const int pages = s_.doublePage ? 2 : 1;
  const bool agree = s_.doublePage == (s_.detected.pageCount == 2);
  // An unedited detection with the same page count is returned as it was found, apart from missing
  // edges or sizes and rounding at the border, so confirming it does not reshape it.
  if (!s_.edited && s_.detected.valid && agree) {
    g = s_.detected;
    g.method = "manual_confirmed_detection";
    g.needsReview = false;
    g.message = "editor-confirmed";
    for (int p = 0; p < pages; ++p) {
      if (g.edges[p].size() != 4) g.edges[p] = boundaries(p);
      if (g.outputSizes[p].width < 0 && g.outputSizes[p].height < 0) g.outputSizes[p] = s_.outputSizes[p];
    }
    absorbGeometryRoundoff(g);
    for (int p = 0; p < pages; ++p) {
      if (!physicalEdgesPass(g.edges[p], size) ||
          !analysisEdgePasses(g.analysisInnerEdges[p], g.analysisInnerEdgeIndices[p], g.edges[p], size)) {
        g.valid = false;
        g.message = "editor-invalid-physical-edges";
        return g;
      }
    }
    return g;
  }
  if (s_.doublePage) {
    if (s_.spine.size() < 2 || !insideImage(s_.spine, size)) {
      g.message = "editor-spine-outside";
      return g;
    }
    Projective h;
    if (!Projective::quadToQuad(s_.outer, unitSquare(), h)) {
      g.message = "editor-invalid-corners";
      return g;
    }
    double previous = -std::numeric_limits<double>::infinity();
    for (const auto& p : h.map(s_.spine)) {
      // In the outer quad's unit frame, the spine must stay clear of both sides and run strictly
      // downwards. Heights of 0.5 followed by 0.4 count as folded, and NaN fails as well.
      if (!(p.x > 0.015 && p.x < 0.985 && p.y > previous + 1e-5)) {
        g.message = "editor-spine-folded";
        return g;
      }
      previous = p.y;
    }
  }
  for (int p = 0; p < pages; ++p) {
    g.edges[p] = boundaries(p);
    g.analysisInnerEdges[p] = s_.analysisInnerEdges[p];
    g.analysisInnerEdgeIndices[p] = s_.analysisInnerEdgeIndices[p];
    g.outlines[p] = outlineFromEdges(g.edges[p]);
    // May come back empty; the convexity test further down then rejects the page.
    g.corners[p] = enclosingQuad(g.outlines[p], cornerQuad(p), size);
    const cv::Size stateSize = s_.outputSizes[p];
    g.outputSizes[p] = stateSize.width >= 1 && stateSize.height >= 1 ? stateSize : outputSize(g.corners[p]);
    // Editing one page of a spread leaves the other with its detected values instead of recomputed
    // ones.
    if (!s_.pageEdited[p] && agree && s_.detected.valid) {
      g.corners[p] = s_.detected.corners[p];
      if (s_.detected.outlines[p].size() >= 3) g.outlines[p] = s_.detected.outlines[p];
      g.outputSizes[p] = s_.detected.outputSizes[p];
      if (s_.detected.edges[p].size() == 4) g.edges[p] = s_.detected.edges[p];
    }
  }
  if (s_.doublePage) {
    g.spine = s_.spine;
    g.spineTop = s_.spine.front();
    g.spineBottom = s_.spine.back();
  }
  // Runs before the final checks so that they judge the clamped coordinates that are handed out.
  absorbGeometryRoundoff(g);
  for (int p = 0; p < pages; ++p) {
    if (!convexQuad(g.corners[p]) || !insideImage(g.outlines[p], size) || !simpleOutline(g.outlines[p])) {
      g.message = "editor-invalid-curves";
      return g;
    }
  }
  for (int p = 0; p < pages; ++p) {
    if (!analysisEdgePasses(g.analysisInnerEdges[p], g.analysisInnerEdgeIndices[p], g.edges[p], size)) {
      g.message = "editor-invalid-curves";
      return g;
    }
  }
  // On the edited path, valid is set here, after the checks on both pages have passed.
  g.valid = true;
  g.message = "editor-confirmed";
  g.method = "manual";
  return g;
}

}  // namespace varnel::bookscan
