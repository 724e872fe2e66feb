#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <string>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "imaging/watermark_renderer.h"
#include "imaging_test_util.h"
#include "support/log_capture.h"
#include "platform/font_locator.h"

using namespace imaging_test;
using folica::WatermarkRenderer;

namespace {

std::string dejaVuSans() {
  char path[1024];
  EXPECT_EQ(folica_resolve_font_path("DejaVu Sans", path, sizeof path), 1);
  return path;
}

// The bounding box of every pixel that differs from the untouched page.
cv::Rect changedBox(const cv::Mat& before, const cv::Mat& after) {
  cv::Mat diff;
  cv::absdiff(before, after, diff);
  if (diff.channels() > 1) cv::cvtColor(diff, diff, diff.channels() == 4 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGR2GRAY);
  std::vector<cv::Point> points;
  cv::findNonZero(diff > 0, points);
  return points.empty() ? cv::Rect() : cv::boundingRect(points);
}

bool inside(const cv::Rect& inner, const cv::Rect& outer) { return (inner & outer) == inner; }

class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/folica-watermark-XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

TEST(WatermarkUtf8, DecodesWithoutReadingPastTheEnd) {
  const char bytes[] = "\xC3\xA9";
  struct Case {
    std::string text;
    std::vector<int> expected;
  } cases[] = {
      {"A", {0x41}},
      {"\xE2\x82\xAC", {0x20AC}},
      {"\xF0\x9F\x98\x80", {0x1F600}},
      {"\x80", {}},
      {"\xF8" "A\xBF", {0x41}},
      {"\xC3", {0xC0}},
      // The byte after the text's end must not be read: 0xC0, not 0xE9.
      {std::string(bytes, 1), {0xC0}},
      {"\xE4\xB8", {0x4E00}},
      {"\xF0\x9F", {0x1F000}},
      {"\xE4\xB8\xAD\xE6\x96\x87", {0x4E2D, 0x6587}},
  };
  for (const Case& c : cases) EXPECT_EQ(WatermarkRenderer::decodeUtf8(c.text), c.expected) << c.text;
}

TEST(WatermarkRenderer, LoadsFontsAndMeasures) {
  WatermarkRenderer r;
  EXPECT_FALSE(r.loadFont(nullptr));
  EXPECT_FALSE(r.loadFont("/nonexistent/font.ttf"));
  TempDir dir;
  { std::ofstream(dir.file("empty.ttf")); }
  { std::ofstream(dir.file("junk.ttf")) << "this is not a font file at all, just text"; }
  EXPECT_FALSE(r.loadFont(dir.file("empty.ttf").c_str()));
  EXPECT_FALSE(r.loadFont(dir.file("junk.ttf").c_str()));
  EXPECT_FALSE(r.loaded());
  EXPECT_EQ(r.measureText("abc", 24), (std::pair<int, int>(0, 0)));
  EXPECT_TRUE(r.renderText("abc", 24, cv::Scalar(255, 255, 255), 1.0f).empty());

  // A collection's first font is used.
  WatermarkRenderer cjk;
  ASSERT_TRUE(cjk.loadFont(folica_get_default_font_path()));
  EXPECT_GT(cjk.renderGlyph(0x4E2D, 24).width, 0);  // 中

  ASSERT_TRUE(r.loadFont(dejaVuSans().c_str()));
  const auto [w, h] = r.measureText("HI", 24);
  EXPECT_GE(h, 23);
  EXPECT_LE(h, 24);
  EXPECT_EQ(w, r.renderGlyph('H', 24).advance + r.renderGlyph('I', 24).advance);
  // Bitmaps run top down from the glyph's top, above the baseline: a T has
  // its bar in the first row and only its stem in the last.
  const WatermarkRenderer::GlyphBitmap t = r.renderGlyph('T', 24);
  ASSERT_GT(t.height, 10);
  EXPECT_LT(t.yOffset, -10);
  EXPECT_LE(t.yOffset + t.height, 1);
  auto inked = [&](int row) {
    return std::count_if(t.pixels.begin() + row * t.width, t.pixels.begin() + (row + 1) * t.width,
                         [](uint8_t c) { return c > 128; });
  };
  EXPECT_GT(std::max(inked(0), inked(1)), 3 * inked(t.height - 1));

  // A code point without a glyph counts with glyph 0's advance but draws
  // nothing and takes no room when drawn.
  const int missing = 0x10FFFD;
  EXPECT_EQ(r.renderGlyph(missing, 24).advance, 0);
  const int notdef = r.renderGlyph(0, 24).advance;
  ASSERT_GT(notdef, 0);
  const std::string withMissing = "H\xF4\x8F\xBF\xBDI";
  EXPECT_EQ(r.measureText(withMissing, 24).first, r.measureText("HI", 24).first + notdef);
  const cv::Mat a = r.renderText(withMissing, 24, cv::Scalar(255, 255, 255), 1.0f);
  const cv::Mat b = r.renderText("HI", 24, cv::Scalar(255, 255, 255), 1.0f);
  EXPECT_TRUE(same(a(cv::Rect(0, 0, b.cols, b.rows)), b));
  EXPECT_EQ(cv::countNonZero(a(cv::Rect(b.cols, 0, a.cols - b.cols, a.rows)).reshape(1) > 0), 0);
}

std::vector<unsigned char> fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Damaged copies of a real font: cut short anywhere, or with the table
// directory's offsets and lengths pointing past the end of the file.
TEST(WatermarkRenderer, DamagedFontsNeverCrashAndFallBackToTheDefaultFont) {
  const std::vector<unsigned char> font = fileBytes(dejaVuSans());
  ASSERT_GT(font.size(), 10000u);
  struct Case {
    std::string what;
    std::vector<unsigned char> bytes;
  };
  std::vector<Case> cases;
  for (size_t cut : {size_t{4}, size_t{12}, size_t{13}, size_t{100}, size_t{1000}, font.size() / 3, font.size() / 2,
                     font.size() - 1})
    cases.push_back({"cut to " + std::to_string(cut), std::vector<unsigned char>(font.begin(), font.begin() + cut)});
  const size_t tables = static_cast<size_t>(font[4]) << 8 | font[5];
  ASSERT_GT(tables, 5u);
  for (size_t t = 0; t < tables; ++t) {
    const size_t entry = 12 + 16 * t;
    const std::string tag(font.begin() + static_cast<long>(entry), font.begin() + static_cast<long>(entry) + 4);
    std::vector<unsigned char> offset = font;
    for (int k = 8; k < 12; ++k) offset[entry + k] = 0x7F;  // offset far beyond the file
    cases.push_back({tag + " offset past the end", offset});
    std::vector<unsigned char> length = font;
    for (int k = 12; k < 16; ++k) length[entry + k] = 0xFF;  // length beyond the file
    cases.push_back({tag + " length past the end", length});
    // The table's body overwritten: every count and offset in it is junk.
    std::vector<unsigned char> body = font;
    const size_t at = static_cast<size_t>(font[entry + 8]) << 24 | static_cast<size_t>(font[entry + 9]) << 16 |
                      static_cast<size_t>(font[entry + 10]) << 8 | font[entry + 11];
    for (size_t k = at; k < std::min(at + 64, body.size()); ++k) body[k] = 0xFF;
    cases.push_back({tag + " body overwritten", body});
  }

  TempDir dir;
  const cv::Mat page(120, 320, CV_8UC3, cv::Scalar(90, 90, 90));
  ImagePtr in = makeImage(page, FOLICA_PIXEL_BGR);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WatermarkRenderer r;
    const bool loaded = r.loadFontFromMemory(c.bytes.data(), static_cast<int>(c.bytes.size()));
    if (loaded) {
      // Whatever the damaged font still yields is drawn or left out, in bounds.
      const cv::Mat text = r.renderText("Wm \xE4\xB8\xAD 0123 AVAW", 40, cv::Scalar(255, 255, 255), 1.0f);
      EXPECT_TRUE(text.empty() || text.type() == CV_8UC4);
    }
    const std::string path = dir.file("damaged.ttf");
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
    }
    folica_test::LogCapture log;
    folica_watermark_config config = folica_create_default_watermark_config("Watermark");
    config.font_path = path.c_str();
    config.position = 5;
    ImagePtr out(folica_watermark_image(in.get(), &config));
    ASSERT_NE(out, nullptr);
    if (!loaded) {
      EXPECT_TRUE(log.contains("Font unusable, default font used instead"));
      EXPECT_FALSE(same(pixels(out.get()), page));  // drawn in the default font
    }
  }
}

// The expected top-left of a grid cell, written out from the placement rule.
cv::Point cell(int position, cv::Size image, cv::Size box, int m) {
  const int W = image.width, H = image.height, w = box.width, h = box.height;
  const int cx = (W - w) / 2, cy = (H - h) / 2, rx = W - m - w, by = H - m - h;
  const std::map<int, cv::Point> cells = {{1, {m, m}},   {2, {cx, m}},   {3, {rx, m}},
                                          {4, {m, cy}},  {5, {cx, cy}},  {6, {rx, cy}},
                                          {7, {m, by}},  {8, {cx, by}},  {9, {rx, by}}};
  auto it = cells.find(position);
  return it == cells.end() ? cv::Point(m, m) : it->second;
}

TEST(TextWatermark, DefaultConfigPlacesTextBottomRight) {
  const folica_watermark_config c = folica_create_default_watermark_config("ABC");
  EXPECT_EQ(c.type, 0);
  EXPECT_EQ(c.font_path, nullptr);
  EXPECT_EQ(c.font_size, 24.0);
  EXPECT_EQ(c.style, 0);
  EXPECT_EQ(c.position, 9);
  EXPECT_EQ(c.rotation, 0);
  EXPECT_EQ(c.margin, 20);
  EXPECT_EQ(c.image_path, nullptr);
  EXPECT_EQ(c.image_scale, 0.15);
  EXPECT_EQ(std::vector<int>(c.color, c.color + 4), (std::vector<int>{255, 255, 255, 255}));

  WatermarkRenderer r;
  ASSERT_TRUE(r.loadFont(folica_get_default_font_path()));
  const auto [tw, th] = r.measureText("ABC", 24);
  const cv::Mat page(1080, 1920, CV_8UC3, cv::Scalar(90, 90, 90));
  ImagePtr in = makeImage(page, FOLICA_PIXEL_BGR);
  const cv::Mat out = pixels(ImagePtr(folica_watermark_image(in.get(), &c)).get());
  ASSERT_FALSE(out.empty());
  const cv::Rect box(1920 - 20 - tw, 1080 - 20 - th, tw, th);
  const cv::Rect ink = changedBox(page, out);
  EXPECT_TRUE(inside(ink, box)) << ink << " outside " << box;
  EXPECT_GE(ink.br().x, box.br().x - 4);
  EXPECT_GE(ink.width, tw - 6);
  // Opaque white: fully covered pixels are exactly white.
  cv::Mat white;
  cv::inRange(out(box), cv::Scalar(255, 255, 255), cv::Scalar(255, 255, 255), white);
  EXPECT_GT(cv::countNonZero(white), 20);
}

TEST(TextWatermark, SizeAndMarginScaleWithWideImages) {
  const std::string font = dejaVuSans();
  WatermarkRenderer r;
  ASSERT_TRUE(r.loadFont(font.c_str()));
  struct Case {
    int width, height;
    double fontSize;
    int margin, position;
    float expectSize;
    int expectMargin;
  } cases[] = {
      {1920, 1080, 24, 20, 9, 24, 20},  {3840, 2160, 24, 20, 9, 48, 20}, {3840, 2160, 24, 5, 9, 48, 20},
      {1920, 1080, 24, 5, 9, 24, 10},   {1920, 1080, 0, 20, 3, 24, 20},  {1920, 1080, -3, 20, 7, 24, 20},
      {800, 600, 30, 40, 1, 30, 40},    {3840, 2160, 24, 5, 1, 48, 20},  {1920, 1080, 24, 20, 12, 24, 20},
      {1920, 1080, 24, 20, 5, 24, 20},  {1920, 1080, 24, 20, 2, 24, 20}, {1920, 1080, 24, 20, 8, 24, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " size " << c.fontSize << " margin " << c.margin << " position "
                                    << c.position);
    folica_watermark_config config = folica_create_default_watermark_config("Hxg");
    config.font_path = font.c_str();
    config.font_size = c.fontSize;
    config.margin = c.margin;
    config.position = c.position;
    const cv::Mat page(c.height, c.width, CV_8UC3, cv::Scalar(90, 90, 90));
    ImagePtr in = makeImage(page, FOLICA_PIXEL_BGR);
    const cv::Mat out = pixels(ImagePtr(folica_watermark_image(in.get(), &config)).get());
    ASSERT_FALSE(out.empty());
    const auto [tw, th] = r.measureText("Hxg", c.expectSize);
    const cv::Point at = cell(c.position, page.size(), {tw, th}, c.expectMargin);
    const cv::Rect box(at, cv::Size(tw, th));
    const cv::Rect ink = changedBox(page, out);
    EXPECT_TRUE(inside(ink, box)) << ink << " outside " << box;
    // The ink spans most of the box: the size really is the expected one.
    EXPECT_GE(ink.width, tw * 85 / 100);
    EXPECT_GE(ink.height, th * 2 / 3);
  }
}

// A fully covered pixel of each colour and style on a white page.
TEST(TextWatermark, StyleColoursOnWhite) {
  const std::string font = dejaVuSans();
  struct Case {
    uint8_t r, g, b;
    int style;
    cv::Vec3b expected;  // blue, green, red
  } cases[] = {
      {255, 255, 255, 1, {191, 191, 191}},
      {0, 0, 0, 1, {127, 127, 127}},
      {0, 0, 0, 0, {0, 0, 0}},
      {200, 40, 10, 0, {10, 40, 200}},
  };
  const cv::Mat page(200, 300, CV_8UC3, cv::Scalar(255, 255, 255));
  ImagePtr in = makeImage(page, FOLICA_PIXEL_BGR);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.r) << "," << int(c.g) << "," << int(c.b) << " style " << c.style);
    folica_watermark_config config = folica_create_default_watermark_config("\xE2\x96\x88");  // full block
    config.font_path = font.c_str();
    config.font_size = 80;
    config.position = 5;
    config.style = c.style;
    config.color[0] = c.r;
    config.color[1] = c.g;
    config.color[2] = c.b;
    const cv::Mat out = pixels(ImagePtr(folica_watermark_image(in.get(), &config)).get());
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.at<cv::Vec3b>(100, 150), c.expected);
  }
}

TEST(TextWatermark, RotationTurnsTextClockwiseAboutItsCentre) {
  const std::string font = dejaVuSans();
  // Ink only at the start of the text: after a -90 degree turn it is at the top.
  folica_watermark_config config = folica_create_default_watermark_config("\xE2\x96\x88      ");
  config.font_path = font.c_str();
  config.font_size = 40;
  config.position = 5;
  const cv::Mat page(400, 400, CV_8UC3, cv::Scalar(0, 0, 0));
  ImagePtr in = makeImage(page, FOLICA_PIXEL_BGR);
  const cv::Rect flat = changedBox(page, pixels(ImagePtr(folica_watermark_image(in.get(), &config)).get()));
  EXPECT_LT(flat.x + flat.width / 2, 200);

  config.rotation = 1;
  const cv::Rect down = changedBox(page, pixels(ImagePtr(folica_watermark_image(in.get(), &config)).get()));
  EXPECT_LT(down.y + down.height / 2, 200 - 20);
  EXPECT_NEAR(down.x + down.width / 2, 200, 6);

  // -45 degrees: the ink goes up and to the left of the centre.
  config.rotation = 2;
  const cv::Rect diag = changedBox(page, pixels(ImagePtr(folica_watermark_image(in.get(), &config)).get()));
  EXPECT_LT(diag.y + diag.height / 2, 200 - 10);
  EXPECT_LT(diag.x + diag.width / 2, 200 - 10);
}

TEST(TextWatermark, TilingCoversTheWholeImage) {
  folica_watermark_config config = folica_create_default_watermark_config("Tile");
  const std::string font = dejaVuSans();
  config.font_path = font.c_str();
  config.position = 0;
  config.rotation = 2;
  const cv::Mat page(600, 900, CV_8UC1, cv::Scalar(0));
  ImagePtr in = makeImage(page, FOLICA_PIXEL_GRAY8);
  const cv::Mat out = pixels(ImagePtr(folica_watermark_image(in.get(), &config)).get());
  ASSERT_FALSE(out.empty());
  // Steps of 200 each way (text + gap is under 100): ink in every cell.
  for (int y = 0; y + 200 <= 600; y += 200)
    for (int x = 0; x + 200 <= 900; x += 200)
      EXPECT_GT(cv::countNonZero(out(cv::Rect(x, y, 200, 200))), 0) << x << "," << y;
}

TEST(TextWatermark, ArgumentRulesAndRefusals) {
  const cv::Mat page(100, 200, CV_8UC3, cv::Scalar(90, 90, 90));
  ImagePtr in = makeImage(page, FOLICA_PIXEL_BGR);
  TempDir dir;
  { std::ofstream(dir.file("junk.ttf")) << "not a font"; }
  const std::string junk = dir.file("junk.ttf");

  folica_watermark_config base = folica_create_default_watermark_config("Text");
  struct Case {
    const char* what;
    std::function<void(folica_watermark_config&)> edit;
    enum { Null, Unchanged, Drawn } expect;
  } cases[] = {
      {"image type needs a picture even with a text", [](auto& c) { c.type = 1; }, Case::Null},
      {"text type needs a text even with a picture",
       [](auto& c) {
         c.text = nullptr;
         c.image_path = "/nonexistent.png";
       },
       Case::Null},
      {"missing picture file draws nothing",
       [](auto& c) {
         c.type = 1;
         c.image_path = "/nonexistent.png";
       },
       Case::Unchanged},
      {"empty text draws nothing", [](auto& c) { c.text = ""; }, Case::Unchanged},
      {"missing font file", [](auto& c) { c.font_path = "/nonexistent.ttf"; }, Case::Null},
      {"font data that is no font falls back to the default font", [&](auto& c) { c.font_path = junk.c_str(); },
       Case::Drawn},
      {"font size NaN", [](auto& c) { c.font_size = NAN; }, Case::Null},
      {"font size infinite", [](auto& c) { c.font_size = INFINITY; }, Case::Null},
      {"font size beyond the image limits", [](auto& c) { c.font_size = 1e6; }, Case::Null},
      {"picture scale NaN",
       [](auto& c) {
         c.type = 1;
         c.image_path = "/nonexistent.png";
         c.image_scale = NAN;
       },
       Case::Null},
      {"picture scale beyond the image limits",
       [](auto& c) {
         c.type = 1;
         c.image_path = "/nonexistent.png";
         c.image_scale = 1e12;
       },
       Case::Null},
      {"default config", [](auto&) {}, Case::Drawn},
      {"huge margin draws off the image", [](auto& c) { c.margin = INT32_MAX; }, Case::Unchanged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    folica_watermark_config config = base;
    c.edit(config);
    ImagePtr out(folica_watermark_image(in.get(), &config));
    if (c.expect == Case::Null) {
      EXPECT_EQ(out, nullptr);
      continue;
    }
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(same(pixels(out.get()), page), c.expect == Case::Unchanged);
  }
  EXPECT_EQ(folica_watermark_image(in.get(), nullptr), nullptr);
  EXPECT_EQ(folica_watermark_image(nullptr, &base), nullptr);
}

TEST(ImageWatermark, ScalesPlacesAndBlendsThePicture) {
  TempDir dir;
  // 40 x 20 logo: left half opaque red, right half fully transparent.
  cv::Mat logo(20, 40, CV_8UC4, cv::Scalar(0, 0, 255, 255));
  logo(cv::Rect(20, 0, 20, 20)).setTo(cv::Scalar(255, 0, 0, 0));
  const std::string path = dir.file("logo.png");
  ASSERT_TRUE(cv::imwrite(path, logo));

  const cv::Mat page(100, 200, CV_8UC3, cv::Scalar(255, 255, 255));
  ImagePtr in = makeImage(page, FOLICA_PIXEL_BGR);
  folica_watermark_config config = folica_create_default_watermark_config(nullptr);
  config.type = 1;
  config.image_path = path.c_str();
  config.image_scale = 0.2;  // 40 x 20 on a 200-wide page
  config.margin = 5;
  config.position = 9;
  const cv::Mat out = pixels(ImagePtr(folica_watermark_image(in.get(), &config)).get());
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(changedBox(page, out), cv::Rect(200 - 5 - 40, 100 - 5 - 20, 20, 20));
  EXPECT_EQ(out.at<cv::Vec3b>(85, 160), cv::Vec3b(0, 0, 255));

  config.style = 1;
  config.margin = 0;  // below 1: 20
  config.position = 1;
  const cv::Mat half = pixels(ImagePtr(folica_watermark_image(in.get(), &config)).get());
  EXPECT_EQ(changedBox(page, half), cv::Rect(20, 20, 20, 20));
  EXPECT_EQ(half.at<cv::Vec3b>(30, 30), cv::Vec3b(127, 127, 255));

  // Grey pages take the picture's luminance.
  config.style = 0;
  ImagePtr grey = makeImage(cv::Mat(100, 200, CV_8UC1, cv::Scalar(255)), FOLICA_PIXEL_GRAY8);
  const cv::Mat g = pixels(ImagePtr(folica_watermark_image(grey.get(), &config)).get());
  EXPECT_EQ(g.at<uint8_t>(30, 30), 76);  // 0.299 x 255

  // Tiles step by the picture size plus twice the margin, from (0, 0).
  config.position = 0;
  config.margin = 10;
  const cv::Mat tiled = pixels(ImagePtr(folica_watermark_image(in.get(), &config)).get());
  EXPECT_EQ(tiled.at<cv::Vec3b>(0, 0), cv::Vec3b(0, 0, 255));
  EXPECT_EQ(tiled.at<cv::Vec3b>(40, 60), cv::Vec3b(0, 0, 255));
  EXPECT_EQ(tiled.at<cv::Vec3b>(25, 5), cv::Vec3b(255, 255, 255));
}

using Fonts = std::map<std::string, std::string>;

class FixedLocator : public folica::FontLocator {
 public:
  explicit FixedLocator(Fonts fonts) : fonts_(std::move(fonts)) {}
  bool locate(const std::string& name, std::string& path) const override {
    auto it = fonts_.find(name);
    if (it == fonts_.end()) return false;
    path = it->second;
    return true;
  }

 private:
  Fonts fonts_;
};

TEST(FontLookup, ResolvesOnlyExactNamesAndCutsToTheBuffer) {
  char out[256];
  struct Case {
    const char* name;
    const char* fileSuffix;  // nullptr: not found
  } cases[] = {
      {"DejaVu Sans", "/DejaVuSans.ttf"},
      {"DejaVu Sans Bold", "/DejaVuSans-Bold.ttf"},  // full name
      {"DejaVuSans-Bold", "/DejaVuSans-Bold.ttf"},   // PostScript name
      {"WenQuanYi Zen Hei", "/wqy-zenhei.ttc"},
      {"No Such Font Anywhere", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::strcpy(out, "stale");
    const int found = folica_resolve_font_path(c.name, out, sizeof out);
    if (!c.fileSuffix) {
      EXPECT_EQ(found, 0);
      EXPECT_STREQ(out, "");
      continue;
    }
    EXPECT_EQ(found, 1);
    const std::string path = out;
    ASSERT_GE(path.size(), std::strlen(c.fileSuffix));
    EXPECT_EQ(path.substr(path.size() - std::strlen(c.fileSuffix)), c.fileSuffix);
  }

  out[0] = 'x';
  EXPECT_EQ(folica_resolve_font_path("DejaVu Sans", out, 1), 1);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(folica_resolve_font_path(nullptr, out, 10), 0);
  EXPECT_EQ(folica_resolve_font_path("DejaVu Sans", nullptr, 10), 0);
  EXPECT_EQ(folica_resolve_font_path("DejaVu Sans", out, 0), 0);

  const FixedLocator fixed(Fonts{{"Font", "/fonts/font.ttf"}});
  EXPECT_EQ(folica::resolveFontPath("Font", out, 5, fixed), 1);
  EXPECT_STREQ(out, "/fon");
}

TEST(FontLookup, DefaultFontPrefersWenQuanYiThenDejaVu) {
  std::string storage;
  EXPECT_STREQ(folica::defaultFontPathFrom(
                   FixedLocator(Fonts{{"WenQuanYi Zen Hei", "/w.ttc"}, {"DejaVu Sans", "/d.ttf"}}), storage),
               "/w.ttc");
  EXPECT_STREQ(folica::defaultFontPathFrom(FixedLocator(Fonts{{"DejaVu Sans", "/d.ttf"}}), storage), "/d.ttf");
  EXPECT_STRNE(folica::defaultFontPathFrom(FixedLocator(Fonts{}), storage), "");

  const char* path = folica_get_default_font_path();
  EXPECT_EQ(path, folica_get_default_font_path());
  WatermarkRenderer r;
  EXPECT_TRUE(r.loadFont(path)) << path;
}

}  // namespace
