#include <limits>

#include <nlohmann/json.hpp>
#include <opencv2/imgproc.hpp>

#include "folica/folica.h"
#include "ocr/page_json.h"
#include "ocr_fixture.h"
#include "support/text_render.h"

namespace {

using namespace folica::ocr;
using nlohmann::json;

Page synthesisedPage() {
  Page p;
  p.width = 640;
  p.height = 480;
  p.rotation_clockwise = 90;
  p.text = "Total 合计\n";
  p.language = "eng+chi_sim";
  p.status = "needs_review";
  Word w;
  w.text = "合计";
  w.confidence = 91.23456573486328f;
  w.block_id = 1;
  w.paragraph_id = 2;
  w.line_id = 3;
  w.box = {Point{10, 12}, Point{60.5, 12}, Point{60.5, 30}, Point{10, 30}};
  p.words = {w};
  Table t;
  t.rows = 2;
  t.columns = 3;
  t.corners = {Point{1, 2}, Point{3, 4}, Point{5, 6}, Point{7, std::numeric_limits<double>::infinity()}};
  Cell c;
  c.row = 1;
  c.column = 2;
  c.row_span = 1;
  c.column_span = 1;
  c.text = "a\nb";
  c.confidence = -1;
  c.reasons = {"weak_or_broken_border"};
  t.cells = {c};
  Word outside = w;
  outside.text = "x\"y";
  t.outside_words = {outside};
  t.column_widths = {112.5, 80, 0.1};
  t.row_heights = {30, 31};
  t.warnings = {"largest_ruled_table_only_no_borderless_or_nested_tables"};
  p.table = t;
  p.warnings = {"Orientation confidence too low; retained input orientation."};
  p.timings_ms = {{"total", 12.5}, {"ocr", 3}, {"grid", 0.25}};
  return p;
}

TEST(PageJson, FieldByField) {
  const Page page = synthesisedPage();
  const std::string text = serialize(page);
  EXPECT_EQ(text, serialize(page)) << "serialising twice differs";
  EXPECT_EQ(text.find(' ' + std::string("\"")), std::string::npos) << "not compact";
  EXPECT_EQ(text.find('\n'), std::string::npos);

  const json j = json::parse(text);
  std::vector<std::string> keys;
  for (const auto& [k, v] : j.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"engine", "height", "language", "rotation_clockwise", "schema_version",
                                            "status", "table", "text", "timings_ms", "warnings", "width", "words"}));
  EXPECT_EQ(j["engine"], "tesseract");
  EXPECT_EQ(j["height"], 480);
  EXPECT_EQ(j["width"], 640);
  EXPECT_EQ(j["language"], "eng+chi_sim");
  EXPECT_EQ(j["rotation_clockwise"], 90);
  EXPECT_EQ(j["schema_version"], 1);
  EXPECT_EQ(j["status"], "needs_review");
  EXPECT_EQ(j["text"], "Total 合计\n");
  EXPECT_EQ(j["warnings"], json::array({"Orientation confidence too low; retained input orientation."}));
  EXPECT_EQ(j["timings_ms"], json({{"grid", 0.25}, {"ocr", 3.0}, {"total", 12.5}}));

  const json& w = j["words"][0];
  EXPECT_EQ(w.size(), 6u);
  EXPECT_EQ(w["block_id"], 1);
  EXPECT_EQ(w["paragraph_id"], 2);
  EXPECT_EQ(w["line_id"], 3);
  EXPECT_EQ(w["text"], "合计");

  const json& t = j["table"];
  std::vector<std::string> tableKeys;
  for (const auto& [k, v] : t.items()) tableKeys.push_back(k);
  EXPECT_EQ(tableKeys, (std::vector<std::string>{"cells", "column_widths", "columns", "corners", "outside_words",
                                                 "row_heights", "rows", "warnings"}));
  EXPECT_EQ(t["rows"], 2);
  EXPECT_EQ(t["columns"], 3);
  EXPECT_TRUE(t["corners"][3][1].is_null()) << "a coordinate that is not finite is null";
  EXPECT_EQ(t["column_widths"], json::array({112.5, 80.0, 0.1}));
  EXPECT_EQ(t["outside_words"][0]["text"], "x\"y");
  const json& c = t["cells"][0];
  EXPECT_EQ(c.size(), 8u);
  EXPECT_EQ(c["row"], 1);
  EXPECT_EQ(c["column"], 2);
  EXPECT_EQ(c["row_span"], 1);
  EXPECT_EQ(c["column_span"], 1);
  EXPECT_EQ(c["text"], "a\nb");
  EXPECT_EQ(c["confidence"].get<double>(), -1.0);
  EXPECT_EQ(c["reasons"], json::array({"weak_or_broken_border"}));

  // Number and text formats of the document itself.
  for (const char* fragment :
       {R"("box":[[10.0,12.0],[60.5,12.0],[60.5,30.0],[10.0,30.0]])", R"("confidence":91.23456573486328)",
        R"("text":"合计")", R"("confidence":-1.0)", R"([7.0,null])", R"("x\"y")", R"("a\nb")"})
    EXPECT_NE(text.find(fragment), std::string::npos) << fragment << " not in " << text;

  Page noTable = page;
  noTable.table.reset();
  EXPECT_NE(serialize(noTable).find(R"("table":null)"), std::string::npos);
}

TEST(PageJson, InvalidUtf8IsAnError) {
  Page page;
  page.text = "bad \xC3";
  EXPECT_THROW(serialize(page), std::exception);
}

using TableMode = folica_test::OcrTest;

TEST_F(TableMode, RecognisedTableThroughTheFlatFunctions) {
  cv::Mat page(520, 900, CV_8UC1, cv::Scalar(255));
  const int xs[] = {60, 330, 600, 840};
  const int ys[] = {60, 180, 300, 420};
  // Thin rules, as tesseract reads thick-ruled cells poorly in sparse mode.
  for (int y : ys) cv::line(page, {xs[0], y}, {xs[3], y}, cv::Scalar(0), 1);
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 3; ++r)
      if (!(c == 1 && r == 0)) cv::line(page, {xs[c], ys[r]}, {xs[c], ys[r + 1]}, cv::Scalar(0), 1);
  folica_test::TextRenderer latin("DejaVu Sans");
  latin.draw(page, "Sales Report", {80, 135}, 28);
  latin.draw(page, "Region", {640, 135}, 34);
  latin.draw(page, "North", {90, 255}, 34);
  latin.draw(page, "Winter", {360, 255}, 34);
  latin.draw(page, "Eleven", {630, 255}, 34);
  latin.draw(page, "South", {90, 375}, 34);
  auto image = folica_test::imageOf(page);
  auto options = folica_create_default_ocr_analysis_options();
  options.language = "eng";
  options.table_mode = 1;
  folica_ocr_page* analysed = nullptr;
  ASSERT_EQ(folica_ocr_analyze_image(image.get(), &options, &analysed), 0);
  const json j = json::parse(folica_ocr_page_json(analysed));
  ASSERT_FALSE(j["table"].is_null()) << j.dump();
  const json& t = j["table"];
  EXPECT_EQ(t["rows"], 3);
  EXPECT_EQ(t["columns"], 3);
  EXPECT_EQ(t["cells"].size(), 8u);
  std::map<std::pair<int, int>, std::string> texts;
  for (const auto& cell : t["cells"]) texts[{cell["row"], cell["column"]}] = cell["text"];
  EXPECT_EQ(texts[std::make_pair(0, 0)], "Sales Report");
  EXPECT_EQ(t["cells"][0]["column_span"], 2);
  EXPECT_EQ(texts[std::make_pair(0, 2)], "Region");
  EXPECT_EQ(texts[std::make_pair(1, 0)], "North");
  EXPECT_EQ(texts[std::make_pair(1, 1)], "Winter");
  EXPECT_EQ(texts[std::make_pair(1, 2)], "Eleven");
  EXPECT_EQ(texts[std::make_pair(2, 0)], "South");
  EXPECT_EQ(texts[std::make_pair(2, 2)], "");
  for (const char* key : {"grid", "assignment", "total", "orientation"}) EXPECT_TRUE(j["timings_ms"].contains(key));
  EXPECT_TRUE(j["status"] == "ok" || j["status"] == "needs_review");

  folica_test::TempDir dir;
  const std::string xlsx = (dir.path() / "tables.xlsx").string();
  const folica_ocr_page* pages[] = {analysed};
  EXPECT_EQ(folica_ocr_pages_to_table_xlsx(pages, 1, xlsx.c_str()), 0);
  EXPECT_TRUE(std::filesystem::exists(xlsx));
  folica_free_ocr_page(analysed);

  // A page analysed without table mode cannot be exported as a table.
  options.table_mode = 0;
  ASSERT_EQ(folica_ocr_analyze_image(image.get(), &options, &analysed), 0);
  EXPECT_TRUE(json::parse(folica_ocr_page_json(analysed))["table"].is_null());
  const folica_ocr_page* plain[] = {analysed};
  EXPECT_EQ(folica_ocr_pages_to_table_xlsx(plain, 1, xlsx.c_str()), -7003);
  const folica_ocr_page* withNull[] = {nullptr};
  EXPECT_EQ(folica_ocr_pages_to_table_xlsx(withNull, 1, xlsx.c_str()), -1);
  EXPECT_EQ(folica_ocr_pages_to_table_xlsx(plain, 0, xlsx.c_str()), -1);
  EXPECT_EQ(folica_ocr_pages_to_table_xlsx(plain, 1, ""), -1);
  folica_free_ocr_page(analysed);
}

}  // namespace
