#include "barcode/zxing_adapter.h"

#define ZX_USE_UTF8 1
#include <ZXing/BarcodeFormat.h>
#include <ZXing/DecodeHints.h>
#include <ZXing/ImageView.h>
#include <ZXing/ReadBarcode.h>
#include <ZXing/Result.h>

#include <algorithm>
#include <cmath>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace ZXing {
// Exported by the reader library but declared only in its private headers:
// the human-readable form of GS1 element strings, "(01)...(10)...".
std::string HRIFromGS1(const std::string& gs1);
}  // namespace ZXing

namespace folica::barcode {

namespace {

struct FormatEntry {
  uint32_t flag;
  const char* name;
  ZXing::BarcodeFormat reader;  // None: the installed reader lacks it
};

constexpr FormatEntry kFormats[] = {
    {kAztec, "Aztec", ZXing::BarcodeFormat::Aztec},
    {kCodabar, "Codabar", ZXing::BarcodeFormat::Codabar},
    {kCode39, "Code39", ZXing::BarcodeFormat::Code39},
    {kCode93, "Code93", ZXing::BarcodeFormat::Code93},
    {kCode128, "Code128", ZXing::BarcodeFormat::Code128},
    {kDataBar, "DataBar", ZXing::BarcodeFormat::DataBar},
    {kDataBarExpanded, "DataBarExpanded", ZXing::BarcodeFormat::DataBarExpanded},
    {kDataMatrix, "DataMatrix", ZXing::BarcodeFormat::DataMatrix},
    {kEAN8, "EAN-8", ZXing::BarcodeFormat::EAN8},
    {kEAN13, "EAN-13", ZXing::BarcodeFormat::EAN13},
    {kITF, "ITF", ZXing::BarcodeFormat::ITF},
    {kMaxiCode, "MaxiCode", ZXing::BarcodeFormat::MaxiCode},
    {kPDF417, "PDF417", ZXing::BarcodeFormat::PDF417},
    {kQRCode, "QRCode", ZXing::BarcodeFormat::QRCode},
    {kUPCA, "UPC-A", ZXing::BarcodeFormat::UPCA},
    {kUPCE, "UPC-E", ZXing::BarcodeFormat::UPCE},
    {kMicroQRCode, "MicroQRCode", ZXing::BarcodeFormat::MicroQRCode},
    {kRMQRCode, "rMQRCode", ZXing::BarcodeFormat::None},
};

ZXing::BarcodeFormats toReaderFormats(uint32_t formats) {
  ZXing::BarcodeFormats out;
  for (const auto& f : kFormats)
    if ((formats & f.flag) && f.reader != ZXing::BarcodeFormat::None) out |= f.reader;
  return out;
}

uint32_t fromReaderFormat(ZXing::BarcodeFormat format) {
  for (const auto& f : kFormats)
    if (f.reader == format && f.reader != ZXing::BarcodeFormat::None) return f.flag;
  return 0;
}

ZXing::ImageFormat toReaderLayout(PixelLayout layout) {
  switch (layout) {
    case PixelLayout::Lum: return ZXing::ImageFormat::Lum;
    case PixelLayout::RGB: return ZXing::ImageFormat::RGB;
    case PixelLayout::BGR: return ZXing::ImageFormat::BGR;
    case PixelLayout::RGBX: return ZXing::ImageFormat::RGBX;
    case PixelLayout::BGRX: return ZXing::ImageFormat::BGRX;
    default: return ZXing::ImageFormat::None;
  }
}

ZXing::DecodeHints toHints(const ReaderOptions& o) {
  ZXing::DecodeHints h;
  h.setTryHarder(o.tryHarder)
      .setTryRotate(o.tryRotate)
      .setTryDownscale(o.tryDownscale)
      .setDownscaleFactor(static_cast<uint8_t>(std::clamp(o.downscaleFactor, 2, 4)))
      .setDownscaleThreshold(static_cast<uint16_t>(std::clamp(o.downscaleThreshold, 0, 65535)))
      .setIsPure(o.pureImage)
      .setTryCode39ExtendedMode(o.code39ExtendedMode)
      .setValidateCode39CheckSum(o.code39CheckDigit)
      .setValidateITFCheckSum(o.itfCheckDigit)
      .setReturnCodabarStartEnd(o.codabarStartStop)
      .setReturnErrors(o.returnErrors)
      .setMinLineCount(static_cast<uint8_t>(std::clamp(o.minLineCount, 1, 255)))
      .setMaxNumberOfSymbols(static_cast<uint8_t>(std::clamp(o.maxSymbols, 1, 255)))
      .setCharacterSet(o.characterSet);
  switch (o.eanAddOn) {
    case EanAddOn::Ignore: h.setEanAddOnSymbol(ZXing::EanAddOnSymbol::Ignore); break;
    case EanAddOn::Read: h.setEanAddOnSymbol(ZXing::EanAddOnSymbol::Read); break;
    case EanAddOn::Require: h.setEanAddOnSymbol(ZXing::EanAddOnSymbol::Require); break;
  }
  switch (o.binarizer) {
    case Binarizer::LocalAverage: h.setBinarizer(ZXing::Binarizer::LocalAverage); break;
    case Binarizer::GlobalHistogram: h.setBinarizer(ZXing::Binarizer::GlobalHistogram); break;
    case Binarizer::FixedThreshold: h.setBinarizer(ZXing::Binarizer::FixedThreshold); break;
    case Binarizer::BoolCast: h.setBinarizer(ZXing::Binarizer::BoolCast); break;
  }
  // An empty set means "every format" to the reader; a set that names only
  // symbologies it cannot read must find nothing instead.
  h.setFormats(toReaderFormats(o.formats));
  return h;
}

ReadResult convert(const ZXing::Result& r, bool inverted, TextMode mode) {
  ReadResult out;
  out.valid = r.isValid();
  out.format = fromReaderFormat(r.format());
  if (out.format == 0) out.valid = false;
  out.text = r.text();
  // This reader version has no human-readable text mode; GS1 data is the
  // case where it differs from the plain text (separators instead of
  // bracketed application identifiers).
  if (mode == TextMode::HumanReadable && r.contentType() == ZXing::ContentType::GS1)
    out.text = ZXing::HRIFromGS1(out.text);
  const auto& p = r.position();
  out.corners = {PointI{p.topLeft().x, p.topLeft().y}, PointI{p.topRight().x, p.topRight().y},
                 PointI{p.bottomRight().x, p.bottomRight().y}, PointI{p.bottomLeft().x, p.bottomLeft().y}};
  out.lineCount = r.lineCount();
  out.inverted = inverted;
  return out;
}


bool degenerate(const Box& b) { return b.minX >= b.maxX || b.minY >= b.maxY; }

// A symbol seen on several layers (or in both colours) is kept once: same
// format and text at touching places, or where one of them is a bare line
// whose place says little.
bool alreadyFound(const std::vector<ReadResult>& list, const ReadResult& r) {
  const Box b = boxOf(r);
  for (const auto& e : list) {
    if (e.format != r.format || e.text != r.text) continue;
    const Box o = boxOf(e);
    if (degenerate(b) || degenerate(o)) return true;
    if (b.minX <= o.maxX && o.minX <= b.maxX && b.minY <= o.maxY && o.minY <= b.maxY) return true;
  }
  return false;
}

cv::Mat greyOf(const ImageDescriptor& d, int rowStride) {
  const int pix = layoutBytesPerPixel(d.layout);
  cv::Mat src(d.height, d.width, CV_8UC(pix), const_cast<uint8_t*>(d.data), static_cast<size_t>(rowStride));
  cv::Mat grey;
  switch (d.layout) {
    case PixelLayout::Lum: grey = src; break;
    case PixelLayout::BGR: cv::cvtColor(src, grey, cv::COLOR_BGR2GRAY); break;
    case PixelLayout::RGB: cv::cvtColor(src, grey, cv::COLOR_RGB2GRAY); break;
    case PixelLayout::BGRX: cv::cvtColor(src, grey, cv::COLOR_BGRA2GRAY); break;
    case PixelLayout::RGBX: cv::cvtColor(src, grey, cv::COLOR_RGBA2GRAY); break;
    default: return {};
  }
  return grey;
}

}  // namespace

Box boxOf(const ReadResult& r) {
  Box b{r.corners[0].x, r.corners[0].y, r.corners[0].x, r.corners[0].y};
  for (const auto& p : r.corners) {
    b.minX = std::min(b.minX, p.x);
    b.minY = std::min(b.minY, p.y);
    b.maxX = std::max(b.maxX, p.x);
    b.maxY = std::max(b.maxY, p.y);
  }
  return b;
}


const char* formatName(uint32_t format) {
  for (const auto& f : kFormats)
    if (f.flag == format) return f.name;
  return "None";
}

bool formatAvailable(uint32_t format) {
  for (const auto& f : kFormats)
    if (f.flag == format) return f.reader != ZXing::BarcodeFormat::None;
  return false;
}

int layoutBytesPerPixel(PixelLayout layout) {
  switch (layout) {
    case PixelLayout::Lum: return 1;
    case PixelLayout::RGB:
    case PixelLayout::BGR: return 3;
    case PixelLayout::RGBX:
    case PixelLayout::BGRX: return 4;
    default: return 0;
  }
}

std::vector<ReadResult> readBarcodes(const ImageDescriptor& image, const ReaderOptions& options) {
  std::vector<ReadResult> out;
  const int pix = layoutBytesPerPixel(image.layout);
  if (!image.data || image.width < 1 || image.height < 1 || pix == 0) return out;
  if (toReaderFormats(options.formats).empty()) return out;
  const int rowStride = image.stride > 0 ? image.stride : pix * image.width;
  const int limit = std::clamp(options.maxSymbols, 1, 255);

  // The reader's own downscale pass compares a linear code found on a
  // smaller layer through an assertion that aborts the whole process (the
  // packaged build keeps assertions), so the layers are made and read here.
  ZXing::DecodeHints hints = toHints(options);
  hints.setTryDownscale(false);
  const int threshold = options.tryDownscale ? std::max(0, options.downscaleThreshold) : 0;
  const int factor = std::clamp(options.downscaleFactor, 2, 4);

  auto readLayers = [&](const ZXing::ImageView& full, const cv::Mat& fullGrey, bool inverted) {
    cv::Mat layer;  // grey, smaller each round
    int width = full.width();
    int height = full.height();
    for (int level = 0; static_cast<int>(out.size()) < limit; ++level) {
      if (level > 0) {
        if (threshold <= 0 || std::max(width, height) <= threshold || std::min(width, height) < factor) break;
        const cv::Mat& source = level == 1 ? fullGrey : layer;
        if (source.empty()) break;
        cv::Mat next;
        cv::resize(source, next, cv::Size(source.cols / factor, source.rows / factor), 0, 0, cv::INTER_AREA);
        layer = next;
        width = layer.cols;
        height = layer.rows;
      }
      hints.setMaxNumberOfSymbols(static_cast<uint8_t>(limit - static_cast<int>(out.size())));
      const ZXing::ImageView view = level == 0 ? full
                                               : ZXing::ImageView(layer.data, layer.cols, layer.rows,
                                                                  ZXing::ImageFormat::Lum,
                                                                  static_cast<int>(layer.step[0]), 1);
      const double sx = static_cast<double>(full.width()) / view.width();
      const double sy = static_cast<double>(full.height()) / view.height();
      for (const auto& r : ZXing::ReadBarcodes(view, hints)) {
        ReadResult converted = convert(r, inverted, options.textMode);
        converted.downscaled = level > 0;
        if (level > 0)
          for (auto& p : converted.corners) {
            p.x = static_cast<int>(std::lround(p.x * sx));
            p.y = static_cast<int>(std::lround(p.y * sy));
          }
        if (!alreadyFound(out, converted)) out.push_back(std::move(converted));
        if (static_cast<int>(out.size()) >= limit) break;
      }
    }
  };

  const ZXing::ImageView view(image.data, image.width, image.height, toReaderLayout(image.layout), rowStride, pix);
  const bool needLayers = threshold > 0 && std::max(image.width, image.height) > threshold;
  readLayers(view, needLayers ? greyOf(image, rowStride) : cv::Mat(), false);

  // The reader has no inverted pass of its own: an inverted grey copy stands
  // in for it, and its results are marked so later checks know the ground
  // is dark.
  if (!options.tryInvert || static_cast<int>(out.size()) >= limit) return out;
  cv::Mat inverted;
  cv::bitwise_not(greyOf(image, rowStride), inverted);
  if (inverted.empty()) return out;
  const ZXing::ImageView invView(inverted.data, inverted.cols, inverted.rows, ZXing::ImageFormat::Lum,
                                 static_cast<int>(inverted.step[0]), 1);
  readLayers(invView, inverted, true);
  return out;
}

}  // namespace folica::barcode
