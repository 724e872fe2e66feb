#pragma once

// A page painter for book_spread::Options::textPainter: lines of printed
// words in a serif face, so photographed spreads carry text a real
// recogniser can read.

#include <algorithm>
#include <cstdint>
#include <functional>

#include <opencv2/core.hpp>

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

}  // namespace printed_words
