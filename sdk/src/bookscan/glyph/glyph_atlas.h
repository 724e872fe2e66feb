#pragma once

// Reference shapes of the GB2312 hanzi, drawn from installed fonts, against
// which printed glyphs of a dewarped page are measured.

#include <array>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace varnel::bookscan::glyph_geometry {

// The anchor glyph (U+56FD); every centre is relative to its centre.
constexpr int kAnchorCode = 0x56FD;

struct Reference {
  int32_t code = 0;
  int32_t variant = 0;  // 0 serif, 1 serif thickened, 2 sans
  cv::Mat image;        // ink bright on 0, cropped to the ink box
  double centreX = 0.0;
  double centreY = 0.0;  // grows downwards
};

// The cosine transform is orthonormal, so the product of two descriptors is
// the product of their spectra: the low-frequency terms plus at most the
// product of the norms of the rest. Glyphs keep most of their energy in the
// low terms, so this bound rules out most of the atlas for a query before
// its full product is taken.
constexpr int kSpectralFirst = 64;   // terms of the first bound
constexpr int kSpectralTerms = 144;  // terms of the second bound

struct DescriptorSpectra {
  cv::Mat low;        // CV_16S, the first kSpectralTerms terms x 16384, by diagonal
  cv::Mat residuals;  // CV_32F, per row the norm of the terms after kSpectralFirst and after kSpectralTerms
};

// The spectra of packed (CV_16S, 1024 columns, x 16384) descriptors; empty
// for any other input.
DescriptorSpectra descriptorSpectra(const cv::Mat& packed);

struct Atlas {
  std::vector<Reference> references;  // variant-major, code-list order inside
  cv::Mat descriptors;                // CV_32F, one row per reference (system atlas only)
  cv::Mat packedDescriptors;          // CV_16S, descriptors x 16384 when in range
  DescriptorSpectra spectra;          // of packedDescriptors
  std::vector<double> aspectRatios;   // width / height per reference (system atlas only)
  std::string backend;
  std::array<std::string, 3> fonts;   // serif, serif, sans; empty when missing
};

// 1x1024 CV_32F appearance descriptor of an 8-bit glyph image (ink bright).
cv::Mat glyphDescriptor(const cv::Mat& glyph);

// The process-wide atlas of every code with descriptors, built on first use.
const Atlas& systemGlyphAtlas();
// The process-wide atlas of every code without descriptors.
const Atlas& measurementGlyphAtlas();
// A new atlas without descriptors holding only `codes` (any order, duplicates allowed).
Atlas guidedMeasurementGlyphAtlas(const std::vector<int>& codes);

namespace detail {

// One face of an installed font: where FreeType finds it and the name it
// must carry.
struct FontFace {
  std::string name;  // PostScript name; empty = no font of the family
  std::string file;
  int index = 0;
};

struct AtlasFonts {
  FontFace serif;
  FontFace sans;
};

// The first acceptable face of each family among the installed fonts.
AtlasFonts systemAtlasFonts();

// True when the face in `file`/`index` is named `name` (ignoring case) and
// maps the anchor glyph.
bool acceptableFace(const FontFace& face);

// The GB2312 level-1 and level-2 hanzi in GB2312 order; with `codes` (sorted
// ascending) only those found in it.
std::vector<int> gb2312HanziCodes(const std::vector<int>* codes);

// Builds an atlas from the given faces; `codes` (sorted ascending) restricts
// the code list when not null.
Atlas build(bool withDescriptors, const std::vector<int>* codes, const AtlasFonts& fonts);

// One glyph drawn with the face at 64 pixels per em (for tests and tools).
Reference renderGlyph(const FontFace& face, int code, int variant);

}  // namespace detail

}  // namespace varnel::bookscan::glyph_geometry
