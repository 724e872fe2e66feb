/*
 * Finds a vertical straightening band for the text rows of a 1600-pixel-wide page and hands the
 * bands to the rigid passes. Rows, ink, glyph classes and near-level stroke segments are gathered
 * in parallel tasks and joined. fitBandRow then chooses for a primary row between its own fit, a
 * spline fitted to the ink-rebuilt row and its stroke slopes, and the fit of an alternate row; a
 * band left with an empty curve is dropped. Segments can be moved through the resulting mesh and
 * carried into the next pass, which then skips the detector.
 */
#include <algorithm>
#include <cmath>
#include <future>

#include <opencv2/imgproc.hpp>

#include "bookscan/control/book_math.h"
#include "bookscan/control/line_segments.h"
#include "bookscan/bands/rigid_bands.h"
#include "bookscan/control/processing.h"

namespace varnel::bookscan {

// ---- Ink-rebuilt rows and stroke segments ---------------------------------------------------

void rebuildRowsFromInk(SurfaceEvidence& evidence, const cv::Mat& page) {
  const double H = evidence.glyphHeight;
  const int W = page.cols, R = page.rows;
  cv::Mat gray, ink;
  cv::cvtColor(page, gray, cv::COLOR_BGR2GRAY);
  cv::threshold(gray, ink, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
  for (SurfaceRow& row : evidence.rows) {
    // The curve comes from the glyphs the row holds now, so it must be fitted before they are
    // replaced below.
    const cv::Mat c = robustBaselineFit(bandCenter(row, -1), W, 3);
    std::vector<cv::Rect> runs;
    bool open = false;
    cv::Rect run;
    const int xEnd = std::min(detail::roundEven(row.right + H), W);
    for (int x = std::max(0, detail::roundEven(row.left - H)); x < xEnd; ++x) {
      const double yc = polyValue(c, 2.0 * x / W - 1.0);
      const int y0 = std::max(0, detail::roundEven(yc - 0.72 * H));
      const int y1 = std::min(detail::roundEven(yc + 0.72 * H), R - 1);
      int n = 0, ymin = 0, ymax = 0;
      for (int y = y0; y <= y1; ++y)
        if (ink.at<uchar>(y, x)) {
          if (n == 0) ymin = y;
          ymax = y;
          ++n;
        }
      if (n < 2) continue;
      const cv::Rect column(x, ymin, 1, ymax - ymin + 1);
      // run.x + run.width is the first column past the run, so up to two blank columns are
      // bridged: a run over 100 to 109 takes in column 112, while 113 starts a new one.
      if (open && x - (run.x + run.width) <= 2) {
        run |= column;
      } else {
        if (open) runs.push_back(run);
        run = column;
        open = true;
      }
    }
    if (open) runs.push_back(run);
    std::vector<cv::Rect> boxes;
    for (const cv::Rect& r : runs) {
      if (!boxes.empty()) {
        cv::Rect& b = boxes.back();
        // Pieces of one glyph are joined across small gaps, and across wider ones where either
        // piece is narrow. At H = 40 the gap must be under 9.6 pixels if a piece is narrower than
        // 18, else under 3.6, and the union must stay under 50 wide so that neighbouring glyphs do
        // not chain together.
        const double f = std::min(b.width, r.width) < 0.45 * H ? 0.24 : 0.09;
        const int unionWidth = std::max(b.x + b.width, r.x + r.width) - std::min(b.x, r.x);
        if (r.x - (b.x + b.width) < f * H && unionWidth < 1.25 * H && b.height > 0.45 * H && r.height > 0.45 * H) {
          b |= r;
          continue;
        }
      }
      boxes.push_back(r);
    }
    std::vector<SurfaceGlyph> glyphs;
    for (const cv::Rect& b : boxes)
      if (b.height > 0.7 * H && b.height < 1.4 * H && b.width > 0.55 * H && b.width < 1.5 * H)
        glyphs.push_back({b.x + (b.width - 1) / 2.0, double(b.y), double(b.y + b.height - 1), 0});
    row.glyphs = std::move(glyphs);
    // Such a row keeps its old line and ends, which does not matter because it is erased after the
    // loop; erasing it here would upset the iteration.
    if (row.glyphs.size() < 5) continue;
    settleRowLine(row);
    row.left = row.glyphs.front().x;
    row.right = row.glyphs.back().x;
    // The ends also take in boxes that failed the glyph limits, such as narrow or flat ones, so
    // the row reaches its outer ink boxes rather than just its outer glyph centres.
    for (const cv::Rect& b : boxes)
      if (b.height >= 3 && b.width >= 0.3 * H) {
        row.left = std::min(row.left, double(b.x));
        row.right = std::max(row.right, double(b.x + b.width - 1));
      }
  }
  evidence.rows.erase(std::remove_if(evidence.rows.begin(), evidence.rows.end(),
                                     [](const SurfaceRow& r) { return r.glyphs.size() < 5; }),
                      evidence.rows.end());
  deduplicateSurfaceRows(evidence);
}

cv::Rect strokeSegmentRegion(const SurfaceEvidence& evidence, cv::Size pageSize) {
  const double H = evidence.glyphHeight;
  // Only the rows the band fit reads slopes for: the stroke fit skips rows
  // of fewer than ten glyphs or narrower than a fifth of the page.
  double left = 1e20, right = -1e20, top = 1e20, bottom = -1e20;
  for (const SurfaceRow& row : evidence.rows) {
    if (row.glyphs.size() < 10 || row.right - row.left < 0.2 * pageSize.width) continue;
    left = std::min(left, row.left);
    right = std::max(right, row.right);
    top = std::min(top, row.y);
    bottom = std::max(bottom, row.y);
  }
  if (left > right) return {};
  // A segment is kept with its midpoint within half a glyph of a row's ends
  // and 0.65 of one of its line, at most 1.3 glyphs long and 0.22 steep; the
  // detector reads two glyphs more on every side, so a segment cut where the
  // read area ends is longer than any that is kept.
  const double reach = std::max(48.0, 2.0 * H);
  // Sideways, 0.65 * H is half the longest segment; vertically, it is the distance allowed from
  // the line, and 0.15 * H covers half the steepest rise, 1.3 * 0.22 / 2 = 0.143. At H = 30 reach
  // is 60, so the region grows by 94.5 pixels at the sides and 84 above and below.
  const double across = 0.5 * H + 0.65 * H + reach, along = 0.65 * H + 0.15 * H + reach;
  const int x0 = std::max(0, static_cast<int>(std::floor(left - across)));
  const int x1 = std::min(pageSize.width, static_cast<int>(std::ceil(right + across)) + 1);
  const int y0 = std::max(0, static_cast<int>(std::floor(top - along)));
  const int y1 = std::min(pageSize.height, static_cast<int>(std::ceil(bottom + along)) + 1);
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

std::vector<cv::Vec4f> detectStrokeSegments(const cv::Mat& page, cv::Rect region) {
  region &= cv::Rect(0, 0, page.cols, page.rows);
  if (region.empty()) return {};
  cv::Mat gray;
  cv::cvtColor(page(region), gray, cv::COLOR_BGR2GRAY);
  // The detector runs on one core and is the longest step of the stage, so
  // the page is read as two halves side by side. They overlap by far more
  // than a glyph stroke is tall, and each keeps the segments whose midpoint
  // lies in its own half.
  const int halves = gray.rows >= 800 ? 2 : 1;
  // For 2000 rows the halves are 0 to 1000 and 1000 to 2000, and with an overlap of 125 they are
  // read as 0 to 1125 and 875 to 2000.
  const int overlap = std::max(96, gray.rows / 16);
  std::vector<std::vector<cv::Vec4f>> found(static_cast<size_t>(halves));
  processingParallelFor(
      halves,
      [&](int i) {
        const int y0 = gray.rows * i / halves, y1 = gray.rows * (i + 1) / halves;
        const int from = halves == 1 ? 0 : std::max(0, y0 - overlap);
        const int to = halves == 1 ? gray.rows : std::min(gray.rows, y1 + overlap);
        for (cv::Vec4f s : detectLineSegments(gray.rowRange(from, to).clone())) {
          // Endpoints come back relative to the strip. Adding from puts them in region
          // coordinates, where y0 and y1 lie, so the region's own offset has to wait until after
          // the midpoint test.
          s[1] += static_cast<float>(from);
          s[3] += static_cast<float>(from);
          const float mid = 0.5f * (s[1] + s[3]);
          if (mid < static_cast<float>(y0) || mid >= static_cast<float>(y1)) continue;
          s[0] += static_cast<float>(region.x);
          s[2] += static_cast<float>(region.x);
          s[1] += static_cast<float>(region.y);
          s[3] += static_cast<float>(region.y);
          found[static_cast<size_t>(i)].push_back(s);
        }
      },
      halves);
  // Each half fills its own list, so no lock is needed, and joining the lists in index order makes
  // the result independent of which half finishes first.
  std::vector<cv::Vec4f> segments;
  for (const auto& part : found) segments.insert(segments.end(), part.begin(), part.end());
  return segments;
}

std::vector<cv::Vec4f> detectStrokeSegments(const cv::Mat& page) {
  return detectStrokeSegments(page, cv::Rect(0, 0, page.cols, page.rows));
}

std::vector<cv::Vec4f> carriedStrokeSegments(const std::vector<cv::Vec4f>& segments, const cv::Mat& mesh,
                                             cv::Size pageSize) {
  std::vector<cv::Point2d> ends;
  ends.reserve(2 * segments.size());
  for (const cv::Vec4f& s : segments) {
    ends.emplace_back(s[0], s[1]);
    ends.emplace_back(s[2], s[3]);
  }
  // Two points go in per segment, so segment k reads back entries 2k and 2k + 1. Only y is taken
  // from the mesh; x stays as detected.
  const std::vector<cv::Point2d> moved = throughResidualMesh(ends, mesh, pageSize);
  std::vector<cv::Vec4f> out;
  out.reserve(segments.size());
  for (size_t k = 0; k < segments.size(); ++k)
    out.emplace_back(segments[k][0], static_cast<float>(moved[2 * k].y), segments[k][2],
                     static_cast<float>(moved[2 * k + 1].y));
  return out;
}

// The result has one list per evidence row, in the same order and possibly empty. A segment goes
// to at most one row, the nearest, and to the nearest glyph in it.
std::vector<std::vector<StrokeSlope>> assignStrokeSlopes(const std::vector<cv::Vec4f>& segments,
                                                         const SurfaceEvidence& evidence) {
  const double H = evidence.glyphHeight;
  std::vector<std::vector<StrokeSlope>> slopes(evidence.rows.size());
  for (cv::Vec4f s : segments) {
    double x1 = s[0], y1 = s[1], x2 = s[2], y2 = s[3];
    // Ends are put left to right so that the sign of dy does not depend on the direction the
    // detector drew in: (100, 50) to (80, 48) gives dy = 2 over 20 pixels.
    if (x1 > x2) {
      std::swap(x1, x2);
      std::swap(y1, y2);
    }
    const double L = x2 - x1;
    // This also drops upright segments, whose L of 0 would spoil the division below. At H = 40 it
    // keeps lengths from 10 to 52 pixels.
    if (L < 0.25 * H || L > 1.3 * H) continue;
    const double dy = y2 - y1;
    if (std::abs(dy / L) > 0.22) continue;
    const double mx = (x1 + x2) / 2, my = (y1 + y2) / 2;
    std::ptrdiff_t row = -1;
    double best = 0.65 * H;
    for (size_t r = 0; r < evidence.rows.size(); ++r) {
      const SurfaceRow& sr = evidence.rows[r];
      if (mx < sr.left - 0.5 * H || mx > sr.right + 0.5 * H) continue;
      const double d = std::abs(my - sr.y);
      if (d < best) {
        best = d;
        row = static_cast<std::ptrdiff_t>(r);
      }
    }
    if (row < 0) continue;
    const auto& glyphs = evidence.rows[static_cast<size_t>(row)].glyphs;
    std::ptrdiff_t glyph = -1;
    double nearest = 1.6 * H;
    for (size_t g = 0; g < glyphs.size(); ++g) {
      const double d = std::abs(glyphs[g].x - mx);
      if (d < nearest) {
        nearest = d;
        glyph = static_cast<std::ptrdiff_t>(g);
      }
    }
    if (glyph < 0) continue;
    // The glyph index is stored because fitBandRow uses its parity to hold strokes out of a fit.
    slopes[static_cast<size_t>(row)].push_back({x1, x2, dy, static_cast<int32_t>(glyph)});
  }
  return slopes;
}

// ---- Per-row band fit ---------------------------------------------------------------------------

namespace {

// An empty curve marks the row as not fitted, and bandShift then gives 0 for it; the code below
// tests curve.empty() to tell the two cases apart.
RigidTextBand unfittedBand(const SurfaceRow& row, double H) {
  RigidTextBand b;
  b.row = row;
  b.centerY = row.y;
  b.halfHeight = 0.68 * H;
  return b;
}

// The pointer refers into c, so c must outlive it. Null means that the row has no classes, and
// sameGlyphPairs then finds no pairs.
const std::vector<int>* classesOf(const GlyphClassEvidence& c, size_t row) {
  return row < c.rowClasses.size() ? &c.rowClasses[row] : nullptr;
}

// The height difference left between two like glyphs once both are shifted: an offset of 3 with
// shifts of 2.5 and 0.5 leaves 1.
double pairResidual(const RigidTextBand& b, const SameGlyphPair& p, double W) {
  return p.centerOffset - bandShift(b, p.firstX, W) + bandShift(b, p.secondX, W);
}

// Spread and bend of a trace straightened by a band, 1000-px units.
void traceMeasures(const std::vector<cv::Point2d>& trace, const RigidTextBand& band, double W, double& sigma,
                   double& kappa) {
  std::vector<cv::Point2d> t;
  for (const cv::Point2d& p : trace) t.emplace_back(p.x, p.y - bandShift(band, p.x, W));
  sigma = cubicSpread(t, W);
  const cv::Mat b = curvature(t, W);
  double s = 0.0;
  for (const cv::Point2d& p : t) {
    const double v = b.empty() ? 0.0 : polyValue(b, 2.0 * p.x / W - 1.0);
    s += v * v;
  }
  kappa = t.empty() ? 0.0 : std::sqrt(s / t.size());
}

}  // namespace

// Runs for several rows at once: it writes only flags[index] and bands[index], so both vectors
// must already be sized to the primary rows. A is the standing choice throughout and gives way
// only when a rival meets the margins set for it.
void fitBandRow(const BandRowInputs& in, std::vector<uint8_t>& flags, std::vector<RigidTextBand>& bands, int index) {
  processingCheckpoint();
  const size_t i = static_cast<size_t>(index);
  const SurfaceRow& R = in.primary.rows[i];
  const double H = in.primary.glyphHeight, W = in.W;

  std::vector<cv::Point2d> T;
  {
    double best = 0.7 * H;
    const TextRow* taken = nullptr;
    for (const TextRow& line : in.textRows1000) {
      if (line.empty()) continue;
      // Trace rows are in 1000-pixel units, hence the 1.6. With H = 40 a mean y of 520 becomes 832
      // - 16 = 816, which matches a row at 830: it is 14 away and the limit is 28.
      const double d = std::abs(1.6 * meanRowY(line) - 0.4 * H - R.y);
      if (d < best) {
        best = d;
        taken = &line;
      }
    }
    if (taken)
      for (const cv::Point2d& p : *taken) T.emplace_back(1.6 * p.x, 1.6 * p.y);
  }
  const std::vector<cv::Point2d>* trace = T.empty() ? nullptr : &T;
  RigidTextBand A = fitRigidBand(R, W, H, trace, classesOf(in.primaryClasses, i), 34);
  const std::vector<SameGlyphPair> pairsR = sameGlyphPairs(R, classesOf(in.primaryClasses, i));

  std::ptrdiff_t j = -1;
  {
    double best = 0.5 * H;
    for (size_t k = 0; k < in.strokeEvidence.rows.size(); ++k) {
      const double d = std::abs(in.strokeEvidence.rows[k].y - R.y);
      if (d < best) {
        best = d;
        j = static_cast<std::ptrdiff_t>(k);
      }
    }
  }
  if (j >= 0) {
    const SurfaceRow& S = in.strokeEvidence.rows[static_cast<size_t>(j)];
    const std::vector<SameGlyphPair> pairsS = sameGlyphPairs(S, classesOf(in.strokeClasses, static_cast<size_t>(j)));
    static const std::vector<StrokeSlope> kNoSlopes;
    const std::vector<StrokeSlope>& slopesS =
        static_cast<size_t>(j) < in.strokeSlopes.size() ? in.strokeSlopes[static_cast<size_t>(j)] : kNoSlopes;
    RigidTextBand B = unfittedBand(S, H);
    if (S.glyphs.size() >= 10 && S.right - S.left >= 0.2 * W) {
      std::vector<double> heights, centres;
      for (const SurfaceGlyph& g : S.glyphs) {
        heights.push_back(g.bottom - g.top);
        centres.push_back((g.top + g.bottom) / 2);
      }
      const double hq = quantile(heights, 0.7), mc = quantile(centres, 0.5);
      double best = 1e20;
      for (const int n : {6, 8, 10, 12, 16, 20, 24})
        for (const double s : {0.05, 0.5, 5.0})
          for (const double w : {8.0, 32.0, 128.0}) {
            double strokeSum = 0.0, SFt = 0.0, SEt = 0.0;
            int kt = 0;
            bool passed = true;
            // Each curve is fitted with fold f and scored on the glyphs and strokes of the other
            // parity, so extra coefficients cannot win just by following noise. One failed fold
            // ends the candidate.
            for (int f = 0; f < 2 && passed; ++f) {
              const cv::Mat curve = fitEnvelopeCurve(S, hq, n, s, pairsS, slopesS, w, f);
              if (curve.empty()) {
                passed = false;
                break;
              }
              double SF = 0.0, SE = 0.0;
              int kf = 0;
              for (size_t k = 1; k + 1 < S.glyphs.size(); ++k) {
                if (static_cast<int>(k % 2) == f) continue;
                const SurfaceGlyph& g = S.glyphs[k];
                // A glyph shorter than hq may sit high or low in the line, so its centre is free
                // to move by half the missing height. With hq = 30 a height of 22 gives a slack of
                // 4, and a centre 5 off counts as 1.
                const double slack = std::max(0.0, (hq - (g.bottom - g.top)) / 2);
                const double c = (g.top + g.bottom) / 2;
                const double env = rowSplineValue(curve, g.x, S.left, S.right);
                const double rf = std::max(0.0, std::abs(c - mc) - slack);
                const double re = std::max(0.0, std::abs(c - env) - slack);
                SF += std::min(36.0, rf * rf);
                SE += std::min(36.0, re * re);
                ++kf;
              }
              std::vector<double> flat, resid;
              for (const StrokeSlope& sl : slopesS) {
                if (sl.glyph % 2 == f) continue;
                const double dx = sl.x1 - sl.x0;
                const double envDiff =
                    rowSplineValue(curve, sl.x1, S.left, S.right) - rowSplineValue(curve, sl.x0, S.left, S.right);
                flat.push_back(std::abs(sl.dy) * 16 / dx);
                resid.push_back(std::abs(sl.dy - envDiff) * 16 / dx);
              }
              // Fewer than eight held-out strokes decide nothing. Otherwise the median slope error
              // along the curve, in pixels per 16, may exceed that of a flat line by at most 0.1.
              if (resid.size() >= 8) {
                const double mr = quantile(resid, 0.5);
                strokeSum += mr;
                if (mr > quantile(flat, 0.5) + 0.1) passed = false;
              }
              if (kf < 4 || SE > 0.85 * SF) passed = false;
              if (passed) {
                SFt += SF;
                SEt += SE;
                kt += kf;
              }
            }
            if (!passed) continue;
            const double mF = SFt / kt, mE = SEt / kt;
            if (std::sqrt(mF) - std::sqrt(mE) < 0.3) continue;
            // Lower is better. The first term makes 24 coefficients cost 0.108 more than 6, so a
            // longer spline has to earn its place through a smaller error.
            const double score = 0.006 * n + 0.5 * strokeSum + mE;
            if (!(score < best)) continue;
            const cv::Mat curve = fitEnvelopeCurve(S, hq, n, s, pairsS, slopesS, w, -1);
            // An empty all-evidence fit drops the candidate; B and the best score stay.
            if (curve.empty()) continue;
            RigidTextBand C = unfittedBand(S, H);
            C.curve = curve;
            C.splineCoefficients = n;
            C.strength = 1;
            std::vector<double> values;
            for (const SurfaceGlyph& g : S.glyphs) values.push_back(bandValue(C, g.x, W));
            // centerY must be set before bandShift is called below, since the shift is measured
            // from it; bandValue does not read it.
            C.centerY = quantile(values, 0.5);
            double maxShift = 0.0, maxStep = 0.0;
            for (double x = S.left; x <= S.right; x += 2) {
              const double t0 = bandShift(C, x, W), t1 = bandShift(C, x + 1, W);
              maxShift = std::max(maxShift, std::abs(t0));
              maxStep = std::max(maxStep, std::abs(t0 - t1));
            }
            if (maxShift > 0.55 * H || maxStep > 0.18) continue;
            // A like pair has to lose half its offset, except that 1.25 pixels are allowed in any
            // case: an offset of 4 may keep 2, an offset of 1 may end at 1.25.
            if (std::any_of(pairsS.begin(), pairsS.end(), [&](const SameGlyphPair& p) {
                  return std::abs(pairResidual(C, p, W)) > std::max(0.5 * std::abs(p.centerOffset), 1.25);
                }))
              continue;
            C.halfHeight = 0.56 * H;
            for (const SurfaceGlyph& g : S.glyphs)
              C.halfHeight = std::max(C.halfHeight, (g.bottom - g.top) / 2 +
                                                        std::abs((g.top + g.bottom) / 2 - bandShift(C, g.x, W) -
                                                                 C.centerY) +
                                                        2);
            C.centerSpread = C.validationBefore = std::sqrt(mF) * 1000 / W;
            C.residualSpread = C.validationAfter = std::sqrt(mE) * 1000 / W;
            // Only a candidate that passed the checks above moves best, so a rejected one cannot
            // shut out a later one with a worse score.
            B = C;
            best = score;
          }
    }
    if (!B.curve.empty()) {
      // Leftover stroke slope, as the root mean square of medians over tenths of the row, so that
      // a part crowded with strokes counts no more than a sparse one. Tenths with fewer than four
      // strokes are left out. For a row from 200 to 1200, a midpoint of 750 falls in tenth 5.
      auto cost = [&](const RigidTextBand& band, int& tenths) {
        std::vector<std::vector<double>> bins(10);
        for (const StrokeSlope& sl : slopesS) {
          const int t = std::clamp(
              static_cast<int>(((sl.x0 + sl.x1) / 2 - S.left) / (S.right - S.left) * 10), 0, 9);
          bins[static_cast<size_t>(t)].push_back(
              (sl.dy - bandShift(band, sl.x1, W) + bandShift(band, sl.x0, W)) / (sl.x1 - sl.x0));
        }
        double sum = 0.0;
        tenths = 0;
        for (const auto& bin : bins)
          if (bin.size() >= 4) {
            const double m = quantile(bin, 0.5);
            sum += m * m;
            ++tenths;
          }
        return tenths == 0 ? 0.0 : std::sqrt(sum / std::max(tenths, 1));
      };
      int tA = 0, tB = 0;
      const double cA = cost(A, tA), cB = cost(B, tB);
      const bool pairsHold = std::all_of(pairsR.begin(), pairsR.end(), [&](const SameGlyphPair& p) {
        return std::abs(pairResidual(B, p, W)) <= std::max(std::abs(pairResidual(A, p, W)) + 0.4, 1.25);
      });
      // The count of tenths depends on the strokes alone, so tA speaks for both bands. A cost
      // falling from 0.010 to 0.006 is enough; from 0.008 to 0.0055 is not, because the gain of
      // 0.0025 is under 0.003. Where A has no curve, its cost is that of the unshifted strokes.
      if (pairsHold && tA >= 5 && cB < 0.75 * cA && cA - cB > 0.003) {
        B.slopeRefined = true;
        B.slopeCostBefore = cA;
        B.slopeCostAfter = cB;
        A = B;
      }
    }
  }
  if (!A.curve.empty()) {
    const SurfaceRow* S = j >= 0 ? &in.strokeEvidence.rows[static_cast<size_t>(j)] : nullptr;
    const double L = S ? S->left : R.left, Rt = S ? S->right : R.right;
    // The curve may run on past its row for 1.5 glyph heights, and the shift fades out over the
    // same distance beyond the support, which spans both readings of the row.
    A.extension = 1.5 * H;
    A.supportLeft = std::min(L, R.left) - 0.5 * H;
    A.supportRight = std::max(Rt, R.right) + 0.5 * H;
    A.supportFade = 1.5 * H;
  }

  RigidTextBand C = unfittedBand(R, H);
  double bound = 0.5 * H;
  for (size_t k = 0; k < in.alternate.rows.size(); ++k) {
    const SurfaceRow& row = in.alternate.rows[k];
    const double d = std::abs(row.y - R.y);
    // The bound shrinks only for rows that are wide enough, so a short fragment closer by cannot
    // hide a full row. The last fit made is therefore the nearest one.
    if (d < bound && row.right - row.left >= 0.7 * (R.right - R.left)) {
      C = fitRigidBand(row, W, H, trace, classesOf(in.alternateClasses, k), 16);
      bound = d;
    }
  }
  bool takeC = A.curve.empty() && !C.curve.empty();
  if (!takeC && T.size() >= 8) {
    double sC, kC, sA, kA;
    traceMeasures(T, C, W, sC, kC);
    traceMeasures(T, A, W, sA, kA);
    // The factor 0.625 is 1 / 1.6, undoing the scale given to T. Spread and bend must both improve
    // by their margins; a gain in one alone leaves A in place.
    takeC = 0.625 * sC + 0.3 < 0.625 * sA && 0.625 * kC + 0.2 < 0.625 * kA;
  }
  if (!takeC)
    takeC = std::any_of(pairsR.begin(), pairsR.end(), [&](const SameGlyphPair& p) {
      return std::abs(pairResidual(A, p, W)) > std::max(std::abs(pairResidual(C, p, W)) + 0.25, 0.9);
    });
  // C may have no curve here: where A leaves the trace or a like pair clearly worse than no shift
  // would, the row ends up unfitted and is dropped later. The flag is set in that case too.
  if (takeC) {
    A = C;
    flags[i] = 1;
  }
  bands[i] = std::move(A);
}

namespace {

TextLineRefinement refineRigidTextBandsGuarded(const cv::Mat& page, const RigidStrokeCarry* carry,
                                               RigidStrokeCarry* next) {
  processingCheckpoint();
  TextLineRefinement result = rigidDefaultRecord();
  // The 1.6 in fitBandRow fits only a page 1600 wide. A page outside these limits gets the default
  // record back.
  if (page.empty() || page.type() != CV_8UC3 || page.cols != 1600 || page.rows < 640 || page.rows > 4000)
    return result;
  // Every kind of evidence below starts from the same two readings of the
  // page: its rows at 1000 px and its ink components. Each is found once.
  PageInk ink;
  std::future<void> inkTask = processingAsync([&page, &ink] { ink = pageInk(page); });
  const TextRowList rows1000 = surfaceLines(page);
  inkTask.get();
  const SurfaceEvidence base = surfaceEvidence(page, rows1000, ink.stats, ink.count);
  const SurfaceEvidence primary = assembledEvidence(base, ink, false);
  if (primary.rows.size() < 16) return result;

  std::vector<cv::Vec4f> segments;
  SurfaceEvidence alternate, inkRows;
  GlyphClassEvidence alternateClasses, inkClasses;
  // Each kind of evidence reads only the page, so the stroke segments and
  // the alternate and ink rows are gathered beside the primary rows'
  // classes. The futures wait for their tasks when destroyed, so every exit
  // joins them before the results they write go away. The segments are read
  // only where the ink-rebuilt rows can take their slopes, so they wait for
  // those rows, as the rows' classes do.
  const std::shared_future<void> inkRowsBuilt = processingAsync([&] {
                                                  // Two tasks wait for these rows, which takes a
                                                  // shared future, since a plain one gives its result
                                                  // only once.
                                                  inkRows = base;
                                                  deduplicateSurfaceRows(inkRows);
                                                  if (!inkRows.rows.empty()) rebuildRowsFromInk(inkRows, page);
                                                }).share();
  // A pass on the page the previous pass rendered through its mesh reads
  // that pass's segments where they moved to: the detector is the longest
  // step of the stage, and the rows it reads moved as little as the mesh
  // moved them.
  const bool carried = carry != nullptr && carry->valid && carry->pageSize == page.size();
  std::future<void> strokes = processingAsync([&] {
    inkRowsBuilt.get();
    const cv::Rect region = strokeSegmentRegion(inkRows, page.size());
    if (!carried) {
      segments = detectStrokeSegments(page, region);
      return;
    }
    for (const cv::Vec4f& s : carry->segments)
      if (region.contains(cv::Point(static_cast<int>(std::floor(0.5f * (s[0] + s[2]))),
                                    static_cast<int>(std::floor(0.5f * (s[1] + s[3]))))))
        segments.push_back(s);
  });
  std::future<void> others = processingAsync([&] {
    alternate = assembledEvidence(base, ink, true);
    alternateClasses = glyphClasses(alternate, ink);
    inkRowsBuilt.get();
    inkClasses = glyphClasses(inkRows, ink);
  });
  const GlyphClassEvidence primaryClasses = glyphClasses(primary, ink);
  others.get();
  strokes.get();
  const std::vector<std::vector<StrokeSlope>> strokeSlopes = assignStrokeSlopes(segments, inkRows);

  const size_t n = primary.rows.size();
  std::vector<RigidTextBand> bands(n);
  // Bytes rather than bool, because elements of a vector of bool share storage and these are
  // written from several threads.
  std::vector<uint8_t> flags(n, 0);
  const BandRowInputs inputs{primary,   rows1000,     static_cast<double>(page.cols), primaryClasses, inkRows,
                             inkClasses, strokeSlopes, alternate,                      alternateClasses};
  processingParallelFor(
      static_cast<int>(n), [&](int i) { fitBandRow(inputs, flags, bands, i); }, 4);

  RigidPassContext ctx;
  for (size_t i = 0; i < n; ++i) {
    ctx.alternateRowCount += flags[i];
    const RigidTextBand& b = bands[i];
    if (!b.curve.empty()) {
      ++ctx.fittedBandCount;
      if (b.slopeRefined) {
        ++ctx.slopeRefinedCount;
        ctx.slopeCostsBefore.push_back(b.slopeCostBefore);
        ctx.slopeCostsAfter.push_back(b.slopeCostAfter);
        ctx.slopeValidationBefore.push_back(b.validationBefore);
        ctx.slopeValidationAfter.push_back(b.validationAfter);
      }
      ctx.centerSpreads.push_back(b.centerSpread);
      ctx.residualSpreads.push_back(b.residualSpread);
      if (b.pairValidated) {
        ++ctx.pairValidatedCount;
        ctx.pairValidationBefore.push_back(b.validationBefore);
        ctx.pairValidationAfter.push_back(b.validationAfter);
      } else {
        ctx.unpairedValidationBefore.push_back(b.validationBefore);
        ctx.unpairedValidationAfter.push_back(b.validationAfter);
      }
    }
    ctx.workingBands.push_back(std::move(bands[i]));
  }
  if (ctx.fittedBandCount == 0) {
    result.note = "rigid text bands retained baseline: no cross-validated row";
    return result;
  }
  ctx.workingBands.erase(std::remove_if(ctx.workingBands.begin(), ctx.workingBands.end(),
                                        [](const RigidTextBand& b) { return b.curve.empty(); }),
                         ctx.workingBands.end());
  ctx.fittedBands = ctx.workingBands;
  ctx.protectedInk = protectedInkBoxes(page, primary.glyphHeight, ink);
  ctx.bandStrengths.assign(ctx.fittedBands.size(), 1.0);
  ctx.passReport = result;
  ctx.primaryEvidence = primary;
  ctx.page = page;
  TextLineRefinement refined = runRigidPasses(ctx);
  // Segments are handed on only when a mesh was applied. They are moved through that mesh because
  // the next pass works on the page rendered with it; otherwise next stays as the caller passed
  // it.
  if (next != nullptr && refined.applied && !refined.mesh.empty()) {
    next->segments = carriedStrokeSegments(segments, refined.mesh, page.size());
    next->pageSize = page.size();
    next->valid = true;
  }
  return refined;
}

}  // namespace

TextLineRefinement refineRigidTextBands(const cv::Mat& page) {
  return refineRigidTextBandsGuarded(page, nullptr, nullptr);
}

TextLineRefinement refineRigidTextBands(const cv::Mat& page, RigidStrokeCarry* carry) {
  // Whatever this pass leaves (nothing where it fails or declines), what an
  // earlier pass left is read once.
  RigidStrokeCarry taken;
  if (carry != nullptr) std::swap(taken, *carry);
  return refineRigidTextBandsGuarded(page, carry != nullptr ? &taken : nullptr, carry);
}

}  // namespace varnel::bookscan
