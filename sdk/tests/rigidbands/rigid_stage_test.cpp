#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "bookscan/bands/rigid_bands.h"
#include "bookscan/control/processing.h"
#include "support/text_page.h"
#include "support/thread_count.h"
#include "varnel/bookscan/processing.h"

using namespace varnel::bookscan;
using namespace leafwright::testing;

namespace {

// A 1600 x 1600 render whose rows keep a bow of a few pixels that changes
// down the page, as the page-wide fields leave it.
TextPage bowedPage(cv::Size size = {1600, 1600}, int rows = 18, double amplitude = 6.0) {
  TextPageOptions o = largeTextPageOptions();
  o.size = size;
  o.rows = rows;
  o.bend = [=](double x, double y) {
    const double u = 2 * x / size.width - 1;
    return amplitude * (0.7 + 0.3 * y / size.height) * u * u;
  };
  return makeTextPage(o);
}

}  // namespace

TEST(RigidTextBands, BowedRowsAreStraightened) {
  const TextPage page = bowedPage();
  const TextLineRefinement r = refineRigidTextBands(page.image);
  ASSERT_TRUE(r.applied) << r.note;
  EXPECT_EQ(r.status,
            "rigid-ink/interior-glyph-cross-validation+leave-one-shape-class-out+row-heldout-atlas+"
            "character-heldout-strokes");
  EXPECT_EQ(r.note.rfind("rigid text bands accepted corrected=", 0), 0u) << r.note;
  ASSERT_EQ(r.mesh.rows, 1025);
  ASSERT_EQ(r.mesh.cols, 257);
  EXPECT_TRUE(r.localApplied);
  EXPECT_GT(r.displacement, 0.25);
  std::cerr << r.note << "\n";
}

TEST(RigidTextBands, MeshStraightensRowsAndKeepsInk) {
  TextPage page = bowedPage();
  // A lone blob between rows 8 and 9 that belongs to no row.
  const int blobTop = page.rows[8].glyphs[0].bottom + 16;
  const cv::Rect blob(790, blobTop, 16, 14);
  page.image(blob).setTo(cv::Scalar::all(40));
  const TextLineRefinement r = refineRigidTextBands(page.image);
  ASSERT_TRUE(r.applied) << r.note;
  const cv::Size size = page.image.size();
  std::vector<double> before, after;
  double worstHeight = 0;
  for (const DrawnRow& row : page.rows) {
    std::vector<cv::Point2d> centres;
    for (const DrawnGlyph& g : row.glyphs) {
      centres.emplace_back(g.x, (g.top + g.bottom) / 2.0);
      const auto out = throughResidualMesh({{g.x, double(g.top)}, {g.x, double(g.bottom)}}, r.mesh, size);
      worstHeight = std::max(worstHeight, std::abs((out[1].y - out[0].y) / (g.bottom - g.top) - 1));
    }
    before.push_back(trendSpread(centres, size.width));
    after.push_back(trendSpread(throughResidualMesh(centres, r.mesh, size), size.width));
  }
  EXPECT_LE(quantile(after, 0.5), 0.5 * quantile(before, 0.5));
  EXPECT_LT(worstHeight, 0.015);
  // The blob keeps its place and height.
  for (const double x : {790.0, 797.5, 805.0}) {
    const auto out = throughResidualMesh({{x, double(blob.y)}, {x, blob.y + 13.0}}, r.mesh, size);
    EXPECT_NEAR(out[0].y, blob.y, 0.5);
    EXPECT_NEAR(out[1].y - out[0].y, 13.0, 13.0 * 0.015);
  }
}

TEST(RigidTextBands, InputGate) {
  const std::string skipped = "rigid text bands skipped: insufficient evidence";
  struct Case {
    const char* name;
    cv::Mat page;
  };
  const Case cases[] = {
      {"1600x639", bowedPage({1600, 639}, 6).image},
      {"1600x4001", cv::Mat(4001, 1600, CV_8UC3, cv::Scalar::all(225))},
      {"1599 wide", bowedPage({1599, 1600}).image},
      {"grey", cv::Mat(1600, 1600, CV_8UC1, cv::Scalar(225))},
      {"empty", cv::Mat()},
      {"15 rows", bowedPage({1600, 1600}, 15).image},
  };
  for (const Case& c : cases) {
    const TextLineRefinement r = refineRigidTextBands(c.page);
    EXPECT_FALSE(r.applied) << c.name;
    EXPECT_EQ(r.note, skipped) << c.name;
    EXPECT_EQ(r.status, "not-attempted") << c.name;
    EXPECT_TRUE(r.mesh.empty()) << c.name;
  }
  // Sixteen rows go on, and so do the tallest and shortest pages accepted.
  EXPECT_EQ(assembledEvidence(bowedPage({1600, 1600}, 16).image, false).rows.size(), 16u);
  EXPECT_TRUE(refineRigidTextBands(bowedPage({1600, 1600}, 16).image).applied);
  EXPECT_TRUE(refineRigidTextBands(bowedPage({1600, 4000}, 40).image).applied);
}

TEST(RigidTextBands, CancelledRunLeavesNoThread) {
  const TextPage page = bowedPage();
  const unsigned char cancel = 1;
  Control control;
  control.cancelFlag = &cancel;
  auto cancelledRun = [&] {
    ScopedControl scope(control);
    try {
      refineRigidTextBands(page.image);
      ADD_FAILURE() << "no exception";
    } catch (const ProcessingStopped& e) {
      EXPECT_STREQ(e.what(), "Book processing cancelled");
    }
  };
  // The first run may start OpenCV's shared worker pool, which stays; what
  // must not happen is a thread left behind by each cancelled run.
  cancelledRun();
  devset::startEveryPoolWorker();
  const int threads = devset::threadCount();
  cancelledRun();
  cancelledRun();
  // A worker that has finished may take a moment to leave on a busy machine;
  // one left behind never does.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (devset::threadCount() > threads && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_LE(devset::threadCount(), threads);
}

TEST(RigidTextBands, RepeatedRunsGiveIdenticalMeshes) {
  const TextPage page = bowedPage();
  const TextLineRefinement a = refineRigidTextBands(page.image);
  const TextLineRefinement b = refineRigidTextBands(page.image);
  ASSERT_TRUE(a.applied);
  ASSERT_TRUE(b.applied);
  EXPECT_EQ(cv::norm(a.mesh, b.mesh, cv::NORM_INF), 0.0);
  EXPECT_EQ(a.note, b.note);
}

// ---- Pass control -----------------------------------------------------------------------

namespace {

RigidTextBand curvedBand(double y, double H = 37) {
  RigidTextBand b;
  for (int k = 0; k < 12; ++k) b.row.glyphs.push_back({200.0 + 100 * k, y - 18, y + 18, 0});
  b.row.y = y;
  b.row.left = 200;
  b.row.right = 1300;
  b.curve = (cv::Mat_<double>(3, 1) << y, 0, 3);
  b.centerY = y;
  b.strength = 1;
  b.halfHeight = 0.68 * H;
  return b;
}

RigidPassContext passContext(int bands) {
  RigidPassContext ctx;
  ctx.primaryEvidence.glyphHeight = 37;
  ctx.page = cv::Mat(1600, 1600, CV_8UC3, cv::Scalar::all(225));
  for (int k = 0; k < bands; ++k) ctx.fittedBands.push_back(curvedBand(300 + 200 * k));
  return ctx;
}

TextLineRefinement accepted(const char* note) {
  TextLineRefinement r;
  r.applied = true;
  r.note = note;
  return r;
}

}  // namespace

TEST(RigidPassControl, StrengthLadderAndAttemptBound) {
  RigidPassContext ctx = passContext(1);
  std::vector<double> seen;
  // blameRows reads workingBands: the fake attempt works on the fitted ones.
  const TextLineRefinement r2 = runRigidPass(false, ctx, [&](RigidPassContext& c) {
    c.workingBands = c.fittedBands;
    seen.push_back(c.bandStrengths[0]);
    c.passReport.note = "rejected";
    return blameRows(c, {0});
  });
  EXPECT_FALSE(r2.applied);
  EXPECT_EQ(seen, (std::vector<double>{1, 0.5, 0.25, 0.125, 0}));

  // Two bands blamed in turn: at most 4 N + 1 attempts.
  RigidPassContext two = passContext(2);
  int attempts = 0;
  runRigidPass(false, two, [&](RigidPassContext& c) {
    c.workingBands = c.fittedBands;
    return blameRows(c, {static_cast<size_t>(attempts++ % 2)});
  });
  EXPECT_EQ(attempts, 9);
  EXPECT_EQ(two.bandStrengths, (std::vector<double>{0, 0}));

  // A rejection far from every band ends the pass at once.
  attempts = 0;
  runRigidPass(false, two, [&](RigidPassContext& c) {
    ++attempts;
    c.regressedRows.push_back(300 + 0.4 * 37);
    return c.passReport;
  });
  EXPECT_EQ(attempts, 1);
}

TEST(RigidPassControl, SuffixAndPassChoice) {
  RigidPassContext ctx = passContext(3);
  int attempt = 0;
  std::vector<bool> modes;
  const TextLineRefinement r = runRigidPasses(ctx, [&](RigidPassContext& c) {
    c.workingBands = c.fittedBands;
    modes.push_back(c.nativeColumns);
    if (attempt++ == 0) return blameRows(c, {1});
    if (c.nativeColumns) return c.passReport;  // the native pass fails
    return accepted("rows");
  });
  ASSERT_TRUE(r.applied);
  EXPECT_EQ(r.note, "rows; local-row-strength-v1 reduced=1 retained=0 minimum=0.500000 passes=1");
  EXPECT_EQ(modes, (std::vector<bool>{false, false, true}));

  // Accepted at the first attempt: no native pass, no suffix.
  modes.clear();
  const TextLineRefinement first = runRigidPasses(ctx, [&](RigidPassContext& c) {
    modes.push_back(c.nativeColumns);
    return accepted("rows");
  });
  EXPECT_EQ(first.note, "rows");
  EXPECT_EQ(modes, (std::vector<bool>{false}));

  // Both passes accepted: equal scores keep the row bands; a native result
  // that leaves the rows straight where the row bands bend them wins with
  // the score suffix.
  const cv::Mat identity = identityGrid();
  cv::Mat bent(65, 65, CV_32FC2);
  for (int i = 0; i < 65; ++i)
    for (int j = 0; j < 65; ++j) {
      const double u = j / 32.0 - 1, v = i / 32.0 - 1;
      bent.at<cv::Vec2f>(i, j) = cv::Vec2f(float(u), float(v - 0.004 * u * u));
    }
  for (const bool nativeStraighter : {false, true}) {
    attempt = 0;
    const TextLineRefinement chosen = runRigidPasses(ctx, [&](RigidPassContext& c) {
      c.workingBands = c.fittedBands;
      if (!c.nativeColumns && attempt++ == 0) return blameRows(c, {0});
      TextLineRefinement out = accepted(c.nativeColumns ? "native" : "rows");
      out.mesh = !c.nativeColumns && nativeStraighter ? bent : identity;
      return out;
    });
    if (!nativeStraighter) {
      EXPECT_EQ(chosen.note.rfind("rows;", 0), 0u) << chosen.note;
    } else {
      EXPECT_EQ(chosen.note.rfind("native; same-ink column alternative score=", 0), 0u) << chosen.note;
    }
  }
}

// ---- Context pieces ------------------------------------------------------------------------

TEST(RigidPassContext, GapDescriptionAndBlame) {
  std::vector<RigidTextBand> bands;
  for (const double y : {500.0, 600.0, 700.0}) bands.push_back(curvedBand(y));
  RigidTextBand a = curvedBand(812), b = curvedBand(861.5);
  a.halfHeight = 20;
  b.halfHeight = 20.25;
  a.curve = (cv::Mat_<double>(1, 1) << 812 + 1.2);
  b.curve = (cv::Mat_<double>(1, 1) << 861.5 - 0.4);
  bands.push_back(a);
  bands.push_back(b);
  EXPECT_EQ(rigidGapDescription(bands, 800, 835, 1600),
            " bands=3,4 targets=812.000000,861.500000 outputGap=9.250000 shifts=1.200000,-0.400000");
  EXPECT_EQ(rigidGapDescription(bands, 800, 861.5, 1600), " bands=4,edge");
  EXPECT_EQ(rigidGapDescription({}, 800, 100, 1600), " bands=-1,edge");
  EXPECT_EQ(rigidGapDescription(bands, 800, 100, 1600).rfind(" bands=-1,0 targets=edge,500.000000 outputGap=", 0),
            0u);

  RigidPassContext ctx;
  ctx.workingBands = bands;
  ctx.workingBands[1].curve = cv::Mat();  // a flat band is never blamed
  blameRowsAt(ctx, 650);
  EXPECT_EQ(ctx.regressedRows, (std::vector<double>{500, 700}));
  ctx.regressedRows.clear();
  blameRowsAt(ctx, 812);
  EXPECT_EQ(ctx.regressedRows, (std::vector<double>{812}));
  ctx.regressedRows.clear();
  blameRows(ctx, {1, 17});
  EXPECT_TRUE(ctx.regressedRows.empty());
}

TEST(RigidBandField, RampProtectionAndIntervals) {
  EXPECT_EQ(gapRamp(0), 0.0);
  EXPECT_NEAR(gapRamp(1), 1.0, 1e-12);
  for (const double r : {0.1, 0.9}) EXPECT_NEAR(gapRamp(r - 1e-9), gapRamp(r + 1e-9), 1e-8);
  EXPECT_NEAR((gapRamp(0.5 + 1e-6) - gapRamp(0.5 - 1e-6)) / 2e-6, 1 / 0.9, 1e-6);

  const double H = 20;
  for (const double centre : {500.0, 500.1}) {
    RigidTextBand band = curvedBand(centre, H);
    band.curve = (cv::Mat_<double>(1, 1) << centre);  // no shift
    band.supportLeft = 200;
    band.supportRight = 1300;
    band.supportFade = 30;
    std::vector<RigidTextBand> bands{band};
    // Box centre 513: exactly 0.65 H from the band at 500.
    protectUntrackedInk(bands, {cv::Rect(700, 511, 6, 5)}, {1600, 1600}, H);
    if (centre == 500.0) {
      ASSERT_EQ(bands.size(), 2u);
      EXPECT_TRUE(bands[0].protectedBoxes.empty());
      EXPECT_DOUBLE_EQ(bands[1].centerY, 513);
      EXPECT_DOUBLE_EQ(bands[1].halfHeight, 2 + 3);
    } else {
      ASSERT_EQ(bands.size(), 1u);
      EXPECT_EQ(bands[0].protectedBoxes.size(), 1u);
      EXPECT_GE(bands[0].halfHeight, 515 - 500.1 + 2);
    }
  }
  // Native intervals: touching with equal shifts merge.
  RigidTextBand flat;
  flat.row.y = flat.centerY = 400;
  flat.protectedBoxes = {cv::Rect(100, 390, 10, 10), cv::Rect(100, 403, 10, 10)};
  const auto column = nativeRigidColumn({flat}, 105, {1600, 1600}, H);
  ASSERT_EQ(column.size(), 1u);
  EXPECT_DOUBLE_EQ(column[0].top, 388);
  EXPECT_DOUBLE_EQ(column[0].bottom, 414);
}

TEST(RigidScaleAudit, MinimumScaleAndBlankCells) {
  const cv::Mat paper(1600, 1600, CV_8UC3, cv::Scalar::all(226));
  auto meshWith = [](int i0, double scale) {
    // Identity in y except rows i0 .. i0 + 9, whose spacing is `scale` times
    // the normal one; the rows below i0 + 40 take up the difference.
    cv::Mat mesh(1025, 257, CV_32FC2);
    std::vector<double> y(1025);
    const double step = 2.0 / 1024;
    y[0] = -1;
    for (int i = 1; i < 1025; ++i) {
      double s = step;
      if (i > i0 && i <= i0 + 10) s = scale * step;
      if (i > i0 + 10 && i <= i0 + 40) s = step * (1 - (scale - 1) * 10 / 30);
      y[static_cast<size_t>(i)] = y[static_cast<size_t>(i) - 1] + s;
    }
    for (int i = 0; i < 1025; ++i)
      for (int j = 0; j < 257; ++j) mesh.at<cv::Vec2f>(i, j) = cv::Vec2f(float(j / 128.0 - 1), float(y[size_t(i)]));
    return mesh;
  };
  cv::Mat integral;
  const RigidScaleAudit squeezed = auditRigidMesh(meshWith(500, 0.05), {}, {}, false, paper, integral);
  EXPECT_TRUE(squeezed.failed);
  EXPECT_NEAR(squeezed.blameY, squeezed.minScaleAt.y, 1e-9);
  EXPECT_NEAR(squeezed.minScale, 0.05, 1e-3);
  EXPECT_EQ(squeezed.note.rfind("rigid text bands retained baseline: gap scale/shear limit ", 0), 0u);
  EXPECT_NE(squeezed.note.find(" blankBridges=0 unsafeBlankScale=0 bands=-1,edge"), std::string::npos)
      << squeezed.note;

  const cv::Mat stretched = meshWith(500, 3.0);
  RigidBlankBridge bridge;
  bridge.gapTop = 700;
  bridge.gapBottom = 900;
  const double rowY = 1599.0 * 505 / 1024;
  ASSERT_TRUE(bridge.gapTop < rowY && rowY < bridge.gapBottom);
  const RigidScaleAudit inBridge = auditRigidMesh(stretched, {bridge}, {}, false, paper, integral);
  EXPECT_FALSE(inBridge.failed) << inBridge.note;
  EXPECT_GT(inBridge.verifiedScaleCells, 0);
  const RigidScaleAudit native = auditRigidMesh(stretched, {}, {}, true, paper, integral);
  EXPECT_FALSE(native.failed) << native.note;
  const RigidScaleAudit outside = auditRigidMesh(stretched, {}, {}, false, paper, integral);
  EXPECT_TRUE(outside.failed);
  EXPECT_EQ(outside.unsafeScale, 1);
  // Ink under the stretched cells fails even inside a bridge.
  cv::Mat inked = paper.clone();
  inked(cv::Rect(0, 780, 1600, 20)).setTo(cv::Scalar::all(30));
  cv::Mat inkIntegral;
  EXPECT_TRUE(auditRigidMesh(stretched, {bridge}, {}, false, inked, inkIntegral).failed);
}

// ---- Band set acceptance -------------------------------------------------------------------

TEST(RigidBandAcceptance, GatesOfOneAttempt) {
  // A band whose glyphs follow its curve y + a u + b u^2 (u = 2x / W - 1): the
  // mesh straightens that row.
  const auto bowedBand = [](double y, double a, double b) {
    RigidTextBand band = curvedBand(y);
    band.curve = (cv::Mat_<double>(3, 1) << y, a, b);
    for (SurfaceGlyph& g : band.row.glyphs) {
      const double u = 2 * g.x / 1600 - 1;
      g.top = y + a * u + b * u * u - 18;
      g.bottom = g.top + 36;
    }
    return band;
  };
  struct Case {
    const char* name;
    std::vector<RigidTextBand> bands;
    std::vector<double> strengths;  // empty: all 1
    bool nativeColumns;
    const char* note;  // the start of the note
    std::vector<double> blamed;
  };
  const Case cases[] = {
      {"bowed row", {bowedBand(300, 0, 3)}, {}, false,
       "rigid text bands accepted corrected=1 topology=row-bands median=", {}},
      {"every strength 0", {bowedBand(300, 0, 3), bowedBand(500, 0, 3)}, {0, 0}, false,
       "rigid text bands retained baseline: no safe local translation", {}},
      // The band would bend a row whose glyphs stand straight.
      {"straight row", {curvedBand(300)}, {}, false, "rigid text bands retained baseline: returned mesh row regresses",
       {300}},
      {"bands overlap", {bowedBand(300, 0, 3), bowedBand(330, 0, 3)}, {}, false,
       "rigid text bands retained baseline: overlapping ink bands 300.000000 half=25.160000 next=330.000000 "
       "half=25.160000 glyphs=12,12 sourceY=300.000000,330.000000",
       {300, 330}},
      // Native columns keep the same two bands apart while they move alike...
      {"native columns, same shift", {bowedBand(300, 0, 3), bowedBand(330, 0, 3)}, {}, true,
       "rigid text bands accepted corrected=2 topology=native-ink-columns-v1 median=", {}},
      // ...and refuse them when their glyphs would pass through each other.
      {"native columns, crossing", {bowedBand(300, 0, 3), bowedBand(330, 0, -3)}, {}, true,
       "rigid text bands retained baseline: native ink intervals overlap", {300, 330}},
      // Two rows tilting towards each other squeeze the paper between them.
      {"squeezed gap", {bowedBand(300, 40, 0), bowedBand(400, -40, 0)}, {}, false,
       "rigid text bands retained baseline: gap scale/shear limit ", {300, 400}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RigidPassContext ctx;
    ctx.primaryEvidence.glyphHeight = 37;
    ctx.page = cv::Mat(1600, 1600, CV_8UC3, cv::Scalar::all(225));
    ctx.fittedBands = c.bands;
    ctx.bandStrengths = c.strengths.empty() ? std::vector<double>(c.bands.size(), 1.0) : c.strengths;
    ctx.nativeColumns = c.nativeColumns;
    const TextLineRefinement r = assembleRigidBands(ctx);
    EXPECT_EQ(r.note.rfind(c.note, 0), 0u) << r.note;
    const bool accepted = std::string(c.note).rfind("rigid text bands accepted", 0) == 0;
    EXPECT_EQ(r.applied, accepted);
    EXPECT_EQ(r.mesh.empty(), !accepted);
    EXPECT_EQ(ctx.regressedRows, c.blamed);
    if (accepted) {
      EXPECT_EQ(r.mesh.size(), cv::Size(257, 1025));
      EXPECT_EQ(r.correctedRows, static_cast<int>(c.bands.size()));
      EXPECT_LT(r.medianAfter, 0.1 * r.medianBefore);  // the bowed rows come out straight
    }
  }
}

// The three ink and glyph gates stand behind the mesh scale audit: each fixture
// keeps every cell of the mesh within the audit's scale and shear limits, so
// only the gate under test can refuse it.
TEST(RigidBandAcceptance, InkAndGlyphGatesBehindTheScaleAudit) {
  // A band across the whole page whose glyphs follow y + s(u), with s given by
  // its polynomial coefficients in u = 2x / W - 1 (constant first).
  const auto shiftedBand = [](double y, std::vector<double> shift) {
    RigidTextBand band = curvedBand(y);
    band.row.left = 0;
    band.row.right = 1599;
    band.curve = cv::Mat(shift, true);
    band.curve.at<double>(0) += y;
    for (SurfaceGlyph& g : band.row.glyphs) {
      g.top = polyValue(band.curve, 2 * g.x / 1600 - 1) - 18;
      g.bottom = g.top + 36;
    }
    return band;
  };
  // Tilts the row by a/800 at the page centre and leaves both page edges in
  // place: u (1 - u^2)^2.
  const auto sway = [](double a) { return std::vector<double>{0, a, 0, -2 * a, 0, a}; };
  struct Case {
    const char* name;
    RigidTextBand band;
    std::vector<cv::Rect> ink;
    const char* note;  // the start of the note
    double lo, hi;     // the bounds of the figure that ends the note (rejections)
  };
  const Case cases[] = {
      // The top page border stays where it is: a row touching it cannot move
      // down 2 pixels without its glyphs losing height.
      {"row at the top border moved 2 px", shiftedBand(18, {2}), {},
       "rigid text bands retained baseline: glyph height changes", 0, 0},
      {"row at the top border moved 0.5 px", shiftedBand(18, {0.5}), {}, "rigid text bands accepted", 0, 0},
      {"row inside the page moved 2 px", shiftedBand(300, {2}), {}, "rigid text bands accepted", 0, 0},
      // Ink the band carries is sheared by the band's own tilt.
      {"ink under a tilt of 0.3", shiftedBand(800, sway(240)), {cv::Rect(790, 790, 20, 20)},
       "rigid text bands retained baseline: ink shear ", 0.22, 0.31},
      {"ink under a tilt of 0.2", shiftedBand(800, sway(160)), {cv::Rect(790, 790, 20, 20)},
       "rigid text bands accepted", 0, 0},
      {"speck under a tilt of 0.3", shiftedBand(800, sway(240)), {cv::Rect(790, 797, 20, 7)},
       "rigid text bands accepted", 0, 0},
      // Ink too tall for a band of its own lies in the paper the field
      // stretches between the page top and the moved row.
      {"tall untracked ink above a moved row", shiftedBand(800, {20}), {cv::Rect(700, 300, 60, 81)},
       "rigid text bands retained baseline: untracked ink height changes ", 0.02, 0.04},
      // Lower ink gets a flat band of its own and keeps its height.
      {"untracked ink of one band's height", shiftedBand(800, {20}), {cv::Rect(700, 300, 60, 60)},
       "rigid text bands accepted", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RigidPassContext ctx;
    ctx.primaryEvidence.glyphHeight = 37;
    ctx.page = cv::Mat(1600, 1600, CV_8UC3, cv::Scalar::all(225));
    ctx.fittedBands = {c.band};
    ctx.bandStrengths = {1.0};
    ctx.protectedInk = c.ink;
    const TextLineRefinement r = assembleRigidBands(ctx);
    const bool noted = r.note.rfind(c.note, 0) == 0;
    EXPECT_TRUE(noted) << r.note;
    const bool accepted = std::string(c.note).rfind("rigid text bands accepted", 0) == 0;
    EXPECT_EQ(r.applied, accepted);
    if (accepted || !noted) {
      EXPECT_EQ(ctx.regressedRows.empty(), accepted);
      continue;
    }
    EXPECT_TRUE(r.mesh.empty());
    EXPECT_EQ(ctx.regressedRows, std::vector<double>{c.band.row.y});
    if (c.hi > 0) {
      const double figure = std::stod(r.note.substr(std::string(c.note).size()));
      EXPECT_GT(figure, c.lo);
      EXPECT_LT(figure, c.hi);
    }
  }
}

// ---- Stroke segments carried to the next pass --------------------------------------------------

namespace {

// The page rendered through a rigid mesh: each output pixel reads the source
// row the mesh gives it, in its own column.
cv::Mat renderThroughMesh(const cv::Mat& page, const cv::Mat& mesh) {
  const double W1 = page.cols - 1.0, R1 = page.rows - 1.0;
  cv::Mat mapX(page.size(), CV_32F), mapY(page.size(), CV_32F);
  for (int y = 0; y < page.rows; ++y)
    for (int x = 0; x < page.cols; ++x) {
      const double fr = y / R1 * (mesh.rows - 1), fc = x / W1 * (mesh.cols - 1);
      const int r0 = std::min(static_cast<int>(fr), mesh.rows - 2), c0 = std::min(static_cast<int>(fc), mesh.cols - 2);
      const double ar = fr - r0, ac = fc - c0;
      auto v = [&](int r, int c) { return static_cast<double>(mesh.at<cv::Vec2f>(r, c)[1]); };
      const double s = (1 - ar) * ((1 - ac) * v(r0, c0) + ac * v(r0, c0 + 1)) +
                       ar * ((1 - ac) * v(r0 + 1, c0) + ac * v(r0 + 1, c0 + 1));
      mapX.at<float>(y, x) = static_cast<float>(x);
      mapY.at<float>(y, x) = static_cast<float>((s + 1) / 2 * R1);
    }
  cv::Mat out;
  cv::remap(page, out, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
  return out;
}

// The strokes the band fit reads: short and nearly level.
std::vector<cv::Vec4f> levelStrokes(const std::vector<cv::Vec4f>& segments, double H) {
  std::vector<cv::Vec4f> kept;
  for (const cv::Vec4f& s : segments) {
    const double L = std::abs(s[2] - s[0]);
    if (L >= 0.25 * H && L <= 1.3 * H && std::abs(s[3] - s[1]) <= 0.22 * L) kept.push_back(s);
  }
  return kept;
}

// For each segment of `a`, the vertical distance of its ends to those of the
// nearest segment of `b` with the same columns (within a pixel); the median.
double medianEndDistance(const std::vector<cv::Vec4f>& a, const std::vector<cv::Vec4f>& b, double& matched) {
  std::vector<double> d;
  for (cv::Vec4f s : a) {
    if (s[0] > s[2]) s = {s[2], s[3], s[0], s[1]};
    double best = 1e9;
    for (cv::Vec4f t : b) {
      if (t[0] > t[2]) t = {t[2], t[3], t[0], t[1]};
      if (std::abs(t[0] - s[0]) > 1 || std::abs(t[2] - s[2]) > 1) continue;
      best = std::min(best, static_cast<double>(std::max(std::abs(t[1] - s[1]), std::abs(t[3] - s[3]))));
    }
    if (best < 6) d.push_back(best);
  }
  matched = a.empty() ? 0.0 : static_cast<double>(d.size()) / a.size();
  return d.empty() ? 1e9 : quantile(d, 0.5);
}

}  // namespace

// A pass leaves its strokes where they lie on the page its mesh renders: the
// detector finds the same strokes there.
TEST(RigidStrokeCarry, SegmentsMoveWithTheMesh) {
  const TextPage page = bowedPage({1600, 1600}, 18, 10.0);
  RigidStrokeCarry carry;
  const TextLineRefinement r = refineRigidTextBands(page.image, &carry);
  ASSERT_TRUE(r.applied) << r.note;
  ASSERT_TRUE(carry.valid);
  EXPECT_EQ(carry.pageSize, page.image.size());
  const double H = assembledEvidence(page.image, false).glyphHeight;
  const cv::Mat rendered = renderThroughMesh(page.image, r.mesh);
  const std::vector<cv::Vec4f> found = levelStrokes(detectStrokeSegments(rendered), H);
  const std::vector<cv::Vec4f> carried = levelStrokes(carry.segments, H);
  const std::vector<cv::Vec4f> before = levelStrokes(detectStrokeSegments(page.image), H);
  ASSERT_GT(carried.size(), 100u);
  double matched = 0, matchedBefore = 0;
  const double moved = medianEndDistance(carried, found, matched);
  const double unmoved = medianEndDistance(before, found, matchedBefore);
  EXPECT_GT(matched, 0.6);
  EXPECT_LT(moved, 0.35);
  // Left where they were, they would be off by the mesh's displacement.
  EXPECT_GT(unmoved, 3 * moved + 0.3);
}

TEST(RigidStrokeCarry, ReadOnlyForItsPageSizeAndOnlyOnce) {
  const TextPage page = bowedPage();
  const cv::Size size = page.image.size();
  // One level stroke between two rows, where the detector finds none: a
  // carry that is read leaves only it, moved; one that is not leaves what
  // the detector found.
  const cv::Vec4f marker(800, 700, 830, 700);
  struct Case {
    const char* name;
    cv::Size size;
    bool valid;
    bool read;
  };
  const Case cases[] = {
      {"this page's", size, true, true},
      {"another page size's", {1600, 2000}, true, false},
      {"not valid", size, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RigidStrokeCarry carry;
    carry.pageSize = c.size;
    carry.valid = c.valid;
    carry.segments = {marker};
    const TextLineRefinement r = refineRigidTextBands(page.image, &carry);
    ASSERT_TRUE(r.applied) << r.note;
    ASSERT_TRUE(carry.valid);
    if (c.read) {
      ASSERT_EQ(carry.segments.size(), 1u);
      EXPECT_EQ(carry.segments[0][0], marker[0]);
      EXPECT_EQ(carry.segments[0][2], marker[2]);
      const double y = throughResidualMesh({{815.0, 700.0}}, r.mesh, size)[0].y;
      EXPECT_NEAR(carry.segments[0][1], y, 0.5);
    } else {
      EXPECT_GT(carry.segments.size(), 100u);
    }
  }
  // A declined pass leaves nothing for the next one.
  RigidStrokeCarry carry;
  ASSERT_TRUE(refineRigidTextBands(page.image, &carry).applied);
  ASSERT_TRUE(carry.valid);
  const TextLineRefinement declined = refineRigidTextBands(cv::Mat(1600, 1600, CV_8UC3, cv::Scalar::all(225)), &carry);
  EXPECT_FALSE(declined.applied);
  EXPECT_FALSE(carry.valid);
  EXPECT_TRUE(carry.segments.empty());
}
