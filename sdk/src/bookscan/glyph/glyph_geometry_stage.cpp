/*
 * Computes a sampling mesh that straightens the text of a dewarped page from its matched glyphs.
 * refineGlyphGeometry thresholds the page, cuts candidate boxes between blank columns, has them
 * identified, and builds one RowField per text row. rowColumn samples each row model once per page
 * column, and assembleGlyphField blends those samples into a displacement field, which is then
 * limited so that it cannot fold. Rows whose limited map shears glyphs against their own strokes
 * lose their horizontal correction, and the field is rebuilt and limited again. The columns must
 * be filled before any assembly, and fields must stay index-aligned with rows.
 */
#include "bookscan/glyph/glyph_geometry.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>
#include <tuple>

#include <opencv2/imgproc.hpp>

#include "bookscan/glyph/glyph_field_limiter.h"
#include "bookscan/control/processing.h"

namespace varnel::bookscan {

namespace {

// The default note: it stays on each early return except the ones for an empty atlas and for an
// unsafe field.
constexpr const char* kInsufficient = "system-glyph-geometry-v8: insufficient automatic evidence";
constexpr const char* kUnavailable = "system-glyph-geometry-v8: system font measurements unavailable";
constexpr const char* kUnsafe = "system-glyph-geometry-v8: unsafe local field retained baseline";
constexpr const char* kStatus =
    "automatic system-font affine registration; blocked scale fit; source-gray verified short-line fallback; "
    "source-gray limiter shear rejection; local area-limited field; proposal metrics are not independent validation";
constexpr int kW = kGlyphPageWidth;

// Displacement from output position (k, y) to the page position it samples. Requires R.columns to
// be filled whenever the row has knots.
cv::Vec2f rowValue(const RowField& R, int k, double y, int side) {
  if (R.knotX.empty()) return cv::Vec2f(0, 0);
  const RowField::Column& c = R.columns[k];
  double d = y - c.referenceY;
  // Beyond 0.6 line heights from the centre the shear offset stops growing, so a short line does
  // not drag the space around it ever further.
  if (R.shortLevel) d = std::clamp(d, -0.6 * R.levelHeight, 0.6 * R.levelHeight);
  // Width and shear corrections act along the whole row only when they were modelled for all of
  // it; otherwise they are confined to the gutter zone by the endpoint weight.
  const double wA = R.horizontalAspect ? c.weight : c.endpointWeight;
  const double wB = R.localShear ? c.weight : c.endpointWeight;
  double dx = (c.sourceX - k) * wA + d * c.shear * wB;
  // Only the horizontal part is dropped; withheld rows and pages of unknown side keep their
  // vertical correction.
  if (R.withheld || side == 0) dx = 0.0;
  double dy, L;
  if (R.shortLevel) {
    const double g = std::clamp(c.sourceX + dx, R.knotX.front(), R.knotX.back());
    const double m = (g - R.levelCenter) / R.levelScale;
    const auto& lc = R.levelCoefficients;
    // The level is a quadratic in the page column, held between the outer knots so that it is not
    // extrapolated. Its limit is 0.4 line heights up to 18 px: 12 px for a 30 px line, 18 px for a
    // 60 px one.
    dy = (lc[0] + lc[1] * m + lc[2] * m * m) * c.weight;
    L = std::min(0.4 * R.levelHeight, 18.0);
  } else {
    // The model's page row for y, minus y: with measured centre 503, reference 500, ratio 1.1 and
    // no skew, y = 510 maps to 503 + 11 = 514 and moves by 4 px.
    dy = (c.measuredY + c.skew * (c.sourceX - c.centerX) + c.scaleRatio * (y - c.referenceY) - y) * c.weight;
    L = 10.0;
  }
  return cv::Vec2f(static_cast<float>(std::clamp(dx, -35.0, 35.0)), static_cast<float>(std::clamp(dy, -L, L)));
}

// Page-wide candidate boxes cut between the blank columns of every row.
std::vector<Glyph> cutCandidates(const cv::Mat& ink, const std::vector<Row>& rows) {
  std::vector<Glyph> glyphs;
  std::set<std::tuple<int, int, int, int, int>> seen;
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    const Row& row = rows[r];
    int top = std::max(0, row.top - 22);
    // Both limits stop at the middle of the gap to the neighbouring row, so the 22 px padding
    // cannot take in its ink.
    if (r > 0) top = std::max(top, (row.top + rows[r - 1].bottom) / 2 + 1);
    int bottom = std::min(row.bottom + 22, ink.rows);
    if (r + 1 < static_cast<int>(rows.size())) bottom = std::min(bottom, (row.bottom + rows[r + 1].top) / 2);
    const int height = bottom - top;
    const int x0 = std::max(0, row.left - 25), x1 = std::min(row.right + 26, ink.cols);
    if (x0 > x1 || height <= 0) continue;
    cv::Mat counts;
    cv::reduce(ink.rowRange(top, bottom) / 255, counts, 0, cv::REDUCE_SUM, CV_32S);
    std::vector<int> cuts;
    int runStart = -1;
    for (int x = x0; x <= x1; ++x) {
      // A column with a single ink pixel still counts as blank. The extra step at x1 is never
      // blank, so a run reaching the right end is closed as well.
      const bool blank = x < x1 && counts.at<int>(0, x) < 2;
      if (blank) {
        if (runStart < 0) runStart = x;
      } else if (runStart >= 0) {
        // The cut lies mid-run: blank columns 100 to 105 end at x = 106 and give (100 + 105) / 2 =
        // 102.
        cuts.push_back((runStart + x - 1) / 2);
        runStart = -1;
      }
    }
    for (size_t a = 0; a < cuts.size(); ++a)
      for (size_t b = a + 1; b < cuts.size(); ++b) {
        // Every pair of cuts is tried, not just neighbours, so a character broken by a blank
        // column can still be boxed whole. Cuts ascend, so once a pair is too wide all later ones
        // are too.
        const int width = cuts[b] - cuts[a];
        if (width < 17) continue;
        if (width > 83) break;
        const cv::Rect cell(cuts[a], top, width + 1, height);
        const cv::Rect box = cv::boundingRect(ink(cell));
        if (box.area() == 0 || box.height < 24 || box.height > 80 || box.width < 12) continue;
        const cv::Rect page(cuts[a] + box.x, top + box.y, box.width, box.height);
        // Different cuts can enclose the same ink and shrink to the same box; only the first is
        // kept within a row.
        if (!seen.insert({r, page.x, page.y, page.width, page.height}).second) continue;
        Glyph g;
        g.box = page;
        g.row = r;
        glyphs.push_back(g);
      }
  }
  return glyphs;
}

// Converts normalised positions to pixels: -1 becomes 0, 1 becomes the last column or row, and 0
// on a 1600 px width becomes 799.5.
std::pair<double, double> mapAt(const cv::Mat& map, double x, double y, cv::Size page) {
  const auto v = vectorAt(map, x, y, page);
  return {(v.first + 1) * (page.width - 1) / 2.0, (v.second + 1) * (page.height - 1) / 2.0};
}

// True when the limited map slants a glyph that the raw field left nearly upright, and the glyph's
// own strokes contradict that slant. Whatever cannot be measured reliably returns false and so
// does not count against the row.
bool glyphViolates(const cv::Mat& gray, const Glyph& glyph, const cv::Mat& map, const cv::Mat& field) {
  const cv::Size page = gray.size();
  const int W = page.width, H = page.height;
  const cv::Rect& box = glyph.box;
  const double h = box.height, w = box.width;
  const cv::Point2d c(box.x + (w - 1) / 2.0, box.y + (h - 1) / 2.0);
  auto M = [&](double x, double y) {
    const auto v = mapAt(map, x, y, page);
    return cv::Point2d(v.first, v.second);
  };
  cv::Point2d p = c;
  // Newton steps look for the output point p that samples the glyph's centre, with the Jacobian
  // taken over one pixel. A determinant near zero ends the search, and the step limits stop a poor
  // Jacobian from throwing p across the page.
  for (int it = 0; it < 8; ++it) {
    const cv::Point2d e = M(p.x, p.y) - c;
    if (std::hypot(e.x, e.y) < 0.01) break;
    const cv::Point2d jx = M(p.x + 0.5, p.y) - M(p.x - 0.5, p.y);
    const cv::Point2d jy = M(p.x, p.y + 0.5) - M(p.x, p.y - 0.5);
    const double det = jx.x * jy.y - jy.x * jx.y;
    if (det <= 0.02) break;
    cv::Point2d d((jy.y * e.x - jy.x * e.y) / det, (-jx.y * e.x + jx.x * e.y) / det);
    d.x = std::clamp(d.x, -40.0, 40.0);
    d.y = std::clamp(d.y, -20.0, 20.0);
    p -= d;
  }
  if (!(p.x >= 2 && p.x < W - 2 && p.y >= 0.3 * h && p.y < H - 0.3 * h)) return false;
  const cv::Point2d residual = M(p.x, p.y) - c;
  // A search that stopped early or did not converge leaves over 0.2 px of error and is discarded
  // here.
  if (std::hypot(residual.x, residual.y) > 0.2) return false;
  const double q = 0.25 * h;
  const cv::Point2d T = M(p.x, p.y - q), B = M(p.x, p.y + q);
  const double span = B.y - T.y;
  if (span < q) return false;
  const auto t = vectorAt(field, p.x, p.y - q, page);
  const auto b = vectorAt(field, p.x, p.y + q, page);
  const double rawSpan = 2 * q + b.second - t.second;
  if (rawSpan < q) return false;
  // The raw field's shear: horizontal drift per source row over half the glyph height. m below is
  // the same slope measured in the limited map.
  const double a = (b.first - t.first) / rawSpan;
  if (std::abs(a) > 0.08) return false;
  const double m = (B.x - T.x) / span;
  // Only a clear slant that the limiter itself introduced is examined: at least 0.12 in the map
  // and at least 0.1 away from the raw shear.
  if (std::abs(m) < 0.12 || std::abs(m - a) < 0.1) return false;
  // Side margin for the slanted sampling lines: a 40 px glyph with slope 0.16 needs ceil(6.4) + 3
  // = 10 columns. If the page edge cuts into it, the glyph is left undecided.
  const int k = static_cast<int>(std::ceil(std::max(std::abs(a), std::abs(m)) * h)) + 3;
  const cv::Rect wanted(box.x - k, box.y, box.width + 2 * k, box.height);
  const cv::Rect region = wanted & cv::Rect(0, 0, W, H);
  if (region.x != wanted.x || region.x + region.width != wanted.x + wanted.width) return false;
  const cv::Mat G = strokeImage(gray(region));
  // The top and bottom 18 % are ignored; a 40 px glyph is sampled from row 8 up to row 32.
  const int r0 = static_cast<int>(0.18 * h) + 1, r1 = static_cast<int>(0.82 * h);
  const int iw = box.width;
  auto conc = [&](int half, double s) {
    const int c0 = half * iw / 2, c1 = (half + 1) * iw / 2;
    return strokeConcentration(G, box.x - region.x + c0, c1 - c0, r0, r1, (h - 1) / 2.0, s);
  };
  // Strokes pile up in fewer columns when the sampling slope matches them. Both halves must lose
  // over 10 % against the raw shear and against upright, so one odd stroke does not decide. Empty
  // halves score 0, which fails the strict comparison.
  return conc(0, m) < 0.9 * std::min(conc(0, a), conc(0, 0.0)) && conc(1, m) < 0.9 * std::min(conc(1, a), conc(1, 0.0));
}

}  // namespace

std::vector<int> limiterShearViolations(const cv::Mat& gray, const std::vector<Row>& rows,
                                        const std::vector<RowField>& fields, const cv::Mat& map,
                                        const cv::Mat& field, const glyph_geometry::Atlas& atlas) {
  std::vector<int> violations;
  for (size_t r = 0; r < rows.size(); ++r) {
    processingCheckpoint();
    // Withheld rows no longer have a horizontal displacement to blame, and shortGray rows took
    // their shear from the page's strokes already. Skipping the former also means that no row is
    // reported twice across passes.
    if (fields[r].withheld || fields[r].shortGray) continue;
    for (const Glyph& g : rows[r].glyphs) {
      if (!wellMatched(g, atlas) || g.box.height < 20) continue;
      if (glyphViolates(gray, g, map, field)) {
        violations.push_back(static_cast<int>(r));
        break;
      }
    }
  }
  return violations;
}

// The row's map goes from page column to output column, so it is inverted here; the knots are then
// read at the resulting page column sx, not at x.
RowField::Column rowColumn(const RowField& row, double x, int side) {
  RowField::Column c;
  if (row.knotX.empty()) return c;
  double sx = x;
  if (row.endpointRow || row.horizontalAspect) {
    const std::vector<double>& m = row.sourceX;
    if (x <= m.front()) {
      sx = 0.0;
    } else if (x >= m.back()) {
      sx = kW - 1;
    } else {
      // First entry above x, then linear interpolation: with m[99] = 98 and m[100] = 100, x = 99
      // gives j = 100, t = 0.5 and sx = 99.5. This requires a rising map.
      const size_t j = std::upper_bound(m.begin(), m.end(), x) - m.begin();
      const double t = (x - m[j - 1]) / std::max(m[j] - m[j - 1], 1e-6);
      sx = (j - 1) + t;
    }
  }
  c.sourceX = sx;
  c.centerX = piecewiseLinear(row.knotX, row.centerX, sx);
  c.referenceY = piecewiseLinear(row.knotX, row.referenceY, sx);
  c.measuredY = piecewiseLinear(row.knotX, row.measuredY, sx);
  c.skew = piecewiseLinear(row.knotX, row.skew, sx);
  c.scaleRatio = piecewiseLinear(row.knotX, row.scaleRatio, sx);
  c.shear = piecewiseLinear(row.knotX, row.shear, sx);
  const double f = row.fadeWidth, k0 = row.knotX.front(), kN = row.knotX.back();
  // Four ramps multiply: two fade out towards the page edges, and two fade from full weight at the
  // outer knots to zero one fadeWidth beyond them.
  c.weight = smoothstep((x - 8) / 55.0) * smoothstep((1591 - x) / 55.0) * smoothstep((sx - (k0 - f)) / f) *
             smoothstep((kN + f - sx) / f);
  const double A = side < 0 ? 45 : 1120, B = side < 0 ? 550 : 1540;
  c.endpointWeight = smoothstep((x - A) / 55.0) * smoothstep((B - x) / 55.0);
  return c;
}

// Field column k is used directly as page column k, so the field must be as wide as the sampled
// columns. The outermost vertices stay zero, which pins the page border.
double assembleGlyphField(cv::Mat& field, int pageRows, int side, const std::vector<RowField>& rows) {
  const int H = field.rows, C = field.cols;
  field.setTo(cv::Scalar(0, 0));
  double largest = 0.0;
  for (int i = 0; i < H; ++i) {
    if (i % 16 == 0) processingCheckpoint();
    if (i == 0 || i == H - 1 || rows.empty()) continue;
    const double y = (pageRows - 1.0) * i / (H - 1);
    // The first row ending at or below y, which relies on rows running from top to bottom; -1
    // means y lies below them all.
    int ci = -1;
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
      if (rows[r].bottom >= y) {
        ci = r;
        break;
      }
    const RowField* Cf = ci >= 0 ? &rows[ci] : nullptr;
    const RowField* Pf = ci > 0 ? &rows[ci - 1] : (ci < 0 ? &rows.back() : nullptr);
    cv::Vec2f* out = field.ptr<cv::Vec2f>(i);
    for (int k = 1; k < C - 1; ++k) {
      cv::Vec2f value;
      if (Cf && y >= Cf->top) {
        value = rowValue(*Cf, k, y, side);
      } else {
        // Between rows, both neighbours are evaluated at y and blended from v to u. Above the
        // first row and below the last, the missing neighbour counts as zero, so the displacement
        // fades out within 70 px.
        double v, u;
        cv::Vec2f tP(0, 0), tC(0, 0);
        if (Pf) {
          v = Pf->bottom;
          tP = rowValue(*Pf, k, y, side);
        } else {
          v = std::max(Cf->top - 70, 0);
        }
        if (Cf) {
          u = Cf->top;
          tC = rowValue(*Cf, k, y, side);
        } else {
          u = std::min(Pf->bottom + 70, pageRows - 1);
        }
        // With the upper row ending at 200 and the lower starting at 240, y = 210 gives t = 0.25
        // and f = 0.156, so the upper row still dominates. The minimum of 1.0 guards against
        // touching or overlapping rows.
        const float f = static_cast<float>(smoothstep((y - v) / std::max(u - v, 1.0)));
        value = f * tC + (1.0f - f) * tP;
      }
      out[k] = value;
      largest = std::max(largest, std::hypot(static_cast<double>(value[0]), static_cast<double>(value[1])));
    }
  }
  return largest;
}

TextLineRefinement refineGlyphGeometry(const cv::Mat& page, int side) {
  processingStage("glyph-matching");
  TextLineRefinement result;
  result.status = "not-attempted";
  result.note = kInsufficient;
  if (page.empty() || page.type() != CV_8UC3 || page.cols != kW || page.rows < 640 || page.rows > 4000)
    return result;
  cv::Mat gray, ink;
  cv::cvtColor(page, gray, cv::COLOR_BGR2GRAY);
  // The inverted Otsu threshold makes dark print 255 and paper 0, the form that findRows and the
  // column counts work on.
  cv::threshold(gray, ink, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
  std::vector<Row> rows = findRows(ink);
  if (rows.size() < 6) return result;
  std::vector<Glyph> glyphs = cutCandidates(ink, rows);
  if (glyphs.size() < 50 || glyphs.size() > 2500) return result;
  const glyph_geometry::Atlas& atlas = glyph_geometry::systemGlyphAtlas();
  if (atlas.references.empty()) {
    result.note = kUnavailable;
    return result;
  }
  identify(gray, ink, rows, glyphs, atlas);
  int correctedRows = 0;
  size_t evidence = 0;
  for (const Row& r : rows)
    if (r.glyphs.size() >= 6) {
      ++correctedRows;
      evidence += r.glyphs.size();
    }
  // Both limits matter: six rows of six glyphs pass the first but hold only 36 of the 65 glyphs
  // required.
  if (correctedRows < 6 || evidence < 65) return result;

  double residualSquares = 0.0;
  int residualCount = 0;
  std::vector<RowField> fields = buildFields(rows, side, residualSquares, residualCount, gray, ink, atlas);
  processingStage("glyph-fields");
  // Sampling each row once per column here spares assembleGlyphField the knot lookups at every
  // field vertex and on each rebuild.
  for (RowField& f : fields) {
    f.columns.reserve(kW);
    for (int x = 0; x < kW; ++x) f.columns.push_back(rowColumn(f, x, side));
  }
  // One field row for every two page rows, but at least 321: a 640-row page would give 320 and
  // gets 321, a 2000-row page gets 1000.
  const int fieldRows = std::max(321, (page.rows + 1) / 2);
  cv::Mat field(fieldRows, kW, CV_32FC2);
  const double largest = assembleGlyphField(field, page.rows, side, fields);
  // When no vertex moves by 0.3 px or more, the page is left as it is and the refinement stays
  // unapplied.
  if (largest < 0.3) return result;
  const cv::Size pageSize(kW, page.rows);
  glyph_geometry::LimitedGlyphField limited = glyph_geometry::limitGlyphField(field, pageSize);

  int withheldRows = 0, guardPasses = 0;
  // Each pass withholds at least one further row, so the loop ends after at most rows.size()
  // passes. It also ends once the limiter returns an empty map, which is handled below.
  for (int pass = 0; !limited.map.empty();) {
    const std::vector<int> violations = limiterShearViolations(gray, rows, fields, limited.map, field, atlas);
    if (violations.empty()) break;
    for (int r : violations) fields[r].withheld = true;
    withheldRows += static_cast<int>(violations.size());
    // The field is rebuilt from the row models rather than from the limited result, so damping
    // from earlier passes does not accumulate.
    assembleGlyphField(field, page.rows, side, fields);
    limited = glyph_geometry::limitGlyphField(field, pageSize);
    ++guardPasses;
    if (++pass >= static_cast<int>(rows.size())) break;
  }
  if (limited.map.empty()) {
    result.note = kUnsafe;
    return result;
  }

  int aspectRows = 0, shearRows = 0, grayRows = 0, bandRows = 0, levelRows = 0;
  for (const RowField& f : fields) {
    // Withheld rows are excluded because their horizontal and shear corrections no longer act. The
    // shortLevel and shortBand counts need no such test: those rows keep their vertical part.
    aspectRows += f.horizontalAspect && !f.withheld;
    shearRows += f.localShear && !f.withheld;
    grayRows += f.shortGray;
    bandRows += f.shortBand;
    levelRows += f.shortLevel;
  }
  result.applied = true;
  result.alignmentModel = true;
  result.mesh = limited.map;
  result.rows = static_cast<int32_t>(rows.size());
  // The root mean square of the level residuals that buildFields summed, in page pixels; the max
  // avoids dividing by zero when no glyph contributed.
  result.medianBefore = std::sqrt(residualSquares / std::max(1, residualCount));
  result.displacement = limited.maxDisplacement;
  result.localApplied = true;
  result.correctedRows = correctedRows;
  result.status = kStatus;
  std::ostringstream note;
  note << "system-glyph-geometry-v8 automatic rows=" << correctedRows << " measuredGlyphs=" << residualCount
       << " atlas=" << atlas.references.size() << " backend=" << atlas.backend << " fonts=" << atlas.fonts[0] << ","
       << atlas.fonts[2] << " horizontalAspectRows=" << aspectRows << " localShearRows=" << shearRows
       << " shortGrayRows=" << grayRows << " shortBandRows=" << bandRows << " shortLevelRows=" << levelRows
       << " shortLevel=source-strokes-boxes-v2 rowSupport=complete-source-glyphs-v1 shortShear=source-gray-v4 "
          "horizontalModel=relative-aspect-endpoint-v1 horizontalShapeGuard=source-gray-v1 horizontalWithheldRows="
       << withheldRows << " shapeGuardPasses=" << guardPasses
       << " fieldLimiter=local-area-v1 limiterApplied=" << (limited.limiterPasses != 0 ? "true" : "false")
       << " strengthMin=" << limited.strengthMin << " strengthMedian=" << limited.strengthMedian
       << " limitedFraction=" << limited.limitedFraction
       << " limiterScope=field-vertices limiterPasses=" << limited.limiterPasses
       << " minimumArea=" << limited.minimumArea << " maxDisplacement=" << limited.maxDisplacement;
  result.note = note.str();
  return result;
}

}  // namespace varnel::bookscan
