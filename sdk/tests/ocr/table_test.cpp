#include <cmath>
#include <limits>

#include <opencv2/imgproc.hpp>

#include "ocr/table_analysis.h"
#include "ocr_fixture.h"

namespace {

using namespace folica::ocr;
using namespace folica::ocr::table_detail;
using folica_test::imageOf;

// A ruled table drawn segment by segment, so single borders can be left out.
struct Drawn {
  cv::Point origin{100, 100};
  std::vector<int> widths{200, 200, 200};
  std::vector<int> heights{80, 80, 80};
  int thickness = 3;
  std::set<std::pair<int, int>> missingHorizontal;  // (boundary row, column)
  std::set<std::pair<int, int>> missingVertical;    // (row, boundary column)

  int x(int c) const {
    int v = origin.x;
    for (int i = 0; i < c; ++i) v += widths[static_cast<size_t>(i)];
    return v;
  }
  int y(int r) const {
    int v = origin.y;
    for (int i = 0; i < r; ++i) v += heights[static_cast<size_t>(i)];
    return v;
  }
  int rows() const { return static_cast<int>(heights.size()); }
  int columns() const { return static_cast<int>(widths.size()); }

  void draw(cv::Mat& page) const {
    for (int r = 0; r <= rows(); ++r)
      for (int c = 0; c < columns(); ++c)
        if (!missingHorizontal.count({r, c})) cv::line(page, {x(c), y(r)}, {x(c + 1), y(r)}, cv::Scalar(0), thickness);
    for (int r = 0; r < rows(); ++r)
      for (int c = 0; c <= columns(); ++c)
        if (!missingVertical.count({r, c})) cv::line(page, {x(c), y(r)}, {x(c), y(r + 1)}, cv::Scalar(0), thickness);
  }
  cv::Mat page(cv::Size size = {900, 600}) const {
    cv::Mat p(size, CV_8UC1, cv::Scalar(255));
    draw(p);
    return p;
  }
};

Word word(const std::string& text, double left, double top, double right, double bottom, float confidence = 90,
          int line = 0) {
  Word w;
  w.text = text;
  w.confidence = confidence;
  w.line_id = line;
  w.box = {Point{left, top}, Point{right, top}, Point{right, bottom}, Point{left, bottom}};
  return w;
}

const Cell* cellAt(const Table& t, int row, int column) {
  for (const auto& c : t.cells)
    if (c.row == row && c.column == column) return &c;
  return nullptr;
}

using Reasons = std::vector<std::string>;
const std::string kLargestOnly = "largest_ruled_table_only_no_borderless_or_nested_tables";

TEST(RuledTable, ThreeByThreeWithMergedHeader) {
  Drawn drawn;
  drawn.missingVertical = {{0, 1}};  // header spans the first two columns
  const cv::Mat page = drawn.page();
  Page p;
  p.words = {word("Quarterly", 150, 125, 260, 150, 95), word("report", 270, 125, 350, 150, 91),
             word("Total", 520, 125, 580, 150, 88), word("North", 130, 205, 200, 230, 93),
             word("12", 330, 205, 360, 230, 57), word("Far", 40, 40, 80, 60, 90)};
  auto image = imageOf(page);
  ASSERT_TRUE(analyzeRuledTable(*image, p));
  ASSERT_TRUE(p.table);
  const Table& t = *p.table;
  EXPECT_EQ(t.rows, 3);
  EXPECT_EQ(t.columns, 3);
  ASSERT_EQ(t.cells.size(), 8u);
  const Point expected[4] = {{100, 100}, {700, 100}, {700, 340}, {100, 340}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(t.corners[static_cast<size_t>(i)].x, expected[i].x, 4) << i;
    EXPECT_NEAR(t.corners[static_cast<size_t>(i)].y, expected[i].y, 4) << i;
  }
  for (double w : t.column_widths) EXPECT_NEAR(w, 200, 5);
  for (double h : t.row_heights) EXPECT_NEAR(h, 80, 5);

  const Cell* header = cellAt(t, 0, 0);
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->column_span, 2);
  EXPECT_EQ(header->row_span, 1);
  EXPECT_EQ(header->text, "Quarterly report");
  EXPECT_FLOAT_EQ(header->confidence, 91);
  EXPECT_EQ(header->reasons, Reasons{});
  EXPECT_NEAR(header->box[1].x, 500, 4);
  EXPECT_EQ(cellAt(t, 0, 1), nullptr) << "covered by the merged header";
  EXPECT_EQ(cellAt(t, 0, 2)->text, "Total");
  EXPECT_EQ(cellAt(t, 1, 0)->text, "North");
  EXPECT_EQ(cellAt(t, 1, 1)->text, "12");
  EXPECT_EQ(cellAt(t, 1, 1)->reasons, Reasons{"low_ocr_confidence_below_60"});
  EXPECT_FLOAT_EQ(cellAt(t, 2, 2)->confidence, -1);
  EXPECT_EQ(cellAt(t, 2, 2)->reasons, Reasons{});
  ASSERT_EQ(t.outside_words.size(), 1u);
  EXPECT_EQ(t.outside_words[0].text, "Far");
  // Cells are ordered by row, then column.
  for (size_t i = 1; i < t.cells.size(); ++i)
    EXPECT_TRUE(std::tie(t.cells[i - 1].row, t.cells[i - 1].column) < std::tie(t.cells[i].row, t.cells[i].column));
  EXPECT_EQ(t.warnings, Reasons{kLargestOnly});
  EXPECT_EQ(p.status, "needs_review");  // through the low-confidence cell
  EXPECT_TRUE(p.timings_ms.count("grid"));
  EXPECT_TRUE(p.timings_ms.count("assignment"));
}

TEST(RuledTable, SkewedPhotoIsRectifiedAndBoxesComeBackAsQuads) {
  Drawn drawn;
  drawn.missingVertical = {{0, 1}};
  const cv::Mat flat = drawn.page({900, 600});
  const std::vector<cv::Point2f> from = {{0, 0}, {900, 0}, {900, 600}, {0, 600}};
  const std::vector<cv::Point2f> to = {{40, 30}, {880, 70}, {850, 590}, {10, 540}};
  const cv::Mat warp = cv::getPerspectiveTransform(from, to);
  cv::Mat page;
  cv::warpPerspective(flat, page, warp, flat.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(255));
  auto mapped = [&](double x, double y) {
    std::vector<cv::Point2f> in{{float(x), float(y)}}, out;
    cv::perspectiveTransform(in, out, warp);
    return out[0];
  };
  Page p;
  // A word in the middle row, middle column, mapped like the page.
  Word w = word("Beta", 0, 0, 0, 0);
  const cv::Point2f corners[4] = {mapped(330, 205), mapped(400, 205), mapped(400, 230), mapped(330, 230)};
  for (int i = 0; i < 4; ++i) w.box[static_cast<size_t>(i)] = Point{corners[i].x, corners[i].y};
  p.words = {w};
  auto image = imageOf(page);
  ASSERT_TRUE(analyzeRuledTable(*image, p));
  const Table& t = *p.table;
  EXPECT_EQ(t.rows, 3);
  EXPECT_EQ(t.columns, 3);
  EXPECT_EQ(t.cells.size(), 8u);
  EXPECT_EQ(cellAt(t, 0, 0)->column_span, 2);
  EXPECT_EQ(cellAt(t, 1, 1)->text, "Beta");
  // The box of cell (2, 2) is the warped rectangle (500..700, 260..340).
  const Cell* last = cellAt(t, 2, 2);
  const cv::Point2f want[4] = {mapped(500, 260), mapped(700, 260), mapped(700, 340), mapped(500, 340)};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(last->box[static_cast<size_t>(i)].x, want[i].x, 5) << i;
    EXPECT_NEAR(last->box[static_cast<size_t>(i)].y, want[i].y, 5) << i;
  }
  EXPECT_GT(std::fabs(last->box[0].y - last->box[1].y), 3) << "a skewed cell is no upright rectangle";
}

TEST(RuledTable, MissingBordersFormingAnLAreKeptSeparate) {
  Drawn drawn;
  drawn.missingVertical = {{1, 1}};
  drawn.missingHorizontal = {{2, 1}};
  Page p;
  auto image = imageOf(drawn.page());
  ASSERT_TRUE(analyzeRuledTable(*image, p));
  const Table& t = *p.table;
  ASSERT_EQ(t.cells.size(), 9u);
  for (const auto& cell : t.cells) EXPECT_EQ(cell.row_span * cell.column_span, 1);
  EXPECT_EQ(cellAt(t, 1, 0)->reasons, (Reasons{"ambiguous_merge_kept_separate", "weak_or_broken_border"}));
  EXPECT_EQ(cellAt(t, 1, 1)->reasons, (Reasons{"ambiguous_merge_kept_separate", "weak_or_broken_border"}));
  EXPECT_EQ(cellAt(t, 2, 1)->reasons, (Reasons{"ambiguous_merge_kept_separate", "weak_or_broken_border"}));
  EXPECT_EQ(cellAt(t, 0, 0)->reasons, Reasons{});
  EXPECT_EQ(t.warnings, (Reasons{"ambiguous_merges_kept_separate", kLargestOnly}));
  EXPECT_EQ(p.status, "needs_review");
}

TEST(RuledTable, PagesWithoutAUsableTable) {
  struct Case {
    const char* name;
    std::function<folica::ImagePtr()> image;
    const char* warning;
  } cases[] = {
      {"59 pixels wide", [] { return imageOf(cv::Mat(200, 59, CV_8UC1, cv::Scalar(255))); }, "invalid_table_image"},
      {"one bit",
       [] {
         folica::ImagePtr i(folica::allocateMonoImage(200, 200));
         std::memset(i->data, 0xFF, static_cast<size_t>(i->data_size));
         return i;
       },
       "invalid_table_pixel_format"},
      {"stride below a row",
       [] {
         auto i = imageOf(cv::Mat(200, 200, CV_8UC1, cv::Scalar(255)));
         i->stride = 150;
         return i;
       },
       "invalid_table_image_buffer"},
      {"blank page", [] { return imageOf(cv::Mat(400, 600, CV_8UC1, cv::Scalar(255))); },
       "no_credible_ruled_table_minimum_2x2"},
      {"frame without inner lines",
       [] {
         cv::Mat p(400, 600, CV_8UC1, cv::Scalar(255));
         cv::rectangle(p, {50, 50}, {550, 350}, cv::Scalar(0), 3);
         return imageOf(p);
       },
       "no_credible_ruled_table_minimum_2x2"},
      {"outer frame with faint inner lines",
       [] {
         Drawn d;
         d.missingVertical = {{0, 1}, {0, 2}, {1, 1}, {1, 2}, {2, 1}, {2, 2}};
         d.missingHorizontal = {{1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}, {2, 2}};
         cv::Mat p = d.page();
         for (int x : {300, 500}) cv::line(p, {x, 110}, {x, 130}, cv::Scalar(0), 3);  // stubs only
         return imageOf(p);
       },
       "no_credible_ruled_table_minimum_2x2"},
  };
  for (const auto& c : cases) {
    Page p;
    p.warnings = {"kept"};
    p.table = Table{};
    auto image = c.image();
    EXPECT_FALSE(analyzeRuledTable(*image, p)) << c.name;
    EXPECT_FALSE(p.table) << c.name;
    EXPECT_EQ(p.status, "no_table") << c.name;
    EXPECT_EQ(p.warnings, (Reasons{"kept", c.warning})) << c.name;
    EXPECT_EQ(p.timings_ms.at("assignment"), 0.0) << c.name;
    EXPECT_GE(p.timings_ms.at("grid"), 0.0) << c.name;
  }
}

TEST(RuledTable, WordsAndCellTexts) {
  Drawn drawn;
  drawn.widths = {300, 300};
  drawn.heights = {100, 100, 100};
  cv::Mat page = drawn.page();
  // A signature in cell (2, 1) with no word read in it.
  cv::ellipse(page, {550, 350}, {60, 20}, 0, 0, 300, cv::Scalar(0), 3);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  Page p;
  p.words = {
      // Cell (0, 0): two Latin words on one line, a second line below.
      word("hello", 120, 120, 180, 140, 90, 0), word("world", 190, 122, 250, 141, 90, 0),
      word("again", 120, 160, 180, 180, 90, 1),
      // Cell (0, 1): Chinese then Latin, then a word of another recognised
      // line sitting on the same visual row.
      word("你好", 420, 120, 470, 145, 80, 2), word("世界", 480, 121, 530, 146, 80, 2),
      word("OK", 540, 122, 570, 144, 80, 3),
      // Cell (1, 0): a word hanging over the right border.
      word("overhang", 330, 230, 460, 250, 90, 4),
      // Outside: zero area, invalid geometry, right of the table.
      word("dot", 150, 240, 150, 240, 90, 5), word("nan", nan, 0, 10, 10, 90, 6),
      word("beyond", 720, 240, 760, 250, 90, 7),
  };
  auto image = imageOf(page);
  ASSERT_TRUE(analyzeRuledTable(*image, p));
  const Table& t = *p.table;
  ASSERT_EQ(t.cells.size(), 6u);
  EXPECT_EQ(cellAt(t, 0, 0)->text, "hello world\nagain");
  EXPECT_EQ(cellAt(t, 0, 1)->text, "你好世界OK");
  EXPECT_EQ(cellAt(t, 1, 0)->text, "overhang");
  EXPECT_EQ(cellAt(t, 1, 0)->reasons, Reasons{"word_crosses_cell_border"});
  EXPECT_EQ(cellAt(t, 1, 1)->reasons, Reasons{});
  EXPECT_EQ(cellAt(t, 2, 1)->text, "");
  EXPECT_EQ(cellAt(t, 2, 1)->reasons, Reasons{"visible_content_without_ocr_words"});
  EXPECT_EQ(cellAt(t, 2, 0)->reasons, Reasons{}) << "border ink alone is no content";
  std::vector<std::string> outside;
  for (const auto& w : t.outside_words) outside.push_back(w.text);
  EXPECT_EQ(outside, (Reasons{"dot", "nan", "beyond"}));
  EXPECT_EQ(t.warnings, (Reasons{"invalid_word_geometry_preserved_outside", kLargestOnly}));
  EXPECT_EQ(p.status, "needs_review");
}

TEST(RuledTable, CleanTableIsOk) {
  Drawn drawn;
  drawn.widths = {250, 250};
  drawn.heights = {120, 120};
  Page p;
  p.words = {word("A", 150, 150, 170, 175, 96)};
  auto image = imageOf(drawn.page());
  ASSERT_TRUE(analyzeRuledTable(*image, p));
  EXPECT_EQ(p.status, "ok");
  EXPECT_EQ(p.table->warnings, Reasons{kLargestOnly});
  EXPECT_EQ(p.table->cells.size(), 4u);
}

// A grid of 2 x 2 single cells plus a candidate merge across the middle
// column boundary of row 0, with the outline strengths chosen per case.
Grid mergeGrid(float outline) {
  Grid g;
  g.table.rows = 2;
  g.table.columns = 2;
  g.xs = {0, 100, 200};
  g.ys = {0, 50, 100};
  g.transform = cv::Mat::eye(3, 3, CV_64F);
  g.horizontal.assign(6, Edge{1.0f, false});
  g.vertical.assign(6, Edge{1.0f, false});
  g.vertical[1] = Edge{0.0f, true};  // between (0,0) and (0,1)
  g.horizontal[0] = Edge{outline, false};  // top of (0,0)
  return g;
}

TEST(Merges, OutlineStrengthDecidesTheMerge) {
  struct Case {
    float outline;
    size_t cells;
    Reasons first;
    Reasons warnings;
  } cases[] = {
      {1.0f, 3, {}, {}},
      {0.75f, 3, {"weak_or_broken_border"}, {}},
      {0.65f, 4, {"ambiguous_merge_kept_separate", "weak_or_broken_border"}, {"ambiguous_merges_kept_separate"}},
  };
  for (const auto& c : cases) {
    Grid g = mergeGrid(c.outline);
    resolveMerges(g);
    ASSERT_EQ(g.table.cells.size(), c.cells) << c.outline;
    const Cell& first = g.table.cells[0];
    EXPECT_EQ(first.reasons, c.first) << c.outline;
    EXPECT_EQ(g.table.warnings, c.warnings) << c.outline;
    if (c.cells == 3) {
      EXPECT_EQ(first.column_span, 2);
      EXPECT_EQ(g.owner, (std::vector<int>{0, 0, 1, 2}));
      EXPECT_DOUBLE_EQ(first.box[2].x, 200);
      EXPECT_DOUBLE_EQ(first.box[2].y, 50);
    } else {
      EXPECT_EQ(g.table.cells[1].reasons, (Reasons{"ambiguous_merge_kept_separate", "weak_or_broken_border"}));
    }
  }
}

TEST(Merges, GridHelpers) {
  struct PeakCase {
    std::vector<int> profile;
    double threshold;
    int distance;
    std::vector<int> expected;
  } peakCases[] = {
      {{0, 5, 9, 5, 0, 0, 8, 0}, 4, 3, {2, 6}},
      {{7, 7, 7, 0}, 5, 2, {0, 2}},  // equal values keep index order
      {{1, 2, 3}, 4, 1, {}},
      {{9, 0, 0, 0, 9}, 9, 4, {0, 4}},
  };
  for (const auto& c : peakCases) EXPECT_EQ(peaks(c.profile, c.threshold, c.distance), c.expected);

  const auto q = orderedQuad({{10, 90}, {90, 90}, {90, 10}, {10, 10}}, 0.5);
  const cv::Point2f want[4] = {{20, 20}, {180, 20}, {180, 180}, {20, 180}};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(q[static_cast<size_t>(i)], want[i]) << i;

  EXPECT_TRUE(cjkLike(0x4E2D));
  EXPECT_TRUE(cjkLike(0xFF01));
  EXPECT_TRUE(cjkLike(0x20000));
  EXPECT_FALSE(cjkLike('A'));
  EXPECT_FALSE(cjkLike(0x3134F + 1));

  Cell cell;
  reason(cell, "x");
  reason(cell, "y");
  reason(cell, "x");
  EXPECT_EQ(cell.reasons, (Reasons{"x", "y"}));
}

}  // namespace
