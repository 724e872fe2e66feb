#pragma once

// Glyph measurement shared inside the book engine: text-row bands of an ink
// mask, registration of observed glyphs against atlas references, the
// descriptor search and glyph identification, and guided measurement of
// glyphs whose character is already known.

#include <cstddef>
#include <vector>

#include <opencv2/core.hpp>

#include "bookscan/glyph/glyph_atlas.h"

namespace varnel::bookscan {

// ---- Registration ---------------------------------------------------------

// warp: [0] vertical shift, [1] vertical scale change, [2] vertical shear,
// [3] horizontal shift, [4] horizontal scale change, [5] horizontal shear,
// mapping template pixels onto the padded observed crop.
struct GlyphRegistration {
  double warp[6] = {0, 0, 0, 0, 0, 0};
  double error = 1.0;
  double score = 0.0;
};

// An observed crop (dark ink on light paper) prepared once for any number
// of registrations: normalised ink padded by 10 pixels, and its derivatives.
struct PreparedGlyph {
  explicit PreparedGlyph(const cv::Mat& crop);
  cv::Mat ink;
  cv::Mat gradX;
  cv::Mat gradY;
  // ink, gradX, gradY and a zero interleaved (four floats a pixel), so one
  // bilinear lookup serves all three and one vector load reads a pixel.
  cv::Mat samples;
  // 1 where the 2x2 cell starting at a pixel is zero in all three images:
  // a sample there reads exactly zero, gradient included, and so adds
  // nothing to the normal equations.
  cv::Mat emptyCell;
};

// Best takes the vector kernel where the processor has one; its results are
// the scalar kernel's to the bit.
enum class RegistrationKernel { Best, Scalar };

GlyphRegistration registerGlyph(const cv::Mat& crop, const glyph_geometry::Reference& reference,
                                const PreparedGlyph& prepared, RegistrationKernel kernel = RegistrationKernel::Best);

// ---- Search and identification -------------------------------------------

struct Glyph {
  cv::Rect box;
  int32_t row = 0;
  int32_t reference = -1;  // into systemGlyphAtlas().references
  double distance = 1.0;
  double warp[6] = {0, 0, 0, 0, 0, 0};
  double error = 1.0;
  double score = 0.0;
};

struct Variant {
  std::size_t glyph = 0;
  double shear = 0.0;
};

struct Row {
  int32_t top = 0;
  int32_t bottom = 0;  // exclusive
  int32_t left = 0;
  int32_t right = 0;   // inclusive
  std::vector<Glyph> glyphs;
};

namespace glyph_geometry {

struct DescriptorScores {
  cv::Mat scores;               // CV_32F, one row per query
  std::vector<int> references;  // atlas index of each scored column
};

// With `spectra` of `packed`, references whose spectral bound stays below
// the keep floor are passed over; the result is the same.
DescriptorScores descriptorScores(const cv::Mat& queries, const cv::Mat& descriptors, const cv::Mat& packed,
                                  const std::vector<double>& queryAspects,
                                  const std::vector<double>& referenceAspects,
                                  const DescriptorSpectra* spectra = nullptr);

}  // namespace glyph_geometry

// Identifies every candidate against the system atlas (which must have
// references) and fills each row's non-overlapping glyphs.
void identify(const cv::Mat& gray, const cv::Mat& ink, std::vector<Row>& rows, std::vector<Glyph>& glyphs);
// Same, against a given atlas with descriptors.
void identify(const cv::Mat& gray, const cv::Mat& ink, std::vector<Row>& rows, std::vector<Glyph>& glyphs,
              const glyph_geometry::Atlas& atlas);

// ---- Rows and guided measurement ------------------------------------------

// Horizontal text bands of an 8-bit ink mask at least 70 columns wide.
std::vector<Row> findRows(const cv::Mat& ink);

struct GeometryRowBounds {
  int32_t top = 0;
  int32_t bottom = 0;
  int32_t left = 0;
  int32_t right = 0;
};

struct GeometryGlyphGuide {
  int32_t row = 0;
  int32_t code = 0;
  cv::Rect box;
  double cellValue = 0.0;
};

struct GeometryGlyphMeasurement {
  bool found = false;
  int32_t row = 0;
  int32_t code = 0;
  int32_t reference = -1;
  cv::Rect box;
  int32_t referenceWidth = 0;
  int32_t referenceHeight = 0;
  double referenceCentreX = 0.0;
  double referenceCentreY = 0.0;
  double warp[6] = {0, 0, 0, 0, 0, 0};
  double score = 0.0;
  double error = 1.0;
};

std::vector<GeometryRowBounds> findGeometryRows(const cv::Mat& ink);
std::vector<GeometryGlyphMeasurement> measureGeometryGlyphs(const cv::Mat& gray,
                                                            const std::vector<GeometryGlyphGuide>& guides);
// Same, against a given guided atlas (no system lookup).
std::vector<GeometryGlyphMeasurement> measureGeometryGlyphs(const cv::Mat& gray,
                                                            const std::vector<GeometryGlyphGuide>& guides,
                                                            const glyph_geometry::Atlas& atlas);

// Workers of the guided measurement for `hardwareThreads` and the value of
// VARNEL_BOOKSCAN_GLYPH_WORKERS (null when unset).
int guidedMeasurementWorkers(unsigned hardwareThreads, const char* setting);

}  // namespace varnel::bookscan
