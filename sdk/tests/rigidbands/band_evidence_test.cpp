#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "bookscan/bands/rigid_bands.h"
#include "support/text_page.h"

using namespace varnel::bookscan;
using namespace leafwright::testing;

namespace {

SurfaceGlyph glyphAt(double x, double top, double height = 20) { return {x, top, top + height - 1, 0}; }

// A row of `count` glyphs every `pitch` px from `left`, its line at `top`.
SurfaceRow rowOf(double left, int count, double pitch, double top, double height = 20) {
  SurfaceRow r;
  for (int k = 0; k < count; ++k) r.glyphs.push_back(glyphAt(left + k * pitch, top, height));
  r.left = r.glyphs.front().x;
  r.right = r.glyphs.back().x;
  r.top = top;
  r.bottom = top + height - 1;
  r.y = (r.top + r.bottom) / 2;
  return r;
}

// A glyph record whose box is exactly the drawn rectangle.
SurfaceGlyph glyphOf(const cv::Rect& r) {
  return {r.x + (r.width - 1) / 2.0, static_cast<double>(r.y), static_cast<double>(r.y + r.height - 1), 0};
}

cv::Mat paper(cv::Size size) { return cv::Mat(size, CV_8UC3, cv::Scalar::all(228)); }

}  // namespace

// ---- Duplicate and broken rows --------------------------------------------------------

TEST(DeduplicateRows, DuplicateRuleTable) {
  const double H = 20;
  struct Case {
    const char* name;
    double dy;
    int shared;
    bool merged;
  };
  const Case cases[] = {
      {"three of ten shared", 6, 3, true},
      {"one of ten shared", 6, 1, false},
      {"0.9 H apart", 0.9 * H, 3, true},
      {"beyond 0.9 H", 0.9 * H + 0.01, 10, false},
  };
  for (const Case& c : cases) {
    SurfaceEvidence e;
    e.glyphHeight = H;
    // Two overlapping rows (so no broken-line rule); the second holds
    // `shared` glyphs of the first (same place), the rest far off.
    SurfaceRow a = rowOf(100, 10, 40, 200);
    SurfaceRow b = rowOf(100, 10, 40, 200 + c.dy);
    for (int k = c.shared; k < 10; ++k) b.glyphs[static_cast<size_t>(k)].x += 17;
    if (c.dy > 0.2 * H)  // keep the shared glyphs shared although the rows are apart
      for (int k = 0; k < c.shared; ++k) {
        b.glyphs[static_cast<size_t>(k)].top = a.glyphs[static_cast<size_t>(k)].top + 0.1 * H;
        b.glyphs[static_cast<size_t>(k)].bottom = a.glyphs[static_cast<size_t>(k)].bottom + 0.1 * H;
      }
    b.right = b.glyphs.back().x;
    e.rows = {a, b};
    deduplicateSurfaceRows(e);
    EXPECT_EQ(e.rows.size(), c.merged ? 1u : 2u) << c.name;
    if (c.merged) {
      // Matched glyphs collapse, the others are added in x order.
      EXPECT_EQ(e.rows[0].glyphs.size(), 10u + (10u - static_cast<size_t>(c.shared))) << c.name;
      for (size_t k = 1; k < e.rows[0].glyphs.size(); ++k)
        EXPECT_LE(e.rows[0].glyphs[k - 1].x, e.rows[0].glyphs[k].x);
    }
  }
}

TEST(DeduplicateRows, BrokenLineAndColumnGutter) {
  const double H = 20;
  // Two pieces of one line, 0.3 H apart in y, 2 H between them.
  auto pieces = [&](double gap, double dy) {
    SurfaceRow a = rowOf(100, 8, 30, 300);
    SurfaceRow b = rowOf(a.right + gap, 8, 30, 300 + dy);
    return std::vector<SurfaceRow>{a, b};
  };
  struct Case {
    const char* name;
    double gap, dy;
    int columnRows;  // rows on each side of the gap, besides the pieces
    bool merged;
  };
  const Case cases[] = {
      {"gap 2 H", 2 * H, 0.3 * H, 0, true},
      {"touching", 0, 0.3 * H, 0, true},
      {"gap 2.8 H", 2.8 * H, 0.3 * H, 0, false},
      {"dy 0.6 H", 2 * H, 0.6 * H, 0, false},
      {"five rows per column", 2 * H, 0.3 * H, 4, true},
      {"six rows per column", 2 * H, 0.3 * H, 5, false},
  };
  for (const Case& c : cases) {
    SurfaceEvidence e;
    e.glyphHeight = H;
    e.rows = pieces(c.gap, c.dy);
    const double right = e.rows[1].right;
    for (int k = 0; k < c.columnRows; ++k) {
      e.rows.push_back(rowOf(100, 8, 30, 400 + 60 * k));
      // The right column sits 0.7 H lower, so its rows never join the left ones.
      SurfaceRow r = rowOf(right - 7 * 30, 8, 30, 400 + 60 * k + 0.7 * H);
      e.rows.push_back(r);
    }
    const size_t before = e.rows.size();
    deduplicateSurfaceRows(e);
    EXPECT_EQ(e.rows.size(), c.merged ? before - 1 : before) << c.name;
    for (size_t k = 1; k < e.rows.size(); ++k) EXPECT_LE(e.rows[k - 1].y, e.rows[k].y) << c.name;
    if (c.merged) {
      EXPECT_DOUBLE_EQ(e.rows[0].left, 100);
      EXPECT_DOUBLE_EQ(e.rows[0].right, right);
      EXPECT_EQ(e.rows[0].glyphs.size(), 16u);
    }
  }
}

TEST(AssembledEvidence, SplitCharactersBecomeOneGlyph) {
  TextPageOptions o = largeTextPageOptions();
  o.rows = 20;
  TextPage page = makeTextPage(o);
  // Every third glyph 30 px wide is printed in two strokes with a 4-px gap.
  int split = 0;
  std::vector<cv::Rect> splitBoxes;
  for (const DrawnRow& row : page.rows)
    for (size_t k = 0; k + 1 < row.glyphs.size(); ++k) {
      const DrawnGlyph& g = row.glyphs[k];
      const int left = static_cast<int>(std::lround(g.x - 14.5));
      // Only glyphs 30 px wide: the pixel just right of them is paper and the last column is ink.
      const cv::Vec3b in = page.image.at<cv::Vec3b>(g.top + 5, left + 29);
      const cv::Vec3b out = page.image.at<cv::Vec3b>(g.top + 5, left + 30);
      const cv::Vec3b before = page.image.at<cv::Vec3b>(g.top + 5, left - 1);
      if (in[0] < 100 && out[0] > 150 && before[0] > 150 && split < 400 && k % 3 == 1) {
        page.image(cv::Rect(left + 13, g.top, 4, g.bottom - g.top + 1)).setTo(cv::Scalar::all(226));
        splitBoxes.emplace_back(left, g.top, 30, g.bottom - g.top + 1);
        ++split;
      }
    }
  ASSERT_GT(split, 40);

  const SurfaceEvidence plain = surfaceEvidence(page.image);
  const SurfaceEvidence assembled = assembledEvidence(page.image, false);
  ASSERT_GE(assembled.rows.size(), 16u);
  size_t plainGlyphs = 0, assembledGlyphs = 0;
  for (const SurfaceRow& r : plain.rows) plainGlyphs += r.glyphs.size();
  for (const SurfaceRow& r : assembled.rows) assembledGlyphs += r.glyphs.size();
  EXPECT_LT(assembledGlyphs, plainGlyphs);
  int found = 0;
  for (const SurfaceRow& r : assembled.rows) {
    EXPECT_DOUBLE_EQ(r.left, r.glyphs.front().x);
    EXPECT_DOUBLE_EQ(r.right, r.glyphs.back().x);
    for (const SurfaceGlyph& g : r.glyphs) {
      EXPECT_EQ(g.row, 0);
      for (const cv::Rect& b : splitBoxes)
        if (g.top == b.y && std::abs(g.x - (b.x + 14.5)) < 1e-9 && g.bottom == b.y + b.height - 1) ++found;
    }
  }
  EXPECT_GT(found, split / 2);
  for (size_t k = 1; k < assembled.rows.size(); ++k) EXPECT_LE(assembled.rows[k - 1].y, assembled.rows[k].y);

  // With row extents kept, the rows keep their polyline ends.
  const SurfaceEvidence kept = assembledEvidence(page.image, true);
  ASSERT_EQ(kept.rows.size(), plain.rows.size());
  for (size_t k = 0; k < kept.rows.size(); ++k) {
    EXPECT_DOUBLE_EQ(kept.rows[k].left, plain.rows[k].left);
    EXPECT_DOUBLE_EQ(kept.rows[k].right, plain.rows[k].right);
  }
}

// ---- Glyph classes --------------------------------------------------------------------

TEST(GlyphClasses, DistanceLimitChainsAndIds) {
  cv::Mat page = paper({1000, 600});
  auto draw = [&](const cv::Rect& r) {
    page(r).setTo(cv::Scalar::all(30));
    return glyphOf(r);
  };
  auto frame = [&](const cv::Rect& r) {
    page(r).setTo(cv::Scalar::all(30));
    page(cv::Rect(r.x + 4, r.y + 4, r.width - 8, r.height - 8)).setTo(cv::Scalar::all(228));
    return glyphOf(r);
  };
  auto bar = [&](const cv::Rect& r) {
    page(cv::Rect(r.x, r.y, r.width, 6)).setTo(cv::Scalar::all(30));
    page(cv::Rect(r.x + r.width / 2 - 2, r.y, 5, r.height)).setTo(cv::Scalar::all(30));
    return glyphOf(r);
  };
  SurfaceEvidence e;
  e.glyphHeight = 30;
  // Row 0: equal blocks 80 px apart (never compared).
  SurfaceRow r0;
  r0.glyphs = {draw({100, 100, 20, 30}), draw({180, 100, 20, 30})};
  // Row 1: 80.5 px apart (compared, the same character).
  SurfaceRow r1;
  r1.glyphs = {draw({100, 160, 20, 30}), draw({180, 160, 21, 30})};
  // Row 2: distinct characters only.
  SurfaceRow r2;
  r2.glyphs = {draw({100, 220, 20, 30}), frame({300, 220, 20, 30}), bar({500, 220, 20, 30})};
  // Row 3: A and C too close to compare, B far from both: one class of three.
  SurfaceRow r3;
  r3.glyphs = {draw({100, 280, 20, 30}), draw({170, 280, 20, 30}), draw({260, 280, 20, 30})};
  // Row 4 has no glyphs.
  SurfaceRow r4;
  e.rows = {r0, r1, r2, r3, r4};
  const GlyphClassEvidence c = glyphClasses(page, e);
  ASSERT_EQ(c.rowClasses.size(), 5u);
  EXPECT_EQ(c.rowClasses[0], (std::vector<int>{-1, -1}));
  EXPECT_EQ(c.rowClasses[1], (std::vector<int>{0, 0}));
  EXPECT_EQ(c.rowClasses[2], (std::vector<int>{-1, -1, -1}));
  EXPECT_EQ(c.rowClasses[3], (std::vector<int>{1, 1, 1}));
  EXPECT_TRUE(c.rowClasses[4].empty());
  EXPECT_EQ(c.classCount, 2);
}

TEST(GlyphClasses, GlyphWithoutOwnComponentUsesItsWindow) {
  cv::Mat page = paper({800, 300});
  SurfaceEvidence e;
  e.glyphHeight = 30;
  page(cv::Rect(100, 100, 20, 30)).setTo(cv::Scalar::all(30));
  page(cv::Rect(300, 100, 20, 30)).setTo(cv::Scalar::all(30));
  SurfaceRow r;
  // The second glyph's record is off by a pixel: its ink is found in its window.
  r.glyphs = {glyphOf({100, 100, 20, 30}), {309.5 + 1.0, 100, 129, 0}};
  e.rows = {r};
  const GlyphClassEvidence c = glyphClasses(page, e);
  EXPECT_EQ(c.rowClasses[0], (std::vector<int>{0, 0}));
}

// ---- Protected ink -------------------------------------------------------------------------

TEST(ProtectedInk, MarginsSizesAndArea) {
  const double H = 20;
  struct Case {
    const char* name;
    cv::Rect box;
    bool kept;
  };
  // Page 1000 x 1000: margins 45 left, 960 right, 40 top, 980 bottom.
  const Case cases[] = {
      {"3x7 full", {300, 300, 3, 7}, true},
      {"left edge past 4.5 %", {46, 100, 10, 10}, true},
      {"left edge inside 4.5 %", {44, 150, 10, 10}, false},
      {"right end at 96 %", {950, 200, 10, 10}, true},
      {"right end beyond 96 %", {951, 250, 10, 10}, false},
      {"top at 4 %", {500, 40, 10, 10}, true},
      {"top inside 4 %", {530, 39, 10, 10}, false},
      {"bottom end at 98 %", {600, 970, 10, 10}, true},
      {"bottom end beyond 98 %", {630, 971, 10, 10}, false},
      {"1.8 H wide", {400, 500, 36, 10}, false},
      {"just narrower", {400, 560, 35, 10}, true},
      {"1.5 H tall", {400, 600, 10, 30}, false},
      {"2 x 20", {500, 600, 2, 20}, false},
      {"20 x 3", {550, 600, 20, 3}, false},
  };
  cv::Mat page = paper({1000, 1000});
  for (const Case& c : cases) page(c.box).setTo(cv::Scalar::all(30));
  const std::vector<cv::Rect> boxes = protectedInkBoxes(page, H);
  for (const Case& c : cases) {
    const bool found = std::find(boxes.begin(), boxes.end(), c.box) != boxes.end();
    EXPECT_EQ(found, c.kept) << c.name;
  }
  EXPECT_TRUE(protectedInkBoxes(paper({1000, 1000}), H).empty());
}

// ---- Band operations -----------------------------------------------------------------------

TEST(BandOperations, SplineBasisAndValues) {
  // The basis sums to 1 and the spline holds its end values beyond the row.
  for (const double x : {100.0, 137.3, 250.0, 399.9, 400.0}) {
    double sum = 0;
    for (const auto& [k, w] : rowSplineBasis(x, 100, 400, 8)) {
      EXPECT_GE(k, 0);
      EXPECT_LT(k, 8);
      sum += w;
    }
    EXPECT_NEAR(sum, 1.0, 1e-12);
  }
  cv::Mat c = (cv::Mat_<double>(6, 1) << 5, 7, 2, 9, 4, 1);
  EXPECT_DOUBLE_EQ(rowSplineValue(c, 50, 100, 400), rowSplineValue(c, 100, 100, 400));
  EXPECT_DOUBLE_EQ(rowSplineValue(c, 900, 100, 400), rowSplineValue(c, 400, 100, 400));
  // Below one pixel of span the divisor is 1.
  EXPECT_DOUBLE_EQ(rowSplineValue(c, 100.5, 100, 100.2), rowSplineValue(c, 100.5, 100, 101));
  // Too few coefficients: no terms and value 0.
  EXPECT_TRUE(rowSplineBasis(200, 100, 400, 3).empty());
  EXPECT_EQ(rowSplineValue(cv::Mat_<double>(3, 1, 4.0), 200, 100, 400), 0.0);
  EXPECT_EQ(rowSplineValue(cv::Mat(), 200, 100, 400), 0.0);
}

TEST(BandOperations, ShiftTapersAndExtension) {
  const double W = 1600;
  RigidTextBand spline;
  spline.row = rowOf(300, 20, 50, 500);
  spline.curve = (cv::Mat_<double>(6, 1) << 505, 508, 512, 509, 506, 515);
  spline.splineCoefficients = 6;
  spline.centerY = 509.5;
  spline.strength = 1;
  RigidTextBand poly = spline;
  poly.curve = (cv::Mat_<double>(3, 1) << 509, 4, -3);
  poly.splineCoefficients = 0;
  for (RigidTextBand* b : {&spline, &poly}) {
    const double R = b->row.right, L = b->row.left;
    EXPECT_EQ(bandShift(*b, 0, W), 0.0);
    EXPECT_EQ(bandShift(*b, W - 1, W), 0.0);
    // Clamped to the row without extension.
    EXPECT_DOUBLE_EQ(bandValue(*b, R + 40, W), bandValue(*b, R, W));
    // Continued along the end slope for at most `extension` px.
    b->extension = 25;
    const double slopeR = bandValue(*b, R, W) - bandValue(*b, R - 1, W);
    EXPECT_NEAR(bandValue(*b, R + 10, W), bandValue(*b, R, W) + 10 * slopeR, 1e-9);
    EXPECT_NEAR(bandValue(*b, R + 40, W), bandValue(*b, R, W) + 25 * slopeR, 1e-9);
    const double slopeL = bandValue(*b, L + 1, W) - bandValue(*b, L, W);
    EXPECT_NEAR(bandValue(*b, L - 30, W), bandValue(*b, L, W) - 25 * slopeL, 1e-9);
    EXPECT_NEAR(bandShift(*b, 800, W), bandValue(*b, 800, W) - b->centerY, 1e-9);
    // Outside the support the shift fades out over supportFade px.
    b->supportLeft = 400;
    b->supportRight = 900;
    b->supportFade = 50;
    EXPECT_NEAR(bandShift(*b, 900, W), bandValue(*b, 900, W) - b->centerY, 1e-9);
    EXPECT_NEAR(bandShift(*b, 925, W), 0.5 * (bandValue(*b, 925, W) - b->centerY), 1e-9);
    EXPECT_EQ(bandShift(*b, 950, W), 0.0);
    b->strength = 0.5;
    EXPECT_NEAR(bandShift(*b, 600, W), 0.5 * (bandValue(*b, 600, W) - b->centerY), 1e-9);
  }
  RigidTextBand flat;
  flat.row = spline.row;
  flat.strength = 1;
  EXPECT_EQ(bandShift(flat, 700, W), 0.0);
}

TEST(BandOperations, CentresAndSameGlyphPairs) {
  SurfaceRow row;
  row.glyphs = {glyphAt(100, 200), glyphAt(179.9, 202), glyphAt(180, 203), glyphAt(300, 198, 23.5),
                glyphAt(400, 199, 23)};
  EXPECT_EQ(bandCenter(row, -1).size(), 5u);
  EXPECT_EQ(bandCenter(row, 1).size(), 2u);
  SurfaceRow one;
  one.glyphs = {glyphAt(100, 200)};
  EXPECT_TRUE(bandCenter(one, 1).empty());

  const std::vector<int> classes = {0, 0, 0, 0, 0};
  const std::vector<SameGlyphPair> pairs = sameGlyphPairs(row, &classes);
  // Heights 19, 19, 19, 22.5, 22: 19 / 22.5 differs by more than 0.15, 19 / 22
  // does not; 100-179.9 lies too close, 100-180 exactly 80 px apart pairs.
  ASSERT_EQ(pairs.size(), 5u);
  EXPECT_DOUBLE_EQ(pairs[0].firstX, 100);
  EXPECT_DOUBLE_EQ(pairs[0].secondX, 180);
  EXPECT_DOUBLE_EQ(pairs[0].centerOffset, -3);
  EXPECT_DOUBLE_EQ(pairs[1].secondX, 400);
  EXPECT_DOUBLE_EQ(pairs[2].firstX, 179.9);
  EXPECT_DOUBLE_EQ(pairs[4].firstX, 300);
  EXPECT_DOUBLE_EQ(pairs[4].centerOffset, ((198 + 220.5) - (199 + 221)) / 2.0);
  EXPECT_EQ(sameGlyphPairs(row, nullptr).size(), 0u);
  // A class list shorter than the row: the missing glyphs have no class.
  const std::vector<int> shortList = {0, 1};
  EXPECT_TRUE(sameGlyphPairs(row, &shortList).empty());
}

// ---- Stroke segments and ink-rebuilt rows ----------------------------------------------------

TEST(StrokeSegments, DrawnLineYieldsASegment) {
  // A stripped OpenCV without the line segment detector fails here loudly.
  cv::Mat page = paper({400, 200});
  cv::line(page, {100, 100}, {300, 110}, cv::Scalar::all(20), 3);
  const std::vector<cv::Vec4f> segments = detectStrokeSegments(page);
  ASSERT_FALSE(segments.empty());
  bool along = false;
  for (const cv::Vec4f& s : segments)
    along = along || (std::abs(std::abs(s[2] - s[0]) - 200) < 15 && std::abs(std::abs(s[3] - s[1]) - 10) < 4);
  EXPECT_TRUE(along);
}

TEST(StrokeSegments, AssignmentLimits) {
  const double H = 20;
  SurfaceEvidence e;
  e.glyphHeight = H;
  e.rows = {rowOf(100, 10, 30, 190), rowOf(100, 10, 30, 290)};  // y = 199.5 and 299.5
  struct Case {
    const char* name;
    cv::Vec4f segment;
    int row;  // -1: dropped
  };
  const Case cases[] = {
      {"length 0.25 H kept", {150, 200, 155, 200}, 0},
      {"length 1.3 H kept", {150, 200, 176, 200}, 0},
      {"too long", {150, 200, 176.5f, 200}, -1},
      {"slope 0.22 kept", {150, 200, 160, 202.2f}, 0},
      {"too steep", {150, 200, 160, 202.3f}, -1},
      {"right to left", {160, 300, 150, 301}, 1},
      {"0.65 H from the row", {150, 212.5f, 160, 212.5f}, -1},
      {"beyond the row ends", {400, 200, 410, 200}, -1},
  };
  for (const Case& c : cases) {
    const auto slopes = assignStrokeSlopes({c.segment}, e);
    ASSERT_EQ(slopes.size(), 2u);
    for (int r = 0; r < 2; ++r)
      EXPECT_EQ(slopes[static_cast<size_t>(r)].size(), r == c.row ? 1u : 0u) << c.name;
  }
  const auto swapped = assignStrokeSlopes({cases[5].segment}, e)[1].at(0);
  EXPECT_FLOAT_EQ(float(swapped.x0), 150.f);
  EXPECT_FLOAT_EQ(float(swapped.x1), 160.f);
  EXPECT_FLOAT_EQ(float(swapped.dy), -1.f);
  EXPECT_EQ(swapped.glyph, 2);
}

TEST(StrokeSegments, RegionHoldsTheRowsFittedByStrokes) {
  const double H = 20;
  const cv::Size size(1600, 2000);
  struct Case {
    const char* name;
    std::vector<SurfaceRow> rows;
    cv::Rect region;  // empty: nothing to read
  };
  // H = 20: the detector reads 48 px beyond what can be kept (more than two
  // glyphs); kept midpoints lie up to 0.5 + 0.65 glyphs beyond a row's ends
  // and 0.65 + 0.15 glyphs off its line (y = top + 9.5).
  const Case cases[] = {
      {"no rows", {}, {}},
      {"nine glyphs only", {rowOf(300, 9, 120, 990)}, {}},
      {"narrower than a fifth of the page", {rowOf(300, 10, 35, 990)}, {}},
      {"one row", {rowOf(300, 10, 36, 990)}, {229, 935, 696 - 229, 1065 - 935}},
      {"rows far apart, the short one left out",
       {rowOf(300, 10, 36, 500), rowOf(100, 4, 30, 100), rowOf(400, 12, 100, 1500)},
       {229, 445, 1572 - 229, 1575 - 445}},
      {"clipped to the page", {rowOf(10, 20, 85, 5), rowOf(10, 20, 85, 1975)}, {0, 0, 1600, 2000}},
  };
  for (const Case& c : cases) {
    SurfaceEvidence e;
    e.glyphHeight = H;
    e.rows = c.rows;
    EXPECT_EQ(strokeSegmentRegion(e, size), c.region) << c.name;
  }
}

TEST(StrokeSegments, RegionReadsTheSameSlopesAsTheWholePage) {
  // Text amid wide blank margins: the rows
  // stroke slopes read in their region are those read on the whole page.
  TextPageOptions o = largeTextPageOptions();
  o.rows = 10;
  o.bend = parabolicBend(8.0, 1600);
  const TextPage text = makeTextPage(o);
  cv::Mat page;
  const cv::Scalar blank = cv::mean(text.image(cv::Rect(0, text.image.rows - 40, text.image.cols, 40)));
  cv::copyMakeBorder(text.image, page, 120, 0, 150, 150, cv::BORDER_CONSTANT, blank);
  SurfaceEvidence e = surfaceEvidence(page);
  deduplicateSurfaceRows(e);
  rebuildRowsFromInk(e, page);
  ASSERT_GE(e.rows.size(), 8u);
  const cv::Rect region = strokeSegmentRegion(e, page.size());
  ASSERT_FALSE(region.empty());
  EXPECT_LT(region.area(), 0.75 * page.size().area());
  // The detector orders pixels of equal gradient as it likes, so a segment
  // may end a pixel apart; what the band fit reads of a row, its strokes'
  // places and the median steepness, holds.
  auto matched = [](const std::vector<StrokeSlope>& row, const std::vector<StrokeSlope>& in) {
    size_t n = 0;
    for (const StrokeSlope& s : row)
      n += std::any_of(in.begin(), in.end(), [&](const StrokeSlope& t) {
        return std::abs(s.x0 - t.x0) <= 2 && std::abs(s.x1 - t.x1) <= 2 && std::abs(s.dy - t.dy) <= 0.5 &&
               s.glyph == t.glyph;
      });
    return n;
  };
  auto median = [](const std::vector<StrokeSlope>& row) {
    std::vector<double> v;
    for (const StrokeSlope& s : row) v.push_back(std::abs(s.dy) / (s.x1 - s.x0));
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
  };
  const auto whole = assignStrokeSlopes(detectStrokeSegments(page), e);
  const auto part = assignStrokeSlopes(detectStrokeSegments(page, region), e);
  ASSERT_EQ(whole.size(), part.size());
  size_t slopes = 0;
  for (size_t r = 0; r < e.rows.size(); ++r) {
    EXPECT_NEAR(double(whole[r].size()), double(part[r].size()), 0.02 * whole[r].size() + 1) << "row " << r;
    EXPECT_NEAR(median(whole[r]), median(part[r]), 0.001) << "row " << r;
    EXPECT_GE(double(matched(part[r], whole[r])), 0.95 * part[r].size()) << "row " << r;
    slopes += whole[r].size();
  }
  EXPECT_GT(slopes, 100u);
}

TEST(InkRebuiltRows, RowsRebuiltFromInk) {
  TextPageOptions o = largeTextPageOptions();
  o.rows = 20;
  o.bend = parabolicBend(8.0, 1600);
  const TextPage page = makeTextPage(o);
  SurfaceEvidence e = surfaceEvidence(page.image);
  deduplicateSurfaceRows(e);
  ASSERT_GE(e.rows.size(), 16u);
  rebuildRowsFromInk(e, page.image);
  ASSERT_GE(e.rows.size(), 16u);
  for (const SurfaceRow& row : e.rows) {
    ASSERT_GE(row.glyphs.size(), 5u);
    // Every rebuilt glyph is one drawn block: 37 px tall.
    for (const SurfaceGlyph& g : row.glyphs) EXPECT_NEAR(g.bottom - g.top + 1, 37, 1.0);
    EXPECT_LE(row.left, row.glyphs.front().x);
    EXPECT_GE(row.right, row.glyphs.back().x);
  }
  for (size_t k = 1; k < e.rows.size(); ++k) EXPECT_LE(e.rows[k - 1].y, e.rows[k].y);
}
