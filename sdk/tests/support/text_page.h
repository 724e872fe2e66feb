#pragma once

// Synthetic dewarped text pages for the book engine's text stages: rows of
// dark block glyphs (four widths in turn, so a shape repeats only every ~90 px at
// the 1000-px size) whose baselines follow a known displacement field, on
// slightly shaded, noisy paper. The drawn truth (every glyph box and the
// continuous baseline of every row) comes back with the image.

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace leafwright::testing {

// Vertical displacement (px, downwards) of the baseline at page x for a
// row whose undisturbed baseline is at y.
using BaselineBend = std::function<double(double x, double y)>;

struct TextPageOptions {
  cv::Size size{1000, 1200};
  int rows = 22;
  double rowPitch = 52.0;
  int glyphHeight = 23;
  int minWidth = 15, maxWidth = 19;
  int minGap = 5, maxGap = 7;
  double marginX = 6.0;
  BaselineBend bend;  // empty: straight rows
  unsigned seed = 7;
  bool paperTexture = true;  // shading and sensor noise
};

// The 1600 x 1900 page of the joint text surface: glyphs 36-38 px tall,
// 24-30 px wide, 8-12 px apart.
inline TextPageOptions largeTextPageOptions() {
  TextPageOptions o;
  o.size = {1600, 1900};
  o.rows = 22;
  o.rowPitch = 83.0;
  o.glyphHeight = 37;
  o.minWidth = 24;
  o.maxWidth = 30;
  o.minGap = 8;
  o.maxGap = 12;
  o.marginX = 10.0;
  return o;
}

struct DrawnGlyph {
  double x = 0.0;  // box centre: left + (width - 1) / 2
  int top = 0;
  int bottom = 0;
};

struct DrawnRow {
  double nominal = 0.0;  // undisturbed baseline y
  double left = 0.0, right = 0.0;
  std::vector<DrawnGlyph> glyphs;
};

struct TextPage {
  cv::Mat image;
  std::vector<DrawnRow> rows;
  BaselineBend bend;

  double baseline(size_t row, double x) const {
    return rows[row].nominal + (bend ? bend(x, rows[row].nominal) : 0.0);
  }
  // Bottom pixel row of a glyph drawn with its centre at x.
  int drawnBottom(size_t row, double x) const { return static_cast<int>(std::lround(baseline(row, x))); }
  // The drawn baseline of a row sampled every `step` px across its glyphs.
  std::vector<cv::Point2d> baselinePoints(size_t row, double step, double xFrom = -1e9,
                                          double xTo = 1e9) const {
    std::vector<cv::Point2d> out;
    for (double x = std::max(rows[row].left, xFrom); x <= std::min(rows[row].right, xTo); x += step)
      out.emplace_back(x, baseline(row, x));
    return out;
  }
};

namespace detail {

// Glyph shapes are solid blocks of four widths cycling along a row. Blocks
// keep the same ink in every pixel row even where a strip of the row finder
// cuts through them, so a strip's ink profile does not depend on which
// glyphs it happens to hold.
inline int glyphWidth(int shape, int minWidth, int maxWidth) {
  static const int order[4] = {0, 2, 1, 3};
  return minWidth + (maxWidth - minWidth) * order[shape % 4] / 3;
}

}  // namespace detail

inline TextPage makeTextPage(const TextPageOptions& o) {
  TextPage page;
  page.bend = o.bend;
  const int W = o.size.width, H = o.size.height;
  cv::Mat ink = cv::Mat::zeros(H, W, CV_8U);
  cv::RNG rng(o.seed);
  const double block = (o.rows - 1) * o.rowPitch + o.glyphHeight;
  const double firstBaseline = (H - block) / 2.0 + o.glyphHeight - 1;
  for (int r = 0; r < o.rows; ++r) {
    DrawnRow row;
    row.nominal = firstBaseline + r * o.rowPitch;
    int x = static_cast<int>(o.marginX) + rng.uniform(0, o.maxGap);
    int shape = r % 4;
    while (true) {
      const int w = detail::glyphWidth(shape, o.minWidth, o.maxWidth);
      if (x + w > W - o.marginX) break;
      const double cx = x + (w - 1) / 2.0;
      const double base = row.nominal + (o.bend ? o.bend(cx, row.nominal) : 0.0);
      const int bottom = static_cast<int>(std::lround(base));
      const int top = bottom - o.glyphHeight + 1;
      if (top >= 0 && bottom < H) {
        ink(cv::Rect(x, top, w, o.glyphHeight)).setTo(255);
        row.glyphs.push_back({cx, top, bottom});
      }
      shape = (shape + 1) % 4;
      x += w + rng.uniform(o.minGap, o.maxGap + 1);
    }
    row.left = row.glyphs.front().x;
    row.right = row.glyphs.back().x;
    page.rows.push_back(std::move(row));
  }
  cv::Mat paper(H, W, CV_32F);
  for (int y = 0; y < H; ++y) {
    float* p = paper.ptr<float>(y);
    for (int x = 0; x < W; ++x)
      p[x] = o.paperTexture ? static_cast<float>(236.0 - 14.0 * x / W - 8.0 * y / H) : 240.0f;
  }
  if (o.paperTexture) {
    cv::Mat noise(H, W, CV_32F);
    rng.fill(noise, cv::RNG::NORMAL, 0.0, 3.0);
    paper += noise;
  }
  paper.setTo(40.0f, ink);
  cv::Mat gray;
  paper.convertTo(gray, CV_8U);
  cv::cvtColor(gray, page.image, cv::COLOR_GRAY2BGR);
  return page;
}

// Baseline fields used by the tests.
inline BaselineBend parabolicBend(double amplitude, double width) {
  return [=](double x, double) {
    const double u = 2.0 * x / width - 1.0;
    return amplitude * u * u;
  };
}

inline BaselineBend tiltBend(double pxPerPx, double width) {
  return [=](double x, double) { return pxPerPx * (x - width / 2.0); };
}

// One smooth field over the whole page: a bow that changes with height.
inline BaselineBend pageFieldBend(double amplitude, cv::Size size) {
  return [=](double x, double y) {
    const double u = x / size.width, v = y / size.height;
    return amplitude * (std::sin(M_PI * u) * (0.6 + 0.4 * std::cos(M_PI * v)) + 0.3 * (u - 0.5) * v);
  };
}

}  // namespace leafwright::testing
