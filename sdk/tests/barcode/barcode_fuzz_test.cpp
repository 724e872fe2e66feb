// A short seeded fuzz run over the barcode input: images whose size, pixel
// format, stride and content come from random bytes (noise, stripes of every
// period and angle, pieces of real symbols cut, scaled and smeared), each
// scanned fast or (one in four) with try harder. The process must live, and every result
// must be a well-formed record.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "barcode/barcode_fixtures.h"
#include "folica/folica.h"

namespace {

using F = ZXing::BarcodeFormat;

class Bytes {
 public:
  explicit Bytes(const std::vector<uint8_t>& data) : data_(data) {}
  uint8_t next() { return data_.empty() ? 0 : data_[pos_++ % data_.size()]; }
  int range(int lo, int hi) { return lo + (next() | next() << 8) % (hi - lo + 1); }

 private:
  const std::vector<uint8_t>& data_;
  size_t pos_ = 0;
};

const cv::Mat& symbolPiece(int which) {
  static const std::vector<cv::Mat> symbols = [] {
    std::vector<cv::Mat> s;
    s.push_back(barcode_test::drawSymbol(F::Code128, "FUZZ-128", 1, 30));
    s.push_back(barcode_test::drawSymbol(F::EAN13, "4006381333931", 1, 30));
    s.push_back(barcode_test::drawSymbol(F::ITF, "00123456", 1, 30));
    s.push_back(barcode_test::drawSymbol(F::Codabar, "A40156B", 1, 30));
    s.push_back(barcode_test::drawSymbol(F::QRCode, "fuzz qr", 1));
    s.push_back(barcode_test::drawSymbol(F::DataMatrix, "fuzz dm", 1));
    s.push_back(barcode_test::drawSymbol(F::PDF417, "fuzz pdf", 1));
    s.push_back(barcode_test::drawSymbol(F::Aztec, "fuzz az", 1));
    return s;
  }();
  return symbols[static_cast<size_t>(which) % symbols.size()];
}

// The grey picture the bytes describe.
cv::Mat picture(Bytes& in, int width, int height) {
  cv::Mat grey(height, width, CV_8UC1);
  switch (in.next() % 4) {
    case 0:  // raw bytes
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) grey.at<uint8_t>(y, x) = in.next();
      break;
    case 1: {  // stripes: a run-length pattern repeated along one direction
      std::vector<uint8_t> runs(static_cast<size_t>(in.range(2, 24)));
      for (auto& r : runs) r = static_cast<uint8_t>(1 + in.next() % 6);
      const bool across = in.next() & 1;
      const uint8_t dark = in.next() % 100, light = static_cast<uint8_t>(150 + in.next() % 106);
      std::vector<uint8_t> line(static_cast<size_t>(across ? height : width));
      size_t k = 0, left = runs[0];
      for (size_t i = 0; i < line.size(); ++i) {
        if (left == 0) left = runs[++k % runs.size()];
        line[i] = (k % 2) ? light : dark;
        --left;
      }
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) grey.at<uint8_t>(y, x) = line[static_cast<size_t>(across ? y : x)];
      break;
    }
    default: {  // a piece of a real symbol, scaled, moved and smeared
      const cv::Mat& s = symbolPiece(in.next());
      cv::Mat scaled;
      const double f = 0.5 + (in.next() % 40) / 10.0;
      cv::resize(s, scaled, cv::Size(), f, f, (in.next() & 1) ? cv::INTER_NEAREST : cv::INTER_AREA);
      grey.setTo(255);
      const int dx = in.range(-scaled.cols / 2, width / 2), dy = in.range(-scaled.rows / 2, height / 2);
      const cv::Rect inside = cv::Rect(dx, dy, scaled.cols, scaled.rows) & cv::Rect(0, 0, width, height);
      if (inside.area() > 0) scaled(inside - cv::Point(dx, dy)).copyTo(grey(inside));
      for (int i = in.next() % 24; i > 0; --i) grey.at<uint8_t>(in.range(0, height - 1), in.range(0, width - 1)) = in.next();
      if (in.next() & 1) cv::GaussianBlur(grey, grey, cv::Size(3, 3), 0);
      break;
    }
  }
  return grey;
}

void scanOne(const std::vector<uint8_t>& data) {
  static const std::set<std::string> names = {"Aztec",      "Codabar", "Code39", "Code93",  "Code128",     "DataBar",
                                              "DataBarExpanded", "DataMatrix", "EAN-8", "EAN-13", "ITF",
                                              "MaxiCode",  "MicroQRCode", "PDF417", "QRCode", "rMQRCode", "UPC-A",
                                              "UPC-E"};
  Bytes in(data);
  const int width = in.range(1, 120), height = in.range(1, 96);
  const cv::Mat grey = picture(in, width, height);
  static const folica_pixel_format formats[] = {FOLICA_PIXEL_GRAY8, FOLICA_PIXEL_BGR, FOLICA_PIXEL_RGB,
                                                FOLICA_PIXEL_BGRA};
  const folica_pixel_format format = formats[in.next() % 4];
  cv::Mat pixels;
  switch (format) {
    case FOLICA_PIXEL_BGR: cv::cvtColor(grey, pixels, cv::COLOR_GRAY2BGR); break;
    case FOLICA_PIXEL_RGB: cv::cvtColor(grey, pixels, cv::COLOR_GRAY2RGB); break;
    case FOLICA_PIXEL_BGRA: cv::cvtColor(grey, pixels, cv::COLOR_GRAY2BGRA); break;
    default: pixels = grey.clone(); break;
  }
  // Rows padded as a camera driver pads them, now and then.
  if (in.next() & 1) {
    cv::Mat padded(pixels.rows, pixels.cols + 3, pixels.type(), cv::Scalar::all(0x5a));
    pixels.copyTo(padded(cv::Rect(0, 0, pixels.cols, pixels.rows)));
    pixels = padded(cv::Rect(0, 0, grey.cols, grey.rows));
  }
  folica::ImagePtr image(folica::wrapImage(pixels, format));
  ASSERT_TRUE(image);
  folica_barcode_config config = folica_create_default_barcode_config();
  config.try_harder = in.next() % 4 == 0;
  config.max_symbols = in.range(-2, 300);
  folica_barcode_result* result = folica_scan_barcodes(image.get(), &config);
  if (!result) return;
  EXPECT_GE(result->count, 1);
  for (int i = 0; i < result->count; ++i) {
    const folica_barcode_item& item = result->items[i];
    ASSERT_NE(std::memchr(item.text, 0, sizeof item.text), nullptr);
    ASSERT_NE(std::memchr(item.format, 0, sizeof item.format), nullptr);
    EXPECT_TRUE(names.count(item.format)) << item.format;
    EXPECT_GT(std::strlen(item.text), 0u);
    EXPECT_EQ(item.valid, 1);
  }
  folica_free_barcode_results(result);
}

TEST(BarcodeFuzz, SeededInputsNeitherCrashNorGiveMalformedResults) {
  std::mt19937 rng(20261216);
  std::vector<uint8_t> data;
  for (int run = 0; run < 600; ++run) {
    data.resize(16 + rng() % 4096);
    for (auto& b : data) b = static_cast<uint8_t>(rng());
    SCOPED_TRACE(run);
    scanOne(data);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
