#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <cstring>
#include <stdexcept>
#include <string>

#include <opencv2/imgproc.hpp>

#include "imaging/banded_filter.h"

namespace {

// Forces several uneven bands whatever the machine's core count.
class BandThreads {
 public:
  explicit BandThreads(int n) : saved_(cv::getNumThreads()) { cv::setNumThreads(n); }
  ~BandThreads() { cv::setNumThreads(saved_); }

 private:
  int saved_;
};

// Smooth paper with random ink blobs: local extremes sit on band edges too.
cv::Mat page(cv::Size size, int type, unsigned seed) {
  cv::RNG rng(seed);
  cv::Mat m(size, CV_32F);
  rng.fill(m, cv::RNG::UNIFORM, 150.0, 255.0);
  cv::GaussianBlur(m, m, cv::Size(0, 0), 3.0);
  for (int i = 0; i < size.area() / 400; ++i) {
    cv::circle(m, cv::Point(rng.uniform(0, size.width), rng.uniform(0, size.height)), rng.uniform(1, 6),
               cv::Scalar(rng.uniform(0.0, 90.0)), cv::FILLED);
  }
  cv::Mat out;
  m.convertTo(out, type);
  return out;
}

bool identical(const cv::Mat& a, const cv::Mat& b) {
  if (a.size() != b.size() || a.type() != b.type()) return false;
  cv::Mat diff;
  cv::compare(a, b, diff, cv::CMP_NE);
  return cv::countNonZero(diff.reshape(1)) == 0;
}

// Byte for byte, so NaNs and signed zeros count too.
bool sameBits(const cv::Mat& a, const cv::Mat& b) {
  if (a.size() != b.size() || a.type() != b.type()) return false;
  const size_t rowBytes = static_cast<size_t>(a.cols) * a.elemSize();
  for (int y = 0; y < a.rows; ++y)
    if (std::memcmp(a.ptr(y), b.ptr(y), rowBytes) != 0) return false;
  return true;
}

}  // namespace

// Banded filters must equal the whole-image OpenCV call pixel for pixel,
// including rows next to band edges and image borders.
TEST(BandedFilter, EqualsWholeImageFilters) {
  const BandThreads threads(7);
  const cv::Mat ellipse51 = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(51, 51));
  const cv::Mat ellipse17 = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(17, 17));
  const cv::Mat square11 = cv::Mat::ones(11, 11, CV_8U);
  const cv::Mat cross5 = cv::getStructuringElement(cv::MORPH_CROSS, cv::Size(5, 5));
  const cv::Mat ellipse9x5 = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(9, 5));
  const cv::Mat ring7 = [] {  // a holed row takes OpenCV's own path
    cv::Mat k = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(7, 7));
    k.at<uchar>(3, 3) = 0;
    return k;
  }();
  for (const cv::Size size : {cv::Size(301, 257), cv::Size(97, 40), cv::Size(64, 7)}) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    const cv::Mat grey = page(size, CV_8UC1, 7);
    const cv::Mat real = page(size, CV_32FC1, 11);
    for (const cv::Mat* kernel : {&ellipse51, &ellipse17, &square11, &cross5, &ellipse9x5, &ring7}) {
      for (const cv::Mat* src : {&grey, &real}) {
        cv::Mat expected;
        cv::Mat actual;
        cv::morphologyEx(*src, expected, cv::MORPH_CLOSE, *kernel);
        folica::banded::close(*src, actual, *kernel);
        EXPECT_TRUE(identical(expected, actual)) << "close " << kernel->rows << "x" << kernel->cols;
        cv::dilate(*src, expected, *kernel);
        folica::banded::dilate(*src, actual, *kernel);
        EXPECT_TRUE(identical(expected, actual)) << "dilate " << kernel->rows;
        cv::erode(*src, expected, *kernel);
        folica::banded::erode(*src, actual, *kernel);
        EXPECT_TRUE(identical(expected, actual)) << "erode " << kernel->rows;
      }
    }
    struct Blur {
      cv::Size k;
      double sigma;
      int border;
    };
    for (const Blur& b : {Blur{{0, 0}, 18.0, cv::BORDER_DEFAULT}, Blur{{0, 0}, 0.9, cv::BORDER_DEFAULT},
                          Blur{{61, 61}, 0.0, cv::BORDER_REFLECT}, Blur{{15, 15}, 0.0, cv::BORDER_REFLECT}}) {
      for (const cv::Mat* src : {&real, &grey}) {
        cv::Mat expected;
        cv::GaussianBlur(*src, expected, b.k, b.sigma, b.sigma, b.border);
        cv::Mat actual = src->clone();
        folica::banded::gaussianBlur(actual, actual, b.k, b.sigma, b.sigma, b.border);  // in place
        EXPECT_TRUE(identical(expected, actual)) << "blur " << b.k.width << " sigma " << b.sigma;
      }
    }
  }
}

// The banded adaptive threshold is OpenCV's, pixel for pixel: both means,
// both polarities, fractional and negative offsets, block sizes beyond the
// band height, and a region of a larger image (thresholded on its own).
TEST(BandedFilter, AdaptiveThresholdEqualsOpenCv) {
  const BandThreads threads(7);
  const cv::Mat sheet = page(cv::Size(331, 412), CV_8UC1, 5);
  const cv::Mat region = sheet(cv::Rect(23, 41, 250, 300));
  const cv::Mat thin = page(cv::Size(120, 19), CV_8UC1, 9);
  for (const cv::Mat* src : {&sheet, &region, &thin}) {
    for (const int method : {cv::ADAPTIVE_THRESH_MEAN_C, cv::ADAPTIVE_THRESH_GAUSSIAN_C}) {
      for (const int type : {cv::THRESH_BINARY, cv::THRESH_BINARY_INV}) {
        for (const int block : {3, 15, 51, 101}) {
          for (const double delta : {12.0, 14.5, -15.0}) {
            cv::Mat expected;
            cv::Mat actual;
            cv::adaptiveThreshold(*src, expected, 255, method, type, block, delta);
            folica::banded::adaptiveThreshold(*src, actual, 255, method, type, block, delta);
            EXPECT_TRUE(identical(expected, actual))
                << src->cols << "x" << src->rows << " method " << method << " type " << type << " block " << block
                << " delta " << delta;
          }
        }
      }
    }
  }
  cv::Mat none;
  folica::banded::adaptiveThreshold(sheet, none, -1, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY, 15, 0);
  EXPECT_EQ(cv::countNonZero(none), 0);
  EXPECT_THROW(folica::banded::adaptiveThreshold(sheet, none, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY, 1, 0),
               cv::Exception);
}

// The area reduction must give OpenCV's bytes for every channel count and
// both depths it takes over: factors just above one, near whole ones and
// beyond eight taps, sizes given or scales given, a region of a larger
// image, the source as its own output, and float pages with negative, NaN,
// infinite and negative-zero pixels. Whole factors and enlargements are
// OpenCV's own.
TEST(BandedFilter, AreaResizeEqualsOpenCv) {
  const BandThreads threads(7);
  struct Case {
    cv::Size from, to;
    double fx = 0.0, fy = 0.0;
  };
  const Case cases[] = {{{1453, 2000}, {727, 1000}}, {{1001, 733}, {500, 366}}, {{640, 480}, {639, 479}},
                        {{1000, 1000}, {111, 97}},   {{37, 29}, {13, 11}},     {{400, 300}, {}, 0.37, 0.41},
                        {{600, 451}, {300, 225}},    {{64, 48}, {128, 96}},    {{97, 61}, {1, 1}}};
  for (const int type : {CV_8UC1, CV_8UC2, CV_8UC3, CV_8UC4, CV_32FC1, CV_32FC3}) {
    for (const Case& c : cases) {
      cv::Mat src = page(c.from, CV_MAKETYPE(CV_8U, CV_MAT_CN(type)), 11);
      if (CV_MAT_DEPTH(type) == CV_32F) {
        src.convertTo(src, type, 1.0 / 255.0, -0.25);
        float* p = src.ptr<float>(c.from.height / 2);
        p[0] = std::numeric_limits<float>::quiet_NaN();
        p[1] = std::numeric_limits<float>::infinity();
        p[src.cols * src.channels() - 1] = -0.0f;
      }
      cv::Mat expected;
      cv::Mat actual;
      cv::resize(src, expected, c.to, c.fx, c.fy, cv::INTER_AREA);
      folica::banded::resizeArea(src, actual, c.to, c.fx, c.fy);
      EXPECT_TRUE(sameBits(expected, actual)) << "type " << type << " " << c.from << " to " << c.to << " scale "
                                              << c.fx << "," << c.fy;
    }
  }
  // A region is read through its own rows; the source may be the output.
  const cv::Mat sheet = page(cv::Size(900, 700), CV_8UC3, 4);
  const cv::Mat region = sheet(cv::Rect(37, 21, 611, 433));
  cv::Mat expected;
  cv::Mat actual;
  cv::resize(region, expected, cv::Size(200, 141), 0, 0, cv::INTER_AREA);
  folica::banded::resizeArea(region, actual, cv::Size(200, 141));
  EXPECT_TRUE(sameBits(expected, actual));
  cv::Mat inPlace = sheet.clone();
  folica::banded::resizeArea(inPlace, inPlace, cv::Size(), 0.3, 0.3);
  cv::resize(sheet, expected, cv::Size(), 0.3, 0.3, cv::INTER_AREA);
  EXPECT_TRUE(sameBits(expected, inPlace));
  EXPECT_THROW(folica::banded::resizeArea(cv::Mat(), actual, cv::Size(10, 10)), cv::Exception);
}

// The labelling must give OpenCV's labels, statistics and centroids: print,
// speckle (many labels), single pixels at the borders, no ink, a page all
// ink (the background then has no pixel), both connectivities, a region of a
// larger image, a single row, and so many labels that fewer bands run.
TEST(BandedFilter, ComponentStatisticsEqualOpenCv) {
  const BandThreads threads(7);
  cv::Mat print;
  cv::threshold(page(cv::Size(613, 877), CV_8UC1, 21), print, 140, 255, cv::THRESH_BINARY_INV);
  cv::Mat speckle(300, 410, CV_8UC1);
  cv::RNG(3).fill(speckle, cv::RNG::UNIFORM, 0, 2);
  cv::Mat dots = cv::Mat::zeros(97, 131, CV_8UC1);
  dots.at<uchar>(0, 0) = dots.at<uchar>(96, 130) = dots.at<uchar>(0, 130) = dots.at<uchar>(50, 64) = 9;
  const cv::Mat none = cv::Mat::zeros(64, 80, CV_8UC1);
  const cv::Mat full(64, 80, CV_8UC1, cv::Scalar(255));
  const cv::Mat region = print(cv::Rect(31, 47, 400, 500));
  const cv::Mat line = print.row(400).clone();
  // A quarter of a million lone pixels: too many labels for a tally per core.
  cv::Mat lone = cv::Mat::zeros(1000, 1000, CV_8UC1);
  for (int y = 0; y < lone.rows; y += 2)
    for (int x = 0; x < lone.cols; x += 2) lone.at<uchar>(y, x) = 255;
  for (const cv::Mat* image :
       std::initializer_list<const cv::Mat*>{&print, &speckle, &dots, &none, &full, &region, &line, &lone}) {
    for (const int connectivity : {8, 4}) {
      cv::Mat el, es, ec, al, as, ac;
      const int expected = cv::connectedComponentsWithStats(*image, el, es, ec, connectivity, CV_32S);
      const int actual = folica::banded::connectedComponentsWithStats(*image, al, as, ac, connectivity);
      EXPECT_EQ(expected, actual);
      EXPECT_TRUE(sameBits(el, al) && sameBits(es, as) && sameBits(ec, ac))
          << image->cols << "x" << image->rows << " connectivity " << connectivity;
    }
  }
}

TEST(BandedFilter, MaskCopiesInversionsAndCounts) {
  const BandThreads threads(5);
  const cv::Mat grey = page(cv::Size(203, 171), CV_8UC1, 13);
  const cv::Mat a = grey < 200;
  const cv::Mat b = grey < 120;
  const cv::Mat region = a(cv::Rect(10, 20, 150, 100));
  EXPECT_EQ(folica::banded::countSetOnlyInFirst(a, b), cv::countNonZero(a & ~b));
  EXPECT_EQ(folica::banded::countSetOnlyInFirst(b, a), 0);
  EXPECT_TRUE(identical(folica::banded::inverted(region), ~region));
  const cv::Mat copied = folica::banded::copy(region);
  EXPECT_TRUE(identical(copied, region));
  EXPECT_NE(copied.data, region.data);
}

TEST(BandedFilter, BandsCoverEveryRowOnceAndPassFailuresOn) {
  const BandThreads threads(5);
  for (const int rows : {1, 15, 16, 33, 1000}) {
    std::vector<std::atomic<int>> seen(static_cast<size_t>(rows));
    folica::banded::forEachRowBand(rows, [&](int y0, int y1) {
      for (int y = y0; y < y1; ++y) seen[static_cast<size_t>(y)]++;
    });
    for (int y = 0; y < rows; ++y) ASSERT_EQ(seen[static_cast<size_t>(y)].load(), 1) << rows << " row " << y;
  }
  EXPECT_THROW(folica::banded::forEachRowBand(
                   200,
                   [](int y0, int) {
                     if (y0 > 0) throw std::runtime_error("band failed");
                   }),
               std::runtime_error);
}
