#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "common/image.h"
#include "effects/page_fixtures.h"
#include "folica/folica.h"
#include "imaging/color_document_tone.h"
#include "varnel/bookscan/book_effect.h"

namespace tone = folica::document_tone;

namespace {

class FaintPrint : public ::testing::Test {
 protected:
  void SetUp() override { setenv("FOLICA_SEAL_MODEL", "/nonexistent/seal_detector.onnx", 1); }
  void TearDown() override { unsetenv("FOLICA_SEAL_MODEL"); }
};

struct Look {
  cv::Mat image;
  int delivered = -1;
};

Look colourMode(const cv::Mat& bgr, int mode) {
  folica::ImagePtr image(folica::wrapImage(bgr.clone(), FOLICA_PIXEL_BGR, bgr.cols));
  folica_image* out = nullptr;
  Look look;
  EXPECT_EQ(folica_apply_color_mode_ex(image.get(), mode, &out, &look.delivered), 0);
  if (out == nullptr) return look;
  look.image = folica::matView(*out).clone();
  folica_image_release(out);
  return look;
}

// Share of the drawn glyphs of which at least a quarter is black.
double glyphsKept(const cv::Mat& ink, const cv::Mat& out) {
  cv::Mat labels;
  const int n = cv::connectedComponents(ink, labels, 8);
  std::vector<int> total(n, 0), black(n, 0);
  for (int y = 0; y < ink.rows; ++y)
    for (int x = 0; x < ink.cols; ++x) {
      const int l = labels.at<int>(y, x);
      total[l] += 1;
      black[l] += out.at<uchar>(y, x) < 128;
    }
  int kept = 0;
  for (int l = 1; l < n; ++l) kept += black[l] * 4 >= total[l];
  return n > 1 ? double(kept) / (n - 1) : 1.0;
}

// Share of the paper well away from any glyph that came out black.
double specks(const cv::Mat& ink, const cv::Mat& out) {
  cv::Mat near;
  cv::dilate(ink, near, cv::Mat::ones(9, 9, CV_8U));
  const cv::Mat away = near == 0;
  return double(cv::countNonZero((out < 128) & away)) / std::max(1, cv::countNonZero(away));
}

bool onlyBlackAndWhite(const cv::Mat& m) { return cv::countNonZero((m != 0) & (m != 255)) == 0; }

cv::Mat standardLook(const cv::Mat& bgr) {
  const cv::Mat grey = fixtures::toGray(bgr);
  const cv::Mat coverage(grey.size(), CV_8UC1, cv::Scalar(255));
  return tone::standardBinary(tone::cleanReadingGray(tone::normalizePaper(grey, coverage), coverage));
}

// The same sheet under a fifth of the light: a veil of stray light, sensor
// grain and the softer focus of a longer exposure.
cv::Mat underDimLight(const cv::Mat& page) {
  cv::Mat f;
  page.convertTo(f, CV_32F, 0.22, 12);
  cv::Mat grain(f.size(), CV_32FC3);
  cv::RNG rng(3);
  rng.fill(grain, cv::RNG::NORMAL, 0.0, 1.2);
  f += grain;
  cv::GaussianBlur(f, f, cv::Size(0, 0), 1.0);
  cv::Mat dim;
  f.convertTo(dim, CV_8U);
  return dim;
}

}  // namespace

TEST_F(FaintPrint, DimTwoColumnPageKeepsItsTextInBlackAndWhite) {
  struct Case {
    double reflectance, noise;
  } cases[] = {{0.75, 1.0}, {0.85, 1.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "ink reflectance " << c.reflectance << ", noise " << c.noise);
    cv::Mat ink;
    const cv::Mat page = fixtures::dimTwoColumnPage({1200, 1600}, c.reflectance, c.noise, &ink);
    // The page the plain threshold gives: blank.
    EXPECT_LT(glyphsKept(ink, standardLook(page)), 0.05);
    const Look look = colourMode(page, 2);
    ASSERT_EQ(look.image.type(), CV_8UC1);
    EXPECT_EQ(look.delivered, 2);
    EXPECT_TRUE(onlyBlackAndWhite(look.image));
    EXPECT_GT(glyphsKept(ink, look.image), 0.95);
    EXPECT_LT(specks(ink, look.image), 0.002);
  }
  // The stamp look starts from the same black and white.
  const cv::Mat page = fixtures::dimTwoColumnPage({1200, 1600}, 0.8, 1.0);
  const Look stamps = colourMode(page, 3);
  EXPECT_EQ(stamps.delivered, 3);
  EXPECT_EQ(cv::countNonZero(stamps.image != colourMode(page, 2).image), 0);
}

TEST_F(FaintPrint, DimmedRealPagesKeepTheirPrint) {
  // What the well-lit photo's black and white shows is the print to keep.
  for (const char* name : {"breta_test5.jpg", "breta_test1.jpg"}) {
    SCOPED_TRACE(name);
    const cv::Mat lit = cv::imread(LEAFWRIGHT_SOURCE_DIR "/sdk/tests/data/real/document/" + std::string(name));
    ASSERT_FALSE(lit.empty());
    const cv::Mat truth = standardLook(lit) == 0;
    const cv::Mat dim = underDimLight(lit);
    const auto recall = [&](const cv::Mat& out) {
      cv::Mat black;
      cv::dilate(out == 0, black, cv::Mat::ones(3, 3, CV_8U));
      return double(cv::countNonZero(truth & black)) / cv::countNonZero(truth);
    };
    const double before = recall(standardLook(dim));
    const Look look = colourMode(dim, 2);
    EXPECT_EQ(look.delivered, 2);
    const double after = recall(look.image);
    EXPECT_LT(before, 0.3);
    EXPECT_GT(after, 0.7);
    // Not by blackening the paper: little black inside the sheet where the
    // lit page has none (the desk around it is texture either way).
    cv::Mat nearTruth;
    cv::dilate(truth, nearTruth, cv::Mat::ones(9, 9, CV_8U));
    const cv::Rect sheet(lit.cols / 5, lit.rows / 5, lit.cols * 3 / 5, lit.rows * 3 / 5);
    const double stray =
        double(cv::countNonZero((look.image(sheet) == 0) & (nearTruth(sheet) == 0))) / sheet.area();
    EXPECT_LT(stray, 0.01);
  }
}

TEST_F(FaintPrint, PrintTooFaintToThresholdComesGrey) {
  struct Case {
    double reflectance, noise;
  } cases[] = {{0.93, 1.0}, {0.85, 3.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "ink reflectance " << c.reflectance << ", noise " << c.noise);
    cv::Mat ink;
    const cv::Mat page = fixtures::dimTwoColumnPage({1200, 1600}, c.reflectance, c.noise, &ink);
    for (int mode : {2, 3}) {
      const Look look = colourMode(page, mode);
      ASSERT_EQ(look.image.type(), CV_8UC1);
      EXPECT_EQ(look.delivered, 1);
      EXPECT_FALSE(onlyBlackAndWhite(look.image));
      // The grey page shows the print: the glyphs clearly darker than the paper.
      cv::Mat near;
      cv::dilate(ink, near, cv::Mat::ones(9, 9, CV_8U));
      EXPECT_LT(cv::mean(look.image, ink)[0], cv::mean(look.image, near == 0)[0] - 40);
    }
  }
}

TEST_F(FaintPrint, WellLitPagesKeepTheStandardPage) {
  std::vector<cv::Mat> pages = {fixtures::textPage({900, 700}), fixtures::textPage({600, 800}, 200, 90)};
  cv::Mat shaded = fixtures::textPage({800, 600});
  fixtures::shadeLeftEdge(shaded, 300);
  fixtures::drawPhoto(shaded, {420, 300, 300, 200});
  pages.push_back(shaded);
  for (const char* name : {"a4set1_12.jpg", "breta_test5.jpg", "camscan_1844.jpg", "a4set2_1.jpg"})
    pages.push_back(cv::imread(LEAFWRIGHT_SOURCE_DIR "/sdk/tests/data/real/document/" + std::string(name)));
  for (size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_FALSE(pages[i].empty());
    const Look look = colourMode(pages[i], 2);
    EXPECT_EQ(look.delivered, 2);
    EXPECT_EQ(cv::countNonZero(look.image != standardLook(pages[i])), 0);
  }
}

TEST(LegibleBinary, RejectsMismatchedInputs) {
  const cv::Mat grey(40, 30, CV_8UC1, cv::Scalar(200));
  const cv::Mat coverage(40, 30, CV_8UC1, cv::Scalar(255));
  EXPECT_THROW(tone::legibleBinary(grey, coverage, cv::Mat(20, 30, CV_8UC1)), std::invalid_argument);
  EXPECT_THROW(tone::legibleBinary(grey, cv::Mat(20, 30, CV_8UC1), grey), std::invalid_argument);
  // A page too small to judge keeps the standard page.
  const tone::PrintBinary small = tone::legibleBinary(grey, coverage, grey);
  EXPECT_FALSE(small.grey);
  EXPECT_EQ(cv::countNonZero(small.image != tone::standardBinary(grey)), 0);
}

namespace {

varnel::bookscan::BookEffectResult bookBlackAndWhite(const cv::Mat& bgr) {
  varnel::bookscan::BookEffectRequest request;
  request.image = bgr;
  request.preset = 2;
  varnel::bookscan::BookEffectResult result;
  EXPECT_EQ(zv_bookscan_render_effect(&request, &result), 0) << result.error;
  return result;
}

}  // namespace

TEST_F(FaintPrint, BookBlackAndWhiteKeepsFaintPrintOrComesGrey) {
  struct Case {
    double reflectance;
    bool grey;
  } cases[] = {{0.8, false}, {0.7, false}, {0.93, true},
                // Darker print under the same lamp: read as text, pale
                // against a paper the light left well under its usual level.
                {0.5, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "ink reflectance " << c.reflectance);
    cv::Mat ink;
    const cv::Mat page = fixtures::dimTwoColumnPage({1200, 1600}, c.reflectance, 1.0, &ink);
    const auto result = bookBlackAndWhite(page);
    ASSERT_EQ(result.image.type(), CV_8UC1);
    EXPECT_EQ(result.deliveredGrey, c.grey);
    if (!c.grey) {
      EXPECT_TRUE(onlyBlackAndWhite(result.image));
      EXPECT_GT(glyphsKept(ink, result.image), 0.95);
      EXPECT_LT(specks(ink, result.image), 0.002);
    } else {
      EXPECT_FALSE(onlyBlackAndWhite(result.image));
      cv::Mat near;
      cv::dilate(ink, near, cv::Mat::ones(9, 9, CV_8U));
      EXPECT_LT(cv::mean(result.image, ink)[0], cv::mean(result.image, near == 0)[0] - 40);
    }
  }
}

TEST_F(FaintPrint, WellLitBookPagesKeepTheirScanBinary) {
  std::vector<cv::Mat> pages = {fixtures::textPage({900, 700}), fixtures::textPage({600, 800}, 200, 90)};
  for (const char* name : {"openbook/euler_rechenkunst_0.jpg", "book/excerptor_1.jpg", "book/inv3d_04394_curled_shadow.jpg",
                           "book/rapiddoc_book_01.jpg", "book/inv3d_00411_curled_bright.jpg"})
    pages.push_back(cv::imread(LEAFWRIGHT_SOURCE_DIR "/sdk/tests/data/real/" + std::string(name)));
  // The last: light grey print on a bright page, the nearest of the book
  // photos to a page that lost its print.
  for (size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_FALSE(pages[i].empty());
    const auto result = bookBlackAndWhite(pages[i]);
    // Nothing raised, nothing grey: the page is the scan binary itself.
    EXPECT_EQ(result.faintPrintGain, 1.0);
    EXPECT_FALSE(result.deliveredGrey);
    EXPECT_TRUE(onlyBlackAndWhite(result.image));
  }
}
