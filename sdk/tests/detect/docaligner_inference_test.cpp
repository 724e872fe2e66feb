#include <gtest/gtest.h>

#include <regex>

#include "imaging/docaligner.h"
#include "model_env.h"
#include "scenes.h"
#include "support/log_capture.h"

namespace da = folica::doc_aligner;
using scenes::ScopedModel;
using scenes::testModel;

namespace {

folica_rect_detect_config config(int refine = 0) {
  folica_rect_detect_config c = folica_create_default_rect_detect_config();
  c.refine_edges = refine;
  return c;
}

cv::Mat greyScene(int w, int h) { return cv::Mat(h, w, CV_8UC3, cv::Scalar(90, 90, 90)); }

void expectNear(cv::Point2f a, cv::Point2f b, float tolerance) {
  EXPECT_LE(cv::norm(a - b), tolerance) << "(" << a.x << "," << a.y << ") vs (" << b.x << "," << b.y << ")";
}

folica_detected_rect candidateOf(std::array<cv::Point2f, 4> q) {
  folica_detected_rect r{};
  for (int i = 0; i < 4; ++i) r.corners[i] = {q[i].x, q[i].y};
  r.corner_count = 4;
  return r;
}

}  // namespace

TEST(DocAlignerInference, DecodesOneCornerPerChannel) {
  ScopedModel model(testModel("heatmap_corners.onnx"));
  const da::QuadResult r = da::infer(greyScene(640, 480));
  EXPECT_TRUE(r.model_inferred);
  EXPECT_FALSE(r.runtime_failed);
  EXPECT_EQ(r.model_calls, 1);
  EXPECT_EQ(r.missing_channels, 0u);
  EXPECT_EQ(r.reason, "four-complete-author-heatmap-corners");
  EXPECT_EQ(r.model_path, testModel("heatmap_corners.onnx"));
  const cv::Point2f expected[4] = {{64, 48}, {576, 48}, {576, 432}, {64, 432}};
  for (int i = 0; i < 4; ++i) {
    expectNear(r.corners[i], expected[i], 3.0f);
    EXPECT_EQ(r.corners[i], r.model_corners[i]);
    EXPECT_NEAR(r.peaks[i], 0.95f, 0.01f);
  }
  EXPECT_GE(r.inference_ms, 0.0);
}

TEST(DocAlignerInference, HeatmapFaultsAndMissingCorners) {
  struct Case {
    const char* file;
    bool failed;
    uint32_t mask;
    std::string reason;
    int calls;  // through inferWithContext
  };
  const std::vector<Case> table = {
      {"heatmap_over_one.onnx", true, 0, "nonfinite-or-nonprobability-heatmap", 1},
      {"heatmap_near_one.onnx", false, 0, "four-complete-author-heatmap-corners", 1},
      {"heatmap_tie.onnx", false, 2, "missing-or-tied-corner-channels-mask-2", 2},
      {"heatmap_missing_three.onnx", false, 14, "missing-or-tied-corner-channels-mask-14", 1},
      {"heatmap_missing_one.onnx", false, 8, "missing-or-tied-corner-channels-mask-8", 2},
      {"heatmap_input512.onnx", false, 0, "unsupported-DocAligner-heatmap-model-schema:", 0},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.file);
    ScopedModel model(testModel(c.file));
    folica_test::LogCapture log;
    const da::QuadResult r = da::inferWithContext(greyScene(512, 512));
    EXPECT_EQ(r.runtime_failed, c.failed);
    EXPECT_EQ(r.missing_channels, c.mask);
    EXPECT_EQ(r.reason.rfind(c.reason, 0), 0u) << r.reason;
    EXPECT_EQ(r.model_calls, c.calls);
    EXPECT_EQ(r.model_inferred, c.calls > 0);
    EXPECT_EQ(r.context_retries, c.calls == 2 ? 1 : 0);
  }
  {
    ScopedModel model(testModel("heatmap_over_one.onnx"));
    folica_test::LogCapture log;
    da::infer(greyScene(64, 64));
    EXPECT_TRUE(log.contains("invalid_heatmap channel=2 index=0 value=1.00001"));
  }
  {
    ScopedModel model(testModel("heatmap_near_one.onnx"));
    EXPECT_FLOAT_EQ(da::infer(greyScene(64, 64)).peaks[2], 1.0f);  // clamped
  }
  ScopedModel model(testModel("heatmap_corners.onnx"));
  EXPECT_EQ(da::infer(cv::Mat()).reason, "expected-nonempty-BGR8-source");
  EXPECT_EQ(da::infer(cv::Mat(50, 50, CV_8UC1, cv::Scalar(0))).reason, "expected-nonempty-BGR8-source");
  EXPECT_EQ(da::infer(cv::Mat(50, 50, CV_8UC1, cv::Scalar(0))).model_calls, 0);
}

TEST(DocAlignerInference, PaddedRetryLogsBothAttempts) {
  ScopedModel model(testModel("heatmap_missing_one.onnx"));
  folica_test::LogCapture log;
  cv::Mat img = greyScene(300, 200);
  const da::QuadResult r = da::inferWithContext(img);
  std::string first;
  for (const auto& l : log.lines())
    if (l.message.rfind("context_attempt=0", 0) == 0) first = l.message;
  EXPECT_TRUE(std::regex_match(first,
                               std::regex("context_attempt=0 model_inferred=1 missing_channels=8 "
                                          "peaks=0\\.9[0-9]{5},0\\.9[0-9]{5},0\\.9[0-9]{5},0\\.000000")))
      << first;
  // 300 * 0.125 = 37.5 rounds to even 38; 200 * 0.125 = 25.
  EXPECT_TRUE(log.contains("context_attempt=1 model_inferred=1 missing_channels=8 padding=38,25 source=300x200 "
                           "reason=missing-or-tied-corner-channels-mask-8"));
  EXPECT_EQ(r.model_calls, 2);
}

TEST(DocAlignerInference, PaddingTakesTheMedianCornerColour) {
  // 320 x 160: corner squares of 5 x 5. Three corners share one colour, the
  // fourth and the middle differ.
  cv::Mat img(160, 320, CV_8UC3, cv::Scalar(1, 2, 3));
  img(cv::Rect(0, 0, 5, 5)).setTo(cv::Scalar(10, 100, 200));
  img(cv::Rect(315, 0, 5, 5)).setTo(cv::Scalar(10, 100, 200));
  img(cv::Rect(0, 155, 5, 5)).setTo(cv::Scalar(10, 100, 200));
  img(cv::Rect(315, 155, 5, 5)).setTo(cv::Scalar(250, 0, 0));
  img(cv::Rect(5, 5, 310, 150)).setTo(cv::Scalar(77, 77, 77));
  EXPECT_EQ(da::cornerColour(img), cv::Scalar(10, 100, 200, 0));
  // A dark line across part of one square does not move the median.
  img(cv::Rect(0, 0, 5, 2)).setTo(cv::Scalar(0, 0, 0));
  EXPECT_EQ(da::cornerColour(img), cv::Scalar(10, 100, 200, 0));
}

TEST(DocAlignerInference, QuadValidation) {
  const folica_rect_detect_config c = config();
  struct Case {
    const char* name;
    std::array<cv::Point2f, 4> corners;
    bool ok;
    std::string reason;
  };
  const std::vector<Case> table = {
      {"corner on last column", {{{10, 10}, {199, 10}, {199, 90}, {10, 90}}}, true, ""},
      {"corner half a pixel beyond", {{{10, 10}, {199.5f, 10}, {199, 90}, {10, 90}}}, false,
       "nonfinite-or-outside-source-corner"},
      {"not finite", {{{10, 10}, {NAN, 10}, {199, 90}, {10, 90}}}, false, "nonfinite-or-outside-source-corner"},
      {"crossed order", {{{10, 10}, {190, 90}, {190, 10}, {10, 90}}}, false,
       "nonconvex-or-crossed-channel-quadrilateral"},
      {"too small", {{{10, 10}, {20, 10}, {20, 20}, {10, 20}}}, false, "quadrilateral-below-minimum-area"},
      {"short side", {{{10, 10}, {190, 10}, {190, 12}, {10, 90}}}, false, "degenerate-quadrilateral-edge"},
  };
  for (const auto& t : table) {
    SCOPED_TRACE(t.name);
    cv::Point2f q[4];
    std::copy(t.corners.begin(), t.corners.end(), q);
    std::string reason = "untouched";
    EXPECT_EQ(da::validQuad(q, 200, 100, c, reason), t.ok);
    EXPECT_EQ(reason, t.ok ? "untouched" : t.reason);
  }
  // Counter-clockwise on screen, starting bottom-right: comes back clockwise
  // from the top-left-most corner.
  cv::Point2f q[4] = {{150, 80}, {160, 15}, {20, 10}, {30, 85}};
  std::string reason;
  ASSERT_TRUE(da::validQuad(q, 200, 100, c, reason));
  const cv::Point2f want[4] = {{20, 10}, {160, 15}, {150, 80}, {30, 85}};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(q[i], want[i]);
}

TEST(DocAlignerInference, EdgeRefinementSnapsToThePageOrGivesUp) {
  cv::Mat img(480, 640, CV_8UC3, cv::Scalar(50, 50, 50));
  const scenes::Quad page = scenes::page({320, 240}, 300, 360, 7);
  scenes::drawPage(img, page, 230, false);
  const folica_rect_detect_config on = config(1);

  // Corners a few pixels off the page move onto it.
  cv::Point2f q[4];
  const cv::Point2f offsets[4] = {{-6, -5}, {5, -6}, {6, 5}, {-5, 6}};
  for (int i = 0; i < 4; ++i) q[i] = page[i] + offsets[i];
  ASSERT_TRUE(da::sourceEdgeRefine(img, q, on));
  for (int i = 0; i < 4; ++i) expectNear(q[i], page[i], 2.5f);

  // Switched off: nothing changes.
  for (int i = 0; i < 4; ++i) q[i] = page[i] + offsets[i];
  EXPECT_FALSE(da::sourceEdgeRefine(img, q, config(0)));
  EXPECT_EQ(q[0], page[0] + offsets[0]);

  // A small page: snapping would shrink the quad by more than 15%.
  cv::Mat small(480, 640, CV_8UC3, cv::Scalar(50, 50, 50));
  cv::rectangle(small, cv::Rect(300, 200, 60, 60), cv::Scalar(230, 230, 230), cv::FILLED);
  cv::Point2f big[4] = {{294, 194}, {365, 194}, {365, 265}, {294, 265}};
  EXPECT_FALSE(da::sourceEdgeRefine(small, big, on));
  EXPECT_EQ(big[0], cv::Point2f(294, 194));

  // No edge anywhere near: too few points.
  cv::Mat flat(480, 640, CV_8UC3, cv::Scalar(50, 50, 50));
  cv::Point2f f[4] = {{100, 100}, {500, 100}, {500, 400}, {100, 400}};
  EXPECT_FALSE(da::sourceEdgeRefine(flat, f, on));
}

TEST(DocAlignerInference, WholeImageAndRegionPasses) {
  ScopedModel model(testModel("heatmap_corners.onnx"));
  cv::Mat img = greyScene(800, 600);
  const da::QuadResult whole = da::detect(img, config());
  EXPECT_TRUE(whole.model_accepted);
  EXPECT_EQ(whole.reason, "accepted-complete-single-document-quad");
  expectNear(whole.corners[0], {80, 60}, 3);

  // The model's corners sit at 10% and 90% of the padded region, which is
  // exactly the candidate.
  const folica_detected_rect candidate = candidateOf({{{200, 150}, {600, 150}, {600, 450}, {200, 450}}});
  da::QuadResult r = da::refine(img, candidate, config());
  EXPECT_TRUE(r.model_accepted);
  EXPECT_EQ(r.reason, "accepted-legacy-ROI-DocAligner-refinement");
  EXPECT_EQ(r.model_calls, 1);
  expectNear(r.corners[0], {200, 150}, 3);
  expectNear(r.corners[2], {600, 450}, 3);
  expectNear(r.model_corners[2], {600, 450}, 3);

  folica_detected_rect three = candidate;
  three.corner_count = 3;
  EXPECT_EQ(da::refine(img, three, config()).reason, "invalid-legacy-ROI-candidate");
  EXPECT_EQ(da::refine(cv::Mat(), candidate, config()).reason, "invalid-legacy-ROI-candidate");
  // 3 pixels wide at the image's right edge: 7 pixels after padding.
  const folica_detected_rect sliver = candidateOf({{{797, 100}, {799, 100}, {799, 400}, {797, 400}}});
  r = da::refine(img, sliver, config());
  EXPECT_EQ(r.reason, "degenerate-legacy-ROI");
  EXPECT_EQ(r.model_calls, 0);

  ScopedModel small(testModel("heatmap_small.onnx"));
  r = da::refine(img, candidate, config());
  EXPECT_FALSE(r.model_accepted);
  EXPECT_EQ(r.reason, "refined-quad-does-not-match-legacy-instance");
}

TEST(DocAlignerInference, DimRegionRetriesWithGain) {
  ScopedModel model(testModel("heatmap_missing_one.onnx"));
  // Candidate covering half the image: 2% of its pixels at 60, the rest at
  // 150 (2nd percentile 60, 90th 150) gives gain 245 / 150.
  cv::Mat img(400, 400, CV_8UC3, cv::Scalar(150, 150, 150));
  img(cv::Rect(50, 50, 283, 10)).setTo(cv::Scalar(60, 60, 60));
  const folica_detected_rect candidate = candidateOf({{{50, 50}, {332, 50}, {332, 332}, {50, 332}}});
  folica_test::LogCapture log;
  da::QuadResult r = da::refine(img, candidate, config());
  EXPECT_TRUE(log.contains("roi_retry=source_context missing_channels=8 exposure_gain=1.633 candidate=50,50,283,283"));
  EXPECT_EQ(r.model_calls, 3);
  EXPECT_EQ(r.context_retries, 2);

  // 90th percentile 230: no gain, and the first attempt already ran twice.
  img.setTo(cv::Scalar(230, 230, 230));
  img(cv::Rect(50, 50, 283, 10)).setTo(cv::Scalar(60, 60, 60));
  log.clear();
  r = da::refine(img, candidate, config());
  EXPECT_FALSE(log.contains("roi_retry"));
  EXPECT_EQ(r.model_calls, 2);
  EXPECT_EQ(r.context_retries, 1);
}
