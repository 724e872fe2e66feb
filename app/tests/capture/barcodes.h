#pragma once

// Barcodes drawn by the reader library's own writer onto photographed pages.

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <string>

#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

namespace barcodes {

// Black on white, `module` pixels per module, a quiet zone of ten modules;
// linear codes are `barHeight` pixels tall.
inline cv::Mat symbol(ZXing::BarcodeFormat format, const std::string& text, int module, int barHeight = 0)
{
    ZXing::MultiFormatWriter writer(format);
    writer.setMargin(0);
    const ZXing::BitMatrix bits = writer.encode(text, 0, 0);
    const bool linear = ZXing::BarcodeFormats(ZXing::BarcodeFormat::LinearCodes).testFlag(format);
    const int rows = linear ? 1 : bits.height();
    cv::Mat small(rows, bits.width(), CV_8UC1);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < bits.width(); ++x)
            small.at<uchar>(y, x) = bits.get(x, y) ? 0 : 255;
    cv::Mat big;
    cv::resize(small, big, cv::Size(bits.width() * module, linear ? barHeight : rows * module), 0, 0,
               cv::INTER_NEAREST);
    cv::Mat framed;
    const int quiet = 10 * module;
    cv::copyMakeBorder(big, framed, quiet, quiet, quiet, quiet, cv::BORDER_CONSTANT, cv::Scalar(255));
    return framed;
}

// Prints the symbol onto a BGR page at (x, y) in dark ink on paper of the
// page's tone (what lies under the symbol is covered).
inline void print(cv::Mat& page, const cv::Mat& symbol, int x, int y)
{
    cv::Mat roi = page(cv::Rect(x, y, symbol.cols, symbol.rows));
    for (int r = 0; r < symbol.rows; ++r) {
        const uchar* s = symbol.ptr<uchar>(r);
        cv::Vec3b* p = roi.ptr<cv::Vec3b>(r);
        for (int c = 0; c < symbol.cols; ++c) {
            p[c] = s[c] == 0 ? cv::Vec3b(35, 32, 30) : cv::Vec3b(228, 234, 236);
        }
    }
}

} // namespace barcodes
