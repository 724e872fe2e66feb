#pragma once

// Barcodes drawn by the reader library's own writer, placed on white pages.

#include <algorithm>
#include <string>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#define ZX_USE_UTF8 1
#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/CharacterSet.h>
#include <ZXing/MultiFormatWriter.h>
#include <ZXing/TextUtfEncoding.h>

#include "common/image.h"

namespace barcode_test {

// Black-on-white symbol; `module` pixels per module, quiet zone included.
inline cv::Mat drawSymbol(ZXing::BarcodeFormat format, const std::string& text, int module, int height = 0) {
  ZXing::MultiFormatWriter writer(format);
  writer.setMargin(0);
  const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; });
  if (!ascii) writer.setEncoding(ZXing::CharacterSet::UTF8);
  const ZXing::BitMatrix bits = writer.encode(ZXing::TextUtfEncoding::FromUtf8(text), 0, 0);
  const bool linear = bits.height() <= 1 || (ZXing::BarcodeFormats(ZXing::BarcodeFormat::LinearCodes).testFlag(format));
  const int rows = linear ? 1 : bits.height();
  cv::Mat small(rows, bits.width(), CV_8UC1);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < bits.width(); ++x) small.at<uint8_t>(y, x) = bits.get(x, y) ? 0 : 255;
  cv::Mat big;
  const int outRows = linear ? (height > 0 ? height : 60 * module) : rows * module;
  cv::resize(small, big, cv::Size(bits.width() * module, outRows), 0, 0, cv::INTER_NEAREST);
  const int quiet = 10 * module;
  cv::Mat framed;
  cv::copyMakeBorder(big, framed, quiet, quiet, quiet, quiet, cv::BORDER_CONSTANT, cv::Scalar(255));
  return framed;
}

inline void paste(cv::Mat& page, const cv::Mat& symbol, int x, int y) {
  symbol.copyTo(page(cv::Rect(x, y, symbol.cols, symbol.rows)));
}

// A BGR library image holding a grey picture.
inline folica::ImagePtr toBgrImage(const cv::Mat& grey) {
  cv::Mat bgr;
  cv::cvtColor(grey, bgr, cv::COLOR_GRAY2BGR);
  return folica::ImagePtr(folica::wrapImage(bgr, FOLICA_PIXEL_BGR));
}

inline folica::ImagePtr toGreyImage(const cv::Mat& grey) {
  return folica::ImagePtr(folica::wrapImage(grey.clone(), FOLICA_PIXEL_GRAY8));
}

}  // namespace barcode_test
