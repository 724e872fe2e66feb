// Colour refinement of recovered labels, the exterior test and the
// experimental partition detection.

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "bookscan/detection/book_detector.h"
#include "bookscan/detection/experimental_partition.h"
#include "bookscan/control/processing.h"
#include "bookscan/detection/recovered_boundary.h"
#include "support/book_spread.h"

using namespace varnel::bookscan;

namespace {

// Draws spreads whose true labels are known, or builds maps and detections by hand, and checks the
// answers of the boundary refinement, the exterior test and the experimental partition. Shaved
// labels go into the refinement, which has to win the lost paper back from the photo's colours.
// Hand-made detections go straight to the exterior test, so no model is needed there. The
// partition is run on flat maps, then through the whole detector, and last only its outline trim
// is run on small masks.
book_spread::Spread smallSpread() {
  book_spread::Options options;
  options.size = cv::Size(480, 360);
  options.noise = 2.0;
  return book_spread::draw(options);
}

// The drawn pages with a few percent shaved off the outer edges.
cv::Mat shrunkLabels(const cv::Mat& labels, int pixels) {
  cv::Mat paper = labels > 0, eroded;
  // The kernel reaches `pixels` to each side, so 3 gives a 7 x 7 square. Eroding both pages as one
  // shape shaves the outside of the paper and leaves the line where the pages touch alone.
  cv::erode(paper, eroded, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2 * pixels + 1, 2 * pixels + 1)));
  cv::Mat out = labels.clone();
  out.setTo(0, eroded == 0);
  return out;
}

// Builds a two-page detection from plain rectangles. Corners run clockwise from the top left, and
// edge k goes from corner k to corner k + 1, with edge 3 closing back to corner 0.
DetectionResult partitionDetection(cv::Rect left, cv::Rect right) {
  DetectionResult d;
  d.ok = true;
  // The exterior test answers differently for other method names, so this text is part of the
  // input.
  d.method = "onnx-paper-spine-partition-experimental";
  for (const cv::Rect& r : {left, right}) {
    PageGeometry p;
    const cv::Point2f a(r.x, r.y), b(r.x + r.width, r.y), c(r.x + r.width, r.y + r.height), e(r.x, r.y + r.height);
    const cv::Point2f corners[4] = {a, b, c, e};
    for (int k = 0; k < 4; ++k) {
      // 21 points per edge, both ends included, so neighbouring edges repeat their shared corner.
      // An edge 170 long gets a point every 8.5 pixels.
      for (int i = 0; i <= 20; ++i) p.edges[k].push_back(corners[k] + (corners[(k + 1) % 4] - corners[k]) * (i / 20.0f));
      p.corners[k] = corners[k];
    }
    d.pages.push_back(p);
  }
  return d;
}

}  // namespace

TEST(RecoveredBoundary, ShrunkLabelsGrowBackToThePaper) {
  const auto spread = smallSpread();
  const cv::Mat labels = shrunkLabels(spread.truth.labels, 3);
  const double drawn = cv::countNonZero(spread.truth.labels > 0);
  const double shrunk = cv::countNonZero(labels > 0);
  // The generator belongs to the thread and is shared with other OpenCV calls, so the refinement
  // has to leave its state as it found it.
  const uint64_t before = cv::theRNG().state;
  const RecoveredBoundary r = refineRecoveredPageBoundary(spread.image, labels);
  EXPECT_EQ(cv::theRNG().state, before);
  ASSERT_EQ(r.status, "source_color_boundary") << r.addedFraction << " " << r.removedFraction;
  // The fraction is measured against the labels passed in, not against the true paper: 4000 pixels
  // won back on 96000 give 0.042, not 0.04.
  EXPECT_NEAR(r.addedFraction, (drawn - shrunk) / shrunk, 0.02);
  EXPECT_LE(r.removedFraction, 0.025);
  ASSERT_FALSE(r.labels.empty());
  // The grown pixels belong to the nearer page.
  const double iou1 = cv::countNonZero((r.labels == 1) & (spread.truth.labels == 1)) /
                      double(cv::countNonZero((r.labels == 1) | (spread.truth.labels == 1)));
  // Counting paper alone would not notice growth given to the wrong page, so label 1 is compared
  // by itself.
  EXPECT_GT(iou1, 0.95);
  // The same call again gives the same answer.
  const RecoveredBoundary again = refineRecoveredPageBoundary(spread.image, labels);
  EXPECT_EQ(cv::countNonZero(again.labels != r.labels), 0);
}

TEST(RecoveredBoundary, RefusalsAndCancellation) {
  const auto spread = smallSpread();
  // Photo and labels are cut to the same 480 x 159, so a size mismatch between them cannot be what
  // is refused.
  EXPECT_EQ(refineRecoveredPageBoundary(spread.image(cv::Rect(0, 0, 480, 159)),
                                        spread.truth.labels(cv::Rect(0, 0, 480, 159)))
                .status,
            "invalid_source");
  cv::Mat oneLabel = spread.truth.labels.clone();
  // The second page is relabelled, not erased: the paper keeps its area and only the pairing is
  // lost.
  oneLabel.setTo(1, oneLabel == 2);
  EXPECT_EQ(refineRecoveredPageBoundary(spread.image, oneLabel).status, "insufficient_paired_support");
  // Paper over nearly the whole photo leaves no sure background.
  cv::Mat whole(360, 480, CV_8U, cv::Scalar(1));
  whole.colRange(240, 480).setTo(2);
  // Row 0 is the only background left, 480 of 172800 pixels or about 0.3 %.
  whole.row(0).setTo(0);
  EXPECT_EQ(refineRecoveredPageBoundary(spread.image, whole).status, "insufficient_source_seeds");

  const unsigned char cancel = 1;
  Control control;
  // The control keeps a pointer to the flag, so `cancel` has to outlive it. The flag is set before
  // the call, which therefore has to stop by throwing.
  control.cancelFlag = &cancel;
  const uint64_t before = cv::theRNG().state;
  {
    ScopedControl scope(control);
    EXPECT_THROW(refineRecoveredPageBoundary(spread.image, shrunkLabels(spread.truth.labels, 3)), ProcessingStopped);
  }
  // The state has to come back on the way out through the exception too, not only on a normal
  // return.
  EXPECT_EQ(cv::theRNG().state, before);
}

TEST(RecoveredBoundary, ExteriorWithoutAVisibleEdge) {
  // The left page ends at x = 230 and the right one starts there, so the two share that line as
  // their gutter.
  const cv::Rect left(60, 50, 170, 260), right(230, 50, 170, 260);
  const DetectionResult d = partitionDetection(left, right);
  // One flat colour shows no step along any page edge, so nothing in the photo backs the outline.
  const cv::Mat grey(360, 480, CV_8UC3, cv::Scalar(128, 128, 128));
  EXPECT_TRUE(hasUnsupportedAutomaticExterior(grey, d, -1));
  EXPECT_TRUE(hasUnsupportedAutomaticExterior(grey, d, 1));
  cv::Mat photo(360, 480, CV_8UC3, cv::Scalar(50, 50, 50));
  // One pixel larger each way than the two pages together: the outline runs to x = 400 and y =
  // 310, and a rectangle 341 x 261 from (60, 50) still covers that last column and row.
  photo(cv::Rect(60, 50, 341, 261)).setTo(cv::Scalar(210, 215, 220));
  EXPECT_FALSE(hasUnsupportedAutomaticExterior(photo, d, -1));
  EXPECT_FALSE(hasUnsupportedAutomaticExterior(grey, d, 2));
  // This copy and the two after it each change one field of a detection that is reported on the
  // same grey photo, so that field alone turns the answer to false.
  DetectionResult refined = d;
  refined.method += "-source-exterior-refinement";
  EXPECT_FALSE(hasUnsupportedAutomaticExterior(grey, refined, -1));
  DetectionResult partial = d;
  partial.partial = true;
  EXPECT_FALSE(hasUnsupportedAutomaticExterior(grey, partial, -1));
  DetectionResult classical = d;
  classical.method = "classical-opencv-shadow-supported-spine";
  EXPECT_FALSE(hasUnsupportedAutomaticExterior(grey, classical, -1));
}

TEST(ExperimentalPartition, MessagesAndOutcomes) {
  // Channel 0 is the background and the other two are the pages. Here channel 1 wins everywhere,
  // but the single-page layout is refused whatever the maps hold.
  const cv::Mat probabilities(384, 384, CV_32FC3, cv::Vec3f(0.05f, 0.9f, 0.05f));
  const cv::Mat spine(384, 384, CV_32F, cv::Scalar(0.01f));
  const cv::Mat canvas(384, 384, CV_8UC3, cv::Scalar(114, 114, 114));
  const cv::Mat source(600, 600, CV_8UC3, cv::Scalar(114, 114, 114));
  const DetectionResult single = experimentalPartitionDetection(probabilities, spine, cv::Rect(0, 0, 384, 384),
                                                                {600, 600}, Layout::SinglePage, canvas, source);
  EXPECT_FALSE(single.ok);
  EXPECT_TRUE(single.experimental && single.needsReview);
  EXPECT_EQ(single.reason, "spread_only_experiment");
  EXPECT_EQ(single.message, "Experimental spine partition only supports a spread review candidate.");

  cv::Mat paper = probabilities.clone();
  paper.setTo(cv::Vec3f(0.9f, 0.05f, 0.05f));
  // The paper covers 264 x 264 of 384 x 384, about 47 %, so it is not rejected for its size; the
  // spine map is 0.01 throughout and gives no spine to follow.
  paper(cv::Rect(60, 60, 264, 264)).setTo(cv::Vec3f(0.05f, 0.9f, 0.05f));
  const DetectionResult rejected = experimentalPartitionDetection(paper, spine, cv::Rect(0, 0, 384, 384), {600, 600},
                                                                  Layout::Automatic, canvas, source);
  EXPECT_FALSE(rejected.ok);
  EXPECT_FALSE(rejected.partitionCandidate);
  EXPECT_EQ(rejected.reason, "no_elongated_spine");
  EXPECT_EQ(rejected.message, "Experimental partition rejected: no_elongated_spine; original image retained.");
  EXPECT_EQ(rejected.method, "onnx-paper-spine-partition-experimental");
}

TEST(ExperimentalPartition, ColourKeyedSpreadThroughTheDetector) {
  book_spread::Options options;
  options.colourKeyed = true;
  const auto spread = book_spread::draw(options);
  DetectorConfig config;
  config.modelPath = std::string(TEST_MODEL_DIR) + "/detector.onnx";
  config.experimental = true;
  const BookDetector detector(config);
  const DetectionResult d = detector.detect(spread.image, Layout::Automatic);
  ASSERT_TRUE(d.ok) << d.message;
  EXPECT_TRUE(d.experimental);
  EXPECT_TRUE(d.partitionCandidate);
  // rfind with position 0 matches only at the start, so suffixes added to the method are accepted.
  EXPECT_EQ(d.method.rfind("onnx-paper-spine-partition-experimental", 0), 0u) << d.method;
  EXPECT_EQ(d.message.rfind("Experimental paper union and supported spine candidate. Visual review is required; no "
                            "automatic crop is approved.",
                            0),
            0u);
  EXPECT_EQ(d.reason, "candidate_requires_visual_review");
  EXPECT_GT(d.partitionDiagnostics[2], 0.55);
  EXPECT_GE(d.partitionDiagnostics[3], 0.7);
  ASSERT_EQ(d.pages.size(), 2u);
  // Page p is compared with label p + 1, because label 0 is the background.
  for (int p = 0; p < 2; ++p)
    EXPECT_GE(book_spread::polygonIoU(d.pages[p].outline, spread.truth.labels, p + 1), 0.9) << p;
  const double spreadWidth = cv::norm(spread.truth.corners[1][1] - spread.truth.corners[0][0]);
  EXPECT_LT(book_spread::polylineDistance(spread.truth.gutter, d.spine), 0.02 * spreadWidth);
  // Each page's first corner is its top-left.
  for (const auto& page : d.pages) {
    EXPECT_LT(page.corners[0].x, page.corners[1].x);
    EXPECT_LT(page.corners[0].y, page.corners[3].y);
  }
}

TEST(ExperimentalPartition, SpikeTrimAndItsRevert) {
  // Runs the outline completion on a square with its top at row 40 and a spike in column 100, and
  // returns the first paper row there. A spike of 4 fills rows 36 to 39: 36 means it was kept, 39
  // that it was cut to one row.
  const auto run = [](int spike, int width, bool darkPrint) {
    SpinePartitionResult p;
    p.sourceCreaseStatus = "source_paper_envelope_and_supported_crease";
    p.paper = cv::Mat::zeros(200, 200, CV_8U);
    p.paper(cv::Rect(40, 40, 120, 120)).setTo(1);
    p.paper(cv::Rect(100, 40 - spike, width, spike)).setTo(1);
    p.labels = p.paper.clone();
    cv::Mat gray(200, 200, CV_8U, cv::Scalar(230));
    // With a spike of 4 the dark rows are 36 to 38, exactly those the trim would take away.
    if (darkPrint) gray(cv::Rect(100, 40 - spike, 1, 3)).setTo(20);
    const cv::Mat canvas(200, 200, CV_8UC3, cv::Scalar(200, 200, 200));
    EXPECT_TRUE(completeExperimentalOutline(p, canvas, gray, cv::Rect(0, 0, 200, 200)));
    int top = 0;
    while (!p.paper.at<uchar>(top, 100)) ++top;
    return top;
  };
  EXPECT_EQ(run(3, 1, false), 37);  // 3 above the median top: kept
  EXPECT_EQ(run(4, 1, false), 39);  // 4 above: trimmed to 1 above
  EXPECT_EQ(run(4, 1, true), 36);   // three dark pixels of print under bright paper: reverted

  // Narrow spikes along the whole top that add up to more than 2.5 % of the
  // paper: the trim is undone.
  SpinePartitionResult p;
  p.sourceCreaseStatus = "source_paper_envelope_and_supported_crease";
  p.paper = cv::Mat::zeros(200, 200, CV_8U);
  p.paper(cv::Rect(40, 40, 120, 120)).setTo(1);
  // 40 spikes, at columns 41 to 158, of 12 rows each. The other 80 columns keep the median top at
  // 40, so cutting each spike to one row would remove 440 of 14880 pixels, about 3 %.
  for (int x = 41; x < 160; x += 3) p.paper(cv::Rect(x, 28, 1, 12)).setTo(1);
  p.labels = p.paper.clone();
  // A clone, since a plain copy would share its pixels with the mask being trimmed and could
  // change along with it.
  const cv::Mat before = p.paper.clone();
  completeExperimentalOutline(p, cv::Mat(200, 200, CV_8UC3, cv::Scalar::all(200)),
                              cv::Mat(200, 200, CV_8U, cv::Scalar(230)), cv::Rect(0, 0, 200, 200));
  EXPECT_EQ(cv::countNonZero(p.paper != before), 0);
}
