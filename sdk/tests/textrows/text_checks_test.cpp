#include <gtest/gtest.h>

#include <functional>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "bookscan/text/text_flatness.h"
#include "bookscan/text/text_lines.h"
#include "support/text_page.h"

using namespace varnel::bookscan;
using namespace leafwright::testing;

namespace {

cv::Mat unitGrid(int rows, int cols, const std::function<cv::Point2d(double, double)>& f) {
  cv::Mat g(rows, cols, CV_32FC2);
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) {
      const cv::Point2d p = f(static_cast<double>(j) / (cols - 1), static_cast<double>(i) / (rows - 1));
      g.at<cv::Vec2f>(i, j) = cv::Vec2f(static_cast<float>(p.x), static_cast<float>(p.y));
    }
  return g;
}

TextRow lineRow(double tilt, double quadratic) {
  TextRow row;
  for (int x = 0; x <= 1000; x += 40) {
    const double u = x / 500.0 - 1;
    row.emplace_back(x, tilt * u + quadratic * u * u);
  }
  return row;
}

// Scales a row's deviation from y = 0 so that `measure` equals `target`.
TextRow scaledTo(TextRow row, double target, double (*measure)(const TextRow&, double)) {
  const double k = target / measure(row, 1000);
  for (auto& p : row) p.y *= k;
  return row;
}

}  // namespace

// ---- Text geometry comparison ------------------------------------------------------------

TEST(TextGeometryComparison, JudgesCandidateGrids) {
  TextPageOptions o;
  o.bend = parabolicBend(6.0, 1000);
  const TextPage page = makeTextPage(o);
  const double H1 = page.image.rows - 1.0;
  auto identity = [](double u, double v) { return cv::Point2d(u, v); };
  const cv::Mat render = unitGrid(97, 65, identity);
  // Candidates take content from the drawn baselines, so their rows come out straight.
  auto straightened = [&](double scale) {
    return unitGrid(97, 65, [&, scale](double u, double v) {
      const double xs = 0.5 + (u - 0.5) / scale;
      return cv::Point2d(xs, 0.5 + (v - 0.5) / scale + page.bend(xs * 999, 0) / H1);
    });
  };
  struct Case {
    cv::Mat candidate;
    const char* reason;
  };
  const Case cases[] = {
      {render, "no substantial typical or tail improvement"},
      {straightened(1.0), "shared text curvature and glyph scale checks passed"},
      {straightened(0.9), "glyph scale distortion increases"},
  };
  for (const auto& c : cases) {
    const TextGeometryComparison r = compareTextGeometry(page.image, render, render, c.candidate);
    EXPECT_EQ(r.reason, c.reason);
    EXPECT_GE(r.sharedRows, 20);
    EXPECT_GT(r.medianBefore, 1.0);
    EXPECT_EQ(r.accepted, std::string(c.reason).rfind("shared", 0) == 0);
    if (c.candidate.data == render.data) {
      EXPECT_DOUBLE_EQ(r.medianAfter, r.medianBefore);
      EXPECT_DOUBLE_EQ(r.p90After, r.p90Before);
    } else {
      EXPECT_LT(r.medianAfter, 0.3);
    }
  }
  EXPECT_EQ(compareTextGeometry(page.image.colRange(0, 999).clone(), render, render, render).reason,
            "insufficient reference image");
  EXPECT_EQ(compareTextGeometry(page.image, render, render.row(0).clone(), render).reason,
            "invalid comparison grid");
  const cv::Mat blank(1200, 1000, CV_8UC3, cv::Scalar::all(230));
  EXPECT_EQ(compareTextGeometry(blank, render, render, render).reason, "insufficient glyph evidence");
}

// ---- Row tests ----------------------------------------------------------------------------

TEST(RowTests, RetentionToleranceIsPointTwoPixels) {
  const TextRow reference = lineRow(0, 0);
  const TextRow tiltedPass = scaledTo(lineRow(1, 0), 0.2 - 1e-9, cubicSpread);
  const TextRow tiltedFail = scaledTo(lineRow(1, 0), 0.2001, cubicSpread);
  EXPECT_TRUE(rowRetainsPrior(reference, reference, 1000));
  EXPECT_FALSE(rowImprovesPrior(reference, reference, 1000));
  EXPECT_TRUE(rowRetainsPrior(reference, tiltedPass, 1000));
  EXPECT_FALSE(rowRetainsPrior(reference, tiltedFail, 1000));
  const TextRow bentPass = scaledTo(lineRow(0, 1), 0.2 - 1e-9, bendRms);
  const TextRow bentFail = scaledTo(lineRow(0, 1), 0.2001, bendRms);
  EXPECT_TRUE(localNondegrading(reference, bentPass, 1000, 0.3));
  EXPECT_FALSE(localNondegrading(reference, bentFail, 1000, 0.3));

  // Improvement needs a reference of 1 px or more.
  const TextRow weak = scaledTo(lineRow(1, 0), 0.9, cubicSpread);
  EXPECT_FALSE(rowImprovesPrior(weak, reference, 1000));
  const TextRow strong = scaledTo(lineRow(1, 0), 2.0, cubicSpread);
  const TextRow better = scaledTo(lineRow(1, 0.5), 1.7 - 1e-9, cubicSpread);
  EXPECT_TRUE(rowImprovesPrior(strong, better, 1000));

  // Two points: the middle region is empty and reads the last point.
  const std::vector<double> two = regionalRms({{0, 0}, {1000, 5}}, 1000);
  EXPECT_EQ(two.size(), 3u);
}

TEST(RowTests, ProjectAnchoredColumnCases) {
  std::vector<double> v{0, 0.5, 1};
  EXPECT_TRUE(projectAnchoredColumn(v, {true, false, true}, 0.4, 0.6));
  EXPECT_EQ(v, (std::vector<double>{0, 0.5, 1}));
  EXPECT_FALSE(projectAnchoredColumn(v, {true, false, true}, 0.1, 0.2));
  std::vector<double> clamped{0, 3, 1};
  EXPECT_TRUE(projectAnchoredColumn(clamped, {true, false, true}, 0.4, 0.6));
  EXPECT_NEAR(clamped[1], 0.6, 1e-12);
  std::vector<double> unanchored{0, 1, 2};
  EXPECT_FALSE(projectAnchoredColumn(unanchored, {true, false, false}, 0, 2));
  std::vector<double> one{4};
  EXPECT_TRUE(projectAnchoredColumn(one, {true}, 0, 1));
  std::vector<double> none;
  EXPECT_FALSE(projectAnchoredColumn(none, {}, 0, 1));
}

TEST(RowTests, GradedDemotionHalvesDownToAnEighth) {
  std::vector<double> seen;
  for (double w = 1.0; w > 0; w = demotedRetainWeight(w, true)) seen.push_back(w);
  EXPECT_EQ(seen, (std::vector<double>{1.0, 0.5, 0.25, 0.125}));
  EXPECT_EQ(demotedRetainWeight(1.0, false), 0.0);
}

// ---- Glyph profiles ------------------------------------------------------------------------

TEST(GlyphProfiles, WindowsReachHalfwayToTheNeighbours) {
  ObservedGlyphs glyphs;
  glyphs.glyphHeight = 12;
  glyphs.mask = cv::Mat::zeros(300, 300, CV_8U);
  // A block of ink from y = 90 to 109 around x = 150.
  glyphs.mask(cv::Rect(140, 90, 20, 20)).setTo(1);
  const TextRowList rows{{{100, 60}, {200, 60}}, {{100, 100}, {200, 100}}, {{100, 140}, {200, 140}}};
  const GlyphProfileTracks t = glyphProfiles(TextRow{{150, 100}}, glyphs, rows, false);
  ASSERT_EQ(t.centre.size(), 1u);
  EXPECT_DOUBLE_EQ(t.mass[0], 400);  // window rows 80..120 hold the whole block
  EXPECT_DOUBLE_EQ(t.top[0].y, 90);
  EXPECT_DOUBLE_EQ(t.bottom[0].y, 109);
  EXPECT_NEAR(t.centre[0].y, 99.5, 1e-9);
  EXPECT_DOUBLE_EQ(t.upper[0].y, 92);  // 12 % of 400 reached after three rows
  EXPECT_DOUBLE_EQ(t.lower[0].y, 107);

  // Passed as an element of the list, the row is not its own neighbour;
  // alone, the gaps are twice the glyph height: rows 88..112.
  const TextRowList lone{{{150, 100}}};
  const GlyphProfileTracks solo = glyphProfiles(lone[0], glyphs, lone, false);
  EXPECT_DOUBLE_EQ(solo.mass[0], 20 * 20);
  const TextRowList far{{{150, 100}}, {{150, 200}}};
  EXPECT_DOUBLE_EQ(glyphProfiles(far[0], glyphs, far, false).mass[0], 400);

  // 15 window pixels report the row's own y; 16 are measured.
  ObservedGlyphs few = glyphs;
  few.mask.setTo(0);
  few.mask(cv::Rect(150, 95, 1, 15)).setTo(1);
  GlyphProfileTracks w15 = glyphProfiles(TextRow{{150, 100}}, few, rows, false);
  EXPECT_DOUBLE_EQ(w15.top[0].y, 100);
  few.mask.at<uchar>(110, 150) = 1;
  GlyphProfileTracks w16 = glyphProfiles(TextRow{{150, 100}}, few, rows, false);
  EXPECT_DOUBLE_EQ(w16.top[0].y, 95);
  // A single empty column drops the point.
  EXPECT_TRUE(glyphProfiles(TextRow{{10, 100}}, few, rows, true).centre.empty());
}

// ---- Row profile field and meshes -----------------------------------------------------------

TEST(RowProfiles, ZeroFieldKeepsTheIdentityAndLimitsAreInclusive) {
  const cv::Mat zero = cv::Mat::zeros(1200, 65, CV_64F);
  const cv::Mat mesh = rowProfileMesh(zero, identityResidual(), 1200, 1000);
  ASSERT_EQ(mesh.size(), cv::Size(65, 641));
  for (int r = 0; r <= 640; r += 20)
    for (int c = 0; c <= 64; c += 4) {
      EXPECT_NEAR(mesh.at<cv::Vec2f>(r, c)[0], c / 32.0 - 1, 1e-6);
      EXPECT_NEAR(mesh.at<cv::Vec2f>(r, c)[1], r / 320.0 - 1, 1e-6);
    }
  EXPECT_EQ(mesh.at<cv::Vec2f>(640, 64)[1], 1.0f);

  cv::Mat field = cv::Mat::zeros(100, 65, CV_64F);
  field.at<double>(50, 30) = 6.0;
  EXPECT_TRUE(profileFieldWithin(field, 6.0));
  field.at<double>(50, 30) = -6.000001;
  EXPECT_FALSE(profileFieldWithin(field, 6.0));
}

TEST(RowProfiles, FieldHoldsEachRowAndBlendsAcrossGaps) {
  auto row = [](double meanY, double value) {
    LocalRow r;
    r.meanY = meanY;
    r.minY = meanY - 10;
    r.maxY = meanY + 10;
    r.left = 0;
    r.right = 999;
    r.profile = (cv::Mat_<double>(4, 1) << value, 0, 0, 0);
    r.strength = value != 0 ? 1.0 : 0.0;
    return r;
  };
  const std::vector<LocalRow> rows{row(200, 0), row(400, 3), row(600, 0)};
  const cv::Mat f = rowProfileField(rows, 1000, 1000);
  EXPECT_DOUBLE_EQ(f.at<double>(205, 32), 0.0);   // inside the first row's band
  EXPECT_DOUBLE_EQ(f.at<double>(400, 32), 3.0);   // on the accepted row
  EXPECT_DOUBLE_EQ(f.at<double>(595, 32), 0.0);
  const double mid = f.at<double>(300, 32);
  EXPECT_GT(mid, 0.5);
  EXPECT_LT(mid, 2.5);
  EXPECT_DOUBLE_EQ(f.at<double>(0, 32), 0.0);
}

TEST(ObservedRowMesh, ZeroWeightsGiveTheIdentity) {
  std::vector<LocalRow> rows;
  for (int i = 0; i < 12; ++i) {
    LocalRow r;
    r.meanY = 80 + 90 * i;
    r.minY = r.meanY - 12;
    r.maxY = r.meanY + 3;
    r.left = 15;
    r.right = 965;
    r.profile = cv::Mat::zeros(4, 1, CV_64F);
    rows.push_back(r);
  }
  cv::Mat K;
  std::string reason;
  ASSERT_TRUE(composeObservedRowMesh(rows, identityResidual(), 1000, 1200, K, reason)) << reason;
  ASSERT_EQ(K.size(), cv::Size(65, 321));
  for (int i = 0; i <= 320; ++i)
    for (int j = 0; j <= 64; ++j) {
      EXPECT_NEAR(K.at<cv::Vec2f>(i, j)[0], j / 32.0 - 1, 1e-6);
      EXPECT_NEAR(K.at<cv::Vec2f>(i, j)[1], i / 160.0 - 1, 1e-6);
    }
  ObservedRowMeshMeasure m = measureObservedRowMesh(K, 1200);
  EXPECT_TRUE(m.boundsOk);
  EXPECT_TRUE(m.slopeOk);
  EXPECT_LT(m.displacement, 1e-3);
  K.at<cv::Vec2f>(0, 30)[1] += 1e-5f;
  m = measureObservedRowMesh(K, 1200);
  EXPECT_FALSE(m.boundsOk);

  // A weighted row bends the candidate within the anchors of its neighbours.
  rows[5].strength = 1.0;
  rows[5].profile = (cv::Mat_<double>(4, 1) << -1, 0, 2, 0);
  ASSERT_TRUE(composeObservedRowMesh(rows, identityResidual(), 1000, 1200, K, reason)) << reason;
  m = measureObservedRowMesh(K, 1200);
  EXPECT_TRUE(m.boundsOk);
  EXPECT_TRUE(m.slopeOk);
  EXPECT_GT(m.displacement, 0.5);
  EXPECT_LE(m.displacement, 1.0 + 1e-3);
}

// ---- Tracked text lines ------------------------------------------------------------------------

TEST(TrackedTextLines, DecisionTable) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    bool longRows, followUp;
    bool applied;
    int rows, rows2;
    double medianBefore, p90Before;
    int verdict;
    bool observedCorrects;
    bool expectObserved, expectApplied;
    const char* expectNote;
  };
  const Case cases[] = {
      {"applied global fit", true, false, true, 12, 6, 2, 3, 1, false, true, true, "observed"},
      {"contradicting evidence", true, false, true, 12, 6, 2, 3, 2, true, false, true,
       "G; heldout cross-row curvature directions contradict the fitting field; local refinement skipped"},
      {"no evidence for all rows", false, false, false, 12, 6, 0.8, 1.6, 2, true, false, false, "G"},
      {"small residual on a first pass", true, false, false, 12, 6, 0.8, 1.6, 1, true, false, false, "G"},
      {"follow-up with a p90 of 1.6", true, true, false, 12, 6, 0.8, 1.6, 1, true, true, true,
       "Bounded observed-row curvature correction; global field retained identity"},
      {"NaN residual", true, false, false, 12, 6, nan, 0, 0, true, true, true,
       "Bounded observed-row curvature correction; global field retained identity"},
      {"failed attempt", true, false, false, 12, 6, 1.2, 2, 0, false, true, false,
       "G; observed-row attempt: observed"},
      {"nine rows", true, true, false, 9, 6, 3, 3, 0, true, false, false, "G"},
      {"four withheld rows", true, true, false, 12, 4, 3, 3, 0, true, false, false, "G"},
  };
  for (const auto& c : cases) {
    bool observedCalled = false;
    TextLineRefinement seen;
    const BaselineStage baseline = [&](const cv::Mat&, CrossRowCurvatureEvidence* e, bool longRows) {
      EXPECT_EQ(longRows, c.longRows);
      EXPECT_EQ(e != nullptr, c.longRows) << c.name;
      if (e) e->verdict = c.verdict;
      TextLineRefinement g;
      g.applied = c.applied;
      g.alignmentModel = true;
      g.rows = c.rows;
      g.rows2 = c.rows2;
      g.medianBefore = c.medianBefore;
      g.p90Before = c.p90Before;
      g.displacement = 4;
      g.note = "G";
      return g;
    };
    const ObservedRowStage observed = [&](const cv::Mat&, TextLineRefinement in, bool, bool) {
      observedCalled = true;
      seen = in;
      in.status = "interleaved-x-points-selection";
      in.protectedShortRows = 3;
      in.withheldPoints = 40;
      in.localApplied = c.observedCorrects;
      in.note = "observed";
      return in;
    };
    const TextLineRefinement r = trackedTextLines(cv::Mat(), c.longRows, c.followUp, baseline, observed);
    EXPECT_EQ(observedCalled, c.expectObserved) << c.name;
    EXPECT_EQ(r.applied, c.expectApplied) << c.name;
    EXPECT_EQ(r.note, c.expectNote) << c.name;
    if (observedCalled && !c.applied) {
      // The identity-field attempt.
      EXPECT_EQ(seen.mesh.size(), cv::Size(65, 81)) << c.name;
      EXPECT_FALSE(seen.alignmentModel);
      EXPECT_EQ(seen.displacement, 0.0);
      EXPECT_TRUE(std::isnan(seen.medianBefore) ? std::isnan(seen.medianAfter)
                                                : seen.medianAfter == seen.medianBefore);
      EXPECT_EQ(r.status, "interleaved-x-points-selection");
      EXPECT_EQ(r.withheldPoints, 40);
    }
  }
}

TEST(TextLineRefinement, PagesOutsideTheContractPassThrough) {
  const cv::Mat narrow(1200, 999, CV_8UC3, cv::Scalar::all(230));
  const TextLineRefinement r = refineTextLines(narrow);
  EXPECT_FALSE(r.applied);
  EXPECT_EQ(r.rows, 0);
  EXPECT_EQ(r.status, "not-attempted");
  EXPECT_EQ(r.note, "Insufficient long text rows");
}

// ---- Supported-row retention --------------------------------------------------------------------

TEST(SupportedRowRetention, AdoptsAValidatedPriorAndRefusesAMovedBorder) {
  TextPageOptions o;
  o.bend = parabolicBend(6.0, 1000);
  const TextPage page = makeTextPage(o);
  const TextLineRefinement prior = baselineTextLines(page.image, nullptr, false);
  ASSERT_TRUE(prior.applied);
  TextLineRefinement candidate;
  candidate.note = "candidate";

  const TextLineRefinement kept = retainSupportedRows(page.image, prior, candidate, false);
  ASSERT_EQ(kept.mesh.size(), cv::Size(65, 321));
  EXPECT_TRUE(kept.localApplied);
  EXPECT_GT(kept.correctedRows, 10);
  EXPECT_EQ(kept.status, prior.status);
  EXPECT_EQ(kept.medianBefore, prior.medianBefore);
  EXPECT_EQ(kept.note,
            "Consistent text-row correction; complete upper, center and lower glyph observations protect "
            "the previous validated field");
  EXPECT_LT(kept.medianAfter, 0.5);

  // The prior's left border column moved off the identity: the blend is refused.
  TextLineRefinement moved = prior;
  moved.mesh = prior.mesh.clone();
  moved.mesh.at<cv::Vec2f>(40, 0)[1] += 2e-6f;
  const TextLineRefinement refused = retainSupportedRows(page.image, moved, candidate, false);
  EXPECT_TRUE(refused.mesh.empty());
  EXPECT_EQ(refused.note, "candidate");

  // An unapplied prior hands back the candidate as it came.
  TextLineRefinement idle = prior;
  idle.applied = false;
  EXPECT_EQ(retainSupportedRows(page.image, idle, candidate, true).note, "candidate");
}

// ---- Observed-row refinement ----------------------------------------------------------------------

// What the text-row stages before this one hand on: a field measured on 22
// rows (11 held out) that gained nothing yet.
static TextLineRefinement earlierField() {
  TextLineRefinement field;
  field.rows = 22;
  field.rows2 = 11;
  field.medianBefore = field.medianAfter = 1.5;
  field.p90Before = field.p90After = 1.6;
  field.note = "G";
  return field;
}

TEST(ObservedRowRefinement, CorrectsCurvedRowsOverAnIdentityField) {
  TextLineRefinement input = earlierField();
  input.mesh = identityResidual();

  TextPageOptions o;
  const TextPage flat = makeTextPage(o);
  const TextLineRefinement none = refineObservedRows(flat.image, input, true, true);
  EXPECT_EQ(none.status, "interleaved-x-points-selection");
  EXPECT_EQ(none.note, "G; no observed long row supports a local residual");
  EXPECT_EQ(none.protectedShortRows, 0);
  EXPECT_EQ(none.withheldPoints, 22 * 19);
  EXPECT_EQ(none.mesh.data, input.mesh.data);
  EXPECT_FALSE(none.localApplied);

  o.bend = parabolicBend(6.0, 1000);
  const TextPage bent = makeTextPage(o);
  const TextLineRefinement fixed = refineObservedRows(bent.image, input, true, true);
  ASSERT_TRUE(fixed.localApplied) << fixed.note;
  EXPECT_EQ(fixed.mesh.size(), cv::Size(65, 321));
  EXPECT_EQ(fixed.note.rfind("Validated global text correction with bounded observed-row residual correction", 0), 0u);
  EXPECT_LT(fixed.medianAfter, 0.5 * input.medianBefore);
  EXPECT_GT(fixed.correctedRows, 5);

  // Fewer than ten rows: the input comes back untouched.
  const cv::Mat few = bent.image.rowRange(0, 440).clone();
  const TextLineRefinement same = refineObservedRows(few, input, true, true);
  EXPECT_EQ(same.status, "not-attempted");
  EXPECT_EQ(same.note, "G");
}

TEST(ObservedRowRefinement, HeldOutRowsRefuseACandidateThatLosesTheFieldsGain) {
  TextLineRefinement base = earlierField();
  base.mesh = identityResidual();
  TextPageOptions o;
  o.bend = parabolicBend(6.0, 1000);
  const TextPage bent = makeTextPage(o);
  // The same straightening candidate, judged against what the field before it
  // already achieved.
  struct Case {
    const char* name;
    std::function<void(TextLineRefinement&)> field;
    bool followUp;
    const char* reason;  // empty: accepted
  };
  const Case cases[] = {
      {"field as bent as the page", [](TextLineRefinement&) {}, true, ""},
      {"field already straighter", [](TextLineRefinement& f) { f.medianAfter = f.p90After = -1; }, true,
       "global row curvature validation would degrade"},
      {"field already improved on the page",
       [](TextLineRefinement& f) {
         f.applied = true;
         f.medianBefore = f.p90Before = -1;
       },
       true, "global curvature improvement would be lost"},
      {"first attempt, page taken as straight", [](TextLineRefinement& f) { f.medianBefore = f.p90Before = -1; },
       false, "global curvature improvement would be lost"},
      // A follow-up of a field that was not applied need not beat the page.
      {"follow-up of an unapplied field", [](TextLineRefinement& f) { f.medianBefore = f.p90Before = -1; }, true, ""},
      {"alignment already perfect",
       [](TextLineRefinement& f) {
         f.alignmentModel = true;
         f.alignmentMedianBefore = f.alignmentP90Before = -1;
       },
       true, "global alignment improvement would be lost"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextLineRefinement input = base;
    c.field(input);
    const TextLineRefinement r = refineObservedRows(bent.image, input, true, c.followUp);
    EXPECT_EQ(r.status, "interleaved-x-points-selection");
    if (*c.reason == '\0') {
      EXPECT_TRUE(r.localApplied) << r.note;
      EXPECT_EQ(r.mesh.size(), cv::Size(65, 321));
      continue;
    }
    EXPECT_FALSE(r.localApplied);
    EXPECT_EQ(r.note, std::string("G; local candidate retained global field: ") + c.reason);
    EXPECT_EQ(r.mesh.data, input.mesh.data);  // the field it was given
    EXPECT_EQ(r.medianAfter, input.medianAfter);
  }
}

// The candidate mesh is refused when it cannot be tied to the rows the field
// holds, moves content too far, leaves the page frame or cannot be checked.
TEST(ObservedRowRefinement, CandidateMeshBudgetsAndValidationText) {
  TextLineRefinement base = earlierField();
  const double H1 = 1199;
  // An input field whose source positions are the identity's moved by
  // (dx, dy)(x, y): x in [-1, 1], y in page pixels.
  const auto field = [&](const std::function<cv::Point2d(double, double)>& move) {
    cv::Mat m = identityResidual();
    for (int i = 0; i < m.rows; ++i)
      for (int j = 0; j < m.cols; ++j) {
        const double x = j / 32.0 - 1, y = i * H1 / 80;
        const cv::Point2d d = move(x, y);
        m.at<cv::Vec2f>(i, j) = cv::Vec2f(static_cast<float>(x + d.x), static_cast<float>(2 * (y + d.y) / H1 - 1));
      }
    return m;
  };
  const double pi = 3.141592653589793;
  const auto bump = [&](double amplitude) {
    return field([=](double, double y) { return cv::Point2d(0, amplitude * std::sin(pi * y / H1)); });
  };
  TextPageOptions o;
  o.bend = parabolicBend(6.0, 1000);
  const TextPage bent = makeTextPage(o);
  // The upper rows lie straight, so nothing corrects them and the candidate
  // is tied to the field there; the lower rows are bent.
  o.bend = [](double x, double y) { return y > 600 ? 8.0 * (2 * x / 1000 - 1) * (2 * x / 1000 - 1) : 0.0; };
  const TextPage lowerBent = makeTextPage(o);
  // Every row but one cut to the left half: a single row is long enough to
  // validate on.
  o.bend = parabolicBend(12.0, 1000);
  TextPage halves = makeTextPage(o);
  for (size_t r = 0; r < halves.rows.size(); ++r)
    if (r != 10)
      cv::rectangle(halves.image, cv::Rect(540, static_cast<int>(halves.rows[r].nominal) - 26, 460, 42),
                    cv::Scalar::all(236), cv::FILLED);
  std::string scratch;
  ASSERT_GE(textRows(halves.image, scratch, true).size(), 10u);
  ASSERT_EQ(globalTextRows(halves.image, scratch).size(), 1u);

  struct Case {
    const char* name;
    const TextPage* page;
    cv::Mat mesh;
    const char* reason;  // empty: accepted
  };
  const Case cases[] = {
      {"identity field, lower rows bent", &lowerBent, identityResidual(), ""},
      // A field squeezing the straight upper rows to 0.8 of their height.
      {"field squeezing held rows", &lowerBent,
       field([](double, double y) {
         return cv::Point2d(0, y < 300 ? 0.0 : y < 450 ? -0.2 * (y - 300) : y < 600 ? -30 + 0.2 * (y - 450) : 0.0);
       }),
       "global anchor slope constraints are infeasible"},
      {"field moving rows by 20 px", &bent, bump(20), "composed mesh violates bounds or slope budget"},
      {"field moving rows by 60 px", &bent, bump(60), "composed displacement exceeds budget"},
      {"field moving columns sideways", &bent,
       field([](double x, double) { return cv::Point2d(std::abs(x) < 1 ? 1e-4 : 0.0, 0); }),
       "composed mesh violates bounds or slope budget"},
      {"a single long row to validate on", &halves, identityResidual(), "global row curvature validation would degrade"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextLineRefinement input = base;
    input.mesh = c.mesh;
    const TextLineRefinement r = refineObservedRows(c.page->image, input, true, true);
    EXPECT_EQ(r.status, "interleaved-x-points-selection");
    if (*c.reason == '\0') {
      EXPECT_TRUE(r.localApplied) << r.note;
      continue;
    }
    EXPECT_FALSE(r.localApplied);
    EXPECT_EQ(r.note, std::string("G; local candidate retained global field: ") + c.reason);
    EXPECT_EQ(r.mesh.data, input.mesh.data);
    EXPECT_EQ(r.displacement, 0.0);
  }
}

namespace {

// A polyline of n points from x0 to x1 at height y, bowed by `bow` px
// towards both ends and rising by `tilt` px per px.
TextRow observedRow(double y, double x0, double x1, int n, double bow = 0, double tilt = 0) {
  TextRow row;
  for (int k = 0; k < n; ++k) {
    const double x = x0 + (x1 - x0) * k / (n - 1), u = 2 * x / 1000 - 1;
    row.emplace_back(x, y + bow * u * u + tilt * (x - x0));
  }
  return row;
}

// An input field that shows every line between y 200 and 1000 of a
// 1000 x 1200 page bowed by `bow` px more at the page's centre than at its
// sides, easing off above and below and leaving the page's border alone.
cv::Mat bowingField(double bow) {
  const double H1 = 1199, pi = 3.141592653589793;
  cv::Mat m = identityResidual();
  for (int i = 0; i < m.rows; ++i)
    for (int j = 0; j < m.cols; ++j) {
      const double x = j / 32.0 - 1, y = i * H1 / 80;
      const double ease = y < 100 || y > 1100 ? 0.0
                          : y < 200           ? 0.5 - 0.5 * std::cos(pi * (y - 100) / 100)
                          : y > 1000          ? 0.5 + 0.5 * std::cos(pi * (y - 1000) / 100)
                                              : 1.0;
      m.at<cv::Vec2f>(i, j) =
          cv::Vec2f(static_cast<float>(x), static_cast<float>(2 * (y + bow * (1 - x * x) * ease) / H1 - 1));
    }
  return m;
}

}  // namespace

// Row corrections that the composed mesh cannot carry out safely: a bowed
// row packed so tightly between level rows, which tie the field to the input
// there, that the mesh has no room to straighten it; a short line running
// slantwise into a long one, where the blend of the two lines' corrections
// bends the long line further; and that same conflict beside lines bowed on
// the page that the field bows further still, so that each weakened line's
// correction leaves it more bowed than on the page and the weakening runs on
// from line to line. The rows are handed over as found on the page, the
// page itself is blank: a candidate that passes the row checks reaches the
// held-out rows and finds none.
TEST(ObservedRowRefinement, RowCorrectionsTheMeshCannotCarryAreRefused) {
  const cv::Mat page(1200, 1000, CV_8UC3, cv::Scalar::all(255));
  TextLineRefinement base = earlierField();
  // Level lines every 100 px, leaving out y 500 for the rows under test.
  TextRowList levelLines;
  for (int k = 0; k < 10; ++k)
    if (k != 4) levelLines.push_back(observedRow(100 + 100 * k, 50, 950, 23));
  const TextRow bowed = observedRow(500, 50, 950, 23, 6.5);
  // The short line starts 8 px above a long line at y 400 and rises through it.
  const TextRow crossing = observedRow(392, 40, 420, 12, 0, 0.0325);
  const auto besideLongLine = [&](int bowedBelow, const TextRow& shortLine) {
    TextRowList rows;
    for (int k = 0; k < 3; ++k) rows.push_back(observedRow(100 + 100 * k, 50, 950, 23));
    rows.push_back(observedRow(400, 50, 950, 23));
    rows.push_back(shortLine);
    for (int k = 1; k <= 7; ++k)
      rows.push_back(observedRow(400 + 60 * k, 50, 950, 23, k <= bowedBelow ? 8.0 : 0.0));
    return rows;
  };
  const auto with = [&](std::initializer_list<TextRow> extra) {
    TextRowList rows = levelLines;
    rows.insert(rows.end(), extra);
    return rows;
  };
  struct Case {
    const char* name;
    TextRowList rows;
    cv::Mat mesh;
    const char* reason;
  };
  const char* const passed = "global row curvature validation would degrade";
  const Case cases[] = {
      {"bowed row with room to straighten", with({bowed}), identityResidual(), passed},
      {"bowed row between level rows 3 px above and 9 px below it",
       with({observedRow(497, 50, 950, 23), bowed, observedRow(509, 50, 950, 23)}), identityResidual(),
       "no observed row improved after mesh projection"},
      {"short line clear of the long lines", besideLongLine(0, observedRow(430, 40, 420, 12, 0, 0.0325)),
       bowingField(12), passed},
      {"short line running into a long line", besideLongLine(0, crossing), bowingField(12),
       "observed row has no safe local correction neighborhood"},
      // Three bowed lines are weakened to nothing by iteration 5.
      {"same, three lines bowed below", besideLongLine(3, crossing), bowingField(12),
       "observed row has no safe local correction neighborhood"},
      {"same, four lines bowed below", besideLongLine(4, crossing), bowingField(12),
       "observed row would lose curvature precision"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextLineRefinement input = base;
    input.mesh = c.mesh;
    const TextLineRefinement r = refineObservedRowList(page, c.rows, input, true, true);
    EXPECT_EQ(r.status, "interleaved-x-points-selection");
    EXPECT_FALSE(r.localApplied);
    EXPECT_EQ(r.note, std::string("G; local candidate retained global field: ") + c.reason);
    EXPECT_EQ(r.mesh.data, input.mesh.data);
    EXPECT_EQ(r.displacement, 0.0);
  }
}

// ---- Profile passes ---------------------------------------------------------------------------

TEST(ProfilePasses, BentRowsAreAdoptedFlatRowsAndThinFieldsAreNot) {
  TextLineRefinement field = earlierField();
  field.mesh = identityResidual();
  field.applied = true;
  field.status = "S";
  TextLineRefinement thin = field;
  thin.rows = 9;  // too few rows behind the field to refine it
  TextPageOptions o;
  const TextPage flat = makeTextPage(o);
  o.bend = parabolicBend(6.0, 1000);
  const TextPage bent = makeTextPage(o);
  struct Pass {
    const char* status;
    const char* suffix;
    TextLineRefinement (*run)(const cv::Mat&, TextLineRefinement);
  };
  const Pass passes[] = {
      {"shared-glyph-profiles/interleaved-x", "; shared upper/centre/lower residual confirmed by held-out samples",
       refineSharedProfiles},
      {"adaptive-baseline/interleaved-x",
       "; adaptive long-row baseline validated on both interleaved folds with glyph-height protection",
       refineAdaptiveProfiles},
  };
  for (const Pass& p : passes) {
    SCOPED_TRACE(p.status);
    const TextLineRefinement adopted = p.run(bent.image, field);
    EXPECT_EQ(adopted.status, p.status);
    const std::string suffix = p.suffix;
    ASSERT_GE(adopted.note.size(), suffix.size());
    EXPECT_EQ(adopted.note.substr(adopted.note.size() - suffix.size()), suffix);
    EXPECT_NE(adopted.mesh.data, field.mesh.data);
    // The rows were moved: the mesh leaves its even rows.
    double moved = 0.0;
    for (int i = 0; i < adopted.mesh.rows; ++i)
      for (int j = 0; j < adopted.mesh.cols; ++j)
        moved = std::max(moved, std::abs(adopted.mesh.at<cv::Vec2f>(i, j)[1] - (2.0 * i / (adopted.mesh.rows - 1) - 1)));
    EXPECT_GT(moved * 0.5 * (bent.image.rows - 1), 1.0);
    EXPECT_TRUE(adopted.applied);
    for (const auto& [page, given] : {std::pair<const TextPage*, const TextLineRefinement*>{&flat, &field},
                                      {&bent, &thin}}) {
      const TextLineRefinement kept = p.run(page->image, *given);
      EXPECT_EQ(kept.status, "S");
      EXPECT_EQ(kept.note, "G");
      EXPECT_EQ(kept.mesh.data, given->mesh.data);
    }
  }
}

// ---- Whole-row flatness ------------------------------------------------------------------

namespace {

// A page of 22 rows of block characters 10 x 20 px, 14 px apart, across
// 60 to 940 px of a 1000 px page. Every fourth character reaches
// `descender` px lower, every seventh `capital` px higher; over a drooping
// row's last fifth the characters sink by up to `droop` px, as the far end
// of a curled row.
cv::Mat blockRows(int descender, int capital, double droop) {
  cv::Mat page(1300, 1000, CV_8UC3, cv::Scalar::all(235));
  for (int r = 0; r < 22; ++r) {
    const int top = 60 + 55 * r;
    int k = 0;
    for (int x = 60; x + 10 <= 940; x += 14, ++k) {
      const double along = (x - 60) / 880.0;
      const double sink = along > 0.8 ? droop * std::pow((along - 0.8) / 0.2, 2) : 0.0;
      const int y = top + static_cast<int>(std::lround(sink));
      const int bottom = y + 20 + (k % 4 == 3 ? descender : 0);
      const int rise = k % 7 == 1 ? capital : 0;
      cv::rectangle(page, cv::Rect(x, y - rise, 10, bottom - y + rise), cv::Scalar::all(30), cv::FILLED);
    }
  }
  return page;
}

}  // namespace

// The centre line of a row is smoothed by a running median of three
// character heights: descenders and capitals here and there leave it
// straight, a row drooping over its last fifth bows it, in BGR and in grey.
TEST(RowFlatness, DescendersLeaveRowsStraightADroopingEndBowsThem) {
  struct Case {
    const char* name;
    int descender, capital;
    double droop;
    double lowest, highest;  // the bows' 90th percentile, character heights
  } cases[] = {
      {"straight rows", 0, 0, 0.0, 0.0, 0.02},
      {"straight rows with descenders", 9, 0, 0.0, 0.0, 0.02},
      {"straight rows with capitals", 0, 7, 0.0, 0.0, 0.02},
      {"rows drooping at their end", 0, 0, 24.0, 0.6, 2.0},
      {"drooping rows with descenders and capitals", 9, 7, 24.0, 0.6, 2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const cv::Mat page = blockRows(c.descender, c.capital, c.droop);
    cv::Mat grey;
    cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
    for (const cv::Mat& image : {page, grey}) {
      const TextFlatness f = measureRowFlatness(image);
      EXPECT_EQ(f.lines, 22);
      EXPECT_NEAR(f.charHeight, 20.0, 1.0);
      EXPECT_GE(f.p90, c.lowest);
      EXPECT_LE(f.p90, c.highest);
      EXPECT_LT(f.tiltP90, c.droop > 0 ? 5.0 : 0.1);
    }
  }
}
