#pragma once

// Stage folder native/observations/: what the text of one page shows.
// In: a page render. Out: text rows, what the recogniser read in them, the
// cells of Chinese characters, glyph measurements, and the text-row surface
// fitted to them (surface_fit_v3.h) and rasterised into a camera map.

// Text observations of one page: rows, what the recogniser read in them, the
// cells of their Chinese characters, glyph measurements and font reference
// points, in the pixel frame of the observation images.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "bookscan/glyph/glyph_geometry_internal.h"
#include "bookscan/native/observations/native_text_observer.h"
#include "bookscan/native/v5/v5_fields.h"

namespace native_observation {

struct GlyphCell {
  int character = 0;
  int slot = 0;
  cv::Rect box;
  double confidence = 0.0;
};

struct FontPoint {
  double x = 0.0;
  double y = 0.0;
  cv::Rect box;
  int character = 0;
  std::array<double, 4> jacobian{};  // dx/du, dx/dv, dy/du, dy/dv
};

struct Row {
  int top = 0;
  int bottom = 0;  // exclusive
  int left = 0;
  int right = 0;
  int proposal = 0;
  double centre = 0.0;
  bool numeric = false;
  TextRowRecognition recognition;
  cv::Rect crop;
  std::vector<GlyphCell> glyphs;
  std::vector<GlyphCell> guardCells;
  std::vector<varnel::bookscan::GeometryGlyphMeasurement> measurements;
  std::vector<FontPoint> fontPoints;
};

struct Observations {
  cv::Mat gray;
  cv::Mat reading;
  cv::Mat ink;
  int width = 0;
  int height = 0;
  std::vector<Row> rows;
  double em = 0.0;
  double pitch = 0.0;
  double threshold = 0.0;
  bool legacy = false;
  bool multicolumn = false;
};

// Font reference point of a measured glyph in the observation frame, with the
// local reference-to-image map (x' = A u + C v, y' = B u + D v).
struct ReferencePoint {
  double x = 0.0, y = 0.0;
  double A = 0.0, B = 0.0, C = 0.0, D = 0.0;
};
ReferencePoint referencePoint(const varnel::bookscan::GeometryGlyphMeasurement& m);

inline bool isHanzi(std::uint32_t cp) { return cp >= 0x4E00 && cp <= 0x9FFF; }

// Linear-interpolated quantile; throws on an empty list.
double quantile(std::vector<double> values, double p);

// Recognises every row, drops unreliable ones, cuts glyph cells, measures the
// glyphs and derives font points (and, for legacy pages, the column split).
void cutCells(Observations& observations, NativeTextObserver& observer);

// Legacy observation at 1600 columns: background-divided reading image, the
// better of an Otsu and an adaptive ink mask, rows from the glyph row finder.
Observations observeLegacy(const cv::Mat& page, NativeTextObserver& observer);

// Sizes the legacy observation works at for a page of `page` pixels.
struct LegacySizes {
  cv::Size gray;
  cv::Size background;
  int ruleLength = 0;  // shortest vertical stroke taken for a rule
};
LegacySizes legacySizes(cv::Size page);

// Paper normalised to 245 where `coverage` shows paper, 255 elsewhere.
cv::Mat readingGray(const cv::Mat& gray, const cv::Mat& coverage);

// Surface observation at the page's own resolution, in units of the glyph size.
Observations observeSurface(const cv::Mat& gray, const cv::Mat& coverage, NativeTextObserver& observer);

// Field-input document of the V5 field fit: reference points of reliable
// Chinese glyphs in page pixels with row, slot and hold-out flag.
void writeFieldInput(const Observations& observations, cv::FileStorage& out);

// What the ink guard measures against: fitted fields, contrast threshold and
// the ink of each row's reliably inked glyph cells in page pixels.
GuardInput makeGuardInput(const Observations& observations, const cv::FileNode& fields);
void writeGuardInput(const GuardInput& input, cv::FileStorage& out);

// Surface-fit input; throws when the page's text cannot carry the fit.
void writeSurfaceInput(const Observations& observations, int side, cv::FileStorage& out);
// The ten row keys shared by the surface input and the diagnostic.
void rowBase(cv::FileStorage& out, const Row& row, int index);
// A box as [x, y, width, height] for the key written just before.
void box(cv::FileStorage& out, const cv::Rect& rect);
// Everything the surface observation found, for inspection.
void writeDiagnostic(const Observations& observations, cv::FileStorage& out);

// A finished JSON string literal of UTF-8 `text`.
std::string quotedJson(const std::string& text);

}  // namespace native_observation
