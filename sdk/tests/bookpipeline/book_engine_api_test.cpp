// zv_book_*: argument and buffer checks, the result accessors and the
// binarisation entry, through the exported functions.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "folica/folica_book.h"
#include "pipeline_fixture.h"

namespace {

using pipeline_fixture::creasedSpread;

struct Engine {
  zv_book_engine* engine = zv_book_create(nullptr, 2, nullptr, 0);
  ~Engine() { zv_book_destroy(engine); }
};

struct Result {
  zv_book_result* result = nullptr;
  ~Result() { zv_book_result_destroy(result); }
};

TEST(BookEngineApi, CreateChecksThreadsAndCutsTheMessage) {
  char err[64];
  for (int threads : {0, 65, -3}) {
    std::memset(err, 'x', sizeof err);
    EXPECT_EQ(zv_book_create(nullptr, threads, err, sizeof err), nullptr);
    EXPECT_STREQ(err, "threads must be 1..64");
  }
  for (int threads : {1, 64}) {
    std::memset(err, 'x', sizeof err);
    zv_book_engine* engine = zv_book_create("/nonexistent/models", threads, err, sizeof err);
    EXPECT_NE(engine, nullptr);
    EXPECT_STREQ(err, "");
    zv_book_destroy(engine);
  }
  char small[10];
  EXPECT_EQ(zv_book_create(nullptr, 0, small, sizeof small), nullptr);
  EXPECT_STREQ(small, "threads m");
  zv_book_destroy(nullptr);
}

TEST(BookEngineApi, ProcessRefusesBadArgumentsAndShortBuffers) {
  Engine e;
  ASSERT_NE(e.engine, nullptr);
  std::vector<uint8_t> pixels(64 * 64 * 3, 128);
  const zv_book_image good{pixels.data(), pixels.size(), 2, 2, 6, 1};
  const std::string argument = "Invalid image, engine, layout or result argument";
  const std::string buffer = "Image buffer is too small for dimensions and stride";
  struct Case {
    zv_book_image image;
    int layout;
    bool nullOut;
    bool nullEngine;
    std::string message;
  };
  auto with = [&](auto change) {
    zv_book_image i = good;
    change(i);
    return i;
  };
  const Case cases[] = {
      {good, 0, true, false, argument},
      {good, 0, false, true, argument},
      {with([](zv_book_image& i) { i.data = nullptr; }), 0, false, false, argument},
      {with([](zv_book_image& i) { i.width = 1; }), 0, false, false, argument},
      {with([](zv_book_image& i) { i.height = 32767; }), 0, false, false, argument},
      {with([](zv_book_image& i) { i.format = 2; }), 0, false, false, argument},
      {good, 3, false, false, argument},
      {good, -1, false, false, argument},
      {with([](zv_book_image& i) { i.size = 11; }), 0, false, false, buffer},
      {with([](zv_book_image& i) { i.stride = 5; }), 0, false, false, buffer},
      {with([](zv_book_image& i) { i.stride = std::numeric_limits<size_t>::max() / 2; }), 0, false, false, buffer},
  };
  for (const Case& c : cases) {
    zv_book_result* out = reinterpret_cast<zv_book_result*>(&pixels);
    char err[128];
    const int code = zv_book_process(c.nullEngine ? nullptr : e.engine, &c.image, c.layout, c.nullOut ? nullptr : &out,
                                     err, sizeof err);
    EXPECT_EQ(code, 1) << c.message;
    EXPECT_EQ(std::string(err), c.message);
    if (!c.nullOut) {
      EXPECT_EQ(out, nullptr);
    }
  }
  EXPECT_EQ(zv_book_process(e.engine, nullptr, 0, nullptr, nullptr, 0), 1);

  // 2 x 2 RGB, stride 6, 12 bytes: accepted; far too small to find pages,
  // so the photograph comes back.
  Result r;
  char err[128];
  zv_book_image exact = good;
  exact.size = 12;
  ASSERT_EQ(zv_book_process(e.engine, &exact, 0, &r.result, err, sizeof err), 0) << err;
  EXPECT_EQ(zv_book_result_success(r.result), 0);
  EXPECT_EQ(zv_book_result_used_fallback(r.result), 1);
  EXPECT_EQ(zv_book_result_page_count(r.result), 1);
}

TEST(BookEngineApi, NullResultsAndPagesOutOfRangeAnswerTheirDefaults) {
  EXPECT_EQ(zv_book_result_success(nullptr), 0);
  EXPECT_EQ(zv_book_result_used_fallback(nullptr), 1);
  EXPECT_EQ(zv_book_result_needs_review(nullptr), 1);
  EXPECT_EQ(zv_book_result_is_partial(nullptr), 0);
  EXPECT_EQ(zv_book_result_page_count(nullptr), 0);
  EXPECT_EQ(zv_book_result_page_used_model(nullptr, 0), 0);
  EXPECT_EQ(zv_book_result_elapsed_ms(nullptr), 0.0);
  EXPECT_STREQ(zv_book_result_message(nullptr), "Invalid result");
  EXPECT_EQ(zv_book_result_page_content_risk(nullptr, 0), 1);
  EXPECT_EQ(zv_book_result_page_invalid_fraction(nullptr, 0), 1.0);
  zv_book_image page;
  std::memset(&page, 0x5a, sizeof page);
  EXPECT_EQ(zv_book_result_page(nullptr, 0, &page), 1);
  EXPECT_EQ(page.data, nullptr);
  EXPECT_EQ(page.width, 0);
  EXPECT_EQ(zv_book_result_outline(nullptr, -1, nullptr, 0), 0u);
  const float* data = reinterpret_cast<const float*>(&page);
  int32_t cols = 5, rows = 5;
  size_t step = 5;
  EXPECT_EQ(zv_book_result_grid(nullptr, 0, &data, &cols, &rows, &step), 1);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(cols, 0);
  EXPECT_EQ(zv_book_result_grid(nullptr, 0, nullptr, &cols, &rows, &step), 1);
}

TEST(BookEngineApi, SpreadThroughTheFlatInterface) {
  Engine e;
  const cv::Mat& bgr = creasedSpread().image;
  cv::Mat rgb;
  cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
  const zv_book_image image{rgb.data, rgb.total() * 3, rgb.cols, rgb.rows, rgb.step[0], 1};
  Result r;
  char err[128];
  ASSERT_EQ(zv_book_process(e.engine, &image, 2, &r.result, err, sizeof err), 0) << err;
  ASSERT_EQ(zv_book_result_success(r.result), 1) << zv_book_result_message(r.result);
  EXPECT_EQ(zv_book_result_used_fallback(r.result), 1);  // no grid model: geometry-only pages
  EXPECT_EQ(zv_book_result_needs_review(r.result), 1);
  EXPECT_GT(zv_book_result_elapsed_ms(r.result), 0.0);
  ASSERT_EQ(zv_book_result_page_count(r.result), 2);
  for (int p : {-1, 2}) {
    EXPECT_EQ(zv_book_result_page_used_model(r.result, p), 0);
    EXPECT_EQ(zv_book_result_page_content_risk(r.result, p), 1);
    EXPECT_EQ(zv_book_result_page_invalid_fraction(r.result, p), 1.0);
    zv_book_image out;
    EXPECT_EQ(zv_book_result_page(r.result, p, &out), 1);
  }
  for (int p : {0, 1}) {
    EXPECT_EQ(zv_book_result_page_used_model(r.result, p), 0);
    EXPECT_EQ(zv_book_result_page_content_risk(r.result, p), 0);
    zv_book_image out;
    ASSERT_EQ(zv_book_result_page(r.result, p, &out), 0);
    EXPECT_EQ(out.format, 0);
    EXPECT_GE(out.stride, 3u * static_cast<size_t>(out.width));
    EXPECT_EQ(out.size, static_cast<size_t>(out.height - 1) * out.stride + 3u * static_cast<size_t>(out.width));
    zv_book_float_image coverage;
    ASSERT_EQ(zv_book_result_coverage(r.result, p, &coverage), 0);
    EXPECT_EQ(coverage.width, out.width);
    EXPECT_EQ(coverage.height, out.height);
    EXPECT_GE(coverage.data[coverage.width / 2], 0.f);
  }
  // The spine: count first, then the points; a buffer one short gets nothing.
  const size_t count = zv_book_result_outline(r.result, -1, nullptr, 0);
  ASSERT_GE(count, 2u);
  std::vector<folica_point2f> points(count, folica_point2f{-1.f, -1.f});
  EXPECT_EQ(zv_book_result_outline(r.result, -1, points.data(), count - 1), count);
  EXPECT_EQ(points[0].x, -1.f);
  EXPECT_EQ(zv_book_result_outline(r.result, -1, points.data(), count), count);
  EXPECT_GT(points[0].x, 0.f);
  EXPECT_GT(zv_book_result_outline(r.result, 1, nullptr, 0), 4u);
  EXPECT_EQ(zv_book_result_outline(r.result, 2, nullptr, 0), 0u);
  EXPECT_EQ(zv_book_result_outline(r.result, -2, nullptr, 0), 0u);
}

TEST(BookEngineApi, BinarizeChecksItsImagesAndStrengths) {
  cv::Mat gray(120, 160, CV_8U, cv::Scalar(235));
  cv::putText(gray, "Leafwright", cv::Point(8, 70), cv::FONT_HERSHEY_SIMPLEX, 1.0, cv::Scalar(30), 2);
  const zv_book_gray_image g{gray.data, gray.total(), gray.cols, gray.rows, gray.step[0]};
  const std::string invalid = "Invalid grayscale image, coverage or result";
  auto with = [&](auto change) {
    zv_book_gray_image i = g;
    change(i);
    return i;
  };
  const zv_book_gray_image bad[] = {
      with([](zv_book_gray_image& i) { i.data = nullptr; }),
      with([](zv_book_gray_image& i) { i.width = 0; }),
      with([](zv_book_gray_image& i) { i.height = 32767; }),
      with([](zv_book_gray_image& i) { i.stride = 159; }),
      with([](zv_book_gray_image& i) { i.size -= 1; }),
  };
  char err[128];
  for (const auto& image : bad) {
    zv_book_binary_result* out = nullptr;
    EXPECT_EQ(zv_book_binarize(&image, nullptr, nullptr, &out, err, sizeof err), 1);
    EXPECT_EQ(std::string(err), invalid);
    EXPECT_EQ(out, nullptr);
  }
  const zv_book_gray_image narrow = with([](zv_book_gray_image& i) { i.width = 100; });
  zv_book_binary_result* out = nullptr;
  EXPECT_EQ(zv_book_binarize(&g, &narrow, nullptr, &out, err, sizeof err), 1);
  EXPECT_EQ(zv_book_binarize(&g, nullptr, nullptr, nullptr, err, sizeof err), 1);
  for (float strength : {std::nanf(""), -0.1f, 1.5f}) {
    const zv_book_strengths s{0.5f, strength, 0.5f, 1};
    EXPECT_EQ(zv_book_binarize(&g, nullptr, &s, &out, err, sizeof err), 1);
    EXPECT_STREQ(err, "Enhancement strengths must be finite [0,1]");
  }
  const zv_book_strengths s{0.5f, 0.5f, 0.5f, 0};
  const cv::Mat full(gray.size(), CV_8U, cv::Scalar(255));
  const zv_book_gray_image c{full.data, full.total(), full.cols, full.rows, full.step[0]};
  ASSERT_EQ(zv_book_binarize(&g, &c, &s, &out, err, sizeof err), 0) << err;
  zv_book_gray_image binary;
  ASSERT_EQ(zv_book_binary_image(out, &binary), 0);
  EXPECT_EQ(binary.width, 160);
  EXPECT_EQ(binary.height, 120);
  EXPECT_EQ(binary.size, binary.stride * 119 + 160);
  const cv::Mat view(binary.height, binary.width, CV_8U, const_cast<uint8_t*>(binary.data), binary.stride);
  EXPECT_GT(cv::countNonZero(view == 0), 50);  // the text is ink
  EXPECT_GT(cv::countNonZero(view == 255), 160 * 120 / 2);
  zv_book_binary_destroy(out);
  EXPECT_EQ(zv_book_binary_image(nullptr, &binary), 1);
  EXPECT_EQ(binary.data, nullptr);
  zv_book_binary_destroy(nullptr);
}

}  // namespace
