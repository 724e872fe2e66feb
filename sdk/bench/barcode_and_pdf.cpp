#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#define ZX_USE_UTF8 1
#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include "common/image.h"
#include "folica/folica.h"

namespace {

cv::Mat symbol(ZXing::BarcodeFormat format, const std::string& text, int module) {
  ZXing::MultiFormatWriter writer(format);
  writer.setMargin(0);
  const ZXing::BitMatrix bits = writer.encode(text, 0, 0);
  const bool linear = ZXing::BarcodeFormats(ZXing::BarcodeFormat::LinearCodes).testFlag(format);
  const int rows = linear ? 1 : bits.height();
  cv::Mat small(rows, bits.width(), CV_8UC1);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < bits.width(); ++x) small.at<uint8_t>(y, x) = bits.get(x, y) ? 0 : 255;
  cv::Mat big;
  cv::resize(small, big, cv::Size(bits.width() * module, linear ? 50 * module : rows * module), 0, 0,
             cv::INTER_NEAREST);
  cv::copyMakeBorder(big, big, 10 * module, 10 * module, 10 * module, 10 * module, cv::BORDER_CONSTANT,
                     cv::Scalar(255));
  return big;
}

// A camera frame: light grey paper with a little texture.
cv::Mat paper(int w, int h) {
  cv::Mat page(h, w, CV_8UC1);
  cv::RNG rng(42);
  rng.fill(page, cv::RNG::UNIFORM, 200, 235);
  return page;
}

folica::ImagePtr asBgr(const cv::Mat& grey) {
  cv::Mat bgr;
  cv::cvtColor(grey, bgr, cv::COLOR_GRAY2BGR);
  return folica::ImagePtr(folica::wrapImage(bgr, FOLICA_PIXEL_BGR));
}

void place(cv::Mat& page, const cv::Mat& s, int x, int y) { s.copyTo(page(cv::Rect(x, y, s.cols, s.rows))); }

void runScan(benchmark::State& state, const folica_image* image, int expected) {
  const folica_barcode_config config = folica_create_default_barcode_config();
  for (auto _ : state) {
    folica_barcode_result* result = folica_scan_barcodes(image, &config);
    const int found = result ? result->count : 0;
    std::string names;
    for (int i = 0; i < found; ++i) names += std::string(" ") + result->items[i].format;
    folica_free_barcode_results(result);
    if (found != expected) {
      state.SkipWithError(("found " + std::to_string(found) + " codes:" + names).c_str());
      break;
    }
  }
}

void BM_ScanBarcodes_1920x1080_OneQR(benchmark::State& state) {
  cv::Mat page = paper(1920, 1080);
  place(page, symbol(ZXing::BarcodeFormat::QRCode, "https://example.org/leafwright/scan?id=1024", 6), 1200, 300);
  folica::ImagePtr image = asBgr(page);
  runScan(state, image.get(), 1);
}
BENCHMARK(BM_ScanBarcodes_1920x1080_OneQR)->Unit(benchmark::kMillisecond);

void BM_ScanBarcodes_1920x1080_TenMixed(benchmark::State& state) {
  cv::Mat page = paper(1920, 1080);
  // The Aztec detector only finds a symbol over the middle of the frame.
  const cv::Mat aztec = symbol(ZXing::BarcodeFormat::Aztec, "AZ-0003", 5);
  place(page, aztec, (1920 - aztec.cols) / 2, (1080 - aztec.rows) / 2);
  place(page, symbol(ZXing::BarcodeFormat::QRCode, "QR-0002", 5), 20, 20);
  place(page, symbol(ZXing::BarcodeFormat::EAN8, "96385074", 2), 700, 20);
  place(page, symbol(ZXing::BarcodeFormat::PDF417, "PDF-0004", 3), 1300, 20);
  place(page, symbol(ZXing::BarcodeFormat::EAN13, "4006381333931", 2), 20, 420);
  place(page, symbol(ZXing::BarcodeFormat::UPCA, "036000291452", 2), 1400, 420);
  place(page, symbol(ZXing::BarcodeFormat::Code128, "C128-0007", 2), 20, 760);
  place(page, symbol(ZXing::BarcodeFormat::Code39, "C39-08", 2), 520, 760);
  place(page, symbol(ZXing::BarcodeFormat::ITF, "00000009", 2), 1050, 760);
  place(page, symbol(ZXing::BarcodeFormat::Codabar, "A0010B", 2), 1450, 760);
  folica::ImagePtr image = asBgr(page);
  runScan(state, image.get(), 10);
}
BENCHMARK(BM_ScanBarcodes_1920x1080_TenMixed)->Unit(benchmark::kMillisecond);

// Twenty A4 pages at 300 dpi, colour, with text-like blocks.
void BM_ExportPdf_20Pages_2480x3508(benchmark::State& state) {
  std::vector<folica::ImagePtr> pages;
  std::vector<const folica_image*> list;
  for (int i = 0; i < 20; ++i) {
    cv::Mat page(3508, 2480, CV_8UC3, cv::Scalar(245, 248, 250));
    for (int line = 0; line < 90; ++line)
      for (int word = 0; word < 12; ++word)
        cv::rectangle(page, cv::Rect(200 + word * 170 + (line * 37 + i) % 40, 250 + line * 34, 120, 14),
                      cv::Scalar(40, 40, 40), cv::FILLED);
    pages.push_back(folica::ImagePtr(folica::wrapImage(page, FOLICA_PIXEL_BGR)));
    list.push_back(pages.back().get());
  }
  const std::string path = (std::filesystem::temp_directory_path() / "folica-bench-20-pages.pdf").string();
  const folica_pdf_config config = folica_create_default_pdf_config();
  for (auto _ : state) {
    if (folica_export_multipage_pdf(list.data(), 20, path.c_str(), &config) != 0) {
      state.SkipWithError("export failed");
      break;
    }
  }
  std::remove(path.c_str());
}
BENCHMARK(BM_ExportPdf_20Pages_2480x3508)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
