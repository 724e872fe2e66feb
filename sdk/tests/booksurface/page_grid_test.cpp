// Page grids: validity, the boundary constraint, border comparison, grid
// sampling, the geometry-only page and the gutter conflict pull-back.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "bookscan/surface/page_surface_internal.h"
#include "booksurface/surface_fixture.h"
#include "varnel/bookscan/book_effect.h"

using namespace varnel::bookscan;
using namespace surface_fixture;

namespace {

// A source grid of rows x cols spanning the rectangle evenly.
cv::Mat evenGrid(int rows, int cols, cv::Rect2f r) {
  cv::Mat g(rows, cols, CV_32FC2);
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j)
      g.at<cv::Vec2f>(i, j) = cv::Vec2f(r.x + r.width * j / (cols - 1), r.y + r.height * i / (rows - 1));
  return g;
}

cv::Mat normalised(const cv::Mat& source, cv::Size size) {
  cv::Mat g = source.clone();
  for (int i = 0; i < g.rows; ++i)
    for (int j = 0; j < g.cols; ++j) {
      cv::Vec2f& v = g.at<cv::Vec2f>(i, j);
      v = cv::Vec2f(2.f * v[0] / (size.width - 1) - 1.f, 2.f * v[1] / (size.height - 1) - 1.f);
    }
  return g;
}

// A 9 x 7 page grid, scaled by sx and sy, bowed and slightly jittered.
cv::Mat bowedGrid(cv::RNG& rng, float sx, float sy) {
  cv::Mat grid(9, 7, CV_32FC2);
  for (int i = 0; i < grid.rows; ++i)
    for (int j = 0; j < grid.cols; ++j) {
      const float u = 2.f * j / (grid.cols - 1) - 1.f, v = 2.f * i / (grid.rows - 1) - 1.f;
      grid.at<cv::Vec2f>(i, j) = cv::Vec2f(sx * u + 0.05f * v * v + rng.uniform(-0.01f, 0.01f),
                                           sy * v + 0.04f * u * u + rng.uniform(-0.01f, 0.01f));
    }
  return grid;
}

}  // namespace

TEST(GridValidity, ContainmentFoldAndScaleLimits) {
  const cv::Size size(100, 80);
  std::string msg;
  double ratio = -1;
  cv::Mat g = evenGrid(3, 3, {0, 0, 99, 79});
  EXPECT_TRUE(sourceGridValid(g, size, &ratio, &msg));
  EXPECT_NEAR(ratio, 1.0, 1e-9);
  g.at<cv::Vec2f>(0, 0)[0] = -0.01f;
  g.at<cv::Vec2f>(2, 2)[0] = 99.01f;
  EXPECT_TRUE(sourceGridValid(g, size, nullptr, nullptr));
  g.at<cv::Vec2f>(0, 0)[0] = -0.02f;
  EXPECT_FALSE(sourceGridValid(g, size, nullptr, &msg));
  EXPECT_EQ(msg, "Surface grid leaves the photographed visible page");

  // A cell whose doubled triangle area is exactly 1e-5 folds.
  cv::Mat tiny = evenGrid(2, 2, {0, 0, 1, 1});
  tiny.at<cv::Vec2f>(0, 1) = cv::Vec2f(1e-5f / 1.f, 0.f);
  tiny.at<cv::Vec2f>(1, 1) = cv::Vec2f(1e-5f, 1.f);
  EXPECT_FALSE(sourceGridValid(tiny, size, nullptr, &msg));
  EXPECT_EQ(msg, "Surface grid folds or collapses");

  // One cell far larger than the mean: unsafe, but the ratio is written.
  cv::Mat wide(2, 42, CV_32FC2);
  for (int j = 0; j < 42; ++j) {
    const float x = j < 41 ? 0.5f * j : 99.f;
    wide.at<cv::Vec2f>(0, j) = cv::Vec2f(x, 0);
    wide.at<cv::Vec2f>(1, j) = cv::Vec2f(x, 10);
  }
  ratio = -1;
  EXPECT_FALSE(sourceGridValid(wide, size, &ratio, &msg));
  EXPECT_EQ(msg, "Surface grid local area scale is unsafe");
  EXPECT_GT(ratio, 0.0);
  EXPECT_FALSE(sourceGridValid(cv::Mat(1, 5, CV_32FC2), size, nullptr, &msg));
  EXPECT_EQ(msg, "Invalid surface grid schema");
}

TEST(GridValidity, NormalisedGridsAndCancellation) {
  const cv::Size size(100, 80);
  const cv::Mat g = normalised(evenGrid(5, 4, {10, 10, 50, 40}), size);
  std::string msg = "untouched";
  double ratio = 0;
  EXPECT_TRUE(validatePageGrid(g, cv::Matx33d::eye(), size, size, &ratio, &msg));
  EXPECT_EQ(msg, "untouched");
  EXPECT_FALSE(validatePageGrid(g, cv::Matx33d::eye(), cv::Size(1, 712), size, nullptr, &msg));
  EXPECT_EQ(msg, "Invalid normalized page grid");
  EXPECT_FALSE(validatePageGrid(g, cv::Matx33d::zeros(), size, size, nullptr, &msg));
  EXPECT_EQ(msg, "Singular page surface transform");
  {
    Cancelled cancelled;
    EXPECT_FALSE(validatePageGrid(g, cv::Matx33d::eye(), size, size, nullptr, &msg));
    EXPECT_EQ(msg, "Book processing cancelled");
  }
}

TEST(GridConstraint, WithoutPriorIsTheCoonsPatchOfTheEdges) {
  const cv::Mat img(300, 400, CV_8UC3, cv::Scalar(200, 200, 200));
  const BookPageSurface s = buildPageSurface(img, quadPage({cv::Point2f(50, 40), {350, 50}, {340, 260}, {60, 250}}));
  const BoundaryGridResult r = constrainPageGrid(cv::Mat(), cv::Matx33d::eye(), img.size(), s);
  ASSERT_EQ(r.grid.rows, 97);
  ASSERT_EQ(r.grid.cols, 65);
  EXPECT_EQ(r.priorScale, 0.0);
  EXPECT_EQ(r.note, s.note + "; physical edges with projected UVDoc boundary correspondence + bounded interior residual");
  EXPECT_GT(r.areaRatio, 0.5);
  const auto px = [&](int i, int j) {
    const cv::Vec2f v = r.grid.at<cv::Vec2f>(i, j);
    return cv::Point2f((v[0] + 1) * 0.5f * 399, (v[1] + 1) * 0.5f * 299);
  };
  EXPECT_LT(cv::norm(px(0, 0) - cv::Point2f(50, 40)), 1e-2);
  EXPECT_LT(cv::norm(px(96, 64) - cv::Point2f(340, 260)), 1e-2);
  EXPECT_LT(cv::norm(px(0, 32) - cv::Point2f(200, 45)), 1e-2);  // arc-length midpoint of the top
  const BoundaryGridResult local = localizedPageGrid(cv::Mat(), cv::Matx33d::eye(), img.size(), s);
  EXPECT_EQ(local.note, r.note);
  EXPECT_EQ(cv::norm(local.grid, r.grid, cv::NORM_INF), 0.0);
  {
    Cancelled cancelled;
    EXPECT_THROW((void)constrainPageGrid(cv::Mat(), cv::Matx33d::eye(), img.size(), s), ProcessingStopped);
  }
}

TEST(GridConstraint, PriorOnThePhysicalEdgesIsKept) {
  const cv::Mat img(300, 400, CV_8UC3, cv::Scalar(200, 200, 200));
  const BookPageSurface s = buildPageSurface(img, quadPage({cv::Point2f(50, 40), {350, 40}, {350, 260}, {50, 260}}));
  // A 45 x 31 model grid in a 488 x 712 frame mapped by an affine transform
  // onto the page, with a slight interior wave.
  const cv::Size frame(488, 712);
  const cv::Matx33d m(300.0 / 487, 0, 50, 0, 220.0 / 711, 40, 0, 0, 1);
  cv::Mat prior(45, 31, CV_32FC2);
  for (int i = 0; i < 45; ++i)
    for (int j = 0; j < 31; ++j) {
      const float u = -1.f + 2.f * j / 30, v = -1.f + 2.f * i / 44;
      const bool border = i == 0 || j == 0 || i == 44 || j == 30;
      prior.at<cv::Vec2f>(i, j) = cv::Vec2f(u + (border ? 0.f : 0.01f * std::sin(3.f * v)), v);
    }
  const BoundaryGridResult r = constrainPageGrid(prior, m, frame, s);
  EXPECT_EQ(r.priorScale, 1.0);
  EXPECT_EQ(r.note, s.note + "; physical edges with projected UVDoc boundary correspondence + bounded interior residual");
  // The interior follows the prior.
  const cv::Vec2f mid = r.grid.at<cv::Vec2f>(48, 20);
  EXPECT_NEAR(mid[0], -1.f + 2.f * 20 / 64 + 0.01f * std::sin(0.f), 2e-3);

  const BoundaryGridResult local = localizedPageGrid(prior, m, frame, s);
  EXPECT_EQ(local.priorScale, 1.0);
  EXPECT_EQ(local.note, s.note + "; localized UVDoc boundary collar power=24");
  EXPECT_TRUE(pageGridBoundaryMatches(r.grid, local.grid, 1e-4));

  EXPECT_EQ(thrown([&] { (void)constrainPageGrid(cv::Mat(1, 5, CV_32FC2), m, frame, s); }), "Invalid UVDoc interior prior");
  // A prior whose border covers a small part of an edge is spread evenly.
  cv::Mat squeezed = prior.clone();
  for (int i = 0; i < 45; ++i)
    for (int j = 0; j < 31; ++j) squeezed.at<cv::Vec2f>(i, j)[0] = -1.f + 0.15f * (prior.at<cv::Vec2f>(i, j)[0] + 1.f);
  const BoundaryGridResult even = constrainPageGrid(squeezed, m, frame, s);
  EXPECT_NE(even.note.find("; nonmonotone or unsafe boundary correspondence regularized"), std::string::npos);
}

namespace {

// Parameter running at slope `lo` up to `knee` and steeper after it.
float crowded(float t, float lo, float knee) {
  const float hi = (1.f - lo * knee) / (1.f - knee);
  return t <= knee ? lo * t : lo * knee + hi * (t - knee);
}

// A 97 x 65 model grid over the rectangle r of the photograph (identity
// frame) whose border nodes crowd towards opposite ends on opposite sides;
// its interior is the Coons patch of that border, which folds.
cv::Mat shearedPrior(cv::Rect2f r, cv::Size size) {
  cv::Mat g(97, 65, CV_32FC2);
  for (int i = 0; i < 97; ++i)
    for (int j = 0; j < 65; ++j) {
      const float s = i / 96.f, t = j / 64.f;
      const float top = crowded(t, 0.25f, 0.75f), bottom = 1.f - crowded(1.f - t, 0.25f, 0.75f);
      const float left = crowded(s, 0.25f, 0.75f), right = 1.f - crowded(1.f - s, 0.25f, 0.75f);
      const float x = r.x + r.width * ((1 - s) * top + s * bottom), y = r.y + r.height * ((1 - t) * left + t * right);
      g.at<cv::Vec2f>(i, j) = cv::Vec2f(2.f * x / (size.width - 1) - 1.f, 2.f * y / (size.height - 1) - 1.f);
    }
  return g;
}

// The surface of four straight edges between the corners, made by hand so
// that it may be one the page-surface model would refuse.
BookPageSurface handSurface(const std::array<cv::Point2f, 4>& c, cv::Size size) {
  BookPageSurface s;
  for (size_t i = 0; i < 4; ++i) s.edges[i] = line(c[i], c[(i + 1) % 4], 17);
  s.support = cv::Mat::zeros(size, CV_8U);
  s.note = "drawn";
  return s;
}

}  // namespace

TEST(GridConstraint, RefusedSurfacesAndRescuedModelGrids) {
  const cv::Size size(400, 300);
  const cv::Rect2f page(50, 40, 300, 220);
  const BookPageSurface good = handSurface({cv::Point2f(50, 40), {350, 40}, {350, 260}, {50, 260}}, size);
  // The bottom-left corner pushed in past the page's diagonal: no grid over it is unfolded.
  const BookPageSurface dart = handSurface({cv::Point2f(50, 40), {350, 40}, {350, 260}, {150, 105}}, size);
  const BookPageSurface reversed = handSurface({cv::Point2f(50, 40), {50, 260}, {350, 260}, {350, 40}}, size);
  const cv::Mat even = normalised(evenGrid(45, 31, page), size);
  cv::Mat poisoned = even.clone();
  poisoned.at<cv::Vec2f>(20, 15)[0] = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    const BookPageSurface* surface;
    cv::Mat prior;
    const char* message;
  };
  const Case refused[] = {
      {"reversed page", &reversed, cv::Mat(), "Physical boundary surface rejected: Surface grid folds or collapses"},
      {"dart page", &dart, cv::Mat(), "Physical boundary surface rejected: Surface grid folds or collapses"},
      {"dart page under a model grid", &dart, even,
       "Physical boundary surface rejected: Surface grid folds or collapses"},
      // A model node that is not a number is never sampled.
      {"model node not a number", &good, poisoned, "Singular page surface transform"},
  };
  for (const Case& c : refused) {
    EXPECT_EQ(thrown([&] { (void)constrainPageGrid(c.prior, cv::Matx33d::eye(), size, *c.surface); }), c.message)
        << c.name;
    EXPECT_EQ(thrown([&] { (void)localizedPageGrid(c.prior, cv::Matx33d::eye(), size, *c.surface); }), c.message)
        << c.name;
  }

  // A model grid that folds inside a safe border is smoothed, not refused:
  // the border stays where the model put it on the physical edges.
  const cv::Mat sheared = shearedPrior(page, size);
  std::string why;
  ASSERT_FALSE(validatePageGrid(sheared, cv::Matx33d::eye(), size, size, nullptr, &why));
  EXPECT_EQ(why, "Surface grid folds or collapses");
  const BoundaryGridResult smoothed = constrainPageGrid(sheared, cv::Matx33d::eye(), size, good);
  EXPECT_TRUE(validatePageGrid(smoothed.grid, cv::Matx33d::eye(), size, size, nullptr, &why)) << why;
  EXPECT_TRUE(pageGridBoundaryMatches(smoothed.grid, sheared, 1e-4));
  EXPECT_EQ(smoothed.priorScale, 1.0);
  EXPECT_EQ(smoothed.note, good.note + "; physical edges with projected UVDoc boundary correspondence + bounded interior residual");

  // A model interior that folds the page is reduced until it does not.
  cv::Mat shaken = even.clone();
  cv::RNG rng(5);
  for (int i = 1; i < shaken.rows - 1; ++i)
    for (int j = 1; j < shaken.cols - 1; ++j) shaken.at<cv::Vec2f>(i, j) += cv::Vec2f(rng.uniform(-0.06f, 0.06f), 0.f);
  ASSERT_FALSE(validatePageGrid(shaken, cv::Matx33d::eye(), size, size, nullptr, &why));
  const BoundaryGridResult reduced = constrainPageGrid(shaken, cv::Matx33d::eye(), size, good);
  EXPECT_LT(reduced.priorScale, 1.0);
  EXPECT_TRUE(validatePageGrid(reduced.grid, cv::Matx33d::eye(), size, size, nullptr, &why)) << why;
  EXPECT_EQ(reduced.note, good.note +
                              "; physical edges with projected UVDoc boundary correspondence + bounded interior "
                              "residual; unsafe prior reduced before sampling");
}

TEST(GridBorders, CompareOnlyTheBorder) {
  cv::Mat a = evenGrid(97, 65, {0, 0, 1, 1}), b = a.clone();
  b.at<cv::Vec2f>(40, 30) += cv::Vec2f(0.5f, 0.5f);
  EXPECT_TRUE(pageGridBoundaryMatches(a, b, 1e-5));
  b.at<cv::Vec2f>(40, 64) += cv::Vec2f(2e-5f, 0.f);
  EXPECT_FALSE(pageGridBoundaryMatches(a, b, 1e-5));
  EXPECT_FALSE(pageGridBoundaryMatches(evenGrid(45, 31, {0, 0, 1, 1}), a, 1e-5));
  EXPECT_FALSE(pageGridBoundaryMatches(cv::Mat(), cv::Mat(), 1e-5));
}

TEST(GridSampling, UnsupportedPixelsAreWhiteAndCounted) {
  cv::Mat img(40, 40, CV_8UC3, cv::Scalar(90, 100, 110));
  BookPageSurface s;
  s.support = cv::Mat::zeros(40, 40, CV_8U);
  s.support(cv::Rect(0, 0, 20, 40)).setTo(255);
  // The grid spans the whole photograph: the right half lies off the support.
  const cv::Mat grid = normalised(evenGrid(2, 2, {0, 0, 39, 39}), img.size());
  DewarpResult r;
  r.message = "kept";
  samplePageGrid(img, s, grid, cv::Matx33d::eye(), img.size(), cv::Size(40, 40), r);
  EXPECT_EQ(r.message, "kept");
  EXPECT_EQ(r.image.at<cv::Vec3b>(10, 5), cv::Vec3b(90, 100, 110));
  EXPECT_FLOAT_EQ(r.coverage.at<float>(10, 5), 1.f);
  EXPECT_EQ(r.image.at<cv::Vec3b>(10, 30), cv::Vec3b(255, 255, 255));
  EXPECT_FLOAT_EQ(r.coverage.at<float>(10, 30), 0.f);
  EXPECT_NEAR(r.invalidFraction, 0.5, 1e-9);
  // A 2 x 2 output samples the four corner nodes exactly.
  img.at<cv::Vec3b>(0, 0) = cv::Vec3b(1, 2, 3);
  samplePageGrid(img, BookPageSurface{}, grid, cv::Matx33d::eye(), img.size(), cv::Size(2, 2), r, true);
  EXPECT_EQ(r.image.at<cv::Vec3b>(0, 0), cv::Vec3b(1, 2, 3));
  EXPECT_EQ(r.invalidFraction, 0.0);
  {
    Cancelled cancelled;
    EXPECT_THROW(samplePageGrid(img, s, grid, cv::Matx33d::eye(), img.size(), cv::Size(40, 40), r), ProcessingStopped);
  }
  // Inputs that would read outside the photograph, the mask or the grid.
  BookPageSurface small;
  small.support = cv::Mat::ones(10, 10, CV_8U);
  EXPECT_EQ(thrown([&] { samplePageGrid(img, small, grid, cv::Matx33d::eye(), img.size(), cv::Size(40, 40), r); }),
            "Surface support mask does not match the photograph");
  EXPECT_EQ(thrown([&] { samplePageGrid(img, s, cv::Mat(), cv::Matx33d::eye(), img.size(), cv::Size(40, 40), r); }),
            "Invalid surface grid schema");
  EXPECT_EQ(thrown([&] { samplePageGrid(img, s, grid, cv::Matx33d::eye(), img.size(), cv::Size(1, 40), r); }),
            "Invalid surface output dimensions");
  EXPECT_EQ(sampleSupportedSource(img, small.support, 5.f, 5.f).weight, 0.f);
}

TEST(GridSampling, DetailSamplerStaysInsideTheNeighbourhood) {
  cv::Mat img(20, 20, CV_8UC3, cv::Scalar(200, 200, 200));
  for (int y = 0; y < 20; ++y)
    for (int x = 10; x < 20; ++x) img.at<cv::Vec3b>(y, x) = cv::Vec3b(30, 30, 30);
  img.at<cv::Vec3b>(8, 9) = cv::Vec3b(120, 120, 120);
  const cv::Mat none;
  for (float x : {9.3f, 9.5f, 9.8f, 10.2f})
    for (bool detail : {false, true}) {
      const auto s = sampleSourceDetail(img, none, x, 8.4f, detail);
      const int x0 = static_cast<int>(std::floor(x));
      float lo = 255, hi = 0;
      for (int dy = 0; dy <= 1; ++dy)
        for (int dx = 0; dx <= 1; ++dx) {
          lo = std::min<float>(lo, img.at<cv::Vec3b>(8 + dy, x0 + dx)[0]);
          hi = std::max<float>(hi, img.at<cv::Vec3b>(8 + dy, x0 + dx)[0]);
        }
      EXPECT_GE(s.color[0], lo - 1e-3f);
      EXPECT_LE(s.color[0], hi + 1e-3f);
    }
  // Flat paper: detail and plain agree with the bilinear colour.
  const auto plain = sampleSourceDetail(img, none, 4.3f, 4.6f, false);
  const auto detail = sampleSourceDetail(img, none, 4.3f, 4.6f, true);
  EXPECT_EQ(plain.color, detail.color);
  // Near the border the plain supported colour is used.
  const auto border = sampleSourceDetail(img, none, 0.5f, 5.f, true);
  EXPECT_EQ(border.color, sampleSupportedSource(img, none, 0.5f, 5.f).color);
  // A zero anywhere in the 4 x 4 neighbourhood forces the plain colour.
  cv::Mat mask(20, 20, CV_8U, cv::Scalar(255));
  mask.at<uchar>(7, 8) = 0;
  EXPECT_EQ(sampleSourceDetail(img, mask, 9.5f, 8.4f, true).color, sampleSupportedSource(img, mask, 9.5f, 8.4f).color);
}

// The detail sampler, written out one channel and one tap at a time: the
// bicubic read of the 4 x 4 neighbourhood, with its unsharp boost when asked
// and the neighbourhood spans print's depth (64 levels), clamped to the 2x2
// cell, wherever the cell has an edge and the whole neighbourhood lies on the
// page; the supported bilinear colour elsewhere. A patch of paper grain (cells
// of 12 to 40 levels) is sharpened but never boosted.
TEST(GridSampling, DetailSamplerIsTheClampedBicubicRead) {
  cv::Mat img(24, 31, CV_8UC3);
  cv::RNG rng(3);
  rng.fill(img, cv::RNG::UNIFORM, 0, 256);
  img(cv::Rect(0, 0, 12, 10)).setTo(cv::Scalar(90, 91, 92));
  cv::Mat grain = img(cv::Rect(14, 11, 14, 11));
  rng.fill(grain, cv::RNG::UNIFORM, 160, 201);
  cv::Mat mask(img.size(), CV_8U, cv::Scalar(255));
  mask.at<uchar>(12, 20) = 0;
  int sharpened = 0, grainy = 0;
  for (const bool masked : {false, true})
    for (const bool detail : {false, true})
      for (int n = 0; n < 3000; ++n) {
        const float x = rng.uniform(-0.5f, 31.f), y = rng.uniform(-0.5f, 24.f);
        const cv::Mat& support = masked ? mask : cv::Mat();
        const SupportedSourceSample got = sampleSourceDetail(img, support, x, y, detail);
        SupportedSourceSample want = sampleSupportedSource(img, support, x, y);
        const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
        bool sharp = x >= 1.f && y >= 1.f && want.weight >= 0.999999f && x < img.cols - 2.f && y < img.rows - 2.f;
        cv::Vec3f lo, hi;
        float contrast = 0.f;
        if (sharp) {
          for (int c = 0; c < 3; ++c) {
            lo[c] = 255.f, hi[c] = 0.f;
            for (int dy = 0; dy <= 1; ++dy)
              for (int dx = 0; dx <= 1; ++dx) {
                lo[c] = std::min<float>(lo[c], img.at<cv::Vec3b>(y0 + dy, x0 + dx)[c]);
                hi[c] = std::max<float>(hi[c], img.at<cv::Vec3b>(y0 + dy, x0 + dx)[c]);
              }
            contrast = std::max(contrast, hi[c] - lo[c]);
          }
          sharp = contrast >= 12.f;
          for (int dy = -1; dy <= 2 && sharp && masked; ++dy)
            for (int dx = -1; dx <= 2; ++dx) sharp = sharp && mask.at<uchar>(y0 + dy, x0 + dx) != 0;
        }
        if (sharp) {
          ++sharpened;
          const float fx = x - x0, fy = y - y0;
          const auto cubic = [](float f, float k[4]) {
            const float f2 = f * f, f3 = f2 * f;
            k[0] = -0.5f * f3 + f2 - 0.5f * f;
            k[1] = 1.5f * f3 - 2.5f * f2 + 1.f;
            k[2] = -1.5f * f3 + 2.f * f2 + 0.5f * f;
            k[3] = 0.5f * f3 - 0.5f * f2;
          };
          float kx[4], ky[4];
          cubic(fx, kx);
          cubic(fy, ky);
          const float gy[4] = {0.25f * (1 - fy), 0.5f - 0.25f * fy, 0.25f + 0.25f * fy, 0.25f * fy};
          const float gx[4] = {0.25f * (1 - fx), 0.5f - 0.25f * fx, 0.25f + 0.25f * fx, 0.25f * fx};
          cv::Vec3f b(0, 0, 0), l(0, 0, 0);
          float span = 0.f;
          for (int c = 0; c < 3; ++c) {
            float darkest = 255.f, brightest = 0.f;
            for (int m = 0; m < 4; ++m)
              for (int k = 0; k < 4; ++k) {
                const float v = img.at<cv::Vec3b>(y0 - 1 + m, x0 - 1 + k)[c];
                b[c] = b[c] + v * (ky[m] * kx[k]);
                l[c] = l[c] + v * (gy[m] * gx[k]);
                darkest = std::min(darkest, v);
                brightest = std::max(brightest, v);
              }
            span = std::max(span, brightest - darkest);
          }
          const bool boost = detail && (fx > 1e-4f || fy > 1e-4f) && span >= 64.f;
          grainy += detail && span < 64.f;
          if (boost) {
            const float d = 0.114f * (b[0] - l[0]) + 0.587f * (b[1] - l[1]) + 0.299f * (b[2] - l[2]);
            const float mag = std::min(5.f, 0.35f * std::max(0.f, std::abs(d) - 1.f));
            b += cv::Vec3f::all(d < 0 ? -mag : mag);
          }
          for (int c = 0; c < 3; ++c) want.color[c] = std::clamp(b[c], lo[c], hi[c]);
        }
        ASSERT_EQ(got.color, want.color) << x << "," << y << " masked " << masked << " detail " << detail;
        ASSERT_EQ(got.weight, want.weight);
      }
  EXPECT_GT(sharpened, 1000);
  EXPECT_GT(grainy, 100);
}

// The final page's detail read of an old print (a 480 x 360 crop of a 1738
// book: grainy paper with the back page's print showing through): its boost
// keeps the print's strokes crisper than the plain read, but leaves the
// paper's texture as the plain read gives it, so the default black-and-white
// page gets no specks from it. With the boost on every textured cell the
// detail page had 21 % more specks on its paper than the plain one (and its
// strokes 11 % more edge).
TEST(GridSampling, DetailBoostSharpensPrintButNotOldPaper) {
  const cv::Mat photo = cv::imread(
      LEAFWRIGHT_SOURCE_DIR "/sdk/tests/data/real/bookprint/euler_rechenkunst_1_old_paper.jpg", cv::IMREAD_COLOR);
  ASSERT_FALSE(photo.empty());
  cv::Mat grid(2, 2, CV_32FC2);
  grid.at<cv::Vec2f>(0, 0) = {-1.f, -1.f};
  grid.at<cv::Vec2f>(0, 1) = {1.f, -1.f};
  grid.at<cv::Vec2f>(1, 0) = {-1.f, 1.f};
  grid.at<cv::Vec2f>(1, 1) = {1.f, 1.f};
  const cv::Size page(photo.cols - 4, photo.rows - 4);
  // The page at the photo's own scale, read between the photo's pixels as a
  // flattened page is.
  const auto render = [&](bool detail, float offset) {
    const cv::Matx33d shift(1, 0, 1 + offset, 0, 1, 1 + offset, 0, 0, 1);
    DewarpResult r;
    samplePageGrid(photo, BookPageSurface{}, grid, shift, page, page, r, detail);
    return r.image;
  };
  const auto black = [](const cv::Mat& bgr) {
    BookEffectRequest request;
    request.image = bgr;
    request.preset = 2;
    BookEffectResult result;
    EXPECT_EQ(zv_bookscan_render_effect(&request, &result), 0) << result.error;
    cv::Mat grey = result.image;
    if (grey.channels() == 3) cv::cvtColor(grey, grey, cv::COLOR_BGR2GRAY);
    return cv::Mat(grey < 128);
  };
  // Specks on the paper: black marks of at most 20 pixels more than 3 pixels
  // from every larger mark (the print).
  const auto paperSpecks = [](const cv::Mat& ink) {
    cv::Mat labels, stats, centres;
    const int n = cv::connectedComponentsWithStats(ink, labels, stats, centres, 8);
    cv::Mat print = cv::Mat::zeros(ink.size(), CV_8U);
    for (int y = 0; y < ink.rows; ++y)
      for (int x = 0; x < ink.cols; ++x) {
        const int l = labels.at<int>(y, x);
        if (l > 0 && stats.at<int>(l, cv::CC_STAT_AREA) > 20) print.at<uchar>(y, x) = 255;
      }
    cv::Mat away;
    cv::distanceTransform(~print, away, cv::DIST_L2, 3);
    int specks = 0;
    for (int l = 1; l < n; ++l)
      specks += stats.at<int>(l, cv::CC_STAT_AREA) <= 20 &&
                away.at<float>(cvRound(centres.at<double>(l, 1)), cvRound(centres.at<double>(l, 0))) > 3.f;
    return specks;
  };
  const auto edges = [](const cv::Mat& bgr) {
    cv::Mat grey, lap;
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    cv::Laplacian(grey, lap, CV_32F);
    return cv::mean(cv::abs(lap))[0];
  };
  int plainSpecks = 0, detailSpecks = 0;
  double plainEdges = 0.0, detailEdges = 0.0;
  for (const float offset : {0.25f, 0.5f, 0.75f}) {
    const cv::Mat plain = render(false, offset), detail = render(true, offset);
    plainSpecks += paperSpecks(black(plain));
    detailSpecks += paperSpecks(black(detail));
    plainEdges += edges(plain);
    detailEdges += edges(detail);
  }
  ASSERT_GT(plainSpecks, 50);  // the fixture's paper does show through
  EXPECT_LE(detailSpecks, 1.1 * plainSpecks) << plainSpecks;
  EXPECT_GE(detailEdges, 1.05 * plainEdges);
}

// The grid sampler reads four output pixels at a time; every pixel must be
// what one pixel read on its own gives: its source point from the grid and
// the transform in the same arithmetic, the detail sampler there, and
// the colour rounded to nearest, even on ties. Widths that are not a multiple
// of four, a hole in the support and taps on the photograph's far column are
// all crossed.
TEST(GridSampling, RowsReadFourPixelsAtATimeAsOnePixelAtATime) {
  cv::Mat img(61, 83, CV_8UC3);
  cv::RNG rng(5);
  rng.fill(img, cv::RNG::UNIFORM, 0, 256);
  // Smooth areas beside noisy ones, so that bilinear ties (.5) and the
  // sharpened reads both occur.
  img(cv::Rect(0, 0, 40, 30)).setTo(cv::Scalar(10, 11, 12));
  for (int x = 0; x < 40; x += 2) img(cv::Rect(x, 0, 1, 30)).setTo(cv::Scalar(11, 12, 13));
  BookPageSurface surface;
  surface.support = cv::Mat(img.size(), CV_8U, cv::Scalar(255));
  surface.support(cv::Rect(50, 20, 6, 5)).setTo(0);
  const cv::Mat grid = bowedGrid(rng, 0.97f, 0.95f);
  const cv::Size page(70, 50);
  // An affine transform and a perspective one (a page photographed at a
  // slant), each mapped four pixels at a time.
  for (const cv::Matx33d& m : {cv::Matx33d(1.17, 0.05, 0.6, -0.04, 1.2, 0.3, 0, 0, 1),
                               cv::Matx33d(1.1, 0.07, 0.9, -0.03, 1.15, 0.4, 0.0021, -0.0013, 1.02)})
  for (const bool detail : {false, true})
    for (const cv::Size out : {cv::Size(57, 43), cv::Size(64, 40), cv::Size(5, 3)}) {
      DewarpResult r;
      samplePageGrid(img, surface, grid, m, page, out, r, detail);
      int invalid = 0;
      for (int y = 0; y < out.height; ++y) {
        const float v = std::clamp(static_cast<float>(y) / static_cast<float>(out.height - 1), 0.f, 1.f) *
                        static_cast<float>(grid.rows - 1);
        const int r0 = std::clamp(static_cast<int>(v), 0, grid.rows - 1), r1 = std::min(r0 + 1, grid.rows - 1);
        const float fr = v - static_cast<float>(r0);
        for (int x = 0; x < out.width; ++x) {
          const float u = std::clamp(static_cast<float>(x) / static_cast<float>(out.width - 1), 0.f, 1.f) *
                          static_cast<float>(grid.cols - 1);
          const int c0 = std::clamp(static_cast<int>(u), 0, grid.cols - 1), c1 = std::min(c0 + 1, grid.cols - 1);
          const float fc = u - static_cast<float>(c0);
          const cv::Vec2f* a = grid.ptr<cv::Vec2f>(r0);
          const cv::Vec2f* b = grid.ptr<cv::Vec2f>(r1);
          const cv::Vec2f g = (a[c0] * (1 - fc) + a[c1] * fc) * (1 - fr) + (b[c0] * (1 - fc) + b[c1] * fc) * fr;
          const float px = (g[0] + 1.0f) * 0.5f * static_cast<float>(page.width - 1);
          const float py = (g[1] + 1.0f) * 0.5f * static_cast<float>(page.height - 1);
          const double w = m(2, 0) * px + m(2, 1) * py + m(2, 2);
          const float sx = static_cast<float>((m(0, 0) * px + m(0, 1) * py + m(0, 2)) / w);
          const float sy = static_cast<float>((m(1, 0) * px + m(1, 1) * py + m(1, 2)) / w);
          const SupportedSourceSample s = sampleSourceDetail(img, surface.support, sx, sy, detail);
          invalid += s.weight < 0.999f ? 1 : 0;
          const cv::Vec3b expected(cv::saturate_cast<uchar>(std::nearbyint(s.color[0])),
                                   cv::saturate_cast<uchar>(std::nearbyint(s.color[1])),
                                   cv::saturate_cast<uchar>(std::nearbyint(s.color[2])));
          ASSERT_EQ(r.image.at<cv::Vec3b>(y, x), expected) << "pixel " << x << "," << y << " of " << out;
          ASSERT_EQ(r.coverage.at<float>(y, x), s.weight) << "pixel " << x << "," << y << " of " << out;
        }
      }
      EXPECT_EQ(r.invalidFraction, invalid / (static_cast<double>(out.width) * out.height));
    }
  // A transform without a usable divisor is refused, not sampled.
  DewarpResult singular;
  EXPECT_THROW(samplePageGrid(img, surface, grid, cv::Matx33d(1, 0, 0, 0, 1, 0, 0, 0, 0), page, cv::Size(57, 43),
                              singular, true),
               std::runtime_error);
}

// The text stages' previews map four pixels at a time; each must be what one
// pixel read on its own gives: the grid read in float between its nodes,
// the frame and the transform in double, the supported sampler there, and
// each channel clamped and truncated. A point where the transform is
// singular fails with the caller's message, or renders white without one.
TEST(GridSampling, PreviewsReadFourPixelsAtATimeAsOnePixelAtATime) {
  cv::Mat img(61, 83, CV_8UC3);
  cv::RNG rng(7);
  rng.fill(img, cv::RNG::UNIFORM, 0, 256);
  img(cv::Rect(0, 0, 40, 30)).setTo(cv::Scalar(10, 11, 12));
  cv::Mat support(img.size(), CV_8U, cv::Scalar(255));
  support(cv::Rect(50, 20, 6, 5)).setTo(0);
  const cv::Mat grid = bowedGrid(rng, 1.02f, 1.01f);
  const cv::Size frame(70, 50);
  const auto tap = [](double g, int nodes, int& lo, int& hi) {
    g = std::clamp(g, 0.0, static_cast<double>(nodes - 1));
    lo = static_cast<int>(g);
    hi = std::min(lo + 1, nodes - 1);
    return static_cast<float>(g - lo);
  };
  for (const cv::Matx33d& h : {cv::Matx33d(1.17, 0.05, 0.6, -0.04, 1.2, 0.3, 0, 0, 1),
                               cv::Matx33d(1.1, 0.07, 0.9, -0.03, 1.15, 0.4, 0.0021, -0.0013, 1.02)})
    for (const bool masked : {false, true})
      for (const cv::Size out : {cv::Size(57, 43), cv::Size(64, 40), cv::Size(5, 3)}) {
        const cv::Mat mask = masked ? support : cv::Mat();
        const cv::Mat preview = renderPlainGridPreview(img, mask, grid, h, frame, out, "singular");
        for (int y = 0; y < out.height; ++y) {
          int r0, r1, c0, c1;
          const float fy = tap(out.height > 1 ? y * (grid.rows - 1.0) / (out.height - 1) : 0.0, grid.rows, r0, r1);
          for (int x = 0; x < out.width; ++x) {
            const float fx = tap(out.width > 1 ? x * (grid.cols - 1.0) / (out.width - 1) : 0.0, grid.cols, c0, c1);
            const cv::Vec2f uv =
                (1.f - fy) * ((1.f - fx) * grid.at<cv::Vec2f>(r0, c0) + fx * grid.at<cv::Vec2f>(r0, c1)) +
                fy * ((1.f - fx) * grid.at<cv::Vec2f>(r1, c0) + fx * grid.at<cv::Vec2f>(r1, c1));
            const double mx = (uv[0] + 1.0) / 2.0 * (frame.width - 1), my = (uv[1] + 1.0) / 2.0 * (frame.height - 1);
            const double w = h(2, 0) * mx + h(2, 1) * my + h(2, 2);
            const SupportedSourceSample s =
                supportedSample(img, mask, static_cast<float>((h(0, 0) * mx + h(0, 1) * my + h(0, 2)) / w),
                                static_cast<float>((h(1, 0) * mx + h(1, 1) * my + h(1, 2)) / w));
            cv::Vec3b expected;
            for (int c = 0; c < 3; ++c) expected[c] = static_cast<uchar>(std::clamp(s.color[c], 0.f, 255.f));
            ASSERT_EQ(preview.at<cv::Vec3b>(y, x), expected) << "pixel " << x << "," << y << " of " << out;
          }
        }
      }
  // A transform without a usable divisor anywhere.
  const cv::Matx33d singular(1, 0, 0, 0, 1, 0, 0, 0, 0);
  EXPECT_THROW(renderPlainGridPreview(img, support, grid, singular, frame, cv::Size(57, 43), "singular"),
               std::runtime_error);
  const cv::Mat white = renderPlainGridPreview(img, support, grid, singular, frame, cv::Size(57, 43), nullptr);
  EXPECT_EQ(cv::countNonZero(white.reshape(1) != 255), 0);
}

// The four-lane sampler must give the single sampler's values to the bit and
// decline every quad that the single sampler would treat specially.
TEST(GridSampling, FourLaneSamplesEqualSingleSamples) {
  cv::Mat img(30, 40, CV_8UC3);
  cv::randu(img, cv::Scalar::all(0), cv::Scalar::all(256));
  cv::Mat mask(img.size(), CV_8U, cv::Scalar(255));
  mask(cv::Rect(20, 10, 3, 2)).setTo(0);
  cv::RNG rng(11);
  int accepted = 0, declined = 0;
  for (const bool masked : {false, true}) {
    const SourceView src(img, masked ? mask : cv::Mat());
    for (int n = 0; n < 4000; ++n) {
      cv::Point2f q[4];
      for (auto& p : q) p = cv::Point2f(rng.uniform(-1.5f, 41.f), rng.uniform(-1.5f, 31.f));
      if (n % 7 == 0) q[n % 4] = cv::Point2f(std::floor(q[n % 4].x), q[n % 4].y);  // on a tap column
      if (n == 5) q[2].x = std::nanf("");
      SupportedSourceSample s[4];
      cv::Vec3f lo[4], hi[4];
      float contrast[4];
      // Four samples are taken together exactly when each has a whole
      // supported 2x2 cell inside the photograph.
      bool whole = true;
      for (const cv::Point2f& p : q) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
          whole = false;
          continue;
        }
        const int x0 = static_cast<int>(std::floor(p.x)), y0 = static_cast<int>(std::floor(p.y));
        whole = whole && x0 >= 0 && y0 >= 0 && x0 + 1 < img.cols && y0 + 1 < img.rows &&
                (!masked || (mask.at<uchar>(y0, x0) && mask.at<uchar>(y0, x0 + 1) && mask.at<uchar>(y0 + 1, x0) &&
                             mask.at<uchar>(y0 + 1, x0 + 1)));
      }
      const bool taken = bilinearQuad(src, q, s, lo, hi, contrast);
      ASSERT_EQ(taken, whole) << q[0] << q[1] << q[2] << q[3];
      if (!taken) {
        ++declined;
        continue;
      }
      ++accepted;
      for (int k = 0; k < 4; ++k) {
        const SupportedSourceSample one = supportedSample(src, q[k].x, q[k].y);
        ASSERT_EQ(s[k].weight, one.weight) << q[k];
        ASSERT_EQ(s[k].color, one.color) << q[k];
        const int x0 = static_cast<int>(std::floor(q[k].x)), y0 = static_cast<int>(std::floor(q[k].y));
        float spread = 0.f;
        for (int c = 0; c < 3; ++c) {
          const float taps[4] = {static_cast<float>(img.at<cv::Vec3b>(y0, x0)[c]),
                                 static_cast<float>(img.at<cv::Vec3b>(y0, x0 + 1)[c]),
                                 static_cast<float>(img.at<cv::Vec3b>(y0 + 1, x0)[c]),
                                 static_cast<float>(img.at<cv::Vec3b>(y0 + 1, x0 + 1)[c])};
          EXPECT_EQ(lo[k][c], *std::min_element(taps, taps + 4));
          EXPECT_EQ(hi[k][c], *std::max_element(taps, taps + 4));
          spread = std::max(spread, hi[k][c] - lo[k][c]);
        }
        EXPECT_EQ(contrast[k], spread);
      }
    }
  }
  // Random quads land off the photograph or on the hole often enough to
  // exercise both ways.
  EXPECT_GT(accepted, 1000);
  EXPECT_GT(declined, 1000);
}

TEST(GeometryOnly, OutputSizes) {
  cv::Mat img(600, 800, CV_8UC3, cv::Scalar(60, 70, 80));
  img(cv::Rect(100, 100, 600, 400)).setTo(cv::Scalar(220, 225, 230));
  PageGeometry p = quadPage({cv::Point2f(100, 100), {699, 100}, {699, 499}, {100, 499}});
  p.outline.clear();
  struct Case {
    cv::Size nominal;
    int64_t budget;
    int32_t limit;
    cv::Size expected;
    const char* message;
  };
  const Case cases[] = {
      {{1000, 1000}, 4, 0, {2, 2}, nullptr},
      {{40000, 300}, 12000000, 0, {}, "Surface output exceeds resource bounds"},
      {{1000, 1000}, 3, 0, {}, "Invalid surface output dimensions"},
      {{1, 1000}, 12000000, 0, {}, "Invalid surface output dimensions"},
  };
  for (const auto& c : cases) {
    p.outputSize = c.nominal;
    const DewarpResult r = rectifyPageSurface(img, p, c.budget, c.limit);
    if (c.message) {
      EXPECT_FALSE(r.ok);
      EXPECT_EQ(r.message, c.message);
      EXPECT_TRUE(r.image.empty());
      EXPECT_FALSE(r.grid.empty());
      EXPECT_TRUE(r.geometryValidated);
      EXPECT_FALSE(r.contentRisk);
    } else {
      ASSERT_TRUE(r.ok) << r.message;
      EXPECT_EQ(r.image.size(), c.expected);
      EXPECT_EQ(r.gridMetrics[1], 0.0);
      EXPECT_EQ(r.textRefinement.status, "not-attempted");
    }
  }
}

TEST(GeometryOnly, LargeOutputsAtTheBudget) {
  cv::Mat img(600, 800, CV_8UC3, cv::Scalar(60, 70, 80));
  img(cv::Rect(100, 100, 600, 400)).setTo(cv::Scalar(220, 225, 230));
  PageGeometry p = quadPage({cv::Point2f(100, 100), {699, 100}, {699, 499}, {100, 499}});
  p.outputSize = cv::Size(4000, 6000);
  const DewarpResult r = rectifyPageSurface(img, p, 12000000, 0);
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.image.size(), cv::Size(2828, 4242));
  p.outputSize = cv::Size(3000, 4000);
  EXPECT_EQ(rectifyPageSurface(img, p, 12000000, 2000).image.size(), cv::Size(1500, 2000));
  EXPECT_EQ(rectifyPageSurface(img, p, 12000000, 0).image.size(), cv::Size(3000, 4000));
}

TEST(GeometryOnly, EdgesCuttingInkAreRefusedAndCancellationIsReported) {
  const book_spread::Spread s = book_spread::draw(book_spread::Options{});
  // Straight edges whose outer side runs inside the text column, while the
  // detected outline holds the whole page.
  const auto& c = s.truth.corners[0];
  const cv::Point2f shift = (c[1] - c[0]) * 0.2f;
  PageGeometry p = quadPage({c[0] + shift, c[1], c[2], c[3] + shift});
  p.outline = s.truth.outlines[0];
  p.outputSize = cv::Size(600, 800);
  DewarpResult r = rectifyPageSurface(s.image, p, 12000000, 0);
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.contentRisk);
  EXPECT_GT(r.excludedInkFraction, 0.002);
  EXPECT_EQ(r.message, "Physical edge fit excludes credible source ink; original retained for review");
  EXPECT_TRUE(r.image.empty());

  const PageGeometry whole = surface_fixture::edgePage(s, 0);
  Cancelled cancelled;
  r = rectifyPageSurface(s.image, whole, 12000000, 0);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, "Book processing cancelled");
}

TEST(GutterSegments, PullBackBands) {
  PageGeometry p;
  p.analysisInnerEdgeIndex = 1;
  for (int i = 0; i <= 64; ++i) {
    p.analysisInnerEdge.emplace_back(100.f, static_cast<float>(i * 10));
    p.edges[1].emplace_back(110.f, static_cast<float>(i * 10));
  }
  PageGeometry q = p;
  EXPECT_TRUE(reduceGutterConflictSegments(q, {cv::Vec2f(0.4f, 0.6f)}));
  for (int i = 0; i <= 64; ++i) {
    const float pos = i / 64.f;
    const float x = q.edges[1][i].x;
    if (pos >= 0.4f - 1 / 64.f && pos <= 0.6f + 1 / 64.f)
      EXPECT_EQ(x, 100.f) << i;
    else if (pos > 0.6f + 3 / 64.f || pos < 0.4f - 3 / 64.f)
      EXPECT_EQ(x, 110.f) << i;
    else
      EXPECT_TRUE(x > 100.f && x < 110.f) << i;
  }
  q = p;
  EXPECT_TRUE(reduceGutterConflictSegments(q, {cv::Vec2f(0.f, 0.1f)}));
  EXPECT_EQ(q.edges[1][0].x, 110.f);
  q = p;
  EXPECT_FALSE(reduceGutterConflictSegments(q, {cv::Vec2f(0.6f, 0.4f), cv::Vec2f(-0.1f, 0.2f), cv::Vec2f(0.5f, 1.2f),
                                                cv::Vec2f(NAN, 0.5f)}));
  // Already on the analysis edge: nothing to pull back.
  q.edges[1] = q.analysisInnerEdge;
  EXPECT_FALSE(reduceGutterConflictSegments(q, {cv::Vec2f(0.4f, 0.6f)}));

  std::string message = "untouched";
  PageGeometry plain;
  EXPECT_TRUE(prepareSafeGutterSegments(cv::Mat(10, 10, CV_8UC3), plain, cv::Mat(), cv::Matx33d::eye(), cv::Size(10, 10), message));
  EXPECT_EQ(message, "untouched");
}

namespace {

// Node parameters that run at slope `lo` of the even step up to `knee` and
// steeper after it, from either end of an edge.
using Spacing = std::function<float(float)>;

// A 97 x 65 model grid (identity frame) whose border nodes lie on the
// surface's physical edges at the given arc-length spacings (top, right,
// bottom, left, each in its edge's direction) and whose interior is the
// Coons patch of that border.
cv::Mat priorOnEdges(const BookPageSurface& s, cv::Size size, const std::array<Spacing, 4>& f) {
  std::vector<cv::Point2f> top(65), bottom(65), left(97), right(97);
  for (int j = 0; j < 65; ++j) {
    const float t = j / 64.f;
    top[j] = samplePageEdge(s.edges[0], f[0](t));
    bottom[j] = samplePageEdge(s.edges[2], f[2](1 - t));
  }
  for (int i = 0; i < 97; ++i) {
    const float q = i / 96.f;
    right[i] = samplePageEdge(s.edges[1], f[1](q));
    left[i] = samplePageEdge(s.edges[3], f[3](1 - q));
  }
  const cv::Point2f TL = top[0], TR = top[64], BR = bottom[64], BL = bottom[0];
  cv::Mat g(97, 65, CV_32FC2);
  for (int i = 0; i < 97; ++i)
    for (int j = 0; j < 65; ++j) {
      const float q = i / 96.f, t = j / 64.f;
      const cv::Point2f p = (1 - q) * top[j] + q * bottom[j] + (1 - t) * left[i] + t * right[i] -
                            ((1 - q) * (1 - t) * TL + (1 - q) * t * TR + q * (1 - t) * BL + q * t * BR);
      g.at<cv::Vec2f>(i, j) = cv::Vec2f(2.f * p.x / (size.width - 1) - 1.f, 2.f * p.y / (size.height - 1) - 1.f);
    }
  return g;
}

BookPageSurface edgeSurface(const std::array<std::vector<cv::Point2f>, 4>& edges, cv::Size size) {
  BookPageSurface s;
  s.edges = edges;
  s.support = cv::Mat::zeros(size, CV_8U);
  s.note = "drawn";
  return s;
}

// Distance from p to the polyline.
double offEdge(const std::vector<cv::Point2f>& edge, cv::Point2f p) {
  double best = 1e300;
  for (size_t k = 1; k < edge.size(); ++k) {
    const cv::Point2f a = edge[k - 1], ab = edge[k] - a;
    const double f = std::clamp(static_cast<double>((p - a).dot(ab)) / ab.dot(ab), 0.0, 1.0);
    best = std::min(best, std::hypot(p.x - (a.x + f * ab.x), p.y - (a.y + f * ab.y)));
  }
  return best;
}

}  // namespace

// A model border crowded towards opposite ends on opposite sides shears the
// page grid. Over a convex page the sheared grid holds and the model's
// border is kept; over a page whose bottom edge bends inwards it folds, and
// smoothing its interior cannot unfold it, so the border is walked back
// along the fixed physical edges towards even spacing until the grid holds.
TEST(GridConstraint, ShearedModelBordersAreWalkedBackAlongConcaveEdges) {
  const cv::Size size(400, 300);
  const Spacing crowd = [](float t) { return crowded(t, 0.3f, 0.5f); };
  const Spacing crowdBack = [](float t) { return 1.f - crowded(1.f - t, 0.3f, 0.5f); };
  const std::string main = "; physical edges with projected UVDoc boundary correspondence + bounded interior residual";
  struct Case {
    const char* name;
    std::vector<cv::Point2f> bottom;
    std::string suffix;
    bool backtracked;
  };
  const Case cases[] = {
      {"convex page", {{350, 260}, {200, 260}, {50, 260}}, main, false},
      {"bottom bent in by 80 px", {{350, 260}, {200, 180}, {50, 260}},
       main + "; nonmonotone or unsafe boundary correspondence regularized"
              "; coupled boundary correspondence backtracked along fixed physical curves",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BookPageSurface s =
        edgeSurface({line({50, 40}, {350, 40}, 17), line({350, 40}, {350, 260}, 17), c.bottom, line({50, 260}, {50, 40}, 17)},
                    size);
    const cv::Mat prior = priorOnEdges(s, size, {crowd, crowdBack, crowd, crowdBack});
    std::string why;
    EXPECT_EQ(validatePageGrid(prior, cv::Matx33d::eye(), size, size, nullptr, &why), !c.backtracked);
    const BoundaryGridResult r = constrainPageGrid(prior, cv::Matx33d::eye(), size, s);
    EXPECT_EQ(r.note, "drawn" + c.suffix);
    EXPECT_EQ(r.priorScale, 1.0);
    EXPECT_TRUE(validatePageGrid(r.grid, cv::Matx33d::eye(), size, size, nullptr, &why)) << why;
    const auto px = [&](int i, int j) {
      const cv::Vec2f v = r.grid.at<cv::Vec2f>(i, j);
      return cv::Point2f((v[0] + 1) * 0.5f * 399, (v[1] + 1) * 0.5f * 299);
    };
    // The border stays on the physical edges, corner to corner.
    double off = 0.0;
    for (int j = 0; j < 65; ++j) off = std::max({off, offEdge(s.edges[0], px(0, j)), offEdge(s.edges[2], px(96, j))});
    for (int i = 0; i < 97; ++i) off = std::max({off, offEdge(s.edges[1], px(i, 64)), offEdge(s.edges[3], px(i, 0))});
    EXPECT_LT(off, 0.01);
    EXPECT_LT(cv::norm(px(96, 0) - cv::Point2f(50, 260)), 1e-2);
    // A quarter along the top: the model put the node at x = 72.5, even
    // spacing at 125. Kept, or walked part of the way back (not all of it:
    // the smallest step back that holds is taken).
    const float x = px(0, 16).x;
    if (c.backtracked) {
      EXPECT_GT(x, 73.f);
      EXPECT_LT(x, 124.f);
    } else {
      EXPECT_NEAR(x, 72.5f, 0.01f);
    }
  }
}

// A skewed page whose right edge dents in by 48-60 px, whose bottom edge
// bows out and whose left edge bows out against the photograph's border:
// the Coons patch of its evenly spaced edges squeezes a cell below the safe
// area scale, and only smoothing its interior makes it hold. With a
// model border crowded along the edges the coupled grid fails too, and the
// walk-back (which never smooths) ends at the same even spacing, so the page
// is refused although its bare edges hold on their own.
TEST(GridConstraint, AWalkBackThatOnlySmoothingCouldSaveIsRefused) {
  const cv::Size size(400, 300);
  const cv::Point2f corner[4] = {{37.5f, 56.4f}, {371.1f, 82.8f}, {386.9f, 291.2f}, {104.7f, 238.6f}};
  const Spacing even = [](float t) { return t; };
  const Spacing crowd = [](float t) { return crowded(t, 0.3f, 0.5f); };
  const Spacing crowdBack = [](float t) { return 1.f - crowded(1.f - t, 0.3f, 0.5f); };
  // Inward bulge of each edge (top, right, bottom, left) and its humps.
  const auto page = [&](float rightDent, float leftBow) {
    const float amplitude[4] = {0.f, rightDent, -16.f, leftBow};
    const int humps[4] = {2, 1, 2, 2};
    std::array<std::vector<cv::Point2f>, 4> edges;
    for (int e = 0; e < 4; ++e) {
      const cv::Point2f a = corner[e], d = corner[(e + 1) % 4] - a;
      const cv::Point2f inward = cv::Point2f(-d.y, d.x) / std::hypot(d.x, d.y);
      for (int k = 0; k <= 40; ++k) {
        const float u = k / 40.f, hump = std::sin(static_cast<float>(CV_PI) * humps[e] * u);
        const cv::Point2f p = a + u * d + amplitude[e] * hump * hump * inward;
        edges[e].emplace_back(std::clamp(p.x, 0.f, 399.f), std::clamp(p.y, 0.f, 299.f));
      }
    }
    return edgeSurface(edges, size);
  };
  for (const float dent : {48.f, 54.f, 60.f}) {
    SCOPED_TRACE(dent);
    const BookPageSurface s = page(dent, -36.f);
    std::string why;
    ASSERT_FALSE(validatePageGrid(priorOnEdges(s, size, {even, even, even, even}), cv::Matx33d::eye(), size, size,
                                  nullptr, &why));
    EXPECT_EQ(why, "Surface grid local area scale is unsafe");
    ASSERT_EQ(thrown([&] { (void)constrainPageGrid(cv::Mat(), cv::Matx33d::eye(), size, s); }), "");
    const BoundaryGridResult bare = constrainPageGrid(cv::Mat(), cv::Matx33d::eye(), size, s);
    EXPECT_TRUE(validatePageGrid(bare.grid, cv::Matx33d::eye(), size, size, nullptr, &why)) << why;
    const cv::Mat prior = priorOnEdges(s, size, {crowd, crowdBack, crowd, crowdBack});
    EXPECT_FALSE(validatePageGrid(prior, cv::Matx33d::eye(), size, size, nullptr, &why));
    EXPECT_EQ(thrown([&] { (void)constrainPageGrid(prior, cv::Matx33d::eye(), size, s); }),
              "Physical boundary surface rejected: Surface grid local area scale is unsafe");
  }
}

// Once the physical grid holds, the bare physical grid (no model interior)
// passes the interior test with every step unchanged; only a page so thin
// that its steps fall below the test's millionth-pixel floor fails it.
TEST(GridConstraint, TheInteriorGateRefusesOnlyASubPixelPage) {
  const cv::Size size(10, 3400);
  const float w = 1.9e-5f;  // 65 columns 0.3 millionths of a pixel apart, 35 px rows
  const BookPageSurface needle = edgeSurface(
      {line({0, 10}, {w, 10}, 2), line({w, 10}, {w, 3370}, 2), line({w, 3370}, {0, 3370}, 2), line({0, 3370}, {0, 10}, 2)},
      size);
  std::string why;
  EXPECT_EQ(thrown([&] { (void)constrainPageGrid(cv::Mat(), cv::Matx33d::eye(), size, needle); }),
            "No nonfolding physical page surface: ");
  const BookPageSurface thin = edgeSurface({line({0, 10}, {2 * w, 10}, 2), line({2 * w, 10}, {2 * w, 3370}, 2),
                                            line({2 * w, 3370}, {0, 3370}, 2), line({0, 3370}, {0, 10}, 2)},
                                           size);
  EXPECT_EQ(thrown([&] { (void)constrainPageGrid(cv::Mat(), cv::Matx33d::eye(), size, thin); }), "");
}

// A model grid that sees a flat page a few pixels inside its edges: its
// border projects onto the middle 96-99 % of each edge and is stretched
// over the whole edge, so the constrained grid's border runs evenly from
// corner to corner with no regularising, and a collar along the edges is
// enough to close the gap.
TEST(GridConstraint, AModelBorderInsideTheEdgesIsStretchedCornerToCorner) {
  const cv::Size size(400, 300);
  const BookPageSurface s = handSurface({cv::Point2f(50, 40), {350, 40}, {350, 260}, {50, 260}}, size);
  for (const float inset : {1.f, 3.f, 6.f}) {
    SCOPED_TRACE(inset);
    const cv::Mat prior = normalised(evenGrid(45, 31, {50 + inset, 40 + inset, 300 - 2 * inset, 220 - 2 * inset}), size);
    const BoundaryGridResult r = constrainPageGrid(prior, cv::Matx33d::eye(), size, s);
    EXPECT_EQ(r.note, s.note + "; physical edges with projected UVDoc boundary correspondence + bounded interior residual");
    EXPECT_EQ(r.priorScale, 1.0);
    for (int j = 0; j < 65; ++j) {
      const cv::Vec2f top = r.grid.at<cv::Vec2f>(0, j), bottom = r.grid.at<cv::Vec2f>(96, j);
      EXPECT_NEAR((top[0] + 1) * 0.5f * 399, 50 + 300.f * j / 64, 0.02) << j;
      EXPECT_NEAR((bottom[0] + 1) * 0.5f * 399, 50 + 300.f * j / 64, 0.02) << j;
    }
    const BoundaryGridResult local = localizedPageGrid(prior, cv::Matx33d::eye(), size, s);
    EXPECT_EQ(local.note.rfind(s.note + "; localized UVDoc boundary collar power=", 0), 0u) << local.note;
    EXPECT_TRUE(pageGridBoundaryMatches(local.grid, r.grid, 1e-4));
    // Inside the collar the model's grid is kept.
    EXPECT_LT(cv::norm(local.grid.at<cv::Vec2f>(48, 32) - prior.at<cv::Vec2f>(22, 15)), 1e-4);
  }
}

// A sheet fitted to the print of a curled page sees the page's top as an arc
// and may end some pixels past a corner along it, where an outline given by
// its corners alone runs straight. Projected onto the straight edge, the
// sheet's last border nodes pile onto the corner; the collar along the edges
// must still be found, with a border spread more evenly, so that the sheet's
// rows are kept inside it: spreading the edges' pull over the whole page
// instead bends every row under the arc by what the arc rises.
TEST(GridConstraint, ASheetEndingPastACornerOfStraightEdgesKeepsItsRowsInsideTheCollar) {
  const cv::Size size(400, 300);
  const BookPageSurface s = handSurface({cv::Point2f(50, 40), {350, 40}, {350, 260}, {50, 260}}, size);
  struct Case {
    const char* name;
    float left, right, arch;  // px past the corners along the top; rise of the top's middle
  };
  for (const Case& c : {Case{"past the right corner", 0, 18, 0}, Case{"past the left corner", 18, 0, 0},
                        Case{"past both, its top arched", 14, 14, 12}}) {
    SCOPED_TRACE(c.name);
    // The overshoot and the arch fade from the top to the bottom, which the
    // sheet sees on the corners.
    cv::Mat source(97, 65, CV_32FC2);
    for (int i = 0; i < 97; ++i)
      for (int j = 0; j < 65; ++j) {
        const float v = i / 96.f, t = j / 64.f, fade = (1 - v) * (1 - v);
        const float x0 = 50 - c.left * fade, x1 = 350 + c.right * fade;
        source.at<cv::Vec2f>(i, j) = cv::Vec2f(x0 + (x1 - x0) * t, 40 + 220 * v - c.arch * fade * std::sin(CV_PI * t));
      }
    const cv::Mat prior = normalised(source, size);
    const BoundaryGridResult local = localizedPageGrid(prior, cv::Matx33d::eye(), size, s);
    EXPECT_EQ(local.note.rfind(s.note + "; localized UVDoc boundary collar power=", 0), 0u) << local.note;
    // The border runs on the page's edges, corner to corner, in order.
    for (int j = 0; j < 65; ++j) {
      const cv::Vec2f top = local.grid.at<cv::Vec2f>(0, j);
      EXPECT_NEAR((top[1] + 1) * 0.5f * 299, 40.f, 0.05) << j;
      if (j > 0) {
        EXPECT_GT(top[0], local.grid.at<cv::Vec2f>(0, j - 1)[0]) << j;
      }
    }
    // Inside the collar the sheet's rows are kept.
    for (const cv::Point node : {cv::Point(32, 48), cv::Point(16, 30), cv::Point(48, 70)})
      EXPECT_LT(cv::norm(local.grid.at<cv::Vec2f>(node) - prior.at<cv::Vec2f>(node)), 2e-3) << node;
  }
}
