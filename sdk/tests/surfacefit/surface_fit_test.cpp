#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>

#include <unistd.h>

#include <opencv2/imgcodecs.hpp>

#include "bookscan/native/observations/surface_fit_v3.h"
#include "bookscan/native/observations/surface_rasterization.h"
#include "surface_page.h"

using namespace surface_page;

namespace {

const cv::Size kSize(700, 400);

// Five flat rows at y 100, 130, 190, 220, 250 (em 20), 12 glyphs from x 150
// to 430: a text block from 140 to 440.
Document fiveRows(double shift = 0) {
  Document d;
  for (double y : {100.0, 130.0, 190.0, 220.0, 250.0})
    d.rows.push_back(curvedRow([y, shift](double) { return y + shift; }, 150, 430, 12, d.em));
  return d;
}

struct Fitted {
  std::string text;
  cv::FileStorage doc;
};

Fitted fit(const Document& d, const cv::Mat& gray, const cv::Mat& chart, const cv::Mat& coverage) {
  const cv::FileStorage in = write(d);
  cv::FileStorage out("surface.json", cv::FileStorage::WRITE | cv::FileStorage::MEMORY | cv::FileStorage::FORMAT_JSON);
  fitSurface(in, chart, gray, coverage, out);
  Fitted f;
  f.text = strictJson(out);
  f.doc = openStrictJson(f.text);
  return f;
}

Fitted fit(const Document& d, cv::Size size = kSize) {
  return fit(d, paper(size, d), identityChart(size), cv::Mat(size, CV_8UC1, cv::Scalar(255)));
}

// The error text of a fit, with whether it came as SurfaceEvidenceError and
// whether anything reached the output document.
struct Failure {
  std::string text;
  bool evidence = false;
  bool wrote = false;
};

Failure failure(const Document& d, const cv::Mat& gray, const cv::Mat& chart, const cv::Mat& coverage) {
  const cv::FileStorage in = write(d);
  cv::FileStorage out("surface.json", cv::FileStorage::WRITE | cv::FileStorage::MEMORY | cv::FileStorage::FORMAT_JSON);
  Failure f{"no error"};
  try {
    fitSurface(in, chart, gray, coverage, out);
  } catch (const SurfaceEvidenceError& e) {
    f = {e.what(), true};
  } catch (const std::exception& e) {
    f = {e.what(), false};
  }
  f.wrote = out.releaseAndGetString().find("width") != std::string::npos;
  return f;
}

Failure failure(const Document& d) {
  return failure(d, paper(kSize, d), identityChart(kSize), cv::Mat(kSize, CV_8UC1, cv::Scalar(255)));
}

}  // namespace

TEST(SurfaceFit, SpacingTargetsFrameAndDocument) {
  const Fitted f = fit(fiveRows());
  const cv::FileStorage& doc = f.doc;
  const cv::FileNode layout = doc["layout"];
  EXPECT_EQ(numbers(layout["row_targets"]), (std::vector<double>{96, 126, 186, 216, 246}));
  EXPECT_EQ(static_cast<double>(layout["pitch"]), 30.0);
  EXPECT_EQ(static_cast<int>(layout["text_rows"]), 5);
  EXPECT_EQ(static_cast<std::string>(layout["numeric_footer"]), "");
  EXPECT_EQ(static_cast<double>(layout["footer_target"]), -1.0);
  EXPECT_EQ(numbers(layout["chart_text_bounds"]), (std::vector<double>{140, 440}));
  // Side 1: crop 5 em left and 1.2 em right of the block, 4.4 em above the
  // first row, 4 em below the last.
  EXPECT_EQ(numbers(layout["chart_crop"]), (std::vector<double>{40, 12, 464, 330}));
  EXPECT_EQ(numbers(layout["output_size"]), (std::vector<double>{435, 326}));
  EXPECT_EQ(static_cast<int>(layout["manual_parameters_used"]), 0);
  EXPECT_EQ(static_cast<int>(doc["width"]), 435);
  EXPECT_EQ(static_cast<int>(doc["height"]), 326);
  EXPECT_EQ(static_cast<double>(doc["left"]), 110.0);
  EXPECT_EQ(static_cast<double>(doc["span"]), 300.0);
  EXPECT_EQ(static_cast<int>(doc["extended_top_pixels"]), 0);
  EXPECT_EQ(static_cast<int>(doc["used_ink_box_evidence"]), 0);
  EXPECT_EQ(numbers(doc["knots"]).size(), 17u);

  // Each row becomes two control rows half a band (11.2) around its target,
  // closed by the page's top and bottom rows.
  const std::vector<double> rows = numbers(doc["rows"]);
  ASSERT_EQ(rows.size(), 12u);
  EXPECT_EQ(rows.front(), 0.0);
  EXPECT_EQ(rows.back(), 325.0);
  const double targets[] = {96, 126, 186, 216, 246};
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(rows[1 + 2 * i], targets[i] - 11.2, 1e-9);
    EXPECT_NEAR(rows[2 + 2 * i], targets[i] + 11.2, 1e-9);
  }
  EXPECT_EQ(numbers(doc["coefficients"]).size(), 104u * 11);
  EXPECT_EQ(doc["source_outline"].size(), 964u);
  EXPECT_EQ(doc["row_axes"].size(), 5u);
  EXPECT_EQ(numbers(doc["row_axes"][0]).size(), 193u);
  // Through the identity chart the outline is the crop border itself.
  const std::vector<double> corner = numbers(doc["source_outline"][241]);
  EXPECT_NEAR(corner[0], 464, 1e-3);
  EXPECT_NEAR(corner[1], 12, 1e-3);
  // Keys in the documented order.
  const char* order[] = {"\"width\"", "\"height\"", "\"left\"", "\"span\"", "\"knots\"", "\"rows\"",
                         "\"coefficients\"", "\"layout\"", "\"extended_top_pixels\"", "\"used_ink_box_evidence\"",
                         "\"source_outline\"", "\"row_axes\""};
  std::size_t at = 0;
  for (const char* key : order) {
    const std::size_t next = f.text.find(key, at);
    ASSERT_NE(next, std::string::npos) << key;
    at = next;
  }

  // The rasterised map puts every row's source line on its target row and
  // keeps the columns' scale.
  const cv::Mat map = rasterizeSurface(doc);
  ASSERT_EQ(map.size(), cv::Size(435, 326));
  const double rowYs[] = {100, 130, 190, 220, 250};
  for (int i = 0; i < 5; ++i)
    for (int x = 120; x <= 400; x += 20) {
      const cv::Vec2f p = map.at<cv::Vec2f>(static_cast<int>(targets[i]), x);
      EXPECT_NEAR(p[0], x + 30, 0.5);
      EXPECT_NEAR(p[1], rowYs[i], 0.5);
    }
}

TEST(SurfaceFit, RowsFollowTheirCurvesThroughAWarpedChart) {
  // Twelve rows bowed and tilted by known amounts on the rendered page; the
  // chart itself bends the page further, as the photograph's curl would.
  Document d;
  d.em = 20;
  std::vector<std::function<double(double)>> curves;
  for (int i = 0; i < 12; ++i) {
    const double base = 90 + 40 * i, bow = (i % 3 - 1) * 3.5, tilt = (i % 4 - 1.5) * 0.004;
    curves.push_back([=](double x) { return base + bow * std::pow((x - 400) / 270, 2) + tilt * (x - 400); });
    d.rows.push_back(curvedRow(curves.back(), 130, 670, 24, d.em));
  }
  const cv::Size size(800, 700);
  cv::Mat chart(size, CV_32FC2);
  const auto source = [](double x, double y) {
    return cv::Point2d(40 + x + 0.02 * y, 60 + y + 2.5e-4 * (x - 400) * (x - 400) + 0.01 * x);
  };
  for (int y = 0; y < size.height; ++y)
    for (int x = 0; x < size.width; ++x) {
      const cv::Point2d s = source(x, y);
      chart.at<cv::Vec2f>(y, x) = cv::Vec2f(float(s.x), float(s.y));
    }
  const Fitted f = fit(d, paper(size, d), chart, cv::Mat(size, CV_8UC1, cv::Scalar(255)));
  const cv::Mat map = rasterizeSurface(f.doc);
  const std::vector<double> targets = numbers(f.doc["layout"]["row_targets"]);
  ASSERT_EQ(targets.size(), 12u);
  const double left = static_cast<double>(f.doc["left"]);
  const double blockLeft = numbers(f.doc["layout"]["chart_text_bounds"])[0];
  double worst = 0;
  for (int i = 0; i < 12; ++i) {
    EXPECT_NEAR(targets[i] - targets[0], i * (targets[1] - targets[0]), 1e-9);  // one pitch apart
    for (double gx = 130; gx <= 670; gx += 10) {
      const int X = static_cast<int>(std::lround(gx - blockLeft + left));
      const cv::Vec2f got = map.at<cv::Vec2f>(static_cast<int>(targets[i]), X);
      const cv::Point2d want = source(X - left + blockLeft, curves[i](X - left + blockLeft));
      worst = std::max(worst, std::hypot(got[0] - want.x, got[1] - want.y));
    }
  }
  EXPECT_LT(worst, 0.1 * d.em);
}

TEST(SurfaceFit, InputErrorsLeaveTheOutputEmpty) {
  const Document base = fiveRows();
  const cv::Mat gray = paper(kSize, base);
  const cv::Mat chart = identityChart(kSize);
  const cv::Mat full(kSize, CV_8UC1, cv::Scalar(255));
  cv::Mat nan = chart.clone();
  nan.at<cv::Vec2f>(5, 5)[1] = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    std::function<void(Document&)> change;
    cv::Mat gray, chart, coverage;
    const char* text;
  };
  const auto row = [](int i, std::function<void(Row&)> f) { return [=](Document& d) { f(d.rows[i]); }; };
  const std::vector<Case> cases = {
      {"em below 2", [](Document& d) { d.em = 1.5; }, gray, chart, full, "Invalid V3 analysis inputs"},
      {"threshold above 255", [](Document& d) { d.threshold = 256; }, gray, chart, full, "Invalid V3 analysis inputs"},
      {"side 3", [](Document& d) { d.side = 3; }, gray, chart, full, "Invalid V3 analysis inputs"},
      {"coverage size", nullptr, gray, chart, full.rowRange(0, 399), "Invalid V3 analysis inputs"},
      {"gray 2 rows", nullptr, gray.rowRange(0, 2), chart.rowRange(0, 2), full.rowRange(0, 2),
       "Invalid V3 analysis inputs"},
      {"chart type", nullptr, gray, cv::Mat(kSize, CV_64FC2, cv::Scalar(1)), full, "Invalid V3 chart map"},
      {"chart NaN", nullptr, gray, nan, full, "Invalid V3 chart map"},
      {"chart size", nullptr, gray, chart.colRange(0, 600), full, "Invalid V3 chart map"},
      {"left equals right", row(2, [](Row& r) { r.right = r.left; }), gray, chart, full, "Invalid text row bounds"},
      {"right past cols", row(2, [](Row& r) { r.right = 701; }), gray, chart, full, "Invalid text row bounds"},
      {"centre below bottom", row(0, [](Row& r) { r.centre = r.bottom + 1; }), gray, chart, full,
       "Invalid text row bounds"},
      {"numeric row bounds", [](Document& d) { d.rows.push_back(curvedRow([](double) { return 398.0; }, 200, 220, 2, 20)); d.rows.back().numeric = true; },
       gray, chart, full, "Invalid text row bounds"},
      {"four text rows", [](Document& d) { d.rows[4].numeric = true; }, gray, chart, full,
       "Insufficient complete text rows"},
      {"rows too far apart",
       [](Document& d) {
         for (std::size_t i = 0; i < d.rows.size(); ++i) {
           const double y = 60 + 60.0 * i;
           d.rows[i] = curvedRow([y](double) { return y; }, 150, 430, 12, 20);
         }
       },
       gray, chart, full, "Unreliable row spacing"},
      {"rows too close",
       [](Document& d) {
         for (std::size_t i = 0; i < d.rows.size(); ++i) {
           const double y = 100 + (i % 2 ? 21.5 : 0) + 43.0 * (i / 2);
           d.rows[i] = curvedRow([y](double) { return y; }, 150, 430, 12, 20);
         }
       },
       gray, chart, full, "Unreliable row spacing"},
  };
  for (const Case& c : cases) {
    Document d = base;
    if (c.change) c.change(d);
    const Failure f = failure(d, c.gray, c.chart, c.coverage);
    EXPECT_EQ(f.text, c.text) << c.name;
    EXPECT_FALSE(f.evidence) << c.name;
    EXPECT_FALSE(f.wrote) << c.name;
  }

  // Limits that still pass: a row reaching the last column and the last row.
  Document edge = base;
  edge.rows[4].right = 700;
  edge.rows[4].bottom = 400;
  EXPECT_EQ(failure(edge).text, "no error");
}

TEST(SurfaceFit, InkBoxesAndGlyphCoordinates) {
  // A box of three numbers or one reaching a pixel past the raster is dropped
  // silently; without them the row still carries enough boxes.
  Document d = fiveRows();
  d.rows[1].ink.push_back({1, 2, 3});
  d.rows[1].ink.push_back({690, 100, 11, 10});
  EXPECT_EQ(failure(d).text, "no error");

  // JSON carries no infinity; a YAML document does.
  cv::FileStorage fs("in.yml", cv::FileStorage::WRITE | cv::FileStorage::MEMORY | cv::FileStorage::FORMAT_YAML);
  const cv::FileStorage good = write(fiveRows());
  fs << "threshold" << 150.0 << "em" << 20.0 << "side" << 1 << "rows" << "[";
  for (const cv::FileNode& r : good["rows"]) {
    fs << "{";
    for (const char* k : {"top", "bottom", "left", "right", "centre"}) fs << k << static_cast<double>(r[k]);
    fs << "font_points" << "[" << "{" << "x" << std::numeric_limits<double>::infinity() << "y" << 100.0 << "}"
       << "]" << "}";
  }
  fs << "]";
  const cv::FileStorage in(fs.releaseAndGetString(), cv::FileStorage::READ | cv::FileStorage::MEMORY);
  cv::FileStorage out("o.json", cv::FileStorage::WRITE | cv::FileStorage::MEMORY | cv::FileStorage::FORMAT_JSON);
  const cv::Mat gray = paper(kSize, fiveRows());
  try {
    fitSurface(in, identityChart(kSize), gray, cv::Mat(kSize, CV_8UC1, cv::Scalar(255)), out);
    FAIL() << "infinite glyph accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Invalid glyph coordinate");
  }
}

TEST(SurfaceFit, LongRowEvidence) {
  // Rows 0-2 are long; row 3 is as wide but the recogniser found only four
  // glyphs, though its ink shows ten regular boxes across its width; rows 4
  // and 5 are narrow.
  Document d;
  for (int i = 0; i < 6; ++i) {
    const double y = 100 + 30 * i;
    d.rows.push_back(curvedRow([y](double) { return y; }, 150, i < 4 ? 430 : 250, 12, d.em));
  }
  Row& sparse = d.rows[3];
  sparse.points.resize(4);
  const Failure frozen = failure(d);
  EXPECT_EQ(frozen.text, "Insufficient reliable long rows for material direction");
  EXPECT_TRUE(frozen.evidence);
  EXPECT_FALSE(frozen.wrote);

  d.frozenAxes = 0;
  const Fitted rescued = fit(d);
  EXPECT_EQ(static_cast<int>(rescued.doc["used_ink_box_evidence"]), 1);

  // Boxes spread over less than 55 % of the row do not count.
  Row& shortInk = d.rows[3];
  for (std::size_t k = 0; k < shortInk.ink.size(); ++k) shortInk.ink[k][0] = 150 + 12.0 * k;
  EXPECT_TRUE(failure(d).evidence);
}

TEST(SurfaceFit, FooterRow) {
  Document d = fiveRows();
  Row first = curvedRow([](double) { return 300.0; }, 280, 300, 2, 20);
  first.numeric = true;
  first.text = "11";
  Row near = curvedRow([](double) { return 262.0; }, 280, 300, 2, 20);
  near.numeric = true;
  near.text = "99";
  Row last = curvedRow([](double) { return 290.0; }, 280, 300, 2, 20);
  last.numeric = true;
  last.text = "12";
  // The last numeric row more than an em below the last text row is the
  // footer, whatever its place on the page; one less than an em below never.
  d.rows.insert(d.rows.begin() + 2, first);
  d.rows.push_back(last);
  d.rows.push_back(near);
  const Fitted f = fit(d);
  const cv::FileNode layout = f.doc["layout"];
  EXPECT_EQ(static_cast<std::string>(layout["numeric_footer"]), "12");
  const double centre = d.rows[6].centre;
  const double footerTarget = 246 + std::max(centre - 250, 40.0);
  EXPECT_DOUBLE_EQ(static_cast<double>(layout["footer_target"]), footerTarget);
  EXPECT_EQ(static_cast<int>(f.doc["height"]), static_cast<int>(std::ceil(footerTarget + 44)));
  EXPECT_EQ(numbers(f.doc["rows"]).size(), 14u);
  EXPECT_EQ(numbers(layout["chart_crop"])[3], centre + 44);

  // A tall footer close below the text overlaps the last row's band.
  Document tight = fiveRows();
  Row tall = curvedRow([](double) { return 275.0; }, 280, 300, 2, 20);
  tall.numeric = true;
  tall.top = 245;
  tall.bottom = 305;
  tall.centre = 275;
  tight.rows.push_back(tall);
  EXPECT_EQ(failure(tight).text, "Overlapping text bands");
}

TEST(SurfaceFit, DarkRuleInTheNarrowMarginPullsTheCrop) {
  const Document d = fiveRows();
  const cv::Mat full(kSize, CV_8UC1, cv::Scalar(255));
  cv::Mat gray = paper(kSize, d);
  cv::line(gray, {450, 0}, {450, 399}, cv::Scalar(25), 1);
  // 10 pixels right of the block lies beyond 0.45 em: crop right moves to
  // max(10 - 5, 7) pixels right of the block.
  EXPECT_EQ(numbers(fit(d, gray, identityChart(kSize), full).doc["layout"]["chart_crop"])[2], 447);
  // The same rule outside the paper coverage is no rule.
  cv::Mat partial = full.clone();
  partial.colRange(445, 455).setTo(0);
  EXPECT_EQ(numbers(fit(d, gray, identityChart(kSize), partial).doc["layout"]["chart_crop"])[2], 464);

  Document left = d;
  left.side = 2;
  cv::Mat gray2 = paper(kSize, d);
  cv::line(gray2, {130, 0}, {130, 399}, cv::Scalar(25), 1);
  const Fitted f = fit(left, gray2, identityChart(kSize), full);
  EXPECT_EQ(numbers(f.doc["layout"]["chart_crop"])[0], 133);
  EXPECT_EQ(static_cast<double>(f.doc["left"]), 60.0);
}

TEST(SurfaceFit, HeadingExtension) {
  const cv::Size size(700, 500);
  Document d = fiveRows(100);  // rows 200 .. 350; crop top 112
  d.preserveHeading = 1;
  cv::Mat gray = paper(size, d);
  cv::rectangle(gray, cv::Rect(200, 60, 200, 20), cv::Scalar(40), cv::FILLED);
  const Fitted f = fit(d, gray, identityChart(size), cv::Mat(size, CV_8UC1, cv::Scalar(255)));
  const int e = static_cast<int>(f.doc["extended_top_pixels"]);
  const std::vector<double> crop = numbers(f.doc["layout"]["chart_crop"]);
  // The heading's top (60, or a pixel above after the closing) less 1.25 em.
  EXPECT_NEAR(crop[1], 35, 1.0);
  EXPECT_EQ(e, static_cast<int>(std::ceil(112 - crop[1])));
  EXPECT_EQ(numbers(f.doc["layout"]["row_targets"])[0], 96 + e);
  const std::vector<double> rows = numbers(f.doc["rows"]);
  EXPECT_EQ(rows[0], 0);
  EXPECT_EQ(rows[1], e);
  EXPECT_EQ(static_cast<int>(f.doc["height"]), 326 + e);
  // The heading lands on the output page: its source row 70 sits near output row 70 - 35.
  const cv::Mat map = rasterizeSurface(f.doc);
  EXPECT_NEAR(map.at<cv::Vec2f>(35, 200)[1], 70, 1.0);

  // Without the request nothing moves.
  d.preserveHeading = 0;
  const Fitted plain = fit(d, gray, identityChart(size), cv::Mat(size, CV_8UC1, cv::Scalar(255)));
  EXPECT_EQ(static_cast<int>(plain.doc["extended_top_pixels"]), 0);
  EXPECT_EQ(numbers(plain.doc["layout"]["chart_crop"])[1], 112);
}

TEST(SurfaceFit, RowCurveRobustness) {
  const auto axis = [](const Document& d, int i) { return numbers(fit(d).doc["row_axes"][i]); };
  const auto range = [](const std::vector<double>& v) {
    return *std::max_element(v.begin(), v.end()) - *std::min_element(v.begin(), v.end());
  };
  // One glyph 4 pixels off a level row of 30 is dropped (residual 3.6 over
  // the limit 2.5)...
  Document d = fiveRows();
  d.rows[2] = curvedRow([](double) { return 190.0; }, 150, 430, 30, 20);
  d.rows[2].points[14].y += 4;
  std::vector<double> a = axis(d, 2);
  EXPECT_LT(range(a), 1e-6);
  EXPECT_NEAR(a[0], 190, 1e-6);
  // ...unless a neighbour follows it (residuals 3.5 and 2.0): a real bend,
  // which the curve follows twice as far as the neighbour alone would pull it.
  d.rows[2].points[15].y += 2;
  EXPECT_GT(range(axis(d, 2)), 0.3);

  // A row of two glyphs lies flat at its centre, not at the glyphs.
  Document two = fiveRows();
  Row& r = two.rows[3];
  r.points = {{160, 223, 213, 20}, {400, 223, 213, 20}};
  r.centre = 221;
  a = axis(two, 3);
  EXPECT_LT(range(a), 1e-9);
  EXPECT_EQ(a[0], 221);

  // A bow of 0.75 em is clipped at 0.35 em either side of the row's median.
  Document bowed = fiveRows();
  bowed.rows[2] = curvedRow([](double x) { return 190 + 15 * std::pow((x - 290) / 140, 2) - 7; }, 150, 430, 12, 20);
  a = axis(bowed, 2);
  std::vector<double> ys;
  for (const Point& p : bowed.rows[2].points) ys.push_back(p.y);
  std::nth_element(ys.begin(), ys.begin() + 6, ys.end());
  const double ym = (ys[6] + *std::max_element(ys.begin(), ys.begin() + 6)) / 2;
  EXPECT_NEAR(*std::max_element(a.begin(), a.end()), ym + 7, 1e-9);
  EXPECT_GT(*std::min_element(a.begin(), a.end()), ym - 7);

  // A short row of four glyphs on a clear common slope keeps it; glyph
  // positions that disagree with their box centres leave it level.
  Document tilted = fiveRows();
  // Glyph y 127 .. 133 with box centres (box y + 10) on the same line.
  tilted.rows[1].points = {{150, 127, 117, 21}, {230, 129, 119, 21}, {310, 131, 121, 21}, {390, 133, 123, 21}};
  EXPECT_NEAR(range(axis(tilted, 1)), 6.0, 1e-6);
  for (Point& p : tilted.rows[1].points) p.boxY = 120;
  EXPECT_LT(range(axis(tilted, 1)), 1e-9);
}

TEST(SurfaceFit, FileForms) {
  const Document d = fiveRows();
  const cv::Mat gray = paper(kSize, d);
  const cv::Mat chart = identityChart(kSize);
  const cv::Mat coverage(kSize, CV_8UC1, cv::Scalar(255));
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("surface_fit_forms_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "in.json", std::ios::binary) << text(d);
  cv::imwrite((dir / "gray.png").string(), gray);
  cv::imwrite((dir / "coverage.png").string(), coverage);
  std::ofstream(dir / "chart.raw", std::ios::binary)
      .write(reinterpret_cast<const char*>(chart.data), static_cast<std::streamsize>(chart.total() * 8));
  fitSurface(dir / "in.json", dir / "chart.raw", dir / "gray.png", dir / "coverage.png", dir / "out.json");
  std::ifstream file(dir / "out.json", std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, fit(d, gray, chart, coverage).text);

  std::ofstream(dir / "chart.raw", std::ios::binary | std::ios::app).put('\0');
  try {
    fitSurface(dir / "in.json", dir / "chart.raw", dir / "gray.png", dir / "coverage.png", dir / "out2.json");
    FAIL() << "a chart one byte too long was read";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Invalid V3 chart map");
  }
  try {
    fitSurface(dir / "in.json", dir / "chart.raw", dir / "missing.png", dir / "coverage.png", dir / "out2.json");
    FAIL() << "a missing gray image was read";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Invalid V3 analysis inputs");
  }
  std::filesystem::remove_all(dir);
}
