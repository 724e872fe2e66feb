#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "bookscan/text/text_lines.h"
#include "support/text_page.h"

using namespace varnel::bookscan;
using leafwright::testing::makeTextPage;
using leafwright::testing::TextPage;
using leafwright::testing::TextPageOptions;

namespace {

double meanY(const TextRow& row) {
  double s = 0;
  for (const auto& p : row) s += p.y;
  return s / row.size();
}

// The found row closest to a drawn row (by the drawn baseline at the row's points).
const TextRow* matchRow(const TextRowList& rows, const TextPage& page, size_t drawn) {
  const TextRow* best = nullptr;
  double bestDist = 1e9;
  for (const auto& row : rows) {
    double d = 0;
    for (const auto& p : row) d += std::abs(p.y - page.baseline(drawn, p.x));
    d /= row.size();
    if (d < bestDist) {
      bestDist = d;
      best = &row;
    }
  }
  return bestDist < 8 ? best : nullptr;
}

// Two columns of running text `column` wide, starting at `left` and
// `right`, with a clear gutter between them.
cv::Mat twoColumnPage(int width = 1000, int column = 470, int left = 0, int right = 530, unsigned seed = 99) {
  TextPageOptions o;
  o.size = {column, 1200};
  o.marginX = 6;
  const TextPage first = makeTextPage(o);
  o.seed = seed;
  const TextPage second = makeTextPage(o);
  cv::Mat page(1200, width, CV_8UC3, cv::Scalar::all(230));
  first.image.copyTo(page(cv::Rect(left, 0, column, 1200)));
  second.image.copyTo(page(cv::Rect(right, 0, column, 1200)));
  return page;
}

}  // namespace

// ---- Row fits -----------------------------------------------------------------------------

TEST(RowFits, QuantileInterpolates) {
  EXPECT_DOUBLE_EQ(quantile({}, 0.5), 0.0);
  for (double q : {0.0, 0.3, 1.0}) EXPECT_DOUBLE_EQ(quantile({5}, q), 5.0);
  EXPECT_DOUBLE_EQ(quantile({4, 1, 3, 2}, 0.5), 2.5);
  EXPECT_NEAR(quantile({4, 1, 3, 2}, 0.9), 3.7, 1e-12);
  EXPECT_DOUBLE_EQ(quantile({4, 1, 3, 2}, 1.0), 4.0);
}

TEST(RowFits, PolynomialFitsUseTheNormalisedAbscissa) {
  const cv::Mat line = rowFit({{0, 10}, {500, 10}, {1000, 10}}, 1000, 1);
  ASSERT_EQ(line.rows, 2);
  EXPECT_NEAR(line.at<double>(0), 10.0, 1e-9);
  EXPECT_NEAR(line.at<double>(1), 0.0, 1e-9);

  TextRow tilted, parabola;
  for (int x = 0; x <= 1000; x += 50) {
    tilted.emplace_back(x, 100 + 0.05 * x);
    const double u = x / 1000.0 * 2 - 1;
    parabola.emplace_back(x, 200 + 3.0 * u * u);
  }
  const cv::Mat flat = curvature(tilted, 1000);
  for (const auto& p : tilted) EXPECT_NEAR(polyValue(flat, p.x / 500.0 - 1), 0.0, 1e-9);
  EXPECT_NEAR(bendRms(tilted, 1000), 0.0, 1e-9);
  EXPECT_NEAR(curvature(parabola, 1000).at<double>(2), 3.0, 1e-9);

  const cv::Mat ys = (cv::Mat_<double>(4, 1) << 1, 2, 0, 5);
  const cv::Mat a = fit({-1, 0, 0.5, 1}, ys, 2, {});
  const cv::Mat b = fit({-1, 0, 0.5, 1}, ys, 2, {1, 1, 1, 1});
  EXPECT_LT(cv::norm(a - b), 1e-12);
}

// The row fits must give the minimum-norm least-squares solution that a
// singular value decomposition gives, also where the points do not fix
// every coefficient (repeated abscissae, most weights zero).
TEST(RowFits, FitsAgreeWithTheSingularValueSolution) {
  struct Case {
    const char* name;
    int points, degree, columns;
    int distinct;  // distinct abscissae (0: all different)
    bool weighted, sparseWeights;
  };
  const Case cases[] = {
      {"line through a short row", 4, 1, 1, 0, false, false},
      {"cubic through a long row", 60, 3, 1, 0, false, false},
      {"weighted quadratic, three targets", 25, 2, 3, 0, true, false},
      {"cubic with most weights zero", 40, 3, 1, 0, true, true},
      {"cubic over two distinct abscissae", 12, 3, 1, 2, false, false},
      {"quadratic over one abscissa", 8, 2, 2, 1, true, false},
      {"fifth degree, exactly determined", 6, 5, 1, 0, false, false},
  };
  cv::RNG rng(7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> xs, w;
    cv::Mat ys(c.points, c.columns, CV_64F);
    for (int i = 0; i < c.points; ++i) {
      xs.push_back(c.distinct > 0 ? -0.8 + 1.6 * (i % c.distinct) / std::max(1, c.distinct - 1)
                                  : rng.uniform(-1.0, 1.0));
      if (c.weighted) w.push_back(c.sparseWeights && i % 8 != 0 ? 0.0 : rng.uniform(0.05, 1.0));
      for (int k = 0; k < c.columns; ++k) ys.at<double>(i, k) = rng.uniform(-50.0, 300.0);
    }
    cv::Mat A(c.points, c.degree + 1, CV_64F), b = ys.clone();
    for (int i = 0; i < c.points; ++i) {
      const double weight = w.empty() ? 1.0 : w[static_cast<size_t>(i)];
      for (int k = 0; k <= c.degree; ++k) A.at<double>(i, k) = weight * std::pow(xs[static_cast<size_t>(i)], k);
      b.row(i) *= weight;
    }
    cv::Mat expected;
    ASSERT_TRUE(cv::solve(A, b, expected, cv::DECOMP_SVD));
    const cv::Mat got = fit(xs, ys, c.degree, w);
    ASSERT_EQ(got.rows, c.degree + 1);
    ASSERT_EQ(got.cols, c.columns);
    EXPECT_LT(cv::norm(got - expected, cv::NORM_INF), 1e-9 * std::max(1.0, cv::norm(expected, cv::NORM_INF)));
  }
  // Single-precision targets are read as they are.
  const cv::Mat single = (cv::Mat_<float>(4, 1) << 1.5f, 2.f, 0.25f, 5.f);
  cv::Mat twice;
  single.convertTo(twice, CV_64F);
  EXPECT_LT(cv::norm(fit({-1, 0, 0.5, 1}, single, 2, {}) - fit({-1, 0, 0.5, 1}, twice, 2, {})), 1e-12);
}

TEST(RowFits, UnderdeterminedFitsComeBackEmpty) {
  const cv::Mat ys = (cv::Mat_<double>(3, 1) << 1, 2, 3);
  EXPECT_TRUE(fit({0, 1, 2}, ys, 3, {}).empty());
  EXPECT_TRUE(fit({0, 1, 2}, ys, 1, {1, 1}).empty());  // weight list shorter than the points
  EXPECT_FALSE(fit({0, 1, 2}, ys, 2, {}).empty());
  const TextRow three{{0, 1}, {500, 2}, {1000, 1}};
  EXPECT_TRUE(curvature(three, 1000).empty());
  EXPECT_DOUBLE_EQ(bendRms(three, 1000), 0.0);
  const std::vector<double> empty = regionalRms({}, 1000);
  EXPECT_EQ(empty, std::vector<double>(3, 0.0));
}

TEST(RowFits, RobustBaselineIgnoresAnOutlier) {
  TextRow row;
  for (int x = 0; x <= 1000; x += 50) row.emplace_back(x, 300 + 0.02 * x + (x == 500 ? 20 : 0));
  const cv::Mat b = robustBaselineFit(row, 1000, 1);
  for (const auto& p : row) {
    if (p.x == 500) continue;
    EXPECT_NEAR(polyValue(b, p.x / 500.0 - 1), p.y, 0.1) << p.x;
  }
  EXPECT_NEAR(polyValue(rowFit(row, 1000, 1), 0), 300 + 10, 1.5);  // the plain fit is pulled up
}

TEST(RowFits, NumbersUseFixedSixDecimals) {
  EXPECT_EQ(fixed6(0.75), "0.750000");
  EXPECT_EQ(fixed6(-1234.5), "-1234.500000");
}

// ---- Text rows ----------------------------------------------------------------------------------

struct BendCase {
  const char* name;
  leafwright::testing::BaselineBend bend;
};

class TextRowsOnPages : public ::testing::TestWithParam<int> {};

TEST_P(TextRowsOnPages, FindsEveryDrawnRowAlongItsCurve) {
  const cv::Size size(1000, 1200);
  const std::vector<BendCase> cases = {
      {"straight", nullptr},
      {"tilted", leafwright::testing::tiltBend(0.01, 1000)},
      {"parabolic", leafwright::testing::parabolicBend(6.0, 1000)},
      {"field", leafwright::testing::pageFieldBend(5.0, size)},
  };
  const BendCase& c = cases[static_cast<size_t>(GetParam())];
  TextPageOptions o;
  o.bend = c.bend;
  o.seed = 11 + GetParam();
  const TextPage page = makeTextPage(o);
  std::string note = "kept";
  const TextRowList rows = textRows(page.image, note, true);
  EXPECT_EQ(note, "kept");
  EXPECT_EQ(rows.size(), page.rows.size()) << c.name;
  for (size_t r = 0; r < page.rows.size(); ++r) {
    const TextRow* row = matchRow(rows, page, r);
    ASSERT_NE(row, nullptr) << c.name << " row " << r;
    EXPECT_DOUBLE_EQ(row->front().x, 15.0) << c.name << " row " << r;
    EXPECT_DOUBLE_EQ(row->back().x, 965.0) << c.name << " row " << r;
    double lo = 1e9, hi = -1e9;
    for (const auto& p : *row) {
      const double d = p.y - page.drawnBottom(r, p.x);
      lo = std::min(lo, d);
      hi = std::max(hi, d);
    }
    EXPECT_LE(hi - lo, 1.0) << c.name << " row " << r;
  }
  // Centre mode sits on the ink centre, half a glyph above the baseline.
  const TextRowList centres = textRows(page.image, note, false);
  ASSERT_EQ(centres.size(), page.rows.size()) << c.name;
  for (const auto& row : centres) EXPECT_EQ(row.size(), 39u);
  EXPECT_EQ(globalTextRows(page.image, note).size(), page.rows.size());
}

INSTANTIATE_TEST_SUITE_P(Bends, TextRowsOnPages, ::testing::Values(0, 1, 2, 3));

TEST(TextRows, BlankAndSparsePagesGiveNoRowsAndKeepTheNote) {
  cv::Mat blank(1200, 1000, CV_8UC3, cv::Scalar::all(235));
  std::string note = "before";
  EXPECT_TRUE(textRows(blank, note, true).empty());
  cv::Mat sparse = blank.clone();
  for (int i = 0; i < 40; ++i) cv::rectangle(sparse, cv::Rect(50 + 20 * i, 300, 12, 20), cv::Scalar::all(30), -1);
  EXPECT_TRUE(textRows(sparse, note, true).empty());
  EXPECT_EQ(note, "before");
}

TEST(TextRows, NarrowPagesAreRefusedWithAnOpenCvError) {
  TextPageOptions o;
  const TextPage page = makeTextPage(o);
  const cv::Mat narrow = page.image.colRange(0, 983).clone();
  std::string note;
  EXPECT_THROW(textRows(narrow, note, true), cv::Exception);
  EXPECT_NO_THROW(textRows(page.image.colRange(0, 984).clone(), note, true));
}

TEST(TextRows, TwoColumnPageReportsTheGutter) {
  const cv::Mat page = twoColumnPage();
  std::string note;
  EXPECT_TRUE(textRows(page, note, true).empty());
  EXPECT_EQ(note, "Detected column gutter with running text on both sides");

  // The same gap with too little ink on one side is no gutter.
  cv::Mat oneSided = page.clone();
  oneSided(cv::Rect(0, 0, 470, 1200)).setTo(cv::Scalar::all(230));
  for (int r = 0; r < 22; ++r)
    cv::rectangle(oneSided, cv::Rect(400, 60 + 52 * r, 18, 23), cv::Scalar::all(40), -1);
  note.clear();
  textRows(oneSided, note, true);
  EXPECT_EQ(note, "");
}

// An open book read at twice the page width: two pages of text with their
// inner margins between them, the book turned so the gutter leans. The
// gutter is found along its slant; one text column across the same width has
// none.
TEST(TextRows, SpreadGutterIsFoundAlongItsSlant) {
  const cv::Mat spread = twoColumnPage(2000, 940, 20, 1040, 11);
  for (const double slant : {0.0, 0.06}) {
    SCOPED_TRACE(slant);
    // x' = x + slant (y - 600): the gutter runs from 1000 - 600 slant to 1000 + 600 slant.
    cv::Mat turned;
    cv::warpAffine(spread, turned, cv::Matx23d(1, slant, -600 * slant, 0, 1, 0), spread.size(), cv::INTER_LINEAR,
                   cv::BORDER_CONSTANT, cv::Scalar::all(230));
    const TextGutter gutter = runningTextGutter(turned, 20, 0.1);
    ASSERT_TRUE(gutter.found);
    EXPECT_NEAR(gutter.top, 1000 - 600 * slant, 25);
    EXPECT_NEAR(gutter.bottom, 1000 + 600 * slant, 25);
  }
  TextPageOptions o;
  o.size = {2000, 1200};
  o.seed = 5;
  EXPECT_FALSE(runningTextGutter(makeTextPage(o).image, 20, 0.1).found);
  // An opened leaflet: three panels of text, two gaps, no single gutter.
  cv::Mat leaflet = twoColumnPage(2000, 600, 20, 700, 13);
  o.size = {600, 1200};
  o.marginX = 6;
  o.seed = 17;
  makeTextPage(o).image.copyTo(leaflet(cv::Rect(1380, 0, 600, 1200)));
  EXPECT_FALSE(runningTextGutter(leaflet, 20, 0.1).found);
  // Its first two panels alone are divided at their gap.
  const TextGutter two = runningTextGutter(leaflet.colRange(0, 1340), 20, 0.1);
  EXPECT_TRUE(two.found);
  EXPECT_NEAR(two.top, 660, 25);
}

// A spread of pale body text under dark headings, a picture on the facing
// page far darker than either: one threshold over the whole spread falls
// between the picture and the paper, and only the headings read as print.
// The blank column between the left page's two columns, headings on both
// sides of it, then passed for the gutter. Read with the pale print too,
// the spread has two such columns and no single gutter.
TEST(TextRows, AColumnGapBetweenHeadingsAlonePassesForNoGutter) {
  cv::Mat spread = twoColumnPage(2000, 420, 20, 520, 11);
  TextPageOptions o;
  o.size = {920, 1200};
  o.seed = 23;
  makeTextPage(o).image.copyTo(spread(cv::Rect(1040, 0, 920, 1200)));
  const cv::Mat dark = spread.clone();
  spread.convertTo(spread, -1, 0.35, 0.65 * 230);
  dark(cv::Rect(0, 0, 940, 330)).copyTo(spread(cv::Rect(0, 0, 940, 330)));
  cv::rectangle(spread, cv::Rect(1100, 450, 700, 450), cv::Scalar::all(35), -1);
  EXPECT_FALSE(runningTextGutter(spread, 20, 0.1).found);
}

// The rows of a render are kept for the next request on the same pixels;
// a render changed in place must be read afresh, and a refused page keeps
// reporting why.
TEST(TextRows, RepeatedRequestsFollowThePixels) {
  TextPageOptions o;
  TextPage page = makeTextPage(o);
  std::string note;
  const TextRowList first = textRows(page.image, note, true);
  ASSERT_GE(first.size(), 10u);
  const TextRowList again = textRows(page.image, note, true);
  ASSERT_EQ(again.size(), first.size());
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(again[i], first[i]);
  EXPECT_EQ(note, "");

  // The lower half blanked in the same buffer: its rows are gone.
  const int half = page.image.rows / 2;
  page.image.rowRange(half, page.image.rows).setTo(cv::Scalar::all(235));
  const TextRowList upper = textRows(page.image, note, true);
  EXPECT_LT(upper.size(), first.size());
  for (const TextRow& row : upper) EXPECT_LT(meanY(row), half);

  // Baseline and full modes are kept apart.
  const TextRowList full = textRows(page.image, note, false);
  for (const TextRow& row : full) EXPECT_GE(row.size(), 18u);

  const cv::Mat twoColumns = twoColumnPage();
  for (int k = 0; k < 2; ++k) {
    std::string refused;
    EXPECT_TRUE(textRows(twoColumns, refused, true).empty());
    EXPECT_EQ(refused, "Detected column gutter with running text on both sides") << k;
  }
}

TEST(TextRows, RunningTextTestCountsColumnsAndRows) {
  // 100 band rows, 60 columns: colsum 10 on inked columns, thr 1.
  auto makeBand = [](int inkedCols, int inkedRows) {
    cv::Mat band = cv::Mat::zeros(100, 60, CV_32F);
    band(cv::Rect(0, 0, inkedCols, inkedRows)).setTo(1.0f);
    return band;
  };
  struct Case {
    int cols, rows, a, b;
    double med;
    bool expected;
  };
  const Case cases[] = {
      {25, 40, 0, 25, 10, true},   // 25 columns wide, 25 inked, 40 rows
      {25, 40, 0, 24, 10, false},  // a band of 24 columns never counts
      {24, 40, 0, 60, 10, false},  // 24 inked columns are not enough
      {30, 39, 0, 60, 10, false},  // 39 rows below the floor of 40
      {30, 40, 0, 60, 80, false},  // rows need 0.4 * 80 = 32 ink per row
      {30, 40, 0, 60, 75, true},   // 0.4 * 75 = 30, reached exactly
  };
  for (const auto& c : cases) {
    const cv::Mat band = makeBand(c.cols, c.rows);
    cv::Mat sums;
    cv::reduce(band, sums, 0, cv::REDUCE_SUM, CV_32F);
    const std::vector<float> colsum(sums.ptr<float>(0), sums.ptr<float>(0) + sums.cols);
    const RunningTextTest test{colsum, 1.0, c.med, band};
    EXPECT_EQ(test(c.a, c.b), c.expected) << c.cols << " " << c.rows << " " << c.b << " " << c.med;
  }
  // 1000 band rows need 80.
  cv::Mat tall = cv::Mat::zeros(1000, 60, CV_32F);
  tall(cv::Rect(0, 0, 30, 79)).setTo(1.0f);
  cv::Mat sums;
  cv::reduce(tall, sums, 0, cv::REDUCE_SUM, CV_32F);
  std::vector<float> colsum(sums.ptr<float>(0), sums.ptr<float>(0) + sums.cols);
  EXPECT_FALSE((RunningTextTest{colsum, 1.0, 10, tall}(0, 60)));
  tall(cv::Rect(0, 79, 30, 1)).setTo(1.0f);
  cv::reduce(tall, sums, 0, cv::REDUCE_SUM, CV_32F);
  colsum.assign(sums.ptr<float>(0), sums.ptr<float>(0) + sums.cols);
  EXPECT_TRUE((RunningTextTest{colsum, 1.0, 10, tall}(0, 60)));
}

TEST(TextRows, PeakOrderIsStableByValue) {
  std::vector<std::pair<int, float>> peaks{{10, 2.0f}, {40, 5.0f}, {70, 2.0f}, {90, 5.0f}};
  orderPeaks(peaks);
  const std::vector<std::pair<int, float>> expected{{40, 5.0f}, {90, 5.0f}, {10, 2.0f}, {70, 2.0f}};
  EXPECT_EQ(peaks, expected);
}

// ---- Meshes ----------------------------------------------------------------------------------

TEST(Meshes, IdentityMappingAndInversion) {
  const cv::Mat id = identityResidual();
  const std::vector<cv::Point2d> pts{{0, 0}, {123.4, 456.7}, {999, 1199}, {500, -5}};
  const auto mapped = throughResidualMesh(pts, id, {1000, 1200});
  EXPECT_NEAR(mapped[1].y, 456.7, 1e-3);
  EXPECT_DOUBLE_EQ(mapped[1].x, 123.4);
  EXPECT_NEAR(mapped[3].y, 1199.0 / std::pow(2.0, 31), 1e-12);
  EXPECT_TRUE(throughResidualMesh({}, id, {1000, 1200}).empty());

  const cv::Point_<float> mid = residualAt(id, 0.25, 0.5);
  EXPECT_NEAR(mid.x, -0.5, 1e-6);
  EXPECT_NEAR(mid.y, 0.0, 1e-6);
  EXPECT_FLOAT_EQ(residualAt(cv::Mat(), 0.75, 0.25).x, 0.5f);

  cv::Mat unit(11, 11, CV_32FC2), mirrored(11, 11, CV_32FC2);
  for (int i = 0; i < 11; ++i)
    for (int j = 0; j < 11; ++j) {
      unit.at<cv::Vec2f>(i, j) = cv::Vec2f(j / 10.0f, i / 10.0f);
      mirrored.at<cv::Vec2f>(i, j) = cv::Vec2f(1 - j / 10.0f, i / 10.0f);
    }
  cv::Point2d uv(0.5, 0.5);
  EXPECT_TRUE(qualityInvert(unit, {0.3, 0.7}, uv));
  EXPECT_NEAR(uv.x, 0.3, 1e-6);
  EXPECT_NEAR(uv.y, 0.7, 1e-6);
  uv = {0.5, 0.5};
  EXPECT_FALSE(qualityInvert(mirrored, {0.3, 0.7}, uv));
  uv = {0.5, 0.5};
  EXPECT_FALSE(qualityInvert(unit, {1.5, 0.5}, uv));
  EXPECT_DOUBLE_EQ(uv.x, 1.0);
  EXPECT_NEAR(uv.y, 0.5, 1e-9);
}

// Each point comes back at the output row whose source row is the point's,
// for rising meshes of several sizes and for one that folds back locally.
TEST(Meshes, ResidualMeshInversionLandsOnTheSourceRow) {
  const cv::Size size(1000, 1400);
  const double H1 = size.height - 1.0, W1 = size.width - 1.0;
  const auto sourceRow = [&](const cv::Mat& mesh, double x, double y) {
    return (meshRead(mesh, x / W1, y / H1).y + 1.0) * 0.5 * H1;
  };
  struct Case {
    int rows, cols;
    double bow, fold;
  };
  for (const Case c : {Case{2, 2, 0.0, 0.0}, Case{9, 7, 0.03, 0.0}, Case{41, 33, 0.04, 0.0}, Case{64, 48, 0.02, 0.0},
                       Case{41, 33, 0.01, 0.08}}) {
    SCOPED_TRACE(testing::Message() << c.rows << "x" << c.cols << " bow " << c.bow << " fold " << c.fold);
    cv::Mat mesh(c.rows, c.cols, CV_32FC2);
    for (int i = 0; i < c.rows; ++i)
      for (int j = 0; j < c.cols; ++j) {
        const double u = j / (c.cols - 1.0), v = i / (c.rows - 1.0);
        // A bow across the page and, for the folded case, a short dip that
        // makes the source row fall between two mesh rows near the middle.
        const double dip = (i == c.rows / 2) ? -c.fold : 0.0;
        mesh.at<cv::Vec2f>(i, j) = cv::Vec2f(static_cast<float>(2 * u - 1),
                                             static_cast<float>(2 * v - 1 + c.bow * std::sin(CV_PI * u) * std::sin(CV_PI * v) + dip));
      }
    std::vector<cv::Point2d> points;
    for (double x : {0.0, 137.5, 500.0, 871.25, 999.0})
      for (double y : {3.0, 250.25, 655.0, 699.5, 701.0, 1111.0, 1396.0}) points.emplace_back(x, y);
    const auto mapped = throughResidualMesh(points, mesh, size);
    ASSERT_EQ(mapped.size(), points.size());
    for (size_t k = 0; k < points.size(); ++k) {
      EXPECT_DOUBLE_EQ(mapped[k].x, points[k].x);
      EXPECT_NEAR(sourceRow(mesh, mapped[k].x, mapped[k].y), points[k].y, 1e-5) << points[k];
    }
  }
  // Beyond the page the answer stays half a last bisection step inside it.
  const auto shifted = [](float by) {
    cv::Mat m(5, 5, CV_32FC2);
    for (int i = 0; i < 5; ++i)
      for (int j = 0; j < 5; ++j) m.at<cv::Vec2f>(i, j) = cv::Vec2f(j / 2.0f - 1, i / 2.0f - 1 + by);
    return m;
  };
  auto ends = throughResidualMesh({{10.0, 5.0}}, shifted(0.2f), size);
  EXPECT_NEAR(ends[0].y, H1 / std::pow(2.0, 31), 1e-12);
  ends.push_back(throughResidualMesh({{10.0, 1390.0}}, shifted(-0.2f), size)[0]);
  EXPECT_NEAR(ends[1].y, H1 - H1 / std::pow(2.0, 31), 1e-9);
}
