#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "bookscan/tone/book_tone_images.h"
#include "effects/page_fixtures.h"

namespace fs = std::filesystem;

namespace {

std::string failure(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

class ToneFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("leafwright-tone-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

cv::Mat grey(int rows, int cols, int v = 200) { return cv::Mat(rows, cols, CV_8UC1, cv::Scalar(v)); }

}  // namespace

TEST(BookToneImages, ScaleAndSizeChecks) {
  const cv::Mat g = grey(20, 20);
  for (int scale : {1, 3, 16, -2}) {
    EXPECT_EQ(failure([&] { makeBookToneImages(g, g, scale); }), "Binary scale must be 2, 4 or 8") << scale;
  }
  struct Case {
    int rows, cols;
  } bad[] = {{1, 20}, {20, 32767}, {4001, 3000}};
  for (const Case& c : bad) {
    const cv::Mat m(c.rows, c.cols, CV_8UC1);
    EXPECT_EQ(failure([&] { makeBookToneImages(m, m, 0); }), "Invalid reading gray or coverage dimensions");
  }
  EXPECT_EQ(failure([&] { makeBookToneImages(g, grey(20, 21), 2); }), "Invalid reading gray or coverage dimensions");
  const BookToneImages none = makeBookToneImages(g, grey(20, 20, 255), 0);
  EXPECT_TRUE(none.binary.empty());
  EXPECT_EQ(none.tone.size(), g.size());
}

TEST(BookToneImages, DitherPacksRowsAndFollowsTheBayerMatrix) {
  // Uniform ink tone 150: weight 105/255 (0.41), so exactly the Bayer
  // indices 0..6 (thresholds up to 0.40625) turn black.
  static const int kIndex[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  const cv::Mat bits = ditherBookTone(grey(8, 16, 150), 4);
  ASSERT_EQ(bits.size(), cv::Size(8, 32));
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 64; ++x) {
      const bool white = bits.at<uchar>(y, x >> 3) & (0x80 >> (x & 7));
      ASSERT_EQ(white, kIndex[y % 4][x % 4] > 6) << x << "," << y;
    }
  }
  // Paper far from ink never gets dots, whatever its tone.
  const cv::Mat paper = ditherBookTone(grey(8, 16, 200), 2);
  EXPECT_EQ(cv::countNonZero(paper != 0xFF), 0);
  // Solid black ink is solid black.
  EXPECT_EQ(cv::countNonZero(ditherBookTone(grey(8, 16, 0), 8)), 0);

  // Width 5 at scale 2: 10 pixels in 2 bytes, the last 6 bits zero.
  const cv::Mat narrow = ditherBookTone(grey(4, 5, 255), 2);
  ASSERT_EQ(narrow.size(), cv::Size(2, 8));
  for (int y = 0; y < 8; ++y) {
    EXPECT_EQ(narrow.at<uchar>(y, 0), 0xFF);
    EXPECT_EQ(narrow.at<uchar>(y, 1), 0xC0);
  }
}

TEST(BookToneImages, LocalReplacementCopiesOnlyMaskedBlocks) {
  const cv::Mat page = fixtures::toGray(fixtures::textPage({120, 80}));
  const cv::Mat cov = grey(80, 120, 255);
  const cv::Mat blank = grey(80, 120, 240);
  cv::Mat mask = cv::Mat::zeros(80, 120, CV_8UC1);
  const BookToneImages base = makeBookToneImages(page, cov, 2);
  const BookToneImages same = makeLocalBookToneImages(page, blank, cov, mask, 2);
  EXPECT_EQ(cv::norm(same.tone, base.tone, cv::NORM_INF), 0.0);
  EXPECT_EQ(cv::norm(same.binary, base.binary, cv::NORM_INF), 0.0);

  mask(cv::Rect(3, 0, 40, 80)).setTo(255);  // starts mid-byte at scale 2
  const BookToneImages local = makeLocalBookToneImages(page, blank, cov, mask, 2);
  const BookToneImages replaced = makeBookToneImages(blank, cov, 2);
  for (int y = 0; y < 160; ++y) {
    for (int x = 0; x < 240; ++x) {
      const bool inMask = x >= 6 && x < 86;
      const cv::Mat& from = inMask ? replaced.binary : base.binary;
      const uchar bit = 0x80 >> (x & 7);
      ASSERT_EQ(local.binary.at<uchar>(y, x >> 3) & bit, from.at<uchar>(y, x >> 3) & bit) << x << "," << y;
    }
  }
  EXPECT_EQ(failure([&] { makeLocalBookToneImages(page, grey(80, 100), cov, mask, 2); }),
            "Invalid local book tone dimensions or type");
}

TEST_F(ToneFolder, SavesToneAndOneBitPng) {
  const cv::Mat page = fixtures::toGray(fixtures::textPage({5, 4}, 230, 30));
  const BookToneImages images = makeBookToneImages(page, grey(4, 5, 255), 2);
  saveBookToneImages(images, dir_ / "page", 2);
  EXPECT_TRUE(fs::exists(dir_ / "page/tone.png"));
  EXPECT_FALSE(fs::exists(dir_ / "page/binary.png.tmp"));
  const cv::Mat readBack = cv::imread((dir_ / "page/binary.png").string(), cv::IMREAD_UNCHANGED);
  EXPECT_EQ(readBack.size(), cv::Size(10, 8));
  EXPECT_EQ(failure([&] { saveBookToneImages(images, dir_ / "page", 2); }), "Use a new output directory");
  saveBookToneImages(images, dir_ / "scale0", 0);
  EXPECT_FALSE(fs::exists(dir_ / "scale0/binary.png"));
}

TEST_F(ToneFolder, ToolEntryWritesTiming) {
  const cv::Mat page = fixtures::toGray(fixtures::textPage({200, 120}));
  ASSERT_TRUE(cv::imwrite((dir_ / "gray.png").string(), page));
  ASSERT_TRUE(cv::imwrite((dir_ / "cov.png").string(), grey(120, 200, 255)));
  enhanceBookPage(dir_ / "gray.png", dir_ / "cov.png", dir_ / "out", 4);
  cv::FileStorage timing((dir_ / "out/timing.json").string(), cv::FileStorage::READ);
  ASSERT_TRUE(timing.isOpened());
  EXPECT_EQ(static_cast<int>(timing["binary_width"]), 800);
  EXPECT_EQ(static_cast<int>(timing["binary_height"]), 480);
  EXPECT_GE(static_cast<double>(timing["total_seconds"]), 0.0);
  const cv::Mat bits = cv::imread((dir_ / "out/binary.png").string(), cv::IMREAD_GRAYSCALE);
  EXPECT_EQ(bits.size(), cv::Size(800, 480));
  EXPECT_EQ(failure([&] { enhanceBookPage(dir_ / "absent.png", dir_ / "cov.png", dir_ / "o2", 2); }),
            "Missing grayscale input: " + (dir_ / "absent.png").string());
}
