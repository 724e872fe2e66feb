/*
 * Turns the matched glyphs of each text row into a RowField: a vertical model, a shear profile and
 * a column map that evens out glyph widths and lines up row ends. buildFields first votes on the
 * font family over the whole page, then tries two stroke-based measurements on each row before
 * relying on the glyph registrations. Each row yields exactly one field, without knots when
 * evidence is too thin, so fields[i] belongs to rows[i]. Row ends are aligned in a second loop,
 * because their group medians need the endpoints of all rows.
 */
#include "bookscan/glyph/glyph_fields.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "bookscan/control/processing.h"

namespace varnel::bookscan {

namespace {

constexpr int kW = kGlyphPageWidth;

// Entry x holds x, meaning no horizontal change. It is each row's starting map and the one
// restored when an aligned map would fold.
std::vector<double> identityMap() {
  std::vector<double> map(kW);
  std::iota(map.begin(), map.end(), 0.0);
  return map;
}

struct GlyphQuantities {
  double xs, ys, cx, my;
};

// Scales are page pixels per reference pixel: a 44 px wide box on a 40 px reference with warp[4] =
// 0.05 gives xs = 1.05 * 44 / 40 = 1.155. The vertical centre includes the registration shift
// warp[0]; the horizontal centre is that of the box alone.
GlyphQuantities quantities(const Glyph& g, const glyph_geometry::Reference& r) {
  return {(1 + g.warp[4]) * g.box.width / r.image.cols, (1 + g.warp[1]) * g.box.height / r.image.rows,
          g.box.x + (g.box.width - 1) / 2.0, g.box.y + (g.box.height - 1) / 2.0 + g.warp[0]};
}

// With side 0 there is no gutter side, so the answer is false for every x.
bool inGutter(double x, int side) { return side < 0 ? x < 450 : (side > 0 && x > 1200); }

// The relative-aspect model of one row; sets sourceX and horizontalAspect.
void horizontalAspectModel(const Row& row, bool sans, RowField& F, const glyph_geometry::Atlas& atlas) {
  processingCheckpoint();
  std::vector<double> heights;
  for (const Glyph& g : row.glyphs) heights.push_back(g.box.height);
  const double gI = percentile(heights, 0.5);
  const int span = row.right - row.left;
  // The row needs at least ten glyphs and a width of 12 median glyph heights, e.g. 480 px for 40
  // px glyphs. On this and every later early return, F keeps the map and flag it came with.
  if (row.glyphs.size() <= 9 || 12 * gI > span) return;
  std::vector<double> u, a;
  int family = 0;
  for (const Glyph& g : row.glyphs) {
    const glyph_geometry::Reference& r = atlas.references[g.reference];
    const bool matches = sans == (r.variant == 2);
    // Counted before the quality checks below, so the 85 % test further down measures the family's
    // share of all glyphs in the row, not just of the usable ones.
    family += matches;
    const GlyphQuantities q = quantities(g, r);
    if (!matches || !wellMatched(g, atlas) || g.box.height < 0.8 * gI || q.ys < 0.86 * F.medianScaleY ||
        q.ys > 1.14 * F.medianScaleY)
      continue;
    // Page x 0, 800 and 1600 become -1, 0 and 1. Reading the covered width as back() minus front()
    // relies on the glyphs running from left to right.
    u.push_back(q.cx / 800.0 - 1.0);
    a.push_back(std::log(q.xs / q.ys));
  }
  const int n = static_cast<int>(u.size());
  if (family < static_cast<int>(0.85 * row.glyphs.size()) || n < 10 || (u.back() - u.front()) * 800 < 0.65 * span)
    return;
  // The slope is the median over pairs of glyphs, so a few bad widths cannot tilt it. Pairs closer
  // than a quarter of the range are left out, since dividing by a small distance would magnify
  // their noise.
  std::vector<double> slopes;
  const double range = u.back() - u.front();
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      if (u[j] - u[i] > 0.25 * range) slopes.push_back((a[j] - a[i]) / (u[j] - u[i]));
  if (slopes.empty()) return;
  const double b = percentile(slopes, 0.5);
  std::vector<double> offsets, residuals;
  for (int i = 0; i < n; ++i) offsets.push_back(a[i] - b * u[i]);
  const double c = percentile(offsets, 0.5);
  for (int i = 0; i < n; ++i) residuals.push_back(std::abs(a[i] - b * u[i] - c));
  // The 0.035 floor keeps a very consistent row, whose median residual is near zero, from
  // rejecting glyphs over tiny differences.
  const double threshold = std::max(3.5 * percentile(residuals, 0.5), 0.035);
  std::vector<double> iu, ia;
  for (int i = 0; i < n; ++i)
    if (residuals[i] <= threshold) {
      iu.push_back(u[i]);
      ia.push_back(a[i]);
    }
  if (iu.size() < 10 || iu.size() < 0.75 * n || (iu.back() - iu.front()) * 800 < 0.65 * span) return;
  // At least two inliers must fall in each third of the range, so the trend is not extrapolated
  // over a bare stretch. The last inlier gives 3 * 1 = 3, which std::min puts back into the last
  // third.
  int thirds[3] = {0, 0, 0};
  for (double v : iu) ++thirds[std::min(2, static_cast<int>(3 * (v - iu.front()) / (iu.back() - iu.front())))];
  if (thirds[0] < 2 || thirds[1] < 2 || thirds[2] < 2) return;
  std::vector<double> trend;
  if (!scaleTrend(iu, ia, trend)) return;
  const auto [lo, hi] = std::minmax_element(trend.begin(), trend.end());
  // The values are logarithms, so 0.07 means the width-to-height ratio changes by about 7 % along
  // the row; smaller changes are left alone.
  if (*hi - *lo < 0.07) return;
  std::vector<double> px;
  for (double v : iu) px.push_back((v + 1) * 800);
  std::vector<double> map;
  if (aspectMap(row, px, trend, percentile(trend, 0.5), map)) {
    F.sourceX = std::move(map);
    F.horizontalAspect = true;
  }
}

}  // namespace

std::vector<RowField> buildFields(const std::vector<Row>& rows, int side, double& residualSquares,
                                  int& residualCount, const cv::Mat& gray, const cv::Mat& ink,
                                  const glyph_geometry::Atlas& atlas) {
  std::vector<RowField> fields;
  if (rows.empty()) return fields;
  int sansCount = 0, serifCount = 0;
  int longest = 0;
  for (const Row& r : rows) {
    longest = std::max(longest, r.right - r.left);
    for (const Glyph& g : r.glyphs) (atlas.references[g.reference].variant == 2 ? sansCount : serifCount)++;
  }
  // A tie counts as serif.
  const bool sans = sansCount > serifCount;
  const double shortLimit = 0.85 * longest;
  const double e = side >= 0 ? 32.0 : -32.0;
  std::vector<double> groups[2];
  const bool imagesFit = gray.type() == CV_8UC1 && ink.type() == CV_8UC1 && gray.size() == ink.size();

  for (size_t i = 0; i < rows.size(); ++i) {
    processingCheckpoint();
    const Row& R = rows[i];
    RowField F;
    F.top = R.top - 4;
    F.bottom = R.bottom + 4;
    F.sourceX = identityMap();
    std::vector<GlyphQuantities> q;
    std::vector<double> xsList, ysList, nx, logYs;
    for (const Glyph& g : R.glyphs) {
      q.push_back(quantities(g, atlas.references[g.reference]));
      xsList.push_back(q.back().xs);
      ysList.push_back(q.back().ys);
      nx.push_back((g.box.x + 0.5 * g.box.width) / 800.0 - 1.0);
      logYs.push_back(std::log(q.back().ys));
    }
    // Neighbouring rows share the gap without overlap: with the previous bottom at 100 and this
    // top at 141, the previous row's lower limit is 120 and this row's upper limit is 121.
    const int upper = i == 0 ? 0 : (R.top + rows[i - 1].bottom) / 2 + 1;
    const int lower = i + 1 == rows.size() ? gray.rows : (rows[i + 1].top + R.bottom) / 2;

    bool fullRowShear = false;
    double shortShear = 0.0;
    Row shearBand;
    if (side != 0) {
      processingCheckpoint();
      Row band;
      ShortLineAffine affine;
      if (imagesFit && shortLineMeasurementBand(gray, R, sans, band, ink) &&
          shortLineAffine(gray, ink, R, sans, affine, upper, lower)) {
        // The affine result replaces the glyph model completely. Its vertical part is the level
        // polynomial, so the per-knot vertical values are neutral: zero skew, unit scale, and
        // measured equal to reference.
        F.top = affine.top;
        F.bottom = affine.bottom;
        F.knotX = affine.knotX;
        F.shear = affine.knotShear;
        const size_t n = F.knotX.size();
        F.centerX.assign(n, affine.centerX);
        F.levelCenter = affine.centerX;
        F.referenceY.assign(n, affine.centerY);
        F.measuredY.assign(n, affine.centerY);
        F.skew.assign(n, 0.0);
        F.scaleRatio.assign(n, 1.0);
        F.levelCoefficients = affine.levelCoefficients;
        F.levelScale = affine.scale;
        F.levelHeight = affine.height;
        // A shear of 0.001 or less leaves both flags off. The row then shears only where the
        // endpoint weight is positive, and limiterShearViolations still checks it.
        F.localShear = F.shortGray = std::abs(affine.shear) > 0.001;
        F.shortBand = F.shortLevel = true;
        // A tenth of the line height: 40 px fades over 4 px, while 24 px rounds to 2. The minimum
        // of 2 also matters because rowColumn divides by this width.
        F.fadeWidth = std::round(0.1 * F.levelHeight);
        if (F.fadeWidth < 3) F.fadeWidth = 2;
        fields.push_back(std::move(F));
        continue;
      }
      processingCheckpoint();
      if (!gray.empty() && !R.glyphs.empty() && shortLineMeasurementBand(gray, R, sans, band, ink) &&
          shortLineShear(gray, R, sans, shortShear, band, ink)) {
        // When the shear covers the whole row and there are at least three glyphs, it is only kept
        // in reserve; the glyph model below supplies the vertical fit and may find a better shear
        // profile.
        if (band.left == R.left && band.right == R.right && R.glyphs.size() >= 3) {
          fullRowShear = true;
          shearBand = band;
        } else {
          // Two knots with identical values give one constant shear over the band. Equal measured
          // and reference rows, zero skew and unit scale make the vertical displacement zero.
          F.knotX = {band.left - 1.0, band.right + 1.0};
          F.centerX.assign(2, (band.left + band.right) * 0.5);
          F.referenceY.assign(2, (R.top + R.bottom - 1) * 0.5);
          F.measuredY = F.referenceY;
          F.skew = {0.0, 0.0};
          F.scaleRatio = {1.0, 1.0};
          F.shear = {shortShear, shortShear};
          F.localShear = F.shortGray = true;
          const bool whole = band.left == R.left && band.right == R.right;
          F.shortBand = !whole;
          if (band.right - band.left < R.right - R.left) {
            F.fadeWidth = std::round(0.1 * (R.bottom - R.top));
            if (F.fadeWidth < 3) F.fadeWidth = 2;
          }
          fields.push_back(std::move(F));
          continue;
        }
      }
    }

    // The field goes in without knots, which rowColumn and rowValue read as no displacement;
    // skipping it would break the pairing with rows.
    if (R.glyphs.size() < 3) {
      fields.push_back(std::move(F));
      continue;
    }
    F.medianScaleY = percentile(ysList, 0.5);
    F.medianScaleX = percentile(xsList, 0.5);
    if (side != 0) horizontalAspectModel(R, sans, F, atlas);

    // Horizontal shear profile from the well-matched glyphs of ordinary scale.
    std::vector<double> candX, candShear;
    for (size_t g = 0; g < R.glyphs.size(); ++g) {
      if (!wellMatched(R.glyphs[g], atlas)) continue;
      if (!(q[g].ys > 0.86 * F.medianScaleY && q[g].ys < 1.14 * F.medianScaleY)) continue;
      candX.push_back(q[g].cx);
      candShear.push_back(R.glyphs[g].warp[5]);
    }
    std::vector<double> profileX, profileShear;
    if (candX.size() >= 3) {
      const double m = percentile(candShear, 0.5);
      std::vector<double> deviations;
      for (double s : candShear) deviations.push_back(std::abs(s - m));
      const double mad = percentile(deviations, 0.5);
      // A larger median deviation means the glyph shears disagree too much to form a profile, so
      // localShear stays false.
      if (mad < 0.055) {
        const double threshold = std::max(3.5 * mad, 0.035);
        std::vector<double> ix, is;
        for (size_t k = 0; k < candX.size(); ++k)
          if (std::abs(candShear[k] - m) <= threshold) {
            ix.push_back(candX[k]);
            is.push_back(candShear[k]);
          }
        F.localShear = ix.size() >= 3;
        if (F.localShear) {
          const int n = static_cast<int>(ix.size());
          for (int j = 0; j < n; ++j) {
            // A running median over each glyph and its direct neighbours removes single outliers.
            // At both ends only two values remain, and their median is the mean.
            std::vector<double> near(is.begin() + std::max(0, j - 1), is.begin() + std::min(n - 1, j + 1) + 1);
            profileX.push_back(ix[j]);
            profileShear.push_back(percentile(near, 0.5));
          }
        }
      }
    }
    // The stroke-measured shear steps in only when the glyphs gave no profile of their own.
    if (side != 0 && fullRowShear && !F.localShear) {
      profileX = {static_cast<double>(shearBand.left), static_cast<double>(shearBand.right)};
      profileShear = {shortShear, shortShear};
      F.localShear = F.shortGray = true;
    }

    std::vector<double> levels;
    // Each glyph votes for the row level by subtracting its reference centre, scaled by the row's
    // median, from its measured centre; the median vote wins.
    for (size_t g = 0; g < R.glyphs.size(); ++g)
      levels.push_back(q[g].my - atlas.references[R.glyphs[g].reference].centreY * F.medianScaleY);
    F.level = percentile(levels, 0.5);
    std::vector<double> trend;
    const bool trended = scaleTrend(nx, logYs, trend);

    // Endpoint model, part one.
    const Glyph& E = side < 0 ? R.glyphs.front() : R.glyphs.back();
    const glyph_geometry::Reference& Er = atlas.references[E.reference];
    const double xsE = (1 + E.warp[4]) * E.box.width / Er.image.cols;
    const double ecx = E.box.x + (E.box.width - 1) / 2.0;
    // The end is derived from the registration rather than the box edge: box centre plus
    // horizontal shift, minus the reference's centreX and plus 32 reference pixels towards the
    // gutter, both scaled by xsE.
    F.endpointX = ecx + E.warp[3] - xsE * Er.centreX + e * xsE;
    if (side < 0) {
      // On the left side, rows starting over 50 px right of the first row form their own group, so
      // indented rows are not pulled to the main margin. On the right side only rows longer than
      // 85 % of the longest take part.
      F.endpointGroup = R.left > rows[0].left + 50 ? 1 : 0;
      F.endpointRow = E.box.x < R.left + 12;
    } else if (side > 0) {
      F.endpointGroup = 0;
      F.endpointRow = (R.right - R.left > shortLimit) && (R.right - (E.box.x + E.box.width) < 12);
    }
    if (F.endpointRow) groups[F.endpointGroup].push_back(F.endpointX);
    std::vector<double> gutterScales;
    for (size_t g = 0; g < R.glyphs.size(); ++g)
      if (&R.glyphs[g] != &E && inGutter(R.glyphs[g].box.x, side)) gutterScales.push_back(q[g].xs);
    // Fewer than two other gutter glyphs make no usable median, so the end glyph's own scale
    // serves instead.
    const double gutterScale = gutterScales.size() >= 2 ? percentile(gutterScales, 0.5) : xsE;

    std::vector<double> aspectX, aspectF;
    for (size_t g = 0; g < R.glyphs.size(); ++g) {
      const Glyph& glyph = R.glyphs[g];
      const glyph_geometry::Reference& r = atlas.references[glyph.reference];
      double scale = q[g].ys;
      // Dividing by the trend leaves the scale the glyph would have in an even row. The clamp
      // holds ys / scale within 0.85 to 1.15: with a median of 1, ys = 1.3 and a trend factor of
      // 1.3, scale rises from 1.0 to 1.13 and the ratio stops at 1.15.
      if (trended)
        scale = std::clamp(q[g].ys / std::exp(trend[g]) * F.medianScaleY, q[g].ys / 1.15, q[g].ys / 0.85);
      const double ym = r.centreY * scale + F.level;
      // Glyphs over 7 px off the row model or with a strong vertical shear give neither knots nor
      // residuals.
      if (std::abs(q[g].my - ym) > 7 || std::abs(glyph.warp[2]) > 0.34) continue;
      residualSquares += (levels[g] - F.level) * (levels[g] - F.level);
      ++residualCount;
      const double shearAt = F.localShear ? piecewiseLinear(profileX, profileShear, q[g].cx) : glyph.warp[5];
      if (!F.horizontalAspect && F.endpointRow && inGutter(q[g].cx, side)) {
        const double ratio = q[g].xs / gutterScale;
        if (ratio > 0.58 && ratio < 1.3) {
          if (aspectX.empty()) {
            // The factor starts at 1 at an anchor 55 px before the first glyph, so the correction
            // ramps in; a matching anchor follows the last glyph.
            aspectX.push_back(std::max(glyph.box.x, 56) - 55.0);
            aspectF.push_back(1.0);
          }
          // A glyph at xs = 0.8 where the gutter scale is 1.0 gets 1.25, so each of its columns
          // advances the map by 1.25 and it comes out wider.
          const double f = gutterScale / q[g].xs;
          aspectX.push_back(glyph.box.x - 1.0);
          aspectF.push_back(f);
          aspectX.push_back(glyph.box.x + glyph.box.width + 1.0);
          aspectF.push_back(f);
        }
      }
      const double knotShear = side != 0 && (inGutter(q[g].cx, side) || F.localShear) ? shearAt : 0.0;
      // Two knots with equal values, one pixel outside each box edge, keep the model constant
      // across a glyph and confine interpolation to the gaps.
      for (double x : {glyph.box.x - 1.0, glyph.box.x + glyph.box.width + 1.0}) {
        F.knotX.push_back(x);
        F.centerX.push_back(q[g].cx);
        F.referenceY.push_back(ym);
        F.skew.push_back(glyph.warp[2]);
        F.scaleRatio.push_back(q[g].ys / scale);
        F.measuredY.push_back(q[g].my);
        F.shear.push_back(knotShear);
      }
    }
    if (!aspectX.empty()) {
      aspectX.push_back(std::min(aspectX.back() + 55.0, 1598.0));
      aspectF.push_back(1.0);
      // The map is the running trapezoid sum of the factors, so a factor of 1 advances it by
      // exactly one per column.
      F.sourceX[0] = 0.0;
      for (int x = 1; x < kW; ++x)
        F.sourceX[x] = F.sourceX[x - 1] + (piecewiseLinear(aspectX, aspectF, x - 1) + piecewiseLinear(aspectX, aspectF, x)) / 2.0;
    }
    fields.push_back(std::move(F));
  }

  // Gutter-side row ends of one group move to their common median.
  const double lo = side < 0 ? 45 : 1120, hi = side < 0 ? 550 : 1540;
  for (RowField& F : fields) {
    // Rows with an aspect map keep it unmoved, although their endpoints were counted in the group
    // median.
    if (!F.endpointRow || F.horizontalAspect) continue;
    F.groupEndpointX = percentile(groups[F.endpointGroup], 0.5);
    const int k = std::clamp(static_cast<int>(std::lround(F.endpointX)), 0, kW - 1);
    const double shift = F.groupEndpointX - F.sourceX[k];
    for (int x = 0; x < kW; ++x) {
      // The shift acts fully only in the middle of the range and fades to the identity over 90 px
      // at each end, so columns outside it stay put.
      const double weight = smoothstep((x - lo) / 90.0) * smoothstep((hi - x) / 90.0);
      F.sourceX[x] = x + (F.sourceX[x] + shift - x) * weight;
    }
    bool folds = false;
    // rowColumn inverts this map by binary search and needs it to rise. The negated comparison
    // also treats a NaN step as a fold; either way the row loses its endpoint correction.
    for (int x = 1; x < kW && !folds; ++x) folds = !(F.sourceX[x] - F.sourceX[x - 1] > 0.15);
    if (folds) {
      F.endpointRow = false;
      F.sourceX = identityMap();
    }
  }
  return fields;
}

std::vector<RowField> buildFields(const std::vector<Row>& rows, int side, double& residualSquares,
                                  int& residualCount, const cv::Mat& gray, const cv::Mat& ink) {
  return buildFields(rows, side, residualSquares, residualCount, gray, ink, glyph_geometry::systemGlyphAtlas());
}

}  // namespace varnel::bookscan
