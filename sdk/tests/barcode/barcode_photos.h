#pragma once

// Photo-like barcode scenes, each fixed by its number: a symbol drawn by the
// reader library's writer, laid on a desk at an angle and in perspective,
// then light, blur, noise and JPEG; and photos of the same kinds without any
// code. Plus the two reads the tests compare: the engine's and one plain
// call of the reader.

#include <set>
#include <string>
#include <utility>

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include "barcode/barcode_fixtures.h"
#include "common/image.h"
#include "folica/folica.h"
#include "support/photo_scenes.h"

namespace barcode_photos {

using Code = std::pair<std::string, std::string>;  // format, text

inline std::set<Code> engineRead(const cv::Mat& bgr) {
  folica::ImagePtr image(folica::wrapImage(bgr.clone(), FOLICA_PIXEL_BGR));
  folica_barcode_config config = folica_create_default_barcode_config();
  std::set<Code> out;
  folica_barcode_result* result = folica_scan_barcodes(image.get(), &config);
  if (!result) return out;
  for (int i = 0; i < result->count; ++i) out.insert({result->items[i].format, result->items[i].text});
  folica_free_barcode_results(result);
  return out;
}

// One plain call of the reader: try harder, try rotate, no downscale.
inline std::set<Code> plainRead(const cv::Mat& bgr) {
  const ZXing::ImageView view(bgr.data, bgr.cols, bgr.rows, ZXing::ImageFormat::BGR, static_cast<int>(bgr.step[0]));
  ZXing::DecodeHints hints;
  hints.setTryHarder(true).setTryRotate(true).setTryDownscale(false);
  std::set<Code> out;
  for (const auto& r : ZXing::ReadBarcodes(view, hints))
    if (r.isValid()) out.insert({ZXing::ToString(r.format()), r.text()});
  return out;
}

inline std::string describe(const std::set<Code>& codes) {
  std::string s;
  for (const auto& c : codes) s += c.first + ":" + c.second + " ";
  return s;
}

struct LabelPhoto {
  cv::Mat image;
  Code expected;
};

// Photo number `n` of a printed label.
inline LabelPhoto labelPhoto(int n) {
  using F = ZXing::BarcodeFormat;
  struct Kind {
    F format;
    const char* name;
    const char* text;
    int module;
  };
  static const Kind kinds[] = {{F::Code128, "Code128", "SHIP-4711-0815", 2}, {F::Code128, "Code128", "77A1092", 3},
                               {F::EAN13, "EAN-13", "4006381333931", 2},     {F::EAN13, "EAN-13", "9780201379624", 3},
                               {F::QRCode, "QRCode", "hello qr 12", 4},      {F::DataMatrix, "DataMatrix", "DM-5589", 5},
                               {F::PDF417, "PDF417", "pdf text 1", 2}};
  const Kind& k = kinds[n % (sizeof kinds / sizeof kinds[0])];
  cv::RNG rng(static_cast<uint64_t>(1000 + n));
  const cv::Size frame(rng.uniform(900, 1800), rng.uniform(250, 1300));
  cv::Mat scene = photo::desk(static_cast<photo::Desk>(rng.uniform(0, 5)), frame, rng);
  cv::Mat label;
  cv::cvtColor(barcode_test::drawSymbol(k.format, k.text, k.module), label, cv::COLOR_GRAY2BGR);
  float w = rng.uniform(0.25f, 0.9f) * frame.width;
  float h = w * label.rows / label.cols;
  if (h > frame.height * 0.9f) {
    h = frame.height * 0.9f;
    w = h * label.cols / label.rows;
  }
  const float degrees = rng.uniform(-35.f, 35.f), keystone = rng.uniform(0.f, 0.2f);
  photo::layPage(scene, label, photo::outline({frame.width * 0.5f, frame.height * 0.5f}, w, h, degrees, keystone),
                 0.003);
  photo::Look look;
  look.blur = rng.uniform(0.5, 1.8);
  look.noise = rng.uniform(2.0, 6.0);
  look.jpegQuality = rng.uniform(80, 91);
  photo::light(scene, look, rng);
  photo::camera(scene, look, rng);
  return {scene, {k.name, k.text}};
}

// Photo number `n` without any code: a page of text, a table, handwriting,
// a notepad, a banknote, a receipt or an empty desk.
inline cv::Mat codelessPhoto(int n) {
  cv::RNG rng(static_cast<uint64_t>(5000 + n));
  const cv::Size frame(rng.uniform(900, 1800), rng.uniform(700, 1300));
  const auto content = static_cast<photo::Content>(rng.uniform(0, 7));
  const auto desk = static_cast<photo::Desk>(rng.uniform(0, 5));
  if (content == photo::Content::Blank) return photo::emptyDesk(frame, desk, static_cast<uint64_t>(n));
  const photo::Quad quad = photo::outline({frame.width * 0.5f, frame.height * 0.5f}, frame.width * 0.5f,
                                          frame.height * 0.8f, rng.uniform(-30.f, 30.f), 0.05f);
  return photo::photograph(frame, desk, content, quad, static_cast<uint64_t>(n)).image;
}

}  // namespace barcode_photos
