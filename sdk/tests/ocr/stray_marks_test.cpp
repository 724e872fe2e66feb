// Pages read with a Chinese model beside the English one, as the program
// reads them when its interface is Chinese: dashes, bullets, a caret and a
// star between English words are no Chinese characters, while Chinese
// printed on the same page is.

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <opencv2/imgproc.hpp>

#include "folica/folica.h"
#include "ocr_fixture.h"
#include "support/text_render.h"

namespace {

using namespace folica_test;
using nlohmann::json;

// Code points of the CJK blocks the Chinese model writes, U+3000..U+9FFF
// (punctuation such as 。, kana, han) and the full-width forms.
bool holdsCjk(const std::string& s) {
  for (size_t i = 0; i + 2 < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0xE3 && c <= 0xE9) return true;
    if (c == 0xEF && static_cast<unsigned char>(s[i + 1]) >= 0xBC) return true;
  }
  return false;
}

// The words a person would search the text for: blank-separated, without
// the punctuation at their ends, holding a letter or a digit; a word glued
// to a mark is another word.
std::vector<std::string> searchableWords(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) {
    size_t a = 0, b = w.size();
    while (a < b && std::ispunct(static_cast<unsigned char>(w[a]))) ++a;
    while (b > a && std::ispunct(static_cast<unsigned char>(w[b - 1]))) --b;
    w = w.substr(a, b - a);
    if (std::any_of(w.begin(), w.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
      words.push_back(w);
  }
  return words;
}

double recall(const std::vector<std::string>& truth, const std::string& text) {
  std::map<std::string, int> read;
  for (const auto& w : searchableWords(text)) ++read[w];
  size_t found = 0;
  for (const auto& w : truth) found += read[w]-- > 0 ? 1 : 0;
  return static_cast<double>(found) / static_cast<double>(truth.size());
}

struct Read {
  std::string text;
  json page;
};

Read readPage(const cv::Mat& page, const char* language) {
  auto image = imageOf(page);
  auto options = folica_create_default_ocr_analysis_options();
  options.language = language;
  folica_ocr_page* out = nullptr;
  Read read;
  if (folica_ocr_analyze_image(image.get(), &options, &out) != 0 || !out) return read;
  read.text = folica_ocr_page_text(out);
  read.page = json::parse(folica_ocr_page_json(out));
  folica_free_ocr_page(out);
  return read;
}

// One line of a page: runs of English and of Chinese, each in its face.
struct Run {
  bool chinese;
  const char* text;
};
using Line = std::vector<Run>;

cv::Mat pageOf(const std::vector<Line>& lines, const char* latinFace, const char* chineseFace, int pixels,
               double blur) {
  TextRenderer latin(latinFace);
  TextRenderer chinese(chineseFace);
  cv::Mat page(static_cast<int>(lines.size()) * pixels * 2 + pixels * 3, pixels * 26, CV_8UC1, cv::Scalar(238));
  int baseline = 2 * pixels;
  for (const auto& line : lines) {
    int x = 2 * pixels;
    for (const auto& run : line) x = (run.chinese ? chinese : latin).draw(page, run.text, {x, baseline}, pixels);
    baseline += 2 * pixels;
  }
  // A camera's picture of print is soft.
  if (blur > 0) cv::GaussianBlur(page, page, {0, 0}, blur);
  return page;
}

// English lines with marks (bullets, dashes, a rule, a caret, a star) that
// read as 。, 一 and 人 under a Chinese model; the bullets also read glued to
// the words beside them.
const std::vector<Line> kMarkedEnglish = {
    {{false, "HOME \u2022 GARDEN \u2022 KITCHEN"}},
    {{false, "The hotel \u2014 open all year \u2014 has rooms."}},
    {{false, "Breakfast | Lunch | Dinner"}},
    {{false, "\u2022 Wifi in every room"}},
    {{false, "Prices ^ rates \u2605 offers"}},
};

// Dashes on the text's line holding `word`.
int dashesOnLineOf(const std::string& text, const std::string& word) {
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.find(word) == std::string::npos) continue;
    int dashes = 0;
    for (const char* dash : {"\u2014", "\u2013", "-"})
      for (size_t at = line.find(dash); at != std::string::npos; at = line.find(dash, at + 1)) ++dashes;
    return dashes;
  }
  return 0;
}

using StrayMarks = OcrTest;

TEST_F(StrayMarks, MarksAmongEnglishWordsAreNotReadAsChinese) {
  std::vector<std::string> truth;
  for (const auto& line : kMarkedEnglish)
    for (const auto& w : searchableWords(line[0].text)) truth.push_back(w);
  struct Case {
    const char* face;
    int pixels;
    double blur;
  } cases[] = {{"DejaVu Sans", 28, 0.0},
               {"DejaVu Sans", 20, 1.0},
               {"DejaVu Serif", 28, 1.0},
               {"DejaVu Sans Condensed", 20, 0.0},
               {"DejaVu Sans:bold", 36, 1.6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.face << " " << c.pixels << " px, blur " << c.blur);
    const cv::Mat page = pageOf(kMarkedEnglish, c.face, "WenQuanYi Zen Hei", c.pixels, c.blur);
    const Read english = readPage(page, "English");
    const double englishAlone = recall(truth, english.text);
    for (const char* language : {"ChinesePRC,English", "English+ChinesePRC"}) {
      SCOPED_TRACE(language);
      const Read read = readPage(page, language);
      EXPECT_FALSE(holdsCjk(read.text)) << read.text;
      for (const auto& w : read.page["words"]) {
        EXPECT_FALSE(holdsCjk(w["text"].get<std::string>())) << w["text"];
      }
      EXPECT_GE(recall(truth, read.text), englishAlone) << read.text;
      // A dash read as 一 is read again as the English model reads it.
      EXPECT_GE(dashesOnLineOf(read.text, "hotel"), dashesOnLineOf(english.text, "hotel")) << read.text;
    }
  }
}

// The same marks beside Chinese words on English lines and beside lines of
// Chinese: the marks go, every Chinese character stays, down to a lone 人
// between two English words, the full stop after an English word that ends
// a Chinese line and the comma glued to one.
TEST_F(StrayMarks, ChineseOnTheSamePageIsKept) {
  const std::vector<Line> lines = {
      {{false, "HOME \u2022 GARDEN \u2022 KITCHEN"}},
      {{false, "The word "}, {true, "中国"}, {false, " means China"}},
      {{false, "Prices ^ rates \u2605 offers"}},
      {{false, "Price "}, {true, "价格"}, {false, " list and "}, {true, "人"}, {false, " people"}},
      {{false, "The hotel \u2014 open all year \u2014 has rooms."}},
      {{true, "今天天气很好，我们去公园散步。"}},
      {{true, "文字识别模型在本机上运行"}},
      {{true, "这台电脑装的是"}, {false, " Linux"}, {true, "。"}},
      {{true, "请打开"}, {false, " README "}, {true, "文件，"}, {false, "then"}, {true, "运行。"}},
  };
  // Read without blanks.
  const char* chinese[] = {"word中国means", "价格list", "and人people", "今天天气很好，我们去公园散步。",
                           "文字识别模型在本机上运行", "装的是Linux。", "README文件"};
  struct Case {
    const char* face;
    int pixels;
    double blur;
    const char* also;  // read on this face's page too (WenQuanYi's full-width comma reads as a plain one)
  } cases[] = {{"WenQuanYi Zen Hei", 20, 0.0, nullptr},
               {"WenQuanYi Zen Hei", 36, 0.0, nullptr},
               {"Noto Serif CJK SC", 20, 1.2, "文件，then运行。"},
               {"Noto Serif CJK SC", 28, 0.0, "文件，then运行。"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.face << " " << c.pixels << " px, blur " << c.blur);
    const cv::Mat page = pageOf(lines, "DejaVu Sans", c.face, c.pixels, c.blur);
    const Read read = readPage(page, "ChinesePRC,English");
    std::string flat = read.text;
    flat.erase(std::remove_if(flat.begin(), flat.end(), [](char ch) { return ch == ' ' || ch == '\n'; }), flat.end());
    for (const char* expected : chinese)
      EXPECT_NE(flat.find(expected), std::string::npos) << expected << " in " << read.text;
    if (c.also) {
      EXPECT_NE(flat.find(c.also), std::string::npos) << c.also << " in " << read.text;
    }
    std::istringstream in(read.text);
    for (std::string line; std::getline(in, line);) {
      for (const char* marked : {"HOME", "Prices", "hotel"}) {
        if (line.find(marked) != std::string::npos) {
          EXPECT_FALSE(holdsCjk(line)) << line;
        }
      }
    }
    // The text put together again without the marks keeps tesseract's
    // spacing: no blank between two Chinese characters.
    EXPECT_NE(read.text.find("今天天气很好"), std::string::npos) << read.text;
  }
}

}  // namespace
