// The partial-page border audit and the automatic exterior refinement.

#include <gtest/gtest.h>

#include <string>

#include <opencv2/imgproc.hpp>

#include "bookscan/control/book_pipeline_internal.h"
#include "bookscan/surface/page_surface.h"
#include "bookscan/detection/recovered_boundary.h"
#include "pipeline_fixture.h"
#include "support/book_spread.h"

namespace {

using namespace varnel::bookscan;
using namespace pipeline_fixture;

// ---- paper/background transition ------------------------------------------

cv::Mat paperWithStripe(cv::Rect stripe, int paper, int dark) {
  cv::Mat gray(200, 300, CV_8U, cv::Scalar(paper));
  // The desk beyond the stripe, on its border side.
  if (stripe.width >= stripe.height) {
    // A box at least as wide as it is tall faces the top border, so everything from row 0 to its
    // lower edge turns dark. For {40, 9, 120, 4} that is rows 0 to 12 over the full width, with
    // paper from row 13 on. The box is thus the last strip of the desk, not a line standing alone
    // on paper.
    cv::rectangle(gray, cv::Rect(0, 0, 300, stripe.y + stripe.height), cv::Scalar(dark), cv::FILLED);
  } else {
    // A taller box faces the left border instead: {9, 30, 5, 100} darkens columns 0 to 13, and
    // paper starts at column 14.
    cv::rectangle(gray, cv::Rect(0, 0, stripe.x + stripe.width, 200), cv::Scalar(dark), cv::FILLED);
  }
  return gray;
}

TEST(PaperBackgroundTransition, ThinDarkStripesAlongTheirBorderOnly) {
  struct Case {
    cv::Rect box;
    int paper;
    bool transition;
    const char* what;
  };
  // The desk is 40 throughout, and each refused case spoils one condition of an accepted one. 24
  // by 8 meets the three-to-one length exactly and 23 by 8 misses it by a pixel. Paper of 60
  // leaves a step of only 20, against 185 for paper of 225. 120 by 10 is long enough, so only its
  // thickness can refuse it.
  const Case cases[] = {
      {cv::Rect(40, 9, 120, 4), 225, true, "horizontal stripe facing the top"},
      {cv::Rect(40, 9, 24, 8), 225, true, "exactly three times as long as thick"},
      {cv::Rect(40, 9, 23, 8), 225, false, "shorter than three times"},
      {cv::Rect(9, 30, 5, 100), 225, true, "vertical stripe facing the left"},
      {cv::Rect(40, 1, 120, 4), 225, false, "one pixel from its border"},
      {cv::Rect(40, 9, 30, 30), 225, false, "square box"},
      {cv::Rect(40, 9, 120, 4), 60, false, "paper hardly brighter than the desk"},
      {cv::Rect(40, 9, 120, 10), 225, false, "too thick"},
  };
  for (const Case& c : cases) {
    const cv::Mat gray = paperWithStripe(c.box, c.paper, 40);
    EXPECT_EQ(visiblePaperBackgroundTransition(gray, c.box), c.transition) << c.what;
  }
}

// ---- partial-page border audit ---------------------------------------------

DetectionResult onePage(const PageGeometry& page, cv::Size size) {
  DetectionResult d;
  d.ok = true;
  d.sourceSize = size;
  d.pages = {page};
  return d;
}

TEST(PartialPageAudit, RefusesMissingEvidence) {
  const auto& image = creasedSpread().image;
  // Starting from a non-empty note proves that a refusal replaces the text instead of appending to
  // it or leaving it alone.
  std::string note = "stale";
  DetectionResult notOk = detectedSpread();
  notOk.ok = false;
  EXPECT_FALSE(visiblePageBorderIsBlank(image, notOk, note));
  EXPECT_EQ(note, "Missing visible-page evidence.");
  DetectionResult none = detectedSpread();
  none.pages.clear();
  EXPECT_FALSE(visiblePageBorderIsBlank(image, none, note));
  EXPECT_EQ(note, "Missing visible-page evidence.");
  DetectionResult two = detectedSpread();
  // Two points enclose no area. Only the first page is spoiled, so one page without a usable
  // contour is enough to refuse the whole detection.
  two.pages[0].outline.resize(2);
  EXPECT_FALSE(visiblePageBorderIsBlank(image, two, note));
  EXPECT_EQ(note, "Missing observed contour for partial-page border audit.");
}

TEST(PartialPageAudit, PagesAwayFromTheBorderPass) {
  std::string note;
  // Passing still writes a note: the result speaks for the ink near the border, not for the
  // completeness of the page.
  EXPECT_TRUE(visiblePageBorderIsBlank(creasedSpread().image, detectedSpread(), note));
  EXPECT_EQ(note,
            "No substantial ink found in the visible-paper photo-border collar. Only the observed page domain is "
            "processed; missing paper is not reconstructed and completeness still requires review.");
}

// A page photographed with its left part cut off by the photo: text runs
// into the border.
book_spread::Spread cutSpread() {
  book_spread::Options o;
  o.size = cv::Size(1200, 900);
  o.shift = cv::Point2f(-0.2f, 0.f);
  o.creaseCore = 0.005;
  return book_spread::draw(o);
}

TEST(PartialPageAudit, TextCutByThePhotoBorderIsCredibleInk) {
  const auto s = cutSpread();
  PageGeometry page;
  std::vector<cv::Point> pixels;
  // Labels count pages from one, so 1 is the left page. Taking the outline from the drawn truth
  // keeps the detector out of this test, and a failure then points at the audit.
  cv::findNonZero(s.truth.labels == 1, pixels);
  ASSERT_FALSE(pixels.empty());
  std::vector<cv::Point> hull;
  cv::convexHull(pixels, hull);
  for (const cv::Point& p : hull) page.outline.emplace_back(static_cast<float>(p.x), static_cast<float>(p.y));
  const cv::Rect box = cv::boundingRect(hull);
  // The case depends on the page really touching column 0; a changed drawing that no longer cuts
  // it should stop here.
  ASSERT_EQ(box.x, 0);
  // Corners run clockwise from the top left. br() lies one past the last pixel, hence the
  // subtraction: a box at x 0 that is 500 wide ends at column 499.
  page.corners = {cv::Point2f(box.x, box.y), cv::Point2f(box.br().x - 1, box.y),
                  cv::Point2f(box.br().x - 1, box.br().y - 1), cv::Point2f(box.x, box.br().y - 1)};
  page.outputSize = box.size();
  std::string note;
  EXPECT_FALSE(visiblePageBorderIsBlank(s.image, onePage(page, s.image.size()), note));
  const std::string head =
      "Credible source ink is too close to the photo border; confirm the visible region or retake the photo. "
      "Diagnostic ink bounds=";
  // rfind with position 0 matches only at the start of the note. The bounds that follow depend on
  // the drawing, so beyond them only the closing full stop is checked.
  EXPECT_EQ(note.rfind(head, 0), 0u) << note;
  EXPECT_EQ(note.back(), '.');
}

// A page that runs off the frame is no longer refused: its visible region is
// processed, marked for review and the reason noted.
TEST(PartialPageAudit, ProcessGivesTheVisibleRegionForReviewAtTheBorder) {
  RecordingStages stages;
  stages.log->answer = [](const DewarpCall& call, int) { return modelPage(call.page, ""); };
  // The seam is declared after the stages, so it is destroyed before the table it was given.
  ScopedPipelineStages seam(stages.table());
  const auto s = cutSpread();
  BookPipeline pipeline(PipelineConfig{});
  const ProcessResult r = pipeline.process(s.image, Layout::Automatic, nullptr);
  ASSERT_TRUE(r.detection.partial) << r.detection.message;
  EXPECT_NE(r.detection.message.find("The page reaches the photo border; the visible region was processed. Confirm "
                                     "it in the geometry editor."),
            std::string::npos)
      << r.detection.message;
  EXPECT_TRUE(r.detection.boundaryRisk);
  EXPECT_TRUE(r.detection.needsReview);
  // A recorded call shows that the cut page went on to the dewarp stage and was not turned away
  // after detection.
  EXPECT_FALSE(stages.log->snapshot().empty());
  EXPECT_NE(r.message.find("Check detected page boundaries before archiving."), std::string::npos) << r.message;
}

// ---- automatic exterior refinement -----------------------------------------

TEST(ExteriorRefinement, OnlyAutomaticPartitionsOfTwoWholePagesQualify) {
  const auto& image = creasedSpread().image;
  DetectionResult base = detectedSpread();
  base.method = "onnx-paper-spine-partition";
  struct Case {
    std::function<void(DetectionResult&)> change;
    const char* what;
  };
  // Each of the first four changes breaks one precondition. The last changes nothing, so its
  // refusal has to come from the image evidence. The suffix in the fourth is the one a successful
  // refinement adds, which keeps a second run from refining again.
  const Case cases[] = {
      {[](DetectionResult& d) { d.pages.pop_back(); }, "one page"},
      {[](DetectionResult& d) { d.partial = true; }, "partial"},
      {[](DetectionResult& d) { d.method = "classical-page-contours"; }, "classical method"},
      {[](DetectionResult& d) { d.method += "-source-exterior-refinement"; }, "already refined"},
      {[](DetectionResult&) {}, "supported exterior"},
  };
  for (const Case& c : cases) {
    DetectionResult d = base;
    c.change(d);
    // The copy is taken after the change, because a refusal must leave the detection exactly as it
    // was handed in.
    const DetectionResult before = d;
    EXPECT_FALSE(refineAutomaticExterior(image, d)) << c.what;
    EXPECT_EQ(d.method, before.method) << c.what;
    EXPECT_EQ(d.message, before.message) << c.what;
    ASSERT_EQ(d.pages.size(), before.pages.size());
    for (size_t i = 0; i < d.pages.size(); ++i) EXPECT_EQ(d.pages[i].outline, before.pages[i].outline) << c.what;
  }
}

TEST(ExteriorRefinement, RecededOuterSideIsRedrawnFromThePaperAndTheGutterKept) {
  const auto& s = creasedSpread();
  DetectionResult d = detectedSpread();
  d.method = "onnx-paper-spine-partition";
  // The right page's outer side recedes into the paper by a tenth of its width.
  PageGeometry& right = d.pages[1];
  // Corner 1 is the outer top and corner 0 the inner top: with x at 1000 and 600 the cut lies at
  // 960. The smaller of the top and bottom cuts is used, so the new side is one vertical line at
  // least a tenth of the width inside at both ends.
  const float cut = 0.9f * right.corners[1].x + 0.1f * right.corners[0].x;
  const float cutBottom = 0.9f * right.corners[2].x + 0.1f * right.corners[3].x;
  const float limit = std::min(cut, cutBottom);
  for (auto& p : right.outline) p.x = std::min(p.x, limit);
  right.corners[1].x = right.corners[2].x = limit;
  // The sampled edges and the analysis edge still describe the uncut page, so they are emptied and
  // the index set to -1 before preparation runs on the moved corners and outline.
  for (auto& edge : right.edges) edge.clear();
  right.analysisInnerEdge.clear();
  right.analysisInnerEdgeIndex = -1;
  std::string reason;
  DetectionResult prepared = d;
  ASSERT_TRUE(BookPipeline::preparePageGeometry(s.image, prepared, reason)) << reason;
  // Refinement decides by the method name, so the qualifying name is put back whatever preparation
  // left there.
  prepared.method = d.method;
  // Confirms that the cut is large enough to count as unsupported; otherwise a refusal below could
  // merely mean there was nothing to repair.
  ASSERT_TRUE(hasUnsupportedAutomaticExterior(s.image, prepared, 1));
  const DetectionResult before = prepared;
  ASSERT_TRUE(refineAutomaticExterior(s.image, prepared)) << prepared.message;
  EXPECT_EQ(prepared.method, "onnx-paper-spine-partition-source-exterior-refinement");
  const std::string tail = " Unsupported automatic exterior repaired from original paper-edge evidence.";
  EXPECT_EQ(prepared.message.substr(prepared.message.size() - tail.size()), tail);
  // Edge 3 of the right page is its gutter side. It must stay identical point for point, as only
  // the exterior may move.
  EXPECT_EQ(prepared.pages[1].edges[3], before.pages[1].edges[3]);
  // Overlap with the drawn right page, label 2, has to grow; no fixed quality is demanded.
  EXPECT_GT(book_spread::polygonIoU(prepared.pages[1].outline, s.truth.labels, 2),
            book_spread::polygonIoU(before.pages[1].outline, s.truth.labels, 2));
}

}  // namespace
