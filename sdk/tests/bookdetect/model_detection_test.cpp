// The model path of the book detector with tiny colour-keyed models, its
// contract checks, fallbacks and the detector's own input and geometry rules.

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "bookscan/detection/book_detector.h"
#include "bookscan/detection/model_detection.h"
#include "common/onnx_session.h"
#include "support/book_spread.h"

using namespace varnel::bookscan;

namespace {

std::string model(const char* name) { return std::string(TEST_MODEL_DIR) + "/" + name; }

BookDetector detectorWith(const std::string& path, bool experimental = false) {
  DetectorConfig config;
  config.analysisMaxSide = 960;
  config.modelPath = path;
  config.experimental = experimental;
  return BookDetector(config);
}

// A red page and a blue offcut touching the left border on a grey 384 x 384
// photo, so no scaling blurs the region areas.
cv::Mat dominantScene(int offcutRight) {
  cv::Mat image(384, 384, CV_8UC3, cv::Scalar(114, 114, 114));
  cv::rectangle(image, cv::Point(120, 40), cv::Point(300, 340), cv::Scalar(30, 30, 220), cv::FILLED);
  cv::rectangle(image, cv::Point(0, 40), cv::Point(offcutRight, 340), cv::Scalar(220, 30, 30), cv::FILLED);
  return image;
}

}  // namespace

TEST(ModelDetection, ColourKeyedSpreadGivesPagesAndSpine) {
  for (const char* name : {"detector.onnx", "symbolic.onnx"}) {
    for (bool turned : {false, true}) {
      SCOPED_TRACE(::testing::Message() << name << " turned " << turned);
      book_spread::Options options;
      options.colourKeyed = true;
      options.rotate90 = turned;
      const auto spread = book_spread::draw(options);
      const BookDetector detector = detectorWith(model(name));
      ASSERT_TRUE(detector.hasModel()) << detector.modelError();
      const DetectionResult d = detector.detect(spread.image, Layout::Automatic);
      ASSERT_TRUE(d.ok) << d.message;
      EXPECT_EQ(d.method, "onnx-page-spine");
      EXPECT_EQ(d.message, "Local ONNX page masks and continuous spine; inspect the detected geometry before acceptance.");
      EXPECT_TRUE(d.needsReview);
      ASSERT_EQ(d.pages.size(), 2u);
      const double diag = std::hypot(spread.image.cols, spread.image.rows);
      for (int p = 0; p < 2; ++p) {
        EXPECT_LT(book_spread::worstCornerError(d.pages[p].corners, spread.truth.corners[p]), 0.02 * diag) << "page " << p;
        EXPECT_GE(book_spread::polygonIoU(d.pages[p].outline, spread.truth.labels, p + 1), 0.94) << "page " << p;
        EXPECT_EQ(d.pages[p].analysisInnerEdgeIndex, -1);
      }
      const double spreadWidth = cv::norm(spread.truth.corners[1][1] - spread.truth.corners[0][0]);
      EXPECT_LT(book_spread::polylineDistance(spread.truth.gutter, d.spine), 0.01 * spreadWidth);
    }
  }
}

TEST(ModelDetection, LayoutOutcomes) {
  book_spread::Options options;
  options.colourKeyed = true;
  const auto spread = book_spread::draw(options);
  const BookDetector detector = detectorWith(model("detector.onnx"));
  const DetectionResult single = detector.detect(spread.image, Layout::SinglePage);
  EXPECT_FALSE(single.ok);
  EXPECT_EQ(single.message, "Both page classes were detected; choose one page or use spread mode.");

  const DetectionResult accepted = detector.detect(dominantScene(100), Layout::DominantPage);
  ASSERT_TRUE(accepted.ok) << accepted.message;
  EXPECT_EQ(accepted.method, "onnx-page-spine-dominant-left");
  ASSERT_EQ(accepted.pages.size(), 1u);
  EXPECT_NEAR(accepted.pages[0].corners[0].x, 120.0f, 1.0f);
  EXPECT_EQ(accepted.message, "Local segmentation page candidate; boundary review is available.");

  const DetectionResult refused = detector.detect(dominantScene(101), Layout::DominantPage);
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.method, "onnx-page-spine");
  EXPECT_EQ(refused.message,
            "No complete dominant page plus border offcut; retain the original or choose the page manually. "
            "areaRatio=1.782178 aspect=0.601329 offcutBounds=0,40,102,341 analysisSize=384,384");

  // A 12 MP photo is analysed at 960 x 720.
  cv::Mat large;
  cv::resize(dominantScene(101), large, cv::Size(4000, 3000), 0, 0, cv::INTER_NEAREST);
  const DetectionResult scaled = detector.detect(large, Layout::DominantPage);
  EXPECT_NE(scaled.message.find(" analysisSize=960,720"), std::string::npos) << scaled.message;

  // Only the left page in the photo, well inside it.
  cv::Mat onlyLeft = dominantScene(100);
  onlyLeft.colRange(0, 110).setTo(cv::Scalar(114, 114, 114));
  const DetectionResult left = detector.detect(onlyLeft, Layout::DominantPage);
  EXPECT_TRUE(left.ok);
  EXPECT_EQ(left.method, "onnx-page-spine-dominant-left");
  const DetectionResult spreadWanted = detector.detect(onlyLeft, Layout::Spread);
  EXPECT_FALSE(spreadWanted.ok);
  EXPECT_EQ(spreadWanted.message, "Spread requested but segmentation did not find both active pages.");
}

TEST(ModelDetection, ContractViolationsUseTheExactTexts) {
  const struct {
    const char* file;
    const char* text;
  } cases[] = {
      {"two_inputs.onnx", "Detector model must have exactly one RGB image input."},
      {"wrong_size.onnx", "Detector input must be float32 [1,3,384,384] RGB in [0,1]."},
      {"no_spine.onnx", "Detector requires page_logits [1,3,384,384] and spine_logits [1,1,384,384]."},
  };
  cv::Mat image(600, 800, CV_8UC3, cv::Scalar(90, 90, 90));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    folica::OnnxSession session(model(c.file));
    try {
      modelDetection(image, {800, 600}, Layout::Automatic, session, false);
      ADD_FAILURE() << "no contract error";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.text);
    }
    // The detector falls back to the classical path with the text.
    const DetectionResult d = detectorWith(model(c.file)).detect(image, Layout::Automatic);
    EXPECT_EQ(d.method, "classical-opencv-model-unavailable");
    EXPECT_EQ(d.message, std::string("Local detector unavailable: ") + c.text +
                             " Classical fallback: No reliable page boundary: retain the original and adjust the "
                             "boundary manually.");
  }
  EXPECT_EQ(modelLetterbox({1000, 2000}), cv::Rect(96, 0, 192, 384));
  EXPECT_EQ(modelLetterbox({4000, 3000}), cv::Rect(0, 48, 384, 288));
}

TEST(ModelDetection, MissingOrBrokenModelFallsBack) {
  book_spread::Options options;
  const auto spread = book_spread::draw(options);
  for (const char* file : {"absent.onnx", "truncated.onnx"}) {
    SCOPED_TRACE(file);
    const BookDetector detector = detectorWith(model(file));
    EXPECT_FALSE(detector.hasModel());
    ASSERT_FALSE(detector.modelError().empty());
    const DetectionResult d = detector.detect(spread.image, Layout::Automatic);
    EXPECT_TRUE(d.ok);
    EXPECT_EQ(d.method, "classical-opencv-shadow-supported-spine-model-unavailable");
    EXPECT_EQ(d.message.rfind("Local detector unavailable: " + detector.modelError() + " Classical fallback: ", 0), 0u)
        << d.message;

    const DetectionResult dominant = detector.detect(spread.image, Layout::DominantPage);
    EXPECT_FALSE(dominant.ok);
    EXPECT_TRUE(dominant.pages.empty());
    EXPECT_EQ(dominant.method, "onnx-dominant-page-unavailable");
    EXPECT_EQ(dominant.message, "Dominant-page retry requires local segmentation; original image retained. " +
                                    detector.modelError());

    const DetectionResult experimental = detectorWith(model(file), true).detect(spread.image, Layout::Automatic);
    EXPECT_FALSE(experimental.ok);
    EXPECT_TRUE(experimental.experimental);
    EXPECT_EQ(experimental.method, "onnx-paper-spine-partition-experimental-unavailable");
    EXPECT_EQ(experimental.reason, "neural_model_unavailable");
    EXPECT_EQ(experimental.message, "Experimental neural partition unavailable: " + detector.modelError() +
                                        "; original image retained.");
    EXPECT_EQ(experimental.sourceSize, spread.image.size());
  }
  // No model path at all: the classical result without suffix or prefix.
  const DetectionResult plain = detectorWith("").detect(spread.image, Layout::Automatic);
  EXPECT_EQ(plain.method, "classical-opencv-shadow-supported-spine");
}

TEST(BookDetector, ClampsItsConfiguration) {
  DetectorConfig low;
  low.analysisMaxSide = 100;
  low.threads = 0;
  EXPECT_EQ(BookDetector(low).config().analysisMaxSide, 256);
  EXPECT_EQ(BookDetector(low).config().threads, 1);
  DetectorConfig high;
  high.analysisMaxSide = 4000;
  high.threads = 64;
  EXPECT_EQ(BookDetector(high).config().analysisMaxSide, 2048);
  EXPECT_EQ(BookDetector(high).config().threads, 16);
}

TEST(BookDetector, RefusesUnusableImages) {
  const BookDetector detector = detectorWith("");
  const struct {
    cv::Mat image;
    const char* message;
  } cases[] = {
      {cv::Mat(), "Detection requires a nonempty 8-bit gray, BGR, or BGRA image."},
      {cv::Mat(300, 300, CV_16UC3, cv::Scalar::all(1000)), "Detection requires a nonempty 8-bit gray, BGR, or BGRA image."},
      {cv::Mat(300, 300, CV_8UC2, cv::Scalar::all(100)), "Detection requires a nonempty 8-bit gray, BGR, or BGRA image."},
      {cv::Mat(3000, 79, CV_8UC3, cv::Scalar::all(100)), "Image is too small for reliable page geometry."},
  };
  for (const auto& c : cases) {
    const DetectionResult d = detector.detect(c.image, Layout::Automatic);
    EXPECT_FALSE(d.ok);
    EXPECT_TRUE(d.needsReview);
    EXPECT_EQ(d.message, c.message);
    EXPECT_EQ(d.sourceSize, c.image.size());
    EXPECT_GE(d.elapsedMs, 0.0);
  }
  // 80 x 80 is processed at its own size: the classical path answers.
  const DetectionResult small = detector.detect(cv::Mat(80, 80, CV_8UC1, cv::Scalar(40)), Layout::Automatic);
  EXPECT_EQ(small.method, "classical-opencv");
  // Grey and BGRA photographs are converted, not refused.
  book_spread::Options options;
  const auto spread = book_spread::draw(options);
  cv::Mat grey, bgra;
  cv::cvtColor(spread.image, grey, cv::COLOR_BGR2GRAY);
  cv::cvtColor(spread.image, bgra, cv::COLOR_BGR2BGRA);
  EXPECT_EQ(detector.detect(grey, Layout::Automatic).pages.size(), 2u);
  EXPECT_EQ(detector.detect(bgra, Layout::Automatic).pages.size(), 2u);
}

TEST(BookDetector, GeometryCheckClampsWithinToleranceOnly) {
  const auto page = [](float left) {
    DetectionResult r;
    r.ok = true;
    PageGeometry p;
    p.corners = {cv::Point2f(left, 10), cv::Point2f(90, 10), cv::Point2f(90, 80), cv::Point2f(0, 80)};
    p.outline = {p.corners.begin(), p.corners.end()};
    r.pages.push_back(p);
    return r;
  };
  DetectionResult inside = page(-0.0005f);
  EXPECT_TRUE(geometryWithinImage(inside, 100, 100));
  EXPECT_EQ(inside.pages[0].corners[0].x, 0.0f);
  EXPECT_EQ(inside.pages[0].outline[0].x, 0.0f);
  DetectionResult outside = page(-0.002f);
  EXPECT_FALSE(geometryWithinImage(outside, 100, 100));
  DetectionResult counterClockwise = page(0.0f);
  std::swap(counterClockwise.pages[0].corners[1], counterClockwise.pages[0].corners[3]);
  EXPECT_FALSE(geometryWithinImage(counterClockwise, 100, 100));
  DetectionResult nan = page(std::nanf(""));
  EXPECT_FALSE(geometryWithinImage(nan, 100, 100));
  DetectionResult none;
  EXPECT_FALSE(geometryWithinImage(none, 100, 100));
  DetectionResult spineOut = page(1.0f);
  spineOut.spine = {cv::Point2f(50, 100.5f)};
  EXPECT_FALSE(geometryWithinImage(spineOut, 100, 100));
}
