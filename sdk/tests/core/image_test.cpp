#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>

#include "common/image.h"
#include "folica/folica.h"

namespace {

using folica::ImagePtr;

folica_image_view makeView(const std::vector<uint8_t>& buf, int w, int h, int64_t stride, int fmt,
                           int64_t size = -1) {
  folica_image_view v{};
  v.data = buf.data();
  v.width = w;
  v.height = h;
  v.stride = stride;
  v.format = fmt;
  v.size = size < 0 ? static_cast<int64_t>(buf.size()) : size;
  return v;
}

TEST(ImageCopy, LargerSourceStrideIsDropped) {
  std::vector<uint8_t> buf(512 * 49 + 400);
  for (size_t i = 0; i < buf.size(); ++i) buf[i] = static_cast<uint8_t>(i * 7);
  auto view = makeView(buf, 100, 50, 512, FOLICA_PIXEL_BGRA);
  folica_image* out = nullptr;
  ASSERT_EQ(folica_image_create_copy(&view, &out), 0);
  ImagePtr img(out);
  EXPECT_EQ(out->stride, 400);
  EXPECT_EQ(out->data_size, 20000);
  EXPECT_EQ(out->format, FOLICA_PIXEL_BGRA);
  for (int y = 0; y < 50; ++y) ASSERT_EQ(std::memcmp(out->data + y * 400, buf.data() + y * 512, 400), 0) << y;

  auto shortView = makeView(buf, 100, 50, 512, FOLICA_PIXEL_BGRA, 512 * 49 + 399);
  folica_image* none = nullptr;
  EXPECT_EQ(folica_image_create_copy(&shortView, &none), -1);
  EXPECT_EQ(none, nullptr);
}

TEST(ImageCopy, LargeCopiesKeepEveryRow) {
  // Large enough to be copied in parallel bands.
  const int w = 2100, h = 1100;
  const int64_t stride = int64_t{w} * 4 + 64;
  std::vector<uint8_t> buf(static_cast<size_t>(stride * h));
  for (size_t i = 0; i < buf.size(); ++i) buf[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
  auto view = makeView(buf, w, h, stride, FOLICA_PIXEL_BGRA);
  folica_image* out = nullptr;
  ASSERT_EQ(folica_image_create_copy(&view, &out), 0);
  ImagePtr img(out);
  ASSERT_EQ(out->stride, w * 4);
  for (int y = 0; y < h; ++y)
    ASSERT_EQ(std::memcmp(out->data + size_t(y) * w * 4, buf.data() + y * stride, size_t(w) * 4), 0) << y;
}

TEST(ImageCopy, ArgumentChecks) {
  std::vector<uint8_t> buf(64, 1);
  auto view = makeView(buf, 4, 4, 4, FOLICA_PIXEL_GRAY8);
  folica_image* out = nullptr;
  EXPECT_EQ(folica_image_create_copy(&view, nullptr), -1);
  EXPECT_EQ(folica_image_create_copy(nullptr, &out), -1);
  ASSERT_EQ(folica_image_create_copy(&view, &out), 0);
  folica_image* before = out;
  EXPECT_EQ(folica_image_create_copy(&view, &out), -1) << "out already holds an image";
  EXPECT_EQ(out, before);
  folica_image_release(out);
}

TEST(ImageCopy, MonoStrideAndSize) {
  std::vector<uint8_t> buf = {0xAB, 0xC0, 0x12, 0x40, 0xFF, 0x80};
  auto view = makeView(buf, 10, 3, 2, FOLICA_PIXEL_MONO1);
  folica_image* out = nullptr;
  ASSERT_EQ(folica_image_create_copy(&view, &out), 0);
  ImagePtr img(out);
  EXPECT_EQ(out->stride, 2);
  EXPECT_EQ(out->data_size, 6);
  EXPECT_EQ(out->channels, 0);
  EXPECT_EQ(std::memcmp(out->data, buf.data(), 6), 0);
  ImagePtr again(folica::copyImage(*out));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->stride, 2);
  EXPECT_EQ(again->format, FOLICA_PIXEL_MONO1);
  EXPECT_EQ(std::memcmp(again->data, buf.data(), 6), 0);
}

TEST(ImageCopy, RgbStaysRgb) {
  std::vector<uint8_t> buf = {1, 2, 3, 4, 5, 6};
  auto view = makeView(buf, 2, 1, 6, FOLICA_PIXEL_RGB);
  folica_image* out = nullptr;
  ASSERT_EQ(folica_image_create_copy(&view, &out), 0);
  ImagePtr img(out);
  EXPECT_EQ(out->format, FOLICA_PIXEL_RGB);
  EXPECT_EQ(out->data[0], 1);
}

// One row per validity rule; each starts from a valid 8x4 BGR record.
TEST(ImageValidity, Rules) {
  std::vector<uint8_t> buf(8 * 4 * 3 + 16);
  auto base = [&] {
    auto* r = new folica_image;
    r->data = buf.data();
    r->width = 8;
    r->height = 4;
    r->channels = 3;
    r->stride = 24;
    r->data_size = 96;
    r->format = FOLICA_PIXEL_BGR;
    return r;
  };
  struct Case {
    const char* name;
    void (*mutate)(folica_image&);
    bool valid;
    bool allowMono;
  } cases[] = {
      {"baseline", [](folica_image&) {}, true, false},
      {"null data", [](folica_image& r) { r.data = nullptr; }, false, false},
      {"zero width", [](folica_image& r) { r.width = 0; }, false, false},
      {"zero height", [](folica_image& r) { r.height = 0; }, false, false},
      {"format 0", [](folica_image& r) { r.format = 0; }, false, false},
      {"format 6", [](folica_image& r) { r.format = 6; }, false, false},
      {"negative height", [](folica_image& r) { r.height = -1; }, false, false},
      {"negative width (huge unsigned)", [](folica_image& r) { r.width = -1; }, false, false},
      {"stride below row", [](folica_image& r) { r.stride = 23; }, false, false},
      {"data_size one short", [](folica_image& r) { r.data_size = 95; }, false, false},
      {"span without padding of last row", [](folica_image& r) { r.stride = 28; r.data_size = 28 * 3 + 24; }, true, false},
      {"channels disagree", [](folica_image& r) { r.channels = 4; }, false, false},
      {"stride overflow", [](folica_image& r) { r.stride = 1 << 30; r.data_size = INT32_MAX; }, false, false},
      {"mono refused", [](folica_image& r) { r.format = 5; r.channels = 0; r.stride = 1; r.data_size = 4; }, false, false},
      {"mono allowed", [](folica_image& r) { r.format = 5; r.channels = 0; r.stride = 1; r.data_size = 4; }, true, true},
  };
  for (const auto& c : cases) {
    folica_image* r = base();
    c.mutate(*r);
    EXPECT_EQ(folica::validImage(r, c.allowMono), c.valid) << c.name;
    delete r;
  }
  EXPECT_FALSE(folica::validImage(nullptr, true));
}

TEST(ImageValidity, WidthLimitDependsOnFormat) {
  static uint8_t byte = 0;
  folica_image_view v{};
  v.data = &byte;
  v.width = 536870912;
  v.height = 1;
  v.format = FOLICA_PIXEL_BGRA;
  v.stride = int64_t{536870912} * 4;
  v.size = v.stride;
  EXPECT_FALSE(folica::validView(&v, false));
  v.format = FOLICA_PIXEL_GRAY8;
  v.stride = 536870912;
  v.size = v.stride;
  EXPECT_TRUE(folica::validView(&v, false));
}

TEST(ImageBorrow, RgbBecomesBgrCopyCallerUntouched) {
  std::vector<uint8_t> buf = {10, 20, 30, 40, 50, 60, 0, 0, 70, 80, 90, 100, 110, 120, 0, 0};
  const auto original = buf;
  folica_image src;
  src.data = buf.data();
  src.width = 2;
  src.height = 2;
  src.channels = 3;
  src.stride = 8;
  src.data_size = 14;
  src.format = FOLICA_PIXEL_RGB;
  folica_image d;
  ASSERT_TRUE(folica::borrowImage(&src, d));
  EXPECT_EQ(d.format, FOLICA_PIXEL_BGR);
  EXPECT_NE(d.data, buf.data());
  cv::Mat m = folica::matView(d);
  EXPECT_EQ(m.at<cv::Vec3b>(1, 1), cv::Vec3b(120, 110, 100));
  EXPECT_EQ(m.at<cv::Vec3b>(0, 0), cv::Vec3b(30, 20, 10));
  EXPECT_EQ(buf, original);
  src.data = nullptr;  // src is held by value and owns nothing
}

TEST(ImageBorrow, OtherFormatsPointAtCallerPixels) {
  std::vector<uint8_t> buf(64, 5);
  for (int fmt : {FOLICA_PIXEL_BGRA, FOLICA_PIXEL_BGR, FOLICA_PIXEL_GRAY8}) {
    folica_image src;
    src.data = buf.data();
    src.width = 2;
    src.height = 2;
    src.channels = folica::bytesPerPixel(fmt);
    src.stride = 16;
    src.data_size = 32;
    src.format = fmt;
    folica_image d;
    ASSERT_TRUE(folica::borrowImage(&src, d)) << fmt;
    EXPECT_EQ(d.data, buf.data());
    EXPECT_EQ(d.format, fmt);
    EXPECT_EQ(d.data_size, 16 + 2 * src.channels);
  }
  folica_image bad;
  bad.data = buf.data();
  bad.width = 2;
  bad.height = 2;
  bad.channels = 4;
  bad.stride = 16;
  bad.data_size = 32;
  bad.format = FOLICA_PIXEL_BGR;
  folica_image d;
  EXPECT_FALSE(folica::borrowImage(&bad, d));
  EXPECT_FALSE(folica::validImage(&bad, false));
  bad.format = FOLICA_PIXEL_MONO1;
  bad.channels = 0;
  EXPECT_FALSE(folica::borrowImage(&bad, d));
}

TEST(ImageLease, AcquireReleaseReacquire) {
  ImagePtr img(folica::allocateImage(4, 2, 1));
  ASSERT_TRUE(img);
  folica_image_lease lease{};
  folica_image_release_view(&lease);  // an empty lease is only zeroed
  ASSERT_EQ(folica_image_acquire_view(img.get(), &lease), 0);
  EXPECT_EQ(img->refcount.load(), 2);
  EXPECT_EQ(lease.view.width, 4);
  EXPECT_EQ(lease.view.size, 8);
  EXPECT_EQ(lease.view.format, FOLICA_PIXEL_GRAY8);
  ImagePtr other(folica::allocateImage(1, 1, 3));
  EXPECT_EQ(folica_image_acquire_view(other.get(), &lease), -1);
  EXPECT_EQ(lease.image, img.get());
  EXPECT_EQ(other->refcount.load(), 1);
  folica_image_release_view(&lease);
  EXPECT_EQ(lease.image, nullptr);
  EXPECT_EQ(lease.view.data, nullptr);
  EXPECT_EQ(img->refcount.load(), 1);
  ASSERT_EQ(folica_image_acquire_view(img.get(), &lease), 0);
  folica_image_release_view(&lease);
  EXPECT_EQ(folica_image_acquire_view(nullptr, &lease), -1);
  EXPECT_EQ(folica_image_acquire_view(img.get(), nullptr), -1);
}

TEST(ImageRefcount, WrappedMatrixFreedByLastHolder) {
  cv::Mat m(3, 5, CV_8UC3, cv::Scalar(1, 2, 3));
  folica_image* w = folica::wrapImage(m, FOLICA_PIXEL_BGR);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->data, m.data);
  EXPECT_EQ(m.u->refcount, 2);  // m and the owner's header
  folica_image_retain(w);
  folica_image_retain(w);
  folica_image_release(w);
  folica_image_release(w);
  EXPECT_EQ(m.u->refcount, 2);
  folica_image_release(w);
  EXPECT_EQ(m.u->refcount, 1);
}

TEST(ImageWrap, MonoWidthAndInvalidInputs) {
  cv::Mat packed(4, 2, CV_8UC1, cv::Scalar(0xFF));
  ImagePtr mono(folica::wrapImage(packed, FOLICA_PIXEL_MONO1, 10));
  ASSERT_TRUE(mono);
  EXPECT_EQ(mono->width, 10);
  EXPECT_EQ(mono->channels, 0);
  EXPECT_EQ(mono->stride, 2);
  EXPECT_EQ(folica::wrapImage(cv::Mat(), FOLICA_PIXEL_GRAY8), nullptr);
  // A 3-channel matrix declared as BGRA fails the channel rule.
  EXPECT_EQ(folica::wrapImage(cv::Mat(2, 2, CV_8UC3), FOLICA_PIXEL_BGRA), nullptr);
}

TEST(ImageRefcount, ConcurrentRetainRelease) {
  folica_image* img = folica::allocateImage(16, 16, 4);
  ASSERT_NE(img, nullptr);
  constexpr int kThreads = 8, kRounds = 20000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([img] {
      for (int i = 0; i < kRounds; ++i) {
        folica_image_retain(img);
        folica_image_release(img);
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(img->refcount.load(), 1);
  folica_image_release(img);
}

TEST(ImageAllocate, Limits) {
  EXPECT_EQ(folica::allocateImage(0, 1, 3), nullptr);
  EXPECT_EQ(folica::allocateImage(1, 1, 2), nullptr);
  EXPECT_EQ(folica::allocateImage(65536, 65536, 1), nullptr);
  EXPECT_EQ(folica::allocateMonoImage(-1, 1), nullptr);
  ImagePtr m(folica::allocateMonoImage(9, 2));
  ASSERT_TRUE(m);
  EXPECT_EQ(m->stride, 2);
  EXPECT_EQ(m->data_size, 4);
}

TEST(ImageInputs, BorrowChecksEachImage) {
  ImagePtr a(folica::allocateImage(2, 2, 3));
  ImagePtr mono(folica::allocateMonoImage(8, 1));
  const folica_image* arr[] = {a.get(), mono.get()};
  folica::ImageInputs in(2);
  EXPECT_FALSE(in.borrow(arr, false));
  EXPECT_EQ(in[0], a.get());
  EXPECT_EQ(in[1], nullptr);
  folica::ImageInputs in2(2);
  EXPECT_TRUE(in2.borrow(arr, true));
  EXPECT_FALSE(in2.borrow(nullptr, true));
  folica::ImageInputs none(0);
  EXPECT_TRUE(none.borrow(arr, false));
  EXPECT_THROW(folica::ImageInputs(-1), std::length_error);
}

}  // namespace
