/*
 * Builds small observation records by hand and checks what the native writers make of them: which
 * rows and glyphs they keep, the numbers they derive and the key order of their JSON. Data goes
 * from a record into an in-memory file storage, through strictJson to text, and back through
 * openStrictJson, so the assertions read the finished document. The guard test has one step more,
 * since makeGuardInput first fills a struct and writeGuardInput then serialises it. No recognition
 * model is loaded; pages are flat rasters on which a test paints only the pixels its case needs.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "bookscan/native/observations/native_observations.h"
#include "bookscan/native/process_documents.h"

using namespace native_observation;
using varnel::bookscan::GeometryGlyphMeasurement;

namespace {

const std::string kHan = "\xE5\x9B\xBD";  // 国

// With the MEMORY flag the name serves only to select JSON by its extension, so nothing reaches
// the disk. Each document takes its own writer.
cv::FileStorage writer() { return cv::FileStorage(".json", cv::FileStorage::WRITE | cv::FileStorage::MEMORY | cv::FileStorage::FORMAT_JSON); }

// Identity-registered measurement whose reference point is the box centre.
GeometryGlyphMeasurement measured(cv::Rect box, double score = 0.95, double error = 0.025) {
  // Reference and box sizes are equal and the warp keeps its default, so the expected point is box
  // origin plus (size - 1) / 2: a 20-pixel box at x 10 gives 10 + 9.5 = 19.5. The default score of
  // 0.95 lies exactly on the accepted side of the field input's limit.
  GeometryGlyphMeasurement m;
  m.found = true;
  m.code = 0x56FD;
  m.box = box;
  m.referenceWidth = box.width;
  m.referenceHeight = box.height;
  m.score = score;
  m.error = error;
  return m;
}

Row textRow(const std::vector<std::string>& characters, double score) {
  // Fields not set here keep their defaults. The band of 100 to 140 matters to the guard test,
  // which derives its expected lo and hi from it; bottom is exclusive.
  Row row;
  row.recognition.characters = characters;
  row.recognition.score = score;
  row.top = 100;
  row.bottom = 140;
  return row;
}

// The reading image shares its pixels with gray, because assigning a cv::Mat copies only the
// header; painting on gray later changes both. Width and height start equal to the raster, and
// tests override them where the two must differ.
Observations page(int width = 400, int height = 300) {
  Observations o;
  o.gray = cv::Mat(height, width, CV_8UC1, cv::Scalar(220));
  o.ink = cv::Mat(height, width, CV_8UC1, cv::Scalar(0));
  o.reading = o.gray;
  o.width = width;
  o.height = height;
  return o;
}

}  // namespace

// Values sit on both sides of each limit: a row score of 0.9 is used and 0.8999 is not, a
// measurement score of 0.95 is used and 0.9499 is not. Seven glyphs remain, three from the first
// row and four from the second.
TEST(FieldInput, SelectsReliableRowsAndGlyphs) {
  Observations o = page();
  Row used = textRow(std::vector<std::string>(10, kHan), 0.9);
  // Box x 0..4 gives reference x (w - 1) / 2 = 2 (dropped); shifted by p3 = 0.0001 it is kept.
  used.measurements = {measured({10, 50, 20, 20}), measured({0, 50, 5, 20}), measured({40, 50, 20, 20}, 0.9499),
                       measured({70, 50, 20, 20}), measured({0, 50, 5, 20})};
  used.measurements[4].warp[3] = 0.0001;
  // Both glyphs have the box of measurement 0, and the output is expected to carry slot 7, the
  // first match. Measurements whose box equals no glyph box get slot -1.
  used.glyphs = {{0x56FD, 7, {10, 50, 20, 20}, 0.99}, {0x56FD, 8, {10, 50, 20, 20}, 0.99}};
  Row rejected = textRow(std::vector<std::string>(10, kHan), 0.8999);
  rejected.measurements = {measured({10, 80, 20, 20})};
  Row second = textRow(std::vector<std::string>(10, kHan), 0.95);
  second.measurements = {measured({10, 10, 20, 20}), measured({30, 10, 20, 20}), measured({50, 10, 20, 20}),
                         measured({70, 10, 20, 20})};
  // Only 3 of the 15 non-space characters are Chinese, a share of 0.2, so the row is left out
  // despite its score of 0.99. The row of two spaces further down has no visible character to take
  // a share of and adds nothing either.
  Row mixed = textRow({kHan, kHan, kHan, " ", "b", "o", "o", "k", "k", "e", "e", "p", "i", "n", "g", "s"}, 0.99);
  mixed.measurements = {measured({10, 200, 20, 20})};
  o.rows = {used, second, rejected, mixed, textRow({" ", " "}, 0.99)};
  o.multicolumn = true;

  cv::FileStorage fs = writer();
  writeFieldInput(o, fs);
  cv::FileStorage in = openStrictJson(strictJson(fs));
  EXPECT_EQ(static_cast<int>(in["width"]), 400);
  EXPECT_EQ(static_cast<int>(in["multicolumn"]), 1);
  const cv::FileNode g = in["glyphs"];
  ASSERT_EQ(g.size(), 7u);
  const struct {
    int row, slot, holdout;
    double x, y;
  } want[] = {{0, 7, 1, 19.5, 59.5},  {0, -1, 0, 79.5, 59.5}, {0, -1, 0, 2.0001, 59.5}, {1, -1, 0, 19.5, 19.5},
              {1, -1, 0, 39.5, 19.5}, {1, -1, 0, 59.5, 19.5}, {1, -1, 1, 79.5, 19.5}};
  for (int i = 0; i < 7; ++i) {
    const cv::FileNode n = g[i];
    // Comparing the keys as a vector fixes their order as well as their names, so reordering the
    // writer's output fails here.
    EXPECT_EQ(std::vector<std::string>(n.keys()), (std::vector<std::string>{"row", "slot", "x", "y", "holdout"}));
    EXPECT_EQ(static_cast<int>(n["row"]), want[i].row) << i;
    EXPECT_EQ(static_cast<int>(n["slot"]), want[i].slot) << i;
    EXPECT_NEAR(static_cast<double>(n["x"]), want[i].x, 1e-9) << i;
    EXPECT_NEAR(static_cast<double>(n["y"]), want[i].y, 1e-9) << i;
    // Row 0 measurement 0 and row 1 measurement 3 ((3 + 2) mod 5) are held out.
    EXPECT_EQ(static_cast<int>(n["holdout"]), want[i].holdout) << i;
  }
}

// The page is declared 600 high over a raster of 300, so raster rows must be scaled by 2 while
// columns keep their scale. This makes a missing or misplaced scale visible in the band limits.
TEST(GuardInput, ThresholdCellsAndBands) {
  Observations o = page(400, 300);
  o.width = 400;
  o.height = 600;  // sy = 2
  cv::FileStorage fs = writer();
  fs << "x_knots" << "[" << 0.0 << 1.0 << "]" << "y_knots" << "[" << 0.0 << 0.5 << 1.0 << "]";
  // The x correction is marked as not applied, so its coefficient 5 must not reach the result and
  // g.x stays empty; the applied y coefficients pass through unchanged.
  fs << "x" << "{" << "applied" << 0 << "coefficients" << "[" << 5.0 << "]" << "}";
  fs << "y" << "{" << "applied" << 1 << "coefficients" << "[" << 1.0 << 2.0 << "]" << "}";
  cv::FileStorage fields = openStrictJson(strictJson(fs));

  // No reliable measurement: 25.
  Row band = textRow({kHan}, 0.99);
  o.rows = {band};
  GuardInput g = makeGuardInput(o, fields.root());
  EXPECT_EQ(g.raw_contrast_threshold, 25.0);
  EXPECT_TRUE(g.x.empty());
  EXPECT_EQ(g.x_knots, (std::vector<double>{0, 1}));
  EXPECT_EQ(g.y, (std::vector<double>{1, 2}));
  ASSERT_EQ(g.rows.size(), 1u);
  // Band limits map pixel centres and add a margin of 3: lo = (100 + 0.5) * 2 - 0.5 - 3 = 197.5.
  // The bottom of 140 is exclusive, so hi starts from row 139: (139 + 0.5) * 2 - 0.5 + 3 = 281.5.
  EXPECT_DOUBLE_EQ(g.rows[0].lo, 197.5);
  EXPECT_DOUBLE_EQ(g.rows[0].hi, 281.5);

  // Contrasts 10, 60, 70, 90 give 32.5: boxes of two gray levels.
  const int contrasts[] = {10, 60, 70, 90};
  Row measuredRow = textRow({kHan}, 0.99);
  for (int i = 0; i < 4; ++i) {
    const cv::Rect r(10 + 30 * i, 10, 20, 20);
    o.gray(r).setTo(200);
    // The upper half is darker than the lower by exactly the listed contrast, and the boxes stand
    // 30 pixels apart at a width of 20, so none disturbs its neighbour.
    o.gray(cv::Rect(r.x, r.y, 20, 10)).setTo(200 - contrasts[i]);
    measuredRow.measurements.push_back(measured(r));
  }
  // Guard cells: 7 and 8 inked pixels, and three tall cells of full contrast.
  Row cells = textRow({kHan}, 0.99);
  // A band of rows 0 to 2 would by itself give a lo clamped to 0. The 197.5 expected below can
  // therefore come only from the cells, whose ink starts at y 100.
  cells.top = 0;
  cells.bottom = 2;
  for (int i = 0; i < 5; ++i) {
    const cv::Rect r(150 + 30 * i, 100, 20, 30);
    o.gray(r).setTo(250);
    o.gray(cv::Rect(r.x, r.y, 20, 15)).setTo(0);
    cells.guardCells.push_back({0x56FD, i, r, 0.9});
  }
  o.ink(cv::Rect(150, 100, 7, 1)).setTo(255);
  o.ink(cv::Rect(180, 100, 8, 1)).setTo(255);
  // These three cells hold 10 x 20 = 200 ink pixels each. With the 8-pixel cell the candidate
  // heights are 1, 20, 20 and 20, so the median is 20 and the height limit 16.4, which only the
  // three tall cells pass.
  for (int i = 2; i < 5; ++i) o.ink(cv::Rect(150 + 30 * i, 100, 10, 20)).setTo(255);
  o.rows = {measuredRow, cells};
  g = makeGuardInput(o, fields.root());
  EXPECT_DOUBLE_EQ(g.raw_contrast_threshold, 32.5);
  ASSERT_EQ(g.rows.size(), 2u);
  // The 1-pixel-high 8-pixel cell is a candidate but falls under 0.82 x the median height.
  ASSERT_EQ(g.rows[1].glyphs.size(), 3u);
  EXPECT_EQ(g.rows[1].glyphs[0].size(), 200u);
  EXPECT_DOUBLE_EQ(g.rows[1].lo, (100 + 0.5) * 2 - 0.5 - 3);
  // A band above the page is clamped to 0.
  EXPECT_EQ(g.rows[0].lo, 197.5);
  // Unclamped, this band would run from 0.5 * 2 - 0.5 - 3 = -2.5 to 399.5 * 2 - 0.5 + 3 = 801.5;
  // the limits stop at 0 and at the last page row, 599.
  Row top = textRow({kHan}, 0.99);
  top.top = 0;
  top.bottom = 400;
  o.rows = {top};
  g = makeGuardInput(o, fields.root());
  EXPECT_EQ(g.rows[0].lo, 0.0);
  EXPECT_EQ(g.rows[0].hi, 599.0);

  cv::FileStorage out = writer();
  writeGuardInput(g, out);
  cv::FileStorage back = openStrictJson(strictJson(out));
  EXPECT_EQ(std::vector<std::string>(back.root().keys()),
            (std::vector<std::string>{"width", "height", "x_knots", "y_knots", "x", "y", "raw_contrast_threshold", "rows"}));
  EXPECT_EQ(static_cast<double>(back["rows"][0]["hi"]), 599.0);

  // Fields with a single y knot and no x knots must raise an error instead of yielding a partly
  // filled guard input.
  cv::FileStorage bad = writer();
  bad << "y_knots" << "[" << 1.0 << "]";
  cv::FileStorage badFields = openStrictJson(strictJson(bad));
  EXPECT_THROW(makeGuardInput(o, badFields.root()), std::runtime_error);
}

TEST(SurfaceInput, LayoutCheck) {
  // Each page also gets one numeric row, so the counts are checked with a page number present. A
  // foreign row holds its whole text as one element of the character list.
  const auto withRows = [](int chinese, int foreign, const std::string& foreignText) {
    Observations o = page();
    for (int i = 0; i < chinese; ++i) o.rows.push_back(textRow(std::vector<std::string>(8, kHan), 0.95));
    for (int i = 0; i < foreign; ++i) o.rows.push_back(textRow({foreignText}, 0.95));
    Row number = textRow({"1", "2"}, 0.9);
    number.numeric = true;
    o.rows.push_back(number);
    return o;
  };
  // An empty string means the page was accepted. The writer is new for each call, so output begun
  // before an error cannot leak into the next case.
  const auto error = [](const Observations& o) -> std::string {
    cv::FileStorage fs = writer();
    try {
      writeSurfaceInput(o, 1, fs);
    } catch (const std::runtime_error& e) {
      return e.what();
    }
    return "";
  };
  const std::string mixed = "mixed table/multiple-field layout requires a separate geometry model";
  // The cases come in pairs around a limit: four body rows fail and five pass; 3 foreign rows of
  // 10 fail and 2 pass. ISBN has only four letters, fewer than the accepted "Letters", so those
  // rows are stopped on other grounds than letter count: 5 of 25 fail and 4 pass.
  EXPECT_EQ(error(withRows(4, 0, "")), "too little reliable body text");
  EXPECT_EQ(error(withRows(5, 0, "")), "");
  EXPECT_EQ(error(withRows(7, 3, "Something")), mixed);
  EXPECT_EQ(error(withRows(8, 2, "Something")), "");
  EXPECT_EQ(error(withRows(20, 5, "ISBN 978-7")), mixed);
  EXPECT_EQ(error(withRows(21, 4, "ISBN 978-7")), "");
  EXPECT_EQ(error(withRows(7, 3, "Letters")), "");  // 7 letters are not foreign-script text
}

TEST(SurfaceInput, WritesRowsWithEscapedText) {
  Observations o = page();
  o.threshold = 141;
  o.em = 30.5;
  // Five body rows are the least that passes the layout check; with fewer the writer would throw
  // before any text is written.
  for (int i = 0; i < 5; ++i) o.rows.push_back(textRow(std::vector<std::string>(8, kHan), 0.95));
  o.rows[2].recognition.characters = {kHan, "\"", "\t", "\\", kHan, kHan, kHan, kHan};
  o.rows[2].proposal = 7;
  o.rows[2].glyphs = {{0x56FD, 0, {1, 2, 3, 4}, 0.99}};
  o.rows[2].fontPoints = {{5.5, 6.5, {1, 2, 3, 4}, 0x56FD, {1, 0, 0, 1}}};
  cv::FileStorage fs = writer();
  writeSurfaceInput(o, -1, fs);
  const std::string text = strictJson(fs);
  EXPECT_NE(text.find("\\\"\\u0009\\\\"), std::string::npos) << text;
  cv::FileStorage in = openStrictJson(text);
  EXPECT_EQ(std::vector<std::string>(in.root().keys()),
            (std::vector<std::string>{"threshold", "em", "side", "frozen_axes", "preserve_heading", "rows"}));
  EXPECT_EQ(static_cast<int>(in["side"]), -1);
  const cv::FileNode row = in["rows"][2];
  EXPECT_EQ(std::vector<std::string>(row.keys()),
            (std::vector<std::string>{"row", "proposal", "top", "bottom", "left", "right", "centre", "text", "score",
                                      "numeric", "font_points", "ink_boxes"}));
  EXPECT_EQ(static_cast<std::string>(row["text"]), kHan + "\"\t\\" + kHan + kHan + kHan + kHan);
  EXPECT_EQ(static_cast<int>(row["proposal"]), 7);
  // An ink box is written as x, y, width, height, so index 3 of {1, 2, 3, 4} is the height.
  EXPECT_EQ(static_cast<int>(row["ink_boxes"][0][3]), 4);
  EXPECT_EQ(static_cast<double>(row["font_points"][0]["y"]), 6.5);
}

// The declared size of 999 x 888 contradicts the 320 x 200 raster on purpose: the diagnostic must
// report the raster. Empty lists must still appear as sequences, both inside a row and for a page
// without rows, so that a reader can iterate without testing for the key.
TEST(Diagnostic, SizeFromGrayAndEmptyLists) {
  Observations o = page(320, 200);
  o.width = 999;
  o.height = 888;
  Row row = textRow({kHan}, 0.9);
  row.measurements = {measured({1, 2, 3, 4})};
  o.rows = {row, textRow({}, 0)};
  cv::FileStorage fs = writer();
  writeDiagnostic(o, fs);
  cv::FileStorage in = openStrictJson(strictJson(fs));
  EXPECT_EQ(static_cast<int>(in["width"]), 320);
  EXPECT_EQ(static_cast<int>(in["height"]), 200);
  const cv::FileNode empty = in["rows"][1];
  for (const char* key : {"glyphs", "font_points", "measurements"}) {
    EXPECT_TRUE(empty[key].isSeq()) << key;
    EXPECT_EQ(empty[key].size(), 0u) << key;
  }
  EXPECT_EQ(in["rows"][0]["measurements"][0]["pose"].size(), 6u);

  Observations none = page(10, 10);
  cv::FileStorage fs2 = writer();
  writeDiagnostic(none, fs2);
  cv::FileStorage in2 = openStrictJson(strictJson(fs2));
  EXPECT_TRUE(in2["rows"].isSeq());
  EXPECT_EQ(in2["rows"].size(), 0u);
}
