// Gutter evidence on a measured crease, the source ink audit, the gutter ink
// map with its reuse scope, and the inner blank margin retarget.

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <thread>

#include <opencv2/imgproc.hpp>

#include "bookscan/surface/page_surface_internal.h"
#include "booksurface/surface_fixture.h"

using namespace varnel::bookscan;
using namespace surface_fixture;

namespace {

// Two pages meeting at a vertical crease of length L at x = 300: paper
// rolling into a narrow dark fold. Cross-sections `erased` lose their fold.
struct Crease {
  cv::Mat image;
  DetectionResult detection;
};

Crease crease(float L, const std::vector<int>& erased = {}, double depth = 160) {
  const int rows = static_cast<int>(L) + 80;
  Crease c;
  c.image = cv::Mat(rows, 600, CV_8UC3);
  cv::RNG rng(5);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < 600; ++x) {
      const double dx = x - 300.0;
      double v = 225 - 45 * std::exp(-(dx / 14) * (dx / 14)) - depth * std::exp(-(dx / 1.6) * (dx / 1.6));
      const double k = (y - 40.0) / L * 64.0;
      for (int e : erased)
        if (std::abs(k - e) < 0.6) v = 225;
      v += rng.gaussian(1.0);
      c.image.at<cv::Vec3b>(y, x) = cv::Vec3b::all(cv::saturate_cast<uchar>(v));
    }
  PageGeometry left = rectPage({100, 40, 200, L}, 17), right = rectPage({300, 40, 200, L}, 17);
  c.detection.ok = true;
  c.detection.sourceSize = c.image.size();
  c.detection.pages = {left, right};
  c.detection.spine = line({300, 40}, {300, 40 + L}, 65);
  return c;
}

}  // namespace

TEST(GutterEvidence, MeasuredCreaseIsSeparatedFromBothInnerEdges) {
  const Crease c = crease(800);
  const SpreadGutterEvidence ev = analyzeSpreadGutter(c.image, c.detection);
  ASSERT_TRUE(ev.ok) << ev.message;
  EXPECT_EQ(ev.message, "Two source-supported paper inner edges separated from a continuous narrow physical crease");
  EXPECT_NEAR(ev.creaseSupport, 1.0, 1e-9);
  ASSERT_EQ(ev.firstInnerEdge.size(), 17u);
  EXPECT_EQ(ev.firstInnerEdge.front(), c.detection.pages[0].edges[1].front());
  EXPECT_EQ(ev.firstInnerEdge.back(), c.detection.pages[0].edges[1].back());
  // The second edge starts near the first spine point, so it was reversed.
  EXPECT_EQ(ev.secondInnerEdge.front(), c.detection.pages[1].edges[3].back());
  EXPECT_LT(ev.firstInnerEdge[8].x, 297.f);
  EXPECT_GT(ev.secondInnerEdge[8].x, 303.f);
  EXPECT_EQ(ev.creaseMask.at<uchar>(440, 300), 255);
  EXPECT_EQ(ev.creaseMask.at<uchar>(440, 320), 0);
  EXPECT_FALSE(verifiedSamplingCreaseMask(c.image, c.detection).empty());
}

TEST(GutterEvidence, PreconditionsKeepTheDefaultMessage) {
  const Crease c = crease(800);
  const std::string base = "No reliable double-page crease evidence; physical edges retained";
  DetectionResult one = c.detection;
  one.pages.pop_back();
  DetectionResult three = c.detection;
  three.pages.push_back(three.pages[0]);
  DetectionResult shortSpine = c.detection;
  shortSpine.spine.resize(3);
  DetectionResult badIndex = c.detection;
  badIndex.pages[0].analysisInnerEdgeIndex = 4;
  for (const DetectionResult* d : {&one, &three, &shortSpine, &badIndex}) {
    const SpreadGutterEvidence ev = analyzeSpreadGutter(c.image, *d);
    EXPECT_FALSE(ev.ok);
    EXPECT_EQ(ev.message, base);
    EXPECT_EQ(ev.creaseSupport, 0.0);
    EXPECT_TRUE(verifiedSamplingCreaseMask(c.image, *d).empty());
  }
  // 99 px inner edges are not analysed, 100 px are.
  const Crease shortCrease = crease(99), longCrease = crease(100);
  EXPECT_EQ(analyzeSpreadGutter(shortCrease.image, shortCrease.detection).creaseSupport, 0.0);
  EXPECT_GT(analyzeSpreadGutter(longCrease.image, longCrease.detection).creaseSupport, 0.0);
}

TEST(GutterEvidence, FiftyFourCrossSectionsAreEnough) {
  const Crease missing10 = crease(800, {3, 9, 15, 21, 27, 33, 39, 45, 51, 57});
  const Crease missing9 = crease(800, {3, 9, 15, 21, 27, 33, 39, 45, 51});
  const SpreadGutterEvidence fails = analyzeSpreadGutter(missing10.image, missing10.detection);
  EXPECT_NEAR(fails.creaseSupport, 53.0 / 63.0, 1e-9);
  EXPECT_EQ(fails.message, "Dark center lacks continuous rolled-paper and bright-paper support; physical edges retained");
  const SpreadGutterEvidence passes = analyzeSpreadGutter(missing9.image, missing9.detection);
  EXPECT_NEAR(passes.creaseSupport, 54.0 / 63.0, 1e-9);
  EXPECT_TRUE(passes.ok) << passes.message;
  // Four misses in a row end it although 59 sections are accepted.
  const Crease gap = crease(800, {20, 21, 22, 23});
  EXPECT_EQ(analyzeSpreadGutter(gap.image, gap.detection).message,
            "Dark center lacks continuous rolled-paper and bright-paper support; physical edges retained");
}

TEST(GutterEvidence, PaleCreaseIsOnlyAcceptedForVerifiedSampling) {
  // A fold whose centre stays near grey 109: too pale for the standard
  // analysis (105), dark enough against paper of about 218 (0.6 x paper).
  const Crease pale = crease(800, {}, 118);
  const SpreadGutterEvidence standard = analyzeSpreadGutter(pale.image, pale.detection);
  EXPECT_FALSE(standard.ok);
  EXPECT_EQ(standard.message, "Dark center lacks continuous rolled-paper and bright-paper support; physical edges retained");
  const cv::Mat verified = verifiedSamplingCreaseMask(pale.image, pale.detection);
  ASSERT_FALSE(verified.empty());
  EXPECT_EQ(verified.at<uchar>(440, 300), 255);
}

TEST(GutterEvidence, ComponentsAreLabelledInRasterOrder) {
  // The crossing rule names the first component in label order: OpenCV's
  // 8-connected labels run in raster order of each component's first pixel.
  cv::Mat m = cv::Mat::zeros(20, 20, CV_8U);
  m.at<uchar>(10, 2) = 255;  // first in raster order: row 5 below
  m.at<uchar>(5, 15) = 255;
  m.at<uchar>(6, 14) = 255;  // diagonal neighbour joins the same component
  cv::Mat labels, stats, centroids;
  ASSERT_EQ(cv::connectedComponentsWithStats(m, labels, stats, centroids, 8, CV_32S), 3);
  EXPECT_EQ(labels.at<int>(5, 15), 1);
  EXPECT_EQ(labels.at<int>(6, 14), 1);
  EXPECT_EQ(labels.at<int>(10, 2), 2);
}

namespace {

// A page with a text block at `block`; the surface covers `covered`.
struct InkPage {
  cv::Mat image;
  PageGeometry page;
  BookPageSurface surface;
};

InkPage inkPage(cv::Rect block, cv::Rect2f covered) {
  InkPage p;
  p.image = cv::Mat(600, 800, CV_8UC3, cv::Scalar(60, 60, 60));
  p.image(cv::Rect(100, 100, 600, 400)).setTo(cv::Scalar(225, 228, 230));
  for (int y = block.y; y < block.y + block.height; y += 12)
    for (int x = block.x; x < block.x + block.width; x += 9)
      cv::rectangle(p.image, cv::Rect(x, y, 2, 7), cv::Scalar(30, 30, 30), cv::FILLED);
  p.page = rectPage({100, 100, 599, 399});
  p.page.outline = {p.page.corners.begin(), p.page.corners.end()};
  PageGeometry surfacePage = rectPage(covered);
  p.surface = buildPageSurface(p.image, surfacePage);
  return p;
}

}  // namespace

TEST(SourceInk, AuditCases) {
  // Text across the page; a surface ending at x = 500 misses 3/10 of it.
  InkPage p = inkPage({150, 150, 500, 300}, {100, 100, 599, 399});
  SourceInkAudit a = auditSourceInk(p.image, p.page, p.surface);
  EXPECT_EQ(a.rawInkLossFraction, 0.0);
  EXPECT_EQ(a.sourceInkLossFraction, 0.0);

  InkPage missed = inkPage({150, 150, 500, 300}, {100, 100, 400, 399});
  a = auditSourceInk(missed.image, missed.page, missed.surface);
  EXPECT_GT(a.rawInkLossFraction, 0.25);
  EXPECT_LT(a.rawInkLossFraction, 0.35);
  EXPECT_DOUBLE_EQ(a.sourceInkLossFraction, a.rawInkLossFraction);
  EXPECT_EQ(excludedSourceInkFraction(missed.image, missed.page, missed.surface), a.sourceInkLossFraction);

  // The same ink lying on the page's crease is forgiven.
  PageGeometry creased = missed.page;
  creased.creaseMask = cv::Mat::zeros(missed.image.size(), CV_8U);
  creased.creaseMask(cv::Rect(500, 100, 200, 400)).setTo(255);
  a = auditSourceInk(missed.image, creased, missed.surface);
  EXPECT_GT(a.rawInkLossFraction, 0.25);
  EXPECT_EQ(a.sourceInkLossFraction, 0.0);
  EXPECT_GT(a.creaseInkFraction, 0.25);
  // A crease mask of another size is ignored.
  creased.creaseMask = cv::Mat::zeros(300, 400, CV_8U);
  EXPECT_DOUBLE_EQ(auditSourceInk(missed.image, creased, missed.surface).sourceInkLossFraction, a.rawInkLossFraction);

  // Too short an outline, and a blank page.
  PageGeometry two = missed.page;
  two.outline.resize(2);
  a = auditSourceInk(missed.image, two, missed.surface);
  EXPECT_EQ(a.rawInkLossFraction + a.sourceInkLossFraction + a.creaseInkFraction, 0.0);
  InkPage blank = inkPage({0, 0, 0, 0}, {100, 100, 200, 200});
  a = auditSourceInk(blank.image, blank.page, blank.surface);
  EXPECT_EQ(a.rawInkLossFraction + a.sourceInkLossFraction + a.creaseInkFraction, 0.0);
}

TEST(GutterInk, ContractAndWorkingSize) {
  EXPECT_EQ(thrown([] { (void)buildGutterInkSupport(cv::Mat(1, 5, CV_8UC3), cv::Mat()); }),
            "Gutter ink evidence requires a nonempty BGR image");
  EXPECT_EQ(thrown([] { (void)buildGutterInkSupport(cv::Mat(10, 10, CV_8UC1), cv::Mat()); }),
            "Gutter ink evidence requires a nonempty BGR image");
  const cv::Mat img(800, 1000, CV_8UC3, cv::Scalar(220, 220, 220));
  EXPECT_EQ(thrown([&] { (void)buildGutterInkSupport(img, cv::Mat(400, 500, CV_8UC1)); }),
            "Crease evidence must have uint8 source dimensions");
  const GutterInkSupport s = buildGutterInkSupport(img, cv::Mat());
  EXPECT_EQ(s.inkMask.size(), cv::Size(1000, 800));
  EXPECT_EQ(s.scaleX, 1.0);

  // At 3000 x 2000 the map is 1200 x 800, and a hairline that the reduced
  // image washes out comes back from the full-resolution pass.
  cv::Mat big(2000, 3000, CV_8UC3, cv::Scalar(220, 220, 220));
  cv::line(big, {1000, 500}, {1000, 700}, cv::Scalar(120, 120, 120), 1);
  const GutterInkSupport b = buildGutterInkSupport(big, cv::Mat());
  EXPECT_EQ(b.inkMask.size(), cv::Size(1200, 800));
  EXPECT_EQ(b.inkMask.at<uchar>(240, 400), 255);
}

TEST(GutterInk, FootprintQuestions) {
  cv::Mat img(200, 200, CV_8UC3, cv::Scalar(220, 220, 220));
  cv::rectangle(img, cv::Rect(100, 100, 4, 10), cv::Scalar(30, 30, 30), cv::FILLED);
  const GutterInkSupport s = buildGutterInkSupport(img, cv::Mat());
  const std::vector<cv::Point2f> blank = {{60, 100}, {94, 100}, {94, 110}, {60, 110}};
  EXPECT_FALSE(gutterFootprintContainsInk(s, blank, 0));
  EXPECT_TRUE(gutterFootprintContainsInk(s, blank, 8));
  EXPECT_TRUE(gutterFootprintContainsInk(s, {{60, 100}, {101, 100}, {101, 110}}, 0));
  EXPECT_TRUE(gutterFootprintContainsInk(s, {{10, 10}, {200, 10}, {10, 20}}, 0));  // x = width
  EXPECT_TRUE(gutterFootprintContainsInk(s, {{10, 10}, {20, 20}, {30, 30}}, 0));   // collinear
  EXPECT_TRUE(gutterFootprintContainsInk(s, blank, 9));
}

TEST(GutterInk, ReuseScopeComputesOncePerCrease) {
  cv::Mat img(300, 400, CV_8UC3, cv::Scalar(220, 220, 220));
  cv::Mat other = img.clone();
  const cv::Mat crease = cv::Mat::zeros(img.size(), CV_8U);
  cv::Mat otherCrease = crease.clone();
  otherCrease.at<uchar>(5, 5) = 255;
  const long start = gutterInkComputations();
  {
    GutterInkReuseScope scope(img);
    GutterInkSupport first = buildGutterInkSupport(img, crease);
    first.inkMask.setTo(77);
    const GutterInkSupport second = buildGutterInkSupport(img, crease.clone());
    EXPECT_EQ(gutterInkComputations() - start, 1);
    EXPECT_EQ(cv::countNonZero(second.inkMask == 77), 0);
    // A worker bound to the scope shares the entry.
    std::thread worker(GutterInkReuseScope::bind([&] { (void)buildGutterInkSupport(img, crease); }));
    worker.join();
    EXPECT_EQ(gutterInkComputations() - start, 1);
    // An unbound worker has no scope.
    std::thread plain([&] { (void)buildGutterInkSupport(img, crease); });
    plain.join();
    EXPECT_EQ(gutterInkComputations() - start, 2);
    (void)buildGutterInkSupport(img, otherCrease);
    EXPECT_EQ(gutterInkComputations() - start, 3);
    (void)buildGutterInkSupport(other, otherCrease);
    (void)buildGutterInkSupport(img, otherCrease);
    EXPECT_EQ(gutterInkComputations() - start, 4);
  }
  (void)buildGutterInkSupport(img, crease);
  EXPECT_EQ(gutterInkComputations() - start, 5);
  // Without a scope, bind hands the task back unchanged.
  int runs = 0;
  GutterInkReuseScope::bind([&] { ++runs; })();
  EXPECT_EQ(runs, 1);
}

// The ink images of the scope's photograph at the working size are made
// once and shared; what every reader gets must still be what it would have
// read without the scope: another photograph of the same size, another size
// of the same photograph and a reader that changes its copy of the grey all
// get their own.
TEST(GutterInk, ReuseScopeSharesThePhotographsInkImages) {
  cv::Mat photo(2000, 3000, CV_8UC3, cv::Scalar(215, 220, 225));
  cv::RNG rng(7);
  for (int k = 0; k < 400; ++k)
    cv::rectangle(photo, cv::Rect(rng.uniform(0, 2980), rng.uniform(0, 1980), rng.uniform(3, 18), rng.uniform(6, 20)),
                  cv::Scalar::all(rng.uniform(20, 120)), cv::FILLED);
  cv::Mat other;
  cv::flip(photo, other, 1);
  const cv::Size working = inkWorkingSize(photo.size());
  ASSERT_EQ(working, cv::Size(1200, 800));
  const auto same = [](const cv::Mat& a, const cv::Mat& b) {
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0.0;
  };
  const auto sameInk = [&](const PhotographInk& a, const PhotographInk& b) {
    return same(a.grey, b.grey) && same(a.mean, b.mean) && same(a.closed, b.closed);
  };
  struct Read {
    const char* what;
    const cv::Mat* image;
    cv::Size size;
  };
  const Read reads[] = {{"the photograph at the working size", &photo, working},
                        {"another photograph of the same size", &other, working},
                        {"the photograph at another size", &photo, cv::Size(600, 400)}};
  std::vector<std::shared_ptr<const PhotographInk>> alone;
  for (const Read& r : reads) alone.push_back(photographInk(*r.image, r.size));
  const cv::Mat greyAlone = reducedPhotographGrey(photo, working);
  {
    GutterInkReuseScope scope(photo);
    for (size_t k = 0; k < std::size(reads); ++k) {
      SCOPED_TRACE(reads[k].what);
      EXPECT_TRUE(sameInk(*photographInk(*reads[k].image, reads[k].size), *alone[k]));
    }
    // Made once: a second reader, and a worker bound to the scope, get the
    // same images.
    const auto first = photographInk(photo, working);
    EXPECT_EQ(photographInk(photo, working).get(), first.get());
    std::shared_ptr<const PhotographInk> fromWorker;
    std::thread worker(GutterInkReuseScope::bind([&] { fromWorker = photographInk(photo, working); }));
    worker.join();
    EXPECT_EQ(fromWorker.get(), first.get());
    // The grey given out is a copy: a reader drawing on it changes nothing
    // for the next one.
    cv::Mat grey = reducedPhotographGrey(photo, working);
    EXPECT_TRUE(same(grey, greyAlone));
    grey.setTo(0);
    EXPECT_TRUE(same(reducedPhotographGrey(photo, working), greyAlone));
    EXPECT_TRUE(sameInk(*photographInk(photo, working), *alone[0]));
  }
}

namespace {

// A blank page whose analysis inner edge (right side) lies `inset` px right
// of the physical one; the grid is the analysis surface's physical grid.
struct Retarget {
  cv::Mat image;
  PageGeometry page, physicalPage;
  BookPageSurface analysis, physical;
  BoundaryGridResult grid;
};

Retarget retarget(float inset, bool inkInMargin = false) {
  Retarget r;
  r.image = cv::Mat(700, 800, CV_8UC3, cv::Scalar(60, 60, 60));
  r.image(cv::Rect(100, 100, 560, 500)).setTo(cv::Scalar(226, 228, 230));
  if (inkInMargin)
    for (int y = 300; y < 400; y += 12) cv::rectangle(r.image, cv::Rect(596, y, 3, 7), cv::Scalar(30, 30, 30), cv::FILLED);
  r.page = rectPage({100, 100, 500, 480}, 65);
  r.page.analysisInnerEdgeIndex = 1;
  r.page.analysisInnerEdge = r.page.edges[1];
  r.analysis = buildPageSurface(r.image, r.page);
  PageGeometry physical = r.page;
  for (size_t i = 1; i + 1 < physical.edges[1].size(); ++i) {
    const float taper = std::min(1.f, std::min<float>(i, 64 - i) / 4.f);
    physical.edges[1][i].x -= inset * taper;
  }
  r.physical = buildPageSurface(r.image, physical);
  r.physicalPage = physical;
  r.grid = constrainPageGrid(cv::Mat(), cv::Matx33d::eye(), r.image.size(), r.analysis);
  return r;
}

}  // namespace

TEST(GutterRetarget, BlankMarginIsStretchedOntoThePhysicalEdge) {
  // 500 px over 256 refined columns: 3 refined steps are 5.86 px.
  const Retarget r = retarget(3 * 500.f / 256.f);
  std::vector<cv::Vec2f> conflicts = {cv::Vec2f(0, 1)};
  const BoundaryGridResult out = retargetInnerBlankMargin(r.image, r.page, r.analysis, r.physical, r.grid.grid,
                                                          cv::Matx33d::eye(), r.image.size(), &conflicts);
  EXPECT_EQ(out.grid.size(), cv::Size(257, 385));
  EXPECT_EQ(out.priorScale, 1.0);
  EXPECT_TRUE(conflicts.empty());
  EXPECT_NE(out.note.find("..3.150000/256 of output width/height); accepted text field retained"), std::string::npos) << out.note;
  // The inner border of the new grid samples the physical edge.
  const cv::Vec2f mid = out.grid.at<cv::Vec2f>(192, 256);
  const float x = (mid[0] + 1) * 0.5f * (r.image.cols - 1);
  EXPECT_NEAR(x, 600.f - 3 * 500.f / 256.f, 0.05f);
}

TEST(GutterRetarget, InkInTheMarginIsReportedAsConflictIntervals) {
  const Retarget r = retarget(3 * 500.f / 256.f, true);
  std::vector<cv::Vec2f> conflicts;
  const std::string message = thrown([&] {
    (void)retargetInnerBlankMargin(r.image, r.page, r.analysis, r.physical, r.grid.grid, cv::Matx33d::eye(),
                                   r.image.size(), &conflicts);
  });
  EXPECT_EQ(message.rfind("Independent paper inner edge rejected: Credible source ink reaches gutter margin near ", 0), 0u)
      << message;
  ASSERT_FALSE(conflicts.empty());
  float lo = 1, hi = 0;
  for (const auto& c : conflicts) {
    lo = std::min(lo, c[0]);
    hi = std::max(hi, c[1]);
  }
  // The text sits at rows 300..400 of an edge running 100..580.
  EXPECT_NEAR(lo, 200.f / 480.f, 0.03f);
  EXPECT_NEAR(hi, 300.f / 480.f, 0.03f);
}

TEST(GutterRetarget, OutcomesWithoutAMove) {
  Retarget r = retarget(0.f);
  BoundaryGridResult out = retargetInnerBlankMargin(r.image, r.page, r.analysis, r.physical, r.grid.grid,
                                                    cv::Matx33d::eye(), r.image.size(), nullptr);
  EXPECT_EQ(out.note, "Analysis and physical inner edge coincide");
  EXPECT_EQ(out.grid.size(), r.grid.grid.size());
  PageGeometry single = r.page;
  single.analysisInnerEdge.clear();
  single.analysisInnerEdgeIndex = -1;
  out = retargetInnerBlankMargin(r.image, single, r.analysis, r.physical, r.grid.grid, cv::Matx33d::eye(), r.image.size(),
                                 nullptr);
  EXPECT_EQ(out.note, "Single analysis/sampling domain unchanged");
  EXPECT_EQ(out.priorScale, 0.0);
  BookPageSurface moved = r.physical;
  moved.edges[1].front().x += 0.02f;
  EXPECT_EQ(thrown([&] {
              (void)retargetInnerBlankMargin(r.image, r.page, r.analysis, moved, r.grid.grid, cv::Matx33d::eye(),
                                             r.image.size(), nullptr);
            }),
            "Gutter retarget may not move visible page corners");
  // Deeper than the margin may reach (16 refined steps).
  const Retarget deep = retarget(20 * 500.f / 256.f);
  EXPECT_EQ(thrown([&] {
              (void)retargetInnerBlankMargin(deep.image, deep.page, deep.analysis, deep.physical, deep.grid.grid,
                                             cv::Matx33d::eye(), deep.image.size(), nullptr);
            }).rfind("Physical paper edge has no monotone material intersection in the blank margin at ", 0),
            0u);
  Cancelled cancelled;
  EXPECT_THROW((void)retargetInnerBlankMargin(r.image, r.page, r.analysis, r.physical, r.grid.grid, cv::Matx33d::eye(),
                                              r.image.size(), nullptr),
               ProcessingStopped);
}

TEST(GutterSegments, BoundedRetargetPullsBackWherePrintReachesTheMargin) {
  const float inset = 3 * 500.f / 256.f;
  const Retarget blank = retarget(inset);
  PageGeometry g = blank.physicalPage;
  std::string message;
  EXPECT_TRUE(prepareSafeGutterSegments(blank.image, g, blank.grid.grid, cv::Matx33d::eye(), blank.image.size(), message));
  EXPECT_EQ(message, "Automatic gutter complete blank collar validated");
  EXPECT_EQ(g.edges[1], blank.physicalPage.edges[1]);

  const Retarget inked = retarget(inset, true);
  g = inked.physicalPage;
  EXPECT_TRUE(prepareSafeGutterSegments(inked.image, g, inked.grid.grid, cv::Matx33d::eye(), inked.image.size(), message))
      << message;
  EXPECT_EQ(message, "Automatic gutter retains protected material intervals; remaining segments validated");
  // Beside the print the inner edge lies on the analysis edge again; away
  // from it the physical edge stays.
  for (size_t i = 0; i < g.edges[1].size(); ++i) {
    const float y = g.edges[1][i].y;
    if (y > 300 && y < 400) { EXPECT_FLOAT_EQ(g.edges[1][i].x, 600.f) << i; }
    if (y < 200 && i > 4) { EXPECT_NEAR(g.edges[1][i].x, 600.f - inset, 1e-3) << i; }
  }
}
