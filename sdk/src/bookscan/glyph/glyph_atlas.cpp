#include "bookscan/glyph/glyph_atlas.h"

#include <iconv.h>
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_BBOX_H

#include <opencv2/imgproc.hpp>

#include "bookscan/control/processing.h"
#include "platform/font_locator.h"
#include "imaging/banded_filter.h"

namespace varnel::bookscan::glyph_geometry {

namespace {

constexpr double kPixelsPerEm = 64.0;
constexpr int kMaxGlyphBox = 104;
constexpr int kMinInk = 4;
constexpr int kMaxInk = 100;
constexpr int kChunks = 16;  // serif chunks first, then sans
constexpr int kChunksPerVariant = 8;
constexpr int kMaxWorkers = 8;

// Candidates by PostScript name: the usual Chinese system faces first, then
// the faces Debian packages.
constexpr std::array<const char*, 5> kSerifNames = {"SimSun", "STSongti-SC-Regular", "STSong",
                                                    "NotoSerifCJKsc-Regular", "UMingCN"};
constexpr std::array<const char*, 5> kSansNames = {"SimHei", "STHeitiSC-Medium", "PingFangSC-Regular",
                                                   "NotoSansCJKsc-Regular", "WenQuanYiZenHei"};

struct LibraryRelease {
  void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceRelease {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};
struct IconvRelease {
  void operator()(iconv_t* cd) const {
    iconv_close(*cd);
    delete cd;
  }
};
using LibraryPtr = std::unique_ptr<FT_LibraryRec_, LibraryRelease>;
using FacePtr = std::unique_ptr<FT_FaceRec_, FaceRelease>;

// One FreeType library and one face: FreeType objects are not shared
// between threads, so every chunk of a build opens its own.
class FreeTypeRenderer {
 public:
  explicit FreeTypeRenderer(const detail::FontFace& font) {
    if (font.name.empty() || font.file.empty()) return;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return;
    library_.reset(library);
    FT_Face face = nullptr;
    if (FT_New_Face(library_.get(), font.file.c_str(), font.index, &face) != 0) return;
    FacePtr owned(face);
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(kPixelsPerEm)) != 0) return;
    const char* postscript = FT_Get_Postscript_Name(face);
    // A face carrying another name is a substitute and is refused.
    if (!postscript || strcasecmp(postscript, font.name.c_str()) != 0) return;
    if (FT_Get_Char_Index(face, kAnchorCode) == 0) return;
    face_ = std::move(owned);
  }

  bool valid() const { return static_cast<bool>(face_); }

  Reference render(unsigned code, int variant) const {
    Reference result;
    result.code = static_cast<int32_t>(code);
    result.variant = variant;
    if (!face_ || code > 0xFFFF) return result;
    FT_Face face = face_.get();
    const FT_UInt glyph = FT_Get_Char_Index(face, code);
    if (glyph == 0) return result;
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return result;
    if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return result;
    FT_Outline* outline = &face->glyph->outline;
    FT_BBox box;
    if (FT_Outline_Get_BBox(outline, &box) != 0) return result;
    const double minX = box.xMin / 64.0, maxX = box.xMax / 64.0;
    const double minY = box.yMin / 64.0, maxY = box.yMax / 64.0;
    if (!(maxX > minX) || !(maxY > minY)) return result;
    const int x0 = static_cast<int>(std::floor(minX));
    const int w = static_cast<int>(std::ceil(maxX)) - x0;
    const int y0 = static_cast<int>(std::floor(minY));
    const int h = static_cast<int>(std::ceil(maxY)) - y0;
    if (w < 0 || w > kMaxGlyphBox || h < 0 || h > kMaxGlyphBox) return result;

    cv::Mat canvas = cv::Mat::zeros(h + 4, w + 4, CV_8UC1);
    FT_Bitmap bitmap;
    std::memset(&bitmap, 0, sizeof(bitmap));
    bitmap.rows = static_cast<unsigned>(canvas.rows);
    bitmap.width = static_cast<unsigned>(canvas.cols);
    bitmap.pitch = static_cast<int>(canvas.step);
    bitmap.buffer = canvas.data;
    bitmap.num_grays = 256;
    bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
    // Whole-pixel placement with a two-pixel margin; the bitmap's bottom row
    // is outline y = 0.
    FT_Outline_Translate(outline, static_cast<FT_Pos>(2 - x0) * 64, static_cast<FT_Pos>(2 - y0) * 64);
    if (FT_Outline_Get_Bitmap(library_.get(), outline, &bitmap) != 0) return result;

    static const cv::Mat levels = [] {
      cv::Mat lut(1, 256, CV_8U);
      for (int v = 0; v < 256; ++v) {
        const int q = (64 * v + 127) / 255;
        lut.at<uchar>(v) = static_cast<uchar>((255 * q + 32) >> 6);
      }
      return lut;
    }();
    cv::LUT(canvas, levels, canvas);

    const cv::Rect ink = cv::boundingRect(canvas);
    if (ink.width < kMinInk || ink.width > kMaxInk || ink.height < kMinInk || ink.height > kMaxInk)
      return result;
    result.centreX = (ink.width - 1) * 0.5 + (x0 - 2 + ink.x);
    result.centreY = (ink.height - 1) * 0.5 + (ink.y - y0 - h - 1);
    result.image = canvas(ink).clone();
    if (variant == 1) result = thickened(result);
    return result;
  }

  // The thickened serif variant of a plain render: the same outline and
  // centre, its ink grown by one pixel.
  static Reference thickened(const Reference& plain) {
    Reference result = plain;
    result.variant = 1;
    if (plain.image.empty()) return result;
    cv::Mat padded;
    cv::copyMakeBorder(plain.image, padded, 1, 1, 1, 1, cv::BORDER_CONSTANT, cv::Scalar(0));
    cv::dilate(padded, result.image, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(3, 3)));
    return result;
  }

 private:
  LibraryPtr library_;
  FacePtr face_;
};

std::string firstAcceptable(const std::array<const char*, 5>& names, detail::FontFace& chosen) {
  for (const char* name : names) {
    detail::FontFace face;
    face.name = name;
    if (!folica::locateFontFace(face.name, face.file, face.index)) continue;
    if (detail::acceptableFace(face)) {
      chosen = face;
      return chosen.name;
    }
  }
  chosen = detail::FontFace();
  return std::string();
}

}  // namespace

cv::Mat glyphDescriptor(const cv::Mat& glyph) {
  cv::Mat small, blurred, row;
  folica::banded::resizeArea(glyph, small, cv::Size(32, 32));
  cv::GaussianBlur(small, blurred, cv::Size(5, 5), 0.6, 0.0, cv::BORDER_REFLECT_101);
  blurred.reshape(1, 1).convertTo(row, CV_32F, 1.0 / 255.0);
  const double norm = cv::norm(row, cv::NORM_L2);
  if (norm > 1e-9) row /= norm;
  return row;
}

namespace detail {

bool acceptableFace(const FontFace& face) { return FreeTypeRenderer(face).valid(); }

AtlasFonts systemAtlasFonts() {
  AtlasFonts fonts;
  firstAcceptable(kSerifNames, fonts.serif);
  firstAcceptable(kSansNames, fonts.sans);
  return fonts;
}

std::vector<int> gb2312HanziCodes(const std::vector<int>* codes) {
  std::vector<int> list;
  if (codes && codes->empty()) return list;
  std::unique_ptr<iconv_t, IconvRelease> cd(new iconv_t(iconv_open("UTF-16LE", "GBK")));
  if (*cd == reinterpret_cast<iconv_t>(-1)) {
    delete cd.release();
    return list;
  }
  list.reserve(codes ? codes->size() : 6763);
  for (int lead = 0xB0; lead <= 0xF7; ++lead) {
    for (int trail = 0xA1; trail <= 0xFE; ++trail) {
      char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      unsigned char out[8] = {};
      char* inPtr = in;
      char* outPtr = reinterpret_cast<char*>(out);
      size_t inLeft = 2, outLeft = sizeof(out);
      iconv(*cd, nullptr, nullptr, nullptr, nullptr);
      if (iconv(*cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) continue;
      if (inLeft != 0 || sizeof(out) - outLeft != 2) continue;
      const int unit = out[0] | (out[1] << 8);
      if (unit < 0x4E00 || unit > 0x9FFF) continue;
      if (codes && !std::binary_search(codes->begin(), codes->end(), unit)) continue;
      list.push_back(unit);
    }
  }
  return list;
}

Reference renderGlyph(const FontFace& face, int code, int variant) {
  return FreeTypeRenderer(face).render(static_cast<unsigned>(code), variant);
}

Atlas build(bool withDescriptors, const std::vector<int>* codes, const AtlasFonts& fonts) {
  processingCheckpoint();
  Atlas atlas;
  atlas.backend = "freetype-fontconfig";
  atlas.fonts = {fonts.serif.name, fonts.serif.name, fonts.sans.name};
  if (fonts.serif.name.empty() || fonts.sans.name.empty()) return atlas;

  const std::vector<int> list = gb2312HanziCodes(codes);
  const int n = static_cast<int>(list.size());
  std::vector<Reference> slots(static_cast<size_t>(3) * n);
  std::vector<cv::Mat> descriptorSlots(withDescriptors ? slots.size() : 0);
  const FontFace* faces[3] = {&fonts.serif, &fonts.serif, &fonts.sans};

  // The serif outline is rendered once for both serif variants.
  processingParallelFor(
      kChunks,
      [&](int chunk) {
        const bool serif = chunk < kChunksPerVariant;
        const int part = chunk % kChunksPerVariant;
        const int variant = serif ? 0 : 2;
        const FreeTypeRenderer renderer(*faces[variant]);
        const Reference anchor = renderer.render(kAnchorCode, variant);
        if (anchor.image.empty()) return;
        const int begin = static_cast<int>(static_cast<int64_t>(part) * n / kChunksPerVariant);
        const int end = static_cast<int>(static_cast<int64_t>(part + 1) * n / kChunksPerVariant);
        const auto keep = [&](Reference reference, int i) {
          if (reference.image.empty()) return;
          reference.centreX -= anchor.centreX;
          reference.centreY -= anchor.centreY;
          const size_t slot = static_cast<size_t>(reference.variant) * n + i;
          if (withDescriptors) descriptorSlots[slot] = glyphDescriptor(reference.image);
          slots[slot] = std::move(reference);
        };
        for (int i = begin; i < end; ++i) {
          processingCheckpoint();
          Reference reference = renderer.render(static_cast<unsigned>(list[i]), variant);
          if (serif) keep(FreeTypeRenderer::thickened(reference), i);
          keep(std::move(reference), i);
        }
      },
      kMaxWorkers);

  size_t count = 0;
  for (const Reference& r : slots) count += r.image.empty() ? 0 : 1;
  atlas.references.reserve(count);
  if (withDescriptors) {
    atlas.descriptors.create(static_cast<int>(count), 1024, CV_32F);
    atlas.aspectRatios.reserve(count);
  }
  for (size_t slot = 0; slot < slots.size(); ++slot) {
    Reference& r = slots[slot];
    if (r.image.empty()) continue;
    if (withDescriptors) {
      descriptorSlots[slot].copyTo(atlas.descriptors.row(static_cast<int>(atlas.references.size())));
      atlas.aspectRatios.push_back(static_cast<double>(r.image.cols) / r.image.rows);
    }
    atlas.references.push_back(std::move(r));
  }
  if (withDescriptors && count == 0) atlas.descriptors.release();

  if (!atlas.descriptors.empty()) {
    double lo = 0.0, hi = 0.0;
    cv::minMaxLoc(atlas.descriptors, &lo, &hi);
    bool inRange = lo >= 0.0 && hi < 1.0001;
    for (int r = 0; inRange && r < atlas.descriptors.rows; ++r)
      inRange = cv::norm(atlas.descriptors.row(r), cv::NORM_L2) <= 1.0001;
    if (inRange) {
      atlas.descriptors.convertTo(atlas.packedDescriptors, CV_16S, 16384.0);
      const cv::Mat& packed = atlas.packedDescriptors;
      atlas.spectra.low.create(packed.rows, kSpectralTerms, CV_16S);
      atlas.spectra.residuals.create(packed.rows, 2, CV_32F);
      processingParallelFor(
          kChunks,
          [&](int chunk) {
            const int begin = static_cast<int>(static_cast<int64_t>(chunk) * packed.rows / kChunks);
            const int end = static_cast<int>(static_cast<int64_t>(chunk + 1) * packed.rows / kChunks);
            if (begin == end) return;
            const DescriptorSpectra part = descriptorSpectra(packed.rowRange(begin, end));
            part.low.copyTo(atlas.spectra.low.rowRange(begin, end));
            part.residuals.copyTo(atlas.spectra.residuals.rowRange(begin, end));
          },
          kMaxWorkers);
    }
  }
  return atlas;
}

}  // namespace detail

const Atlas& systemGlyphAtlas() {
  // A build that throws (cancel, deadline) leaves the static unset, so the
  // next call builds again.
  static const Atlas atlas = detail::build(true, nullptr, detail::systemAtlasFonts());
  return atlas;
}

const Atlas& measurementGlyphAtlas() {
  static const Atlas atlas = detail::build(false, nullptr, detail::systemAtlasFonts());
  return atlas;
}

Atlas guidedMeasurementGlyphAtlas(const std::vector<int>& codes) {
  std::vector<int> sorted = codes;
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  return detail::build(false, &sorted, detail::systemAtlasFonts());
}

}  // namespace varnel::bookscan::glyph_geometry
