#pragma once

// Page painters for book_spread::Options::textPainter: lines of printed
// words (or of Chinese body text) in a serif face, so photographed spreads
// carry text a real recogniser can read.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>

#include <opencv2/core.hpp>

#include "book_spread.h"
#include "photo_scenes.h"
#include "text_render.h"

namespace printed_words {

inline std::function<void(cv::Mat&, const cv::Rect&, int)> painter(int linesPerPage = 40) {
  return [linesPerPage](cv::Mat& flat, const cv::Rect& area, int side) {
    static folica_test::TextRenderer serif("DejaVu Serif");
    cv::RNG rng(static_cast<uint64_t>(17 + side));
    const int pixels = std::max(12, area.height / linesPerPage);
    cv::Mat page = flat(area);
    for (int baseline = pixels; baseline < area.height - pixels / 2; baseline += pixels * 8 / 5)
      photo::drawText(page, serif, photo::sentence(rng, 9), {0, baseline}, pixels);
  };
}

// Justified lines of Chinese body text, cut from a run of plain prose at
// the line width (the hanzi and the full-width comma and stop are three
// bytes each in UTF-8), each page starting elsewhere in the run.
inline std::function<void(cv::Mat&, const cv::Rect&, int)> hanziPainter(int linesPerPage = 30) {
  return [linesPerPage](cv::Mat& flat, const cv::Rect& area, int side) {
    static folica_test::TextRenderer serif("Noto Serif CJK SC");
    static const std::string prose =
        "春天的早晨，河边的柳树已经发出新芽，村里的人们陆续来到田间劳动。老人说今年雨水充足，"
        "庄稼一定会有好收成。学校的孩子们背着书包走过小桥，一边走一边读着课本上的文章。"
        "城里的图书馆每天开放到晚上九点，许多读者在安静的阅览室里查找资料，整理笔记。"
        "这本书记录了作者多年来在各地旅行的见闻，从北方的草原到南方的海岸，从古老的城市到偏远的山村。"
        "他认为了解一个地方最好的办法，就是和那里的人一起生活，听他们讲述自己的故事。";
    const int glyphs = static_cast<int>(prose.size() / 3);
    const int pixels = std::max(12, area.height / linesPerPage);
    const int perLine = std::max(1, area.width / pixels);
    cv::Mat page = flat(area);
    int at = side * 37;
    for (int baseline = pixels; baseline < area.height - pixels / 2; baseline += pixels * 8 / 5) {
      std::string line;
      for (int k = 0; k < perLine; ++k, ++at) line += prose.substr(static_cast<size_t>(at % glyphs) * 3, 3);
      photo::drawText(page, serif, line, {0, baseline}, pixels);
    }
  };
}

// A photographed open book whose pages carry Chinese body text (19 rows
// each at the default painter's size).
inline book_spread::Spread chineseSpread(cv::Size size, uint64_t seed) {
  book_spread::Options o;
  o.size = size;
  o.seed = seed;
  o.textPainter = hanziPainter();
  return book_spread::draw(o);
}

}  // namespace printed_words
