// The page-geometry editor: curve helpers, initialisation, moves, the
// evaluation's status codes and the entry function's guards.

#include <gtest/gtest.h>

#include "bookscan/editor/editor_core.h"
#include "bookscan/editor/editor_curves.h"
#include "varnel/bookscan/book_geometry_editor.h"

using namespace varnel::bookscan;

namespace {

// Coordinates run to width - 1 and height - 1, so the far corner is (999, 799). The expected
// numbers below build on those two values rather than on 1000 and 800.
const cv::Size kImage(1000, 800);

// Samples both ends and n - 2 evenly spaced points between them. n must be at least 2, because n -
// 1 is the divisor. The default of 33 matches the edge size the editor is expected to produce.
Polyline line(cv::Point2d a, cv::Point2d b, int n = 33) {
  Polyline out;
  for (int i = 0; i < n; ++i) out.push_back(a + (b - a) * (static_cast<double>(i) / (n - 1)));
  return out;
}

void expectNear(const cv::Point2d& a, const cv::Point2d& b, double tol = 1e-6) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
}

// Each side starts at the exact point where the previous one ends, so the four close without a
// gap. With corners clockwise from the top left, the indices are 0 top, 1 right, 2 bottom, 3 left.
EdgeList quadEdges(const Polyline& q) {
  return {line(q[0], q[1]), line(q[1], q[2]), line(q[2], q[3]), line(q[3], q[0])};
}

// A detected spread: two pages with straight fitted edges sharing the gutter.
BookEditorGeometry detectedSpread() {
  BookEditorGeometry g;
  g.pageCount = 2;
  g.valid = true;
  g.imageSize = kImage;
  // The gutter runs from (500, 110) to (500, 700). It is edge 1 of the left page but edge 3 of the
  // right page, where it is traversed upwards.
  const Polyline left = {{100, 100}, {500, 110}, {500, 700}, {100, 700}};
  const Polyline right = {{500, 110}, {900, 100}, {900, 700}, {500, 700}};
  g.corners = {left, right};
  g.edges = {quadEdges(left), quadEdges(right)};
  g.outlines = {outlineFromEdges(g.edges[0]), outlineFromEdges(g.edges[1])};
  // Nine samples from top to bottom, 73.75 px apart. Each one becomes a spine handle, so this
  // count also fixes the handle numbers used in the spread tests.
  g.spine = line({500, 110}, {500, 700}, 9);
  g.outputSizes = {cv::Size(400, 600), cv::Size(400, 600)};
  g.method = "classical-opencv-shadow-supported-spine";
  return g;
}

// Keeps state and result across calls, so successive sends act on the same page, as in a real
// editing session. Kind 0 initialises and must come first; 2 is a plain move, 3 a constrained move
// and 4 straightens an arc.
struct Editor {
  BookGeometryEditorState state;
  BookGeometryEditorResult result;
  void send(int kind, int handle = -1, cv::Point2d point = {}, const BookEditorGeometry* g = nullptr,
            cv::Size size = kImage) {
    BookGeometryEditorCommand c;
    c.kind = kind;
    c.handle = handle;
    c.point = point;
    c.geometry = g;
    c.imageSize = size;
    zv_bookscan_edit_geometry(&state, &c, &result);
  }
};

}  // namespace

TEST(EditorCurves, ValuesOfTheHelpers) {
  Projective p;
  // Both quads must have exactly four points: three in the source or five in the target are
  // refused.
  EXPECT_FALSE(Projective::quadToQuad({{0, 0}, {1, 0}, {1, 1}}, unitSquare(), p));
  EXPECT_FALSE(Projective::quadToQuad(unitSquare(), {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {2, 2}}, p));
  const Polyline quad = {{10, 20}, {300, 30}, {280, 240}, {5, 200}};
  ASSERT_TRUE(Projective::quadToQuad(quad, quad, p));
  // Mapping a quad onto itself gives the identity; i % 4 == 0 picks entries 0, 4 and 8, the
  // diagonal of the 3 by 3 matrix.
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(p.m[i], i % 4 == 0 ? 1.0 : 0.0, 1e-9);
  ASSERT_TRUE(Projective::quadToQuad(quad, unitSquare(), p));
  expectNear(p.inverse().map(cv::Point2d(1, 1)), quad[2], 1e-6);

  // A curve of zero length gets all-zero parameters instead of a division by its length.
  EXPECT_EQ(curveParameters({{3, 3}, {3, 3}}), (std::vector<double>{0, 0}));
  // Parameters are the share of arc length covered: segments of 5 and 6 give 5/11 at the middle
  // point. The last is compared exactly, so it must be 1 and not merely close.
  const auto params = curveParameters({{0, 0}, {3, 4}, {3, 10}});
  EXPECT_NEAR(params[1], 5.0 / 11.0, 1e-12);
  EXPECT_EQ(params[2], 1.0);

  // Half a pixel is too short to sample and gives an empty curve, so callers have to handle that.
  // A length of 8 gives nine points, one per pixel with both ends.
  EXPECT_TRUE(sampledCurve({{0, 0}, {0.5, 0}}).empty());
  const Polyline sampled = sampledCurve({{0, 0}, {8, 0}});
  ASSERT_EQ(sampled.size(), 9u);
  for (int i = 0; i < 9; ++i) expectNear(sampled[i], {double(i), 0});

  Polyline three = {{0, 0}, {5, 0}, {10, 0}};
  std::vector<double> half = {0, 0.5, 1};
  // 0.5 is already present, so nothing is added. In the next case it is missing, and the point and
  // its parameter are inserted together to keep both lists the same length.
  insertCurveParameter(three, half, 0.5);
  EXPECT_EQ(three.size(), 3u);
  Polyline two = {{0, 0}, {10, 0}};
  std::vector<double> ends = {0, 1};
  insertCurveParameter(two, ends, 0.5);
  ASSERT_EQ(two.size(), 3u);
  expectNear(two[1], {5, 0});
  EXPECT_EQ(ends, (std::vector<double>{0, 0.5, 1}));

  // The middle argument is a point on the curve, not the control point. The control is 2 * (5, 5)
  // - ((0, 0) + (10, 0)) / 2 = (5, 10), and sample 16 of 0 to 32 sits at t = 0.5.
  const Polyline q = quadraticEdge({0, 0}, {5, 5}, {10, 0});
  ASSERT_EQ(q.size(), 33u);
  expectNear(q[16], {5, 5});
  expectNear(q[0], {0, 0});
  expectNear(q[32], {10, 0});
  // Control point (5, 10).
  const double t = 1.0 / 32;
  expectNear(q[1], 2 * t * (1 - t) * cv::Point2d(5, 10) + t * t * cv::Point2d(10, 0));

  const Polyline bent = moveCurveMidpoint({{0, 0}, {10, 0}}, {5, 3});
  ASSERT_EQ(bent.size(), 3u);
  expectNear(bent[0], {0, 0});
  expectNear(bent[1], {5, 3});
  expectNear(bent[2], {10, 0});

  const Polyline side = {{0, 0}, {100, 0}, {100, 50}, {0, 50}};
  // Points 2 px off the top side and around its middle are followed. Points 15 to 20 px away, or a
  // set with nothing between 10 and 80 along the side, fall back to the plain midpoint (50, 0).
  expectNear(inferredMidpoint({{30, -2}, {50, -2}, {70, -2}}, side, 0), {50, -2});
  expectNear(inferredMidpoint({{30, -15}, {50, 16}, {70, -20}}, side, 0), {50, 0});
  expectNear(inferredMidpoint({{10, -2}, {80, -2}, {90, -2}}, side, 0), {50, 0});
}

TEST(EditorChecks, QuadOutlineAndSizeRules) {
  const Polyline square = {{0, 0}, {12, 0}, {12, 12}, {0, 12}};
  EXPECT_TRUE(convexQuad(square));
  // Only the horizontal sides shrink to 11.9, which shows that one pair of short sides is enough
  // to fail.
  EXPECT_FALSE(convexQuad({{0, 0}, {11.9, 0}, {11.9, 12}, {0, 12}}));
  EXPECT_FALSE(convexQuad({square[0], square[3], square[2], square[1]}));  // counter-clockwise
  // A corner turn of 3.9: a sliver of a triangle at the last corner.
  EXPECT_FALSE(convexQuad({{0, 0}, {100, 0}, {100, 0.039}, {0, 0.039}}));
  EXPECT_FALSE(simpleOutline({{0, 0}, {10, 0}, {10, 6}, {0, 6}}));  // area 60
  EXPECT_TRUE(simpleOutline({{0, 0}, {20, 0}, {20, 7}, {0, 7}}));   // area 140
  EXPECT_FALSE(simpleOutline({{0, 0}, {40, 40}, {40, 0}, {0, 40}}));  // bow tie
  // Fractional lengths are not cut off: 10.2 becomes 11 and 5.01 becomes 6.
  EXPECT_EQ(outputSize({{0, 0}, {10.2, 0}, {10.2, 5.01}, {0, 5}}), cv::Size(11, 6));
}

TEST(GeometryEditor, DefaultStartAndNullPointers) {
  Editor e;
  e.send(0);
  // A reference, so it follows every later send; the copy taken further down is what holds the old
  // values.
  const BookGeometryEditorState& s = e.state;
  EXPECT_FALSE(s.hasDetectedGeometry);
  EXPECT_FALSE(s.doublePage);
  ASSERT_EQ(s.outer.size(), 4u);
  // The default rectangle is inset by 8 percent of the last coordinate: 0.08 * 999 = 79.92 and
  // 0.08 * 799 = 63.92.
  expectNear(s.outer[0], {79.92, 63.92});
  expectNear(s.outer[1], {919.08, 63.92});
  expectNear(s.outer[2], {919.08, 735.08});
  expectNear(s.outer[3], {79.92, 735.08});
  // Four corners and four arcs, one per side, numbered 0 to 7.
  EXPECT_EQ(e.result.handles.size(), 8u);
  EXPECT_TRUE(e.result.geometry.valid);
  EXPECT_EQ(e.result.geometry.message, "editor-confirmed");
  EXPECT_EQ(e.result.geometry.method, "manual");
  // The sides measure 919.08 - 79.92 = 839.16 and 735.08 - 63.92 = 671.16, giving 840 by 672.
  EXPECT_EQ(e.result.geometry.outputSizes[0], cv::Size(840, 672));
  ASSERT_EQ(s.boundaries[0].size(), 4u);
  for (const auto& edge : s.boundaries[0]) EXPECT_EQ(edge.size(), 33u);
  expectNear(s.rightArc, {919.08, 399.5});
  expectNear(s.pageArcs[0], {499.5, 63.92});

  // Null pointers change nothing.
  const BookGeometryEditorState before = e.state;
  BookGeometryEditorCommand c;
  c.kind = 2;
  c.handle = 0;
  c.point = {10, 10};
  // Called directly because send always passes three real pointers. The command is a genuine
  // corner move, so an edit made before the null result is noticed would show up in outer.
  zv_bookscan_edit_geometry(nullptr, &c, &e.result);
  zv_bookscan_edit_geometry(&e.state, nullptr, &e.result);
  zv_bookscan_edit_geometry(&e.state, &c, nullptr);
  EXPECT_EQ(e.state.outer, before.outer);

  // Out-of-range handles change nothing.
  e.send(2, -1, {10, 10});
  e.send(2, 8, {10, 10});
  EXPECT_EQ(e.state.outer, before.outer);
  EXPECT_FALSE(e.state.edited);
  // A move below 1e-7 px does nothing.
  e.send(2, 0, s.outer[0] + cv::Point2d(5e-8, 0));
  EXPECT_FALSE(e.state.edited);

  // An empty photo gives no geometry.
  Editor empty;
  empty.send(0, -1, {}, nullptr, cv::Size(0, 0));
  EXPECT_EQ(empty.result.geometry.message, "editor-invalid-corners");
  EXPECT_FALSE(empty.result.geometry.valid);
}

TEST(GeometryEditor, ConfirmedDetectionAndItsChecks) {
  const BookEditorGeometry detected = detectedSpread();
  Editor e;
  e.send(0, -1, {}, &detected);
  EXPECT_TRUE(e.state.doublePage);
  EXPECT_TRUE(e.state.hasDetectedGeometry);
  // Four outer corners, nine spine points and six arcs. The spine takes handles 4 to 12.
  EXPECT_EQ(e.result.handles.size(), 19u);
  EXPECT_TRUE(e.result.geometry.valid) << e.result.geometry.message;
  EXPECT_EQ(e.result.geometry.method, "manual_confirmed_detection");
  EXPECT_FALSE(e.result.geometry.needsReview);
  // Exact equality is intended: an unedited page hands back the detected corners themselves, not
  // recomputed ones.
  EXPECT_EQ(e.result.geometry.corners[1], detected.corners[1]);
  // Each 33-point edge leaves out the end it shares with the next, so 32 points per side remain.
  EXPECT_EQ(e.result.pageOutlines[1].size(), 4u * 32u);

  // A 0.6 px gap at a corner of the detected edges.
  BookEditorGeometry gap = detected;
  // The top edge now ends at x = 499.4 while the right edge still starts at 500. The corners are
  // untouched, so the fault is found by comparing the edges.
  gap.edges[0][0].back().x -= 0.6;
  Editor broken;
  broken.send(0, -1, {}, &gap);
  EXPECT_FALSE(broken.result.geometry.valid);
  EXPECT_EQ(broken.result.geometry.message, "editor-invalid-physical-edges");

  // A detection of another photo size is not kept: default rectangle and
  // a straight spine down its middle, still two pages.
  Editor other;
  other.send(0, -1, {}, &detected, cv::Size(1200, 800));
  EXPECT_TRUE(other.state.doublePage);
  EXPECT_FALSE(other.state.hasDetectedGeometry);
  expectNear(other.state.outer[0], {0.08 * 1199, 0.08 * 799});
  for (const auto& p : other.state.spine) EXPECT_NEAR(p.x, 0.5 * 1199, 1e-6);
  EXPECT_EQ(other.state.boundaries[0][1].size(), 65u);  // the smoothed spine
  EXPECT_EQ(other.result.geometry.method, "manual");
  EXPECT_TRUE(other.result.geometry.valid) << other.result.geometry.message;

  // A corner of page 0 moves: page 1 still reports the detection.
  e.send(2, 0, {90, 95});
  EXPECT_TRUE(e.result.geometry.valid) << e.result.geometry.message;
  EXPECT_EQ(e.result.geometry.method, "manual");
  EXPECT_EQ(e.result.geometry.corners[1], detected.corners[1]);
  EXPECT_EQ(e.result.geometry.edges[1], detected.edges[1]);
  expectNear(e.result.geometry.corners[0][0], {90, 95}, 1e-6);
}

TEST(GeometryEditor, SpineMovesAndTheirStatuses) {
  const BookEditorGeometry detected = detectedSpread();
  Editor e;
  e.send(0, -1, {}, &detected);
  const BookGeometryEditorState start = e.state;
  ASSERT_EQ(start.spine.size(), 9u);
  // The middle spine point (handle 4 + 4) moves the gutter locally.
  e.send(2, 8, start.spine[4] + cv::Point2d(10, 0));
  const auto& g = e.state.gutterCenter;
  const auto& u = e.state.gutterParameters;
  expectNear(curvePoint(g, u, 0.5), curvePoint(start.gutterCenter, start.gutterParameters, 0.5) + cv::Point2d(10, 0),
             1e-6);
  // The neighbouring spine points lie at 3/8 and 5/8. They and everything beyond them must stay
  // put, so the shared corners do not drift when the middle is dragged.
  for (double t : {0.0, 0.25, 0.375, 0.625, 0.75, 1.0})
    expectNear(curvePoint(g, u, t), curvePoint(start.gutterCenter, start.gutterParameters, t), 1e-6);
  expectNear(e.state.boundaries[0][1].front(), start.boundaries[0][1].front());
  EXPECT_TRUE(e.result.geometry.valid) << e.result.geometry.message;
  // The inner edges moved the same way at the middle.
  EXPECT_NEAR(curvePoint(e.state.boundaries[0][1], curveParameters(e.state.boundaries[0][1]), 0.5).x, 510.0, 0.5);

  // The top spine point moves the shared top corner.
  Editor top;
  top.send(0, -1, {}, &detected);
  top.send(2, 4, top.state.spine[0] + cv::Point2d(0, 6));
  // Three edges start or end at the top of the gutter, and all must follow the spine point from y
  // = 110 to 116, or the pages would come apart.
  expectNear(top.state.boundaries[0][1].front(), {500, 116}, 1e-6);
  expectNear(top.state.boundaries[0][0].back(), {500, 116}, 1e-6);
  expectNear(top.state.boundaries[1][0].front(), {500, 116}, 1e-6);

  // Folding the spine back upwards, or out of the photo.
  Editor fold;
  fold.send(0, -1, {}, &detected);
  // Spine point 4 goes from y = 405 to 247.5, above points 2 and 3. Even the constrained kind
  // reports the fold here, unlike the corner drag that stops short and stays valid.
  fold.send(3, 8, fold.state.spine[2] - cv::Point2d(0, 10));
  EXPECT_FALSE(fold.result.geometry.valid);
  EXPECT_EQ(fold.result.geometry.message, "editor-spine-folded");
  Editor out;
  out.send(0, -1, {}, &detected);
  out.send(2, 4, {500, -0.02});
  EXPECT_EQ(out.result.geometry.message, "editor-spine-outside");
  // No handle beyond the 19 of a spread.
  const auto before = e.state.boundaries;
  e.send(2, 19, {1, 1});
  EXPECT_EQ(e.state.boundaries, before);
}

TEST(GeometryEditor, CornerMovesConstrainedAndRescaled) {
  Editor e;
  e.send(0);
  const cv::Size size0 = e.state.outputSizes[0];
  e.send(2, 1, e.state.outer[1] + cv::Point2d(40, 0));
  EXPECT_TRUE(e.state.edited);
  EXPECT_TRUE(e.state.pageEdited[0]);
  // The moved corner ends the top edge and starts the right one; both must land on it for the
  // outline to stay closed.
  expectNear(e.state.boundaries[0][0].back(), e.state.outer[1]);
  expectNear(e.state.boundaries[0][1].front(), e.state.outer[1]);
  // Mean of top and bottom grew by 20 px: width scales by (839.16 + 20 + 1) / (839.16 + 1).
  EXPECT_EQ(e.state.outputSizes[0].width, std::lround((839.16 + 20 + 1) * 840 / (839.16 + 1)));
  // The right side now slants and lengthens from 671.16 to about 672.35, so the height must not
  // shrink.
  EXPECT_GE(e.state.outputSizes[0].height, size0.height);

  // A constrained drag across the opposite side stops short and stays valid.
  Editor drag;
  drag.send(0);
  // The target lies beyond the opposite corner (919.08, 735.08), so the full move would turn the
  // page over.
  drag.send(3, 0, {950, 760});
  EXPECT_TRUE(drag.state.stoppedShort);
  EXPECT_TRUE(drag.result.geometry.valid) << drag.result.geometry.message;
  EXPECT_GT(drag.state.outer[0].x, 79.92);
  EXPECT_LT(drag.state.outer[0].x, 919.08);
  // A fully valid constrained step clears the flag.
  drag.send(3, 0, drag.state.outer[0] - cv::Point2d(5, 5));
  EXPECT_FALSE(drag.state.stoppedShort);
  EXPECT_TRUE(drag.result.geometry.valid);

  // A plain move across keeps the edit and reports it.
  Editor plain;
  plain.send(0);
  plain.send(2, 0, {950, 760});
  EXPECT_FALSE(plain.result.geometry.valid);
  EXPECT_EQ(plain.result.geometry.message, "editor-invalid-corners");

  // Outer corner at width - 1 + 0.005 passes and is clamped; + 0.02 fails.
  Editor band;
  band.send(0);
  band.send(2, 1, {999.005, 63.92});
  EXPECT_TRUE(band.result.geometry.valid) << band.result.geometry.message;
  // The clamp is checked on the reported geometry, which must stay inside the photo even when the
  // dragged point was slightly over.
  for (const auto& p : band.result.geometry.corners[0]) EXPECT_LE(p.x, 999.0);
  band.send(2, 1, {999.02, 63.92});
  EXPECT_EQ(band.result.geometry.message, "editor-invalid-corners");
}

TEST(GeometryEditor, ArcsBendAndStraighten) {
  Editor e;
  e.send(0);
  // Single-page arc handles follow the corners and do not run clockwise: 4 is top, 5 bottom and 7
  // right. On a spread, handle 4 is the first spine point instead.
  const int bottomArc = 5, rightArc = 7;
  // A bottom arc dragged above the top edge makes the outline cross itself.
  Editor cross;
  cross.send(0);
  cross.send(2, bottomArc, {499.5, 20});
  EXPECT_EQ(cross.result.geometry.message, "editor-invalid-curves");

  e.send(2, rightArc, {950, 399.5});
  const Polyline bentEdge = e.state.boundaries[0][1];
  expectNear(curvePoint(bentEdge, curveParameters(bentEdge), 0.5), {950, 399.5}, 0.5);
  expectNear(bentEdge.front(), e.state.outer[1]);
  expectNear(bentEdge.back(), e.state.outer[2]);
  EXPECT_TRUE(e.result.geometry.valid);

  // Straighten: corners and spine points cannot, arcs can; twice is once.
  const auto before = e.state.boundaries;
  e.send(4, 0);
  EXPECT_EQ(e.state.boundaries, before);
  e.send(4, rightArc);
  const Polyline straight = e.state.boundaries[0][1];
  for (const auto& p : straight) EXPECT_NEAR(p.x, 919.08, 1e-6);
  // The arc handle has to return with the edge, here to the midpoint of its ends; otherwise it
  // would float at the old bend.
  expectNear(e.state.rightArc, (straight.front() + straight.back()) * 0.5);
  e.send(4, rightArc);
  // The size is asserted first because the loop below indexes both curves together.
  ASSERT_EQ(e.state.boundaries[0][1].size(), straight.size());
  for (size_t i = 0; i < straight.size(); ++i) expectNear(e.state.boundaries[0][1][i], straight[i], 1e-9);

  // Bending the top arc keeps the ends and lands the midpoint on the target.
  e.send(2, 4, {499.5, 50});
  const Polyline topEdge = e.state.boundaries[0][0];
  expectNear(topEdge.front(), e.state.outer[0]);
  expectNear(topEdge.back(), e.state.outer[1]);
  expectNear(curvePoint(topEdge, curveParameters(topEdge), 0.5), {499.5, 50}, 0.3);
}

TEST(GeometryEditor, UninitialisedStateGivesTheFailureResult) {
  for (int kind : {1, 2, 3, 4}) {
    SCOPED_TRACE(kind);
    Editor e;
    // Deliberately differs from the 1000 by 800 that send puts in the command, so the failure
    // result must take its size from the state.
    e.state.imageSize = cv::Size(640, 480);
    e.state.doublePage = true;
    // Leftovers from an earlier call, planted to show that a failure clears the handles and
    // outlines rather than leaving old ones to be drawn.
    e.result.handles = {{1, 1}};
    e.result.pageOutlines[0] = {{1, 1}};
    e.send(kind, 0, {10, 10});
    EXPECT_FALSE(e.result.geometry.valid);
    EXPECT_EQ(e.result.geometry.message, "editor-invalid-curves");
    EXPECT_EQ(e.result.geometry.imageSize, cv::Size(640, 480));
    EXPECT_TRUE(e.result.handles.empty());
    EXPECT_TRUE(e.result.pageOutlines[0].empty() && e.result.pageOutlines[1].empty());
    // A failed command must not initialise the state on its own; that remains the job of kind 0.
    EXPECT_TRUE(e.state.outer.empty());
    EXPECT_FALSE(e.state.edited);
  }
}

TEST(EditorRecords, DefaultsAndHandleCount) {
  const BookEditorGeometry g;
  EXPECT_EQ(g.pageCount, 1);
  EXPECT_FALSE(g.valid);
  EXPECT_TRUE(g.needsReview);
  // A plain cv::Size is 0 by 0, so -1 by -1 has to be set explicitly by the record.
  EXPECT_EQ(g.outputSizes[0], cv::Size(-1, -1));
  EXPECT_EQ(g.outputSizes[1], cv::Size(-1, -1));
  EXPECT_EQ(g.analysisInnerEdgeIndices[0], -1);
  EXPECT_EQ(g.analysisInnerEdgeIndices[1], -1);
  BookGeometryEditorState s;
  s.doublePage = true;
  s.outer = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  s.spine.resize(5);
  // The count follows the actual spine size, here 5 instead of 9. Each page contributes three
  // arcs, since its inner side is shaped by the spine handles.
  EXPECT_EQ(EditorCore(s).handles().size(), 4u + 5u + 6u);
}
