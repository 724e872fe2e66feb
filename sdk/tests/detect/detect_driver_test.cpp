#include <gtest/gtest.h>

#include <thread>

#include <opencv2/imgproc.hpp>

#include "folica/folica.h"
#include "imaging/detection_records.h"
#include "imaging/image_processor.h"
#include "imaging/rect_detector.h"
#include "model_env.h"
#include "scenes.h"
#include "support/log_capture.h"

using namespace scenes;

namespace {

struct Detected {
  folica_detection_result* r = nullptr;
  explicit Detected(folica_detection_result* p) : r(p) {}
  Detected(Detected&& o) noexcept : r(o.r) { o.r = nullptr; }
  ~Detected() { folica_free_detection_result(r); }
};

folica_rect_detect_config config(int maxResults = 1, int refine = 1) {
  folica_rect_detect_config c = folica_create_default_rect_detect_config();
  c.max_results = maxResults;
  c.refine_edges = refine;
  return c;
}

Detected detectFlat(const cv::Mat& img, const folica_rect_detect_config* c) {
  const folica_pixel_format format = img.channels() == 4   ? FOLICA_PIXEL_BGRA
                                     : img.channels() == 3 ? FOLICA_PIXEL_BGR
                                                           : FOLICA_PIXEL_GRAY8;
  folica::ImagePtr image(folica::wrapImage(img.clone(), format));
  return Detected(folica_detect_rects(image.get(), c));
}

int linesWith(const folica_test::LogCapture& log, const std::string& text) {
  int n = 0;
  for (const auto& l : log.lines()) n += l.message.find(text) != std::string::npos;
  return n;
}

cv::Mat onePage(Quad& drawn, float perspective = 0, float degrees = 9) {
  cv::Mat img = desk(1280, 720, true);
  drawn = page({630, 370}, 430, 540, degrees, perspective);
  drawPage(img, drawn);
  camera(img);
  return img;
}

void expectSameRects(const folica_detection_result* a, const folica_detection_result* b) {
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(a->count, b->count);
  for (int i = 0; i < a->count; ++i)
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(a->rects[i].corners[k].x, b->rects[i].corners[k].x);
      EXPECT_EQ(a->rects[i].corners[k].y, b->rects[i].corners[k].y);
    }
}

}  // namespace

TEST(DetectRects, MissingModelGivesTheClassicalResult) {
  ScopedModel model(testModel("no_such_model.onnx"));
  Quad drawn;
  cv::Mat img = onePage(drawn);
  const folica_rect_detect_config c = config();
  folica_test::LogCapture log;
  Detected found = detectFlat(img, &c);
  ASSERT_NE(found.r, nullptr);
  ASSERT_EQ(found.r->count, 1);
  EXPECT_LE(maxCornerError(found.r->rects[0], screenOrder(drawn)), 0.01f * diagonal(img));
  EXPECT_TRUE(log.contains("mode=single_summary legacy_candidates=1 ROI_model_calls=0 model_inferred=0 "
                           "model_accepted=0 accepted_count=0 rejected_count=0 duplicate_count=0 fallback_count=1 "
                           "legacy_fallback=1 result_count=1 reason=model-file-missing"));

  folica_image rec;
  recordOf(img, rec);
  Detected classical(folica::legacyDetectRects(&rec, &c, false));
  expectSameRects(found.r, classical.r);

  // Grey, BGRA and RGB inputs give the quads of their BGR equivalent.
  cv::Mat grey, bgra, rgb;
  cv::cvtColor(img, grey, cv::COLOR_BGR2GRAY);
  cv::Mat greyBgr;
  cv::cvtColor(grey, greyBgr, cv::COLOR_GRAY2BGR);
  expectSameRects(detectFlat(grey, &c).r, detectFlat(greyBgr, &c).r);
  cv::cvtColor(img, bgra, cv::COLOR_BGR2BGRA);
  expectSameRects(detectFlat(bgra, &c).r, found.r);
  cv::cvtColor(img, rgb, cv::COLOR_BGR2RGB);
  folica::ImagePtr rgbImage(folica::wrapImage(rgb, FOLICA_PIXEL_RGB));
  Detected fromRgb(folica_detect_rects(rgbImage.get(), &c));
  expectSameRects(fromRgb.r, found.r);
}

TEST(DetectRects, BadArgumentsGiveNull) {
  Quad drawn;
  cv::Mat img = onePage(drawn);
  folica::ImagePtr image(folica::wrapImage(img, FOLICA_PIXEL_BGR));
  const folica_rect_detect_config c = config();
  EXPECT_EQ(folica_detect_rects(nullptr, &c), nullptr);
  EXPECT_EQ(folica_detect_rects(image.get(), nullptr), nullptr);
  EXPECT_EQ(folica::ImageProcessor::detectRects(nullptr, &c), nullptr);

  // A kernel size that cannot form a structuring element: the classical
  // detector fails twice and the call gives NULL with an error line.
  ScopedModel model(testModel("no_such_model.onnx"));
  folica_rect_detect_config broken = c;
  broken.kernel_size = 0;
  folica_test::LogCapture log;
  EXPECT_EQ(folica_detect_rects(image.get(), &broken), nullptr);
  bool errorLine = false;
  for (const auto& l : log.lines())
    errorLine = errorLine || (l.level == FOLICA_LOG_ERROR &&
                              l.message.find("mode=single_summary legacy_candidates=0 ROI_model_calls=0 model_inferred=0") == 0 &&
                              l.message.find("reason=legacy-detector-failed:") != std::string::npos);
  EXPECT_TRUE(errorLine);
}

TEST(DetectRects, ModelRefinesTheCandidate) {
  ScopedModel model(testModel("heatmap_corners.onnx"));
  // Under perspective the classical proposal is the blob's rotated
  // rectangle. The test model puts its corners on the region's box; edge
  // snapping then lands them on the drawn page.
  Quad drawn;
  cv::Mat img = onePage(drawn, 0.08f, 2);
  const folica_rect_detect_config c = config(64);
  folica_test::LogCapture log;
  Detected found = detectFlat(img, &c);
  ASSERT_NE(found.r, nullptr);
  ASSERT_EQ(found.r->count, 1);
  EXPECT_LE(maxCornerError(found.r->rects[0], screenOrder(drawn)), 0.01f * diagonal(img));
  EXPECT_FLOAT_EQ(found.r->rects[0].angle, folica::quadAngle(found.r->rects[0].corners));
  EXPECT_EQ(found.r->rects[0].corner_count, 4);
  EXPECT_TRUE(log.contains("mode=multi_roi roi_index=0 model_inferred=1 model_accepted=1 legacy_fallback=0 "
                           "model_calls=1 context_retries=0 edge_refined=1 missing_channels=0 source=1280x720 "));
  EXPECT_TRUE(log.contains("reason=accepted-legacy-ROI-DocAligner-refinement"));
  cv::Mat bgra;
  cv::cvtColor(img, bgra, cv::COLOR_BGR2BGRA);
  expectSameRects(detectFlat(bgra, &c).r, found.r);
  EXPECT_TRUE(log.contains("mode=multi legacy_candidates=1 proposal_mode=independent_instances "
                           "ROI_model_calls=1 model_inferred=1 model_accepted=1 accepted_count=1 rejected_count=0 "
                           "duplicate_count=0 fallback_count=0 legacy_fallback=0 result_count=1 "
                           "native_multi_model=0 source=1280x720"));
}

TEST(DetectRects, PassesRunByModeAndCandidateCount) {
  // A black frame gives no candidate: single mode runs the whole-image pass
  // only, multi mode exactly one recovery pass.
  const cv::Mat empty(600, 800, CV_8UC3, cv::Scalar::all(0));
  {
    ScopedModel model(testModel("heatmap_corners.onnx"));
    folica_rect_detect_config single = config(1);
    folica_test::LogCapture log;
    Detected r = detectFlat(empty, &single);
    EXPECT_EQ(linesWith(log, "roi_index="), 1);
    EXPECT_EQ(linesWith(log, "mode=single roi_index=-1"), 1);
    folica_rect_detect_config multi = config(5);
    log.clear();
    Detected m = detectFlat(empty, &multi);
    EXPECT_EQ(linesWith(log, "roi_index="), 1);
    EXPECT_EQ(linesWith(log, "mode=multi_recovery roi_index=-1"), 1);
    EXPECT_TRUE(log.contains("mode=multi legacy_candidates=0 "));
    ASSERT_NE(m.r, nullptr);
    EXPECT_EQ(m.r->count, 1);  // the constant model always sees a page
  }
  // One candidate and a model that accepts nothing: one whole-image pass,
  // one region pass, no recovery, and an empty result (not the classical one).
  {
    ScopedModel model(testModel("heatmap_missing_three.onnx"));
    Quad drawn;
    cv::Mat img = onePage(drawn);
    folica_rect_detect_config c = config(1);
    folica_test::LogCapture log;
    Detected r = detectFlat(img, &c);
    ASSERT_NE(r.r, nullptr);
    EXPECT_EQ(r.r->count, 0);
    EXPECT_EQ(r.r->rects, nullptr);
    EXPECT_EQ(linesWith(log, "mode=single roi_index=-1"), 1);
    EXPECT_EQ(linesWith(log, "mode=single_roi roi_index=0"), 1);
    EXPECT_EQ(linesWith(log, "_recovery"), 0);
    EXPECT_TRUE(log.contains("rejected_count=2"));
  }
  // max_results 0: the model still runs, the result is empty.
  {
    ScopedModel model(testModel("heatmap_corners.onnx"));
    Quad drawn;
    cv::Mat img = onePage(drawn);
    folica_rect_detect_config c = config(0);
    folica_test::LogCapture log;
    Detected r = detectFlat(img, &c);
    ASSERT_NE(r.r, nullptr);
    EXPECT_EQ(r.r->count, 0);
    EXPECT_EQ(r.r->rects, nullptr);
    EXPECT_TRUE(log.contains("model_inferred=1 model_accepted=0 accepted_count=0"));
  }
}

TEST(DetectRects, TwoPagesInMultiMode) {
  ScopedModel model(testModel("heatmap_corners.onnx"));
  cv::Mat img = desk(1600, 900, true);
  const Quad left = page({400, 450}, 400, 560, -2), right = page({1150, 460}, 460, 620, 3);
  drawPage(img, left);
  drawPage(img, right);
  camera(img);
  folica_rect_detect_config c = config(64);
  folica_test::LogCapture log;
  Detected found = detectFlat(img, &c);
  ASSERT_NE(found.r, nullptr);
  ASSERT_EQ(found.r->count, 2);
  // Acceptance order is the candidates' order; match by position.
  const bool leftFirst = found.r->rects[0].corners[0].x < found.r->rects[1].corners[0].x;
  EXPECT_LE(maxCornerError(found.r->rects[leftFirst ? 0 : 1], screenOrder(left)), 0.01f * diagonal(img));
  EXPECT_LE(maxCornerError(found.r->rects[leftFirst ? 1 : 0], screenOrder(right)), 0.01f * diagonal(img));
  EXPECT_EQ(linesWith(log, "mode=multi_roi"), 2);
  EXPECT_TRUE(log.contains("mode=multi legacy_candidates=2 "));

  // Single mode keeps both passes but returns the larger page.
  folica_rect_detect_config one = config(1);
  log.clear();
  Detected single = detectFlat(img, &one);
  ASSERT_NE(single.r, nullptr);
  ASSERT_EQ(single.r->count, 1);
  EXPECT_LE(maxCornerError(single.r->rects[0], screenOrder(right)), 0.01f * diagonal(img));
  EXPECT_TRUE(log.contains("accepted_count=1 rejected_count=0 duplicate_count=0"));
}

TEST(DetectRects, RuntimeFailureFallsBackToClassical) {
  ScopedModel model(testModel("heatmap_over_one.onnx"));
  Quad drawn;
  cv::Mat img = onePage(drawn);
  const folica_rect_detect_config c = config();
  folica_test::LogCapture log;
  Detected found = detectFlat(img, &c);
  ASSERT_NE(found.r, nullptr);
  ASSERT_EQ(found.r->count, 1);
  EXPECT_LE(maxCornerError(found.r->rects[0], screenOrder(drawn)), 0.01f * diagonal(img));
  bool warning = false;
  for (const auto& l : log.lines())
    warning = warning || (l.level == FOLICA_LOG_WARNING &&
                          l.message == "mode=single_summary legacy_candidates=1 ROI_model_calls=1 model_inferred=1 "
                                       "model_accepted=0 accepted_count=0 rejected_count=0 duplicate_count=0 "
                                       "fallback_count=1 legacy_fallback=1 result_count=1 reason=backend-exception:"
                                       "CPU-model-runtime-failed:nonfinite-or-nonprobability-heatmap");
  EXPECT_TRUE(warning);
}

TEST(DetectRects, ConcurrentCallsGiveTheSameAnswers) {
  ScopedModel model(testModel("heatmap_corners.onnx"));
  cv::Mat img = desk(1600, 900, true);
  drawPage(img, page({400, 450}, 400, 560, -2));
  drawPage(img, page({1150, 460}, 460, 620, 3));
  camera(img);
  cv::Mat small = desk(640, 480, false);
  drawPage(small, page({320, 240}, 250, 330, 1));
  camera(small);
  const folica_rect_detect_config multi = config(64), single = config(1);
  Detected wantMulti = detectFlat(img, &multi), wantSingle = detectFlat(small, &single);
  ASSERT_EQ(wantMulti.r->count, 2);

  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int k = 0; k < 3; ++k) {
        const bool big = (t + k) % 2 == 0;
        Detected got = detectFlat(big ? img : small, big ? &multi : &single);
        const folica_detection_result* want = big ? wantMulti.r : wantSingle.r;
        if (!got.r || got.r->count != want->count) {
          ++mismatches;
          continue;
        }
        for (int i = 0; i < want->count; ++i)
          for (int c = 0; c < 4; ++c)
            if (got.r->rects[i].corners[c].x != want->rects[i].corners[c].x ||
                got.r->rects[i].corners[c].y != want->rects[i].corners[c].y)
              ++mismatches;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(mismatches.load(), 0);
}

TEST(DetectRects, LargeRejectedCandidateTriggersRecovery) {
  // The test model answers with the region's box corners: accepted for an
  // upright page, rejected for a long page turned 40 degrees (its box is more
  // than twice the page).
  ScopedModel model(testModel("heatmap_corners.onnx"));
  cv::Mat img = desk(1800, 1200, true);
  drawPage(img, page({300, 600}, 300, 400, 0));
  drawPage(img, page({1200, 600}, 1000, 500, 40));
  camera(img);
  const folica_rect_detect_config c = config(64);
  folica_test::LogCapture log;
  Detected found = detectFlat(img, &c);
  ASSERT_NE(found.r, nullptr);
  EXPECT_EQ(linesWith(log, "mode=multi_roi"), 2);
  EXPECT_EQ(linesWith(log, "reason=refined-quad-does-not-match-legacy-instance"), 1);
  EXPECT_EQ(linesWith(log, "mode=multi_recovery roi_index=-1"), 1);
  // The whole-image quad holds the small page entirely: a duplicate.
  EXPECT_TRUE(log.contains("accepted_count=1 rejected_count=1 duplicate_count=1"));
  EXPECT_EQ(found.r->count, 1);
}

TEST(DetectRects, HostileConfigurationsNeverCrash) {
  ScopedModel model(testModel("no_such_model.onnx"));
  Quad drawn;
  cv::Mat img = onePage(drawn);
  struct Case {
    const char* name;
    void (*change)(folica_rect_detect_config&);
    bool result;  // a record (possibly empty) rather than NULL
  };
  const std::vector<Case> table = {
      {"nan area", [](folica_rect_detect_config& c) { c.min_area_ratio = NAN; }, true},
      {"negative area", [](folica_rect_detect_config& c) { c.min_area_ratio = -1; }, true},
      {"nan cosine", [](folica_rect_detect_config& c) { c.max_corner_cosine = NAN; }, true},
      {"infinite cosine", [](folica_rect_detect_config& c) { c.max_corner_cosine = INFINITY; }, true},
      {"negative edge cap", [](folica_rect_detect_config& c) { c.edge_threshold = -20; }, true},
      {"huge edge cap", [](folica_rect_detect_config& c) { c.edge_threshold = INT32_MAX; }, true},
      {"most negative edge cap", [](folica_rect_detect_config& c) { c.edge_threshold = INT32_MIN; }, true},
      {"huge result count", [](folica_rect_detect_config& c) { c.max_results = INT32_MAX; }, true},
      {"negative kernel", [](folica_rect_detect_config& c) { c.kernel_size = -3; }, false},
      {"kernel wider than the image", [](folica_rect_detect_config& c) { c.kernel_size = 5000; }, false},
      {"absurd kernel", [](folica_rect_detect_config& c) { c.kernel_size = 1 << 20; }, false},
  };
  for (const auto& t : table) {
    SCOPED_TRACE(t.name);
    folica_rect_detect_config c = config(1);
    t.change(c);
    Detected r = detectFlat(img, &c);
    EXPECT_EQ(r.r != nullptr, t.result);
    if (r.r) {
      EXPECT_LE(r.r->count, 64);
    }
  }
}
