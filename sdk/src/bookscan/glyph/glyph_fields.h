#pragma once

// Row models of the glyph geometry stage: how the printed glyphs of each text
// row deviate from an undistorted line of the same glyphs, and the
// measurements of short rows taken from the page's own strokes.

#include <array>
#include <vector>

#include <opencv2/core.hpp>

#include "bookscan/glyph/glyph_geometry_internal.h"

namespace varnel::bookscan {

struct RowField {
  struct Column {
    double sourceX = 0.0;
    double centerX = 0.0;
    double referenceY = 0.0;
    double measuredY = 0.0;
    double skew = 0.0;
    double scaleRatio = 0.0;
    double shear = 0.0;
    double weight = 0.0;
    double endpointWeight = 0.0;
  };

  int top = 0;
  int bottom = 0;
  std::vector<double> knotX;
  std::vector<double> centerX;
  std::vector<double> referenceY;
  std::vector<double> skew;
  std::vector<double> scaleRatio;
  std::vector<double> shear;
  std::vector<double> measuredY;
  std::vector<double> sourceX;  // 1600 entries: page x of each reference column
  double level = 0.0;
  double medianScaleY = 0.0;
  double medianScaleX = 0.0;
  double endpointX = 0.0;
  double groupEndpointX = 0.0;
  double fadeWidth = 45.0;
  std::array<double, 3> levelCoefficients{0.0, 0.0, 0.0};
  double levelCenter = 0.0;
  double levelScale = 1.0;
  double levelHeight = 0.0;
  bool endpointRow = false;
  bool horizontalAspect = false;
  bool localShear = false;
  bool shortGray = false;
  bool shortBand = false;
  bool shortLevel = false;
  bool withheld = false;
  int endpointGroup = 0;
  std::vector<Column> columns;
};

struct ShortLineAffine {
  Row band;
  double centerX = 0.0;
  double centerY = 0.0;
  double slope = 0.0;
  double shear = 0.0;
  double height = 0.0;
  double scale = 1.0;
  std::array<double, 3> levelCoefficients{0.0, 0.0, 0.0};
  std::vector<double> knotX;
  std::vector<double> knotShear;
  int top = 0;
  int bottom = 0;
};

constexpr int kGlyphPageWidth = 1600;

// Linear-interpolated quantile of a sorted copy; 0 for no values.
double percentile(std::vector<double> values, double q);
// 3t^2 - 2t^3 of t clamped to [0, 1].
double smoothstep(double t);
// Piecewise-linear lookup of (xs, ys) at x: constant before the first and
// after the last point, the bracketing pair found by bisection inside.
double piecewiseLinear(const std::vector<double>& xs, const std::vector<double>& ys, double x);
bool scaleTrend(const std::vector<double>& x, const std::vector<double>& y, std::vector<double>& trend);
bool shortLineMeasurementBand(const cv::Mat& gray, const Row& row, int sans, Row& band, const cv::Mat& ink);
bool shortLineAffine(const cv::Mat& gray, const cv::Mat& ink, const Row& row, int sans, ShortLineAffine& out,
                     int upperLimit, int lowerLimit);
bool shortLineShear(const cv::Mat& gray, const Row& row, int sans, double& shear, Row& band, const cv::Mat& ink);
bool aspectMap(const Row& row, const std::vector<double>& xs, const std::vector<double>& values, double c,
               std::vector<double>& map);

// |d/dx| of a gray image (central difference, scale 0.5), the stroke image
// behind every shear measurement.
cv::Mat strokeImage(const cv::Mat& gray);
// Sum of squared column sums over their squared total, sampling along lines
// of shear `a` through centre row `yc`; 0 for empty ranges.
double strokeConcentration(const cv::Mat& G, double colStart, int columns, int rowStart, int rowEnd, double yc,
                           double a);

// Whether a glyph is measured well enough to carry geometry.
bool wellMatched(const Glyph& glyph, const glyph_geometry::Atlas& atlas);

std::vector<RowField> buildFields(const std::vector<Row>& rows, int side, double& residualSquares,
                                  int& residualCount, const cv::Mat& gray, const cv::Mat& ink);
std::vector<RowField> buildFields(const std::vector<Row>& rows, int side, double& residualSquares,
                                  int& residualCount, const cv::Mat& gray, const cv::Mat& ink,
                                  const glyph_geometry::Atlas& atlas);

// Rows whose limited map shears a well-matched glyph against its own strokes.
std::vector<int> limiterShearViolations(const cv::Mat& gray, const std::vector<Row>& rows,
                                        const std::vector<RowField>& fields, const cv::Mat& map,
                                        const cv::Mat& field, const glyph_geometry::Atlas& atlas);

}  // namespace varnel::bookscan
