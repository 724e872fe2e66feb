#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "bookscan/native/v5/v5_fields.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kW = 1000, kH = 1400;

struct DrawnGlyph {
  int row, slot;
  double x, y;
  bool holdout;
};

// Rows of glyph cells on a page whose print was displaced by `dy(x, y)`
// vertically and `dx(x)` horizontally; every fifth glyph is held out.
std::vector<DrawnGlyph> drawGlyphs(int rows, int perRow, const std::function<double(double, double)>& dy,
                                   const std::function<double(double)>& dx) {
  std::vector<DrawnGlyph> out;
  for (int r = 0; r < rows; ++r)
    for (int s = 0; s < perRow; ++s) {
      const double x = 90 + 820.0 * s / (perRow - 1);
      const double y = 100 + 1150.0 * r / std::max(1, rows - 1);
      const double jitter = 0.25 * std::sin(s * 2.3 + r * 1.7);
      out.push_back({r, s, x + dx(x), y + dy(x, y) + jitter, (s + r) % 5 == 2});
    }
  return out;
}

cv::FileStorage inputDocument(const std::vector<DrawnGlyph>& glyphs, int multicolumn = 0, int width = kW,
                              int height = kH) {
  cv::FileStorage fs("in.json", cv::FileStorage::WRITE | cv::FileStorage::MEMORY | cv::FileStorage::FORMAT_JSON);
  fs << "width" << width << "height" << height << "multicolumn" << multicolumn << "glyphs" << "[";
  for (const auto& g : glyphs)
    fs << "{" << "row" << g.row << "slot" << g.slot << "x" << g.x << "y" << g.y << "holdout" << (g.holdout ? 1 : 0)
       << "}";
  fs << "]";
  return cv::FileStorage(fs.releaseAndGetString(), cv::FileStorage::READ | cv::FileStorage::MEMORY);
}

cv::FileStorage run(const cv::FileStorage& in) {
  cv::FileStorage out("out.json", cv::FileStorage::WRITE | cv::FileStorage::MEMORY | cv::FileStorage::FORMAT_JSON);
  fitV5Fields(in, out);
  return cv::FileStorage(out.releaseAndGetString(), cv::FileStorage::READ | cv::FileStorage::MEMORY);
}

std::vector<double> numbers(const cv::FileNode& node) {
  std::vector<double> v;
  for (const auto& n : node) v.push_back(static_cast<double>(n));
  return v;
}

double bow(double x, double y) { return 5.0 * std::sin(kPi * x / kW) * (0.6 + 0.4 * y / kH); }

TEST(V5Fields, VerticalFieldStraightensBowedRows) {
  const auto glyphs = drawGlyphs(20, 40, bow, [](double) { return 0.0; });
  const cv::FileStorage result = run(inputDocument(glyphs));
  ASSERT_EQ(result["x_knots"].size(), 13u);
  ASSERT_EQ(result["y_knots"].size(), 21u);
  EXPECT_DOUBLE_EQ(static_cast<double>(result["x_knots"][12]), kW - 1);
  EXPECT_EQ(static_cast<int>(result["y"]["applied"]), 1);
  const double before = result["y"]["before"], after = result["y"]["after"];
  EXPECT_LT(after, before);
  EXPECT_GT(before, 1.5);
  const auto c = numbers(result["y"]["coefficients"]);
  ASSERT_EQ(c.size(), 153u);
  const cv::Mat coefficients(c, true);
  const auto T9 = v5::uniformKnots(9), T17 = v5::uniformKnots(17);
  // The fitted correction moves each glyph onto its row's mean line, which
  // lies on the drawn bow's row average.
  for (int r = 0; r < 20; ++r) {
    double mean = 0;
    int n = 0;
    for (const auto& g : glyphs)
      if (g.row == r && !g.holdout) {
        mean += g.y;
        ++n;
      }
    mean /= n;
    for (const auto& g : glyphs) {
      if (g.row != r) continue;
      const v5::Glyph glyph{g.row, g.slot, g.x, g.y, g.holdout};
      const double correction = cv::Mat(v5::yBasis(glyph, kW, kH, T9, T17) * coefficients).at<double>(0);
      const double drawnY = 100 + 1150.0 * r / 19;
      double rowMeanBow = 0;
      for (int s = 0; s < 40; ++s) rowMeanBow += bow(90 + 820.0 * s / 39, drawnY);
      rowMeanBow /= 40;
      EXPECT_NEAR(correction, rowMeanBow - bow(g.x, drawnY), 0.5) << r << "/" << g.slot;
    }
  }
  // A page printed straight has nothing for the horizontal field to do.
  EXPECT_EQ(static_cast<int>(result["x"]["applied"]), 0);
}

TEST(V5Fields, HorizontalFieldEvensAStretch) {
  const auto stretch = [](double x) { return 14.0 * std::sin(kPi * x / kW) * std::cos(kPi * x / kW); };
  const auto glyphs = drawGlyphs(16, 40, [](double, double) { return 0.0; }, stretch);
  const cv::FileStorage result = run(inputDocument(glyphs));
  EXPECT_EQ(static_cast<int>(result["x"]["applied"]), 1);
  EXPECT_LT(static_cast<double>(result["x"]["after"]), static_cast<double>(result["x"]["before"]));
  const auto d = numbers(result["x"]["coefficients"]);
  ASSERT_EQ(d.size(), 9u);
  const cv::Mat coefficients(d, true);
  const auto T9 = v5::uniformKnots(9);
  const auto field = [&](double x) { return cv::Mat(v5::xBasis(x, kW - 1, T9) * coefficients).at<double>(0); };
  double sum = 0;
  int pairs = 0;
  for (std::size_t i = 1; i < glyphs.size(); ++i)
    if (glyphs[i].row == glyphs[i - 1].row && !glyphs[i].holdout && !glyphs[i - 1].holdout) {
      sum += glyphs[i].x + glyphs[i - 1].x;
      ++pairs;
    }
  const double xbar = sum / (2.0 * pairs);
  EXPECT_NEAR(field(0), 0.0, 1e-5);
  EXPECT_NEAR(field(kW - 1), 0.0, 1e-5);
  EXPECT_NEAR(field(xbar), 0.0, 1e-5);
  // The smoothed field moves glyphs against the drawn stretch (its
  // smoothness penalty keeps it well below the full amplitude).
  for (double x : {200.0, 300.0, 700.0, 800.0}) {
    const double observed = x + stretch(x);
    const double moved = field(observed) - field(xbar);
    const double drawn = -(stretch(x) - stretch(xbar));
    EXPECT_GT(moved * drawn, 0.0) << x;
    EXPECT_GT(std::abs(moved), 1.0) << x;
    EXPECT_LT(std::abs(moved), std::abs(drawn) + 0.5) << x;
  }
  EXPECT_EQ(static_cast<int>(result["y"]["applied"]), 0);
}

TEST(V5Fields, GateAndFrameChecks) {
  auto glyphs = drawGlyphs(8, 10, bow, [](double) { return 0.0; });
  ASSERT_EQ(glyphs.size(), 80u);
  EXPECT_EQ(run(inputDocument(glyphs))["y"]["coefficients"].size(), 153u);
  EXPECT_EQ(run(inputDocument(glyphs, 1))["y"]["coefficients"].size(), 0u);
  glyphs.pop_back();
  const cv::FileStorage gated = run(inputDocument(glyphs));
  EXPECT_EQ(gated["y"]["coefficients"].size(), 0u);
  EXPECT_EQ(gated["x"]["coefficients"].size(), 0u);
  EXPECT_EQ(static_cast<double>(gated["y"]["before"]), 0.0);
  EXPECT_EQ(gated["x_knots"].size(), 13u);

  const auto message = [](const cv::FileStorage& in) {
    try {
      run(in);
    } catch (const std::runtime_error& e) {
      return std::string(e.what());
    }
    return std::string();
  };
  for (int w : {1, 32767}) EXPECT_EQ(message(inputDocument({}, 0, w, kH)), "Invalid V5 frame") << w;
  for (int h : {0, 32767}) EXPECT_EQ(message(inputDocument({}, 0, kW, h)), "Invalid V5 frame") << h;
  EXPECT_EQ(message(inputDocument({}, 0, 2, 32766)), "");
  auto outside = glyphs;
  outside.push_back({3, 4, -0.5, 300, false});
  EXPECT_EQ(message(inputDocument(outside)), "Invalid V5 glyph coordinates");
  auto edge = glyphs;
  edge.push_back({3, 4, kW - 1, kH - 1, false});
  EXPECT_EQ(message(inputDocument(edge)), "");
}

TEST(V5Fields, KnotsAndQuantile) {
  EXPECT_EQ(v5::uniformKnots(4), (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 1}));
  const auto t9 = v5::uniformKnots(9);
  ASSERT_EQ(t9.size(), 13u);
  EXPECT_DOUBLE_EQ(t9[5], 2.0 / 6);
  EXPECT_DOUBLE_EQ(v5::quantile({4, 1, 3, 2}, 0.9), 3.7);
  EXPECT_THROW(v5::quantile({}, 0.5), std::runtime_error);
}

}  // namespace
