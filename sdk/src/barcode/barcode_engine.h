#pragma once

// The process-wide barcode engine: a fixed cascade of image variants walked
// until one yields a code, with a synthetic scan-line check that throws away
// retail codes (EAN/UPC) the bars do not confirm.

#include <functional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "barcode/zxing_adapter.h"
#include "common/image.h"
#include "folica/folica_barcode.h"

namespace folica {

struct BarcodeItem {
  std::string text;
  std::string format;
  bool valid = true;
  std::string rawText{};  // see ReadResult::rawText
};

class IBarcodeEngine {
 public:
  virtual ~IBarcodeEngine() = default;
  virtual bool initialize() = 0;
  virtual void shutdown() = 0;
  virtual bool isAvailable() const = 0;
  virtual std::vector<BarcodeItem> scan(const folica_image* image, bool tryHarder, int maxSymbols) = 0;
};

class ZXingBarcodeEngine final : public IBarcodeEngine {
 public:
  bool initialize() override { return true; }
  void shutdown() override {}
  bool isAvailable() const override { return true; }
  std::vector<BarcodeItem> scan(const folica_image* image, bool tryHarder, int maxSymbols) override;
};

// Created on first use (once, also under concurrent first calls); never NULL.
IBarcodeEngine* getBarcodeEngine();
void shutdownBarcodeEngine();

namespace barcode {

using Reader = std::function<std::vector<ReadResult>(const ImageDescriptor&, const ReaderOptions&)>;

bool describeImage(const folica_image* image, ImageDescriptor& out);
ReaderOptions baseOptions(bool tryHarder, int maxSymbols);
// Same format and text at overlapping places (or without a usable box).
bool sameSymbol(const ReadResult& a, const ReadResult& b);
// Re-reads one synthetic line across the symbol at `fraction` of its height.
bool matchesRetailTrace(const cv::Mat& grey, const ReadResult& result, const ReaderOptions& readOptions,
                        double fraction, const Reader& reader);
// The whole cascade with an exchangeable reader.
std::vector<BarcodeItem> runCascade(const folica_image* image, bool tryHarder, int maxSymbols,
                                    const Reader& reader);

// A time limit for the try-harder work of the scans this thread makes while
// the object lives (0 or less: none). The first read of the caller's image
// always runs; the stages after it stop once the time is up, and a scan
// that found nothing by then reports nothing, as if the frame held no code.
class ScanBudget {
 public:
  explicit ScanBudget(int milliseconds);
  ~ScanBudget();
  ScanBudget(const ScanBudget&) = delete;
  ScanBudget& operator=(const ScanBudget&) = delete;

 private:
  int previous_;
};

// Bytes of `text` that fit in `maxBytes` without splitting a UTF-8 character.
size_t utf8PrefixLength(const std::string& text, size_t maxBytes);
// Zeroes the item, then copies text, format and the valid flag.
void fillBarcodeItem(folica_barcode_item& item, const BarcodeItem& source);

}  // namespace barcode
}  // namespace folica
