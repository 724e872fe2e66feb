/*
 * Finds the text rows of a page, has them read by the observer, cuts them into character cells and
 * measures those cells against reference glyphs. There are two entry points: observeLegacy works
 * on a copy 1600 pixels wide with limits in fixed pixels, while observeSurface keeps the given
 * frame and scales its limits by em, the typical row height. Both fill an Observations with a
 * cleaned reading image, an ink mask and rows, and then hand it to cutCells, which relies on all
 * of these being set. cutCells replaces the row list with the rows it could use and attaches
 * glyphs, measurements and font points to them.
 */
#include "bookscan/native/observations/native_observations.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <stdexcept>

#include <opencv2/imgproc.hpp>

#include "bookscan/native/native_math.h"
#include "bookscan/native/observations/native_unicode.h"
#include "bookscan/native/observations/surface_fit_v3.h"
#include "imaging/banded_filter.h"

namespace native_observation {

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point a, Clock::time_point b) {
  return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(b - a).count()) / 1e9;
}

// Bounding box of ink in columns [c0, c1) and rows [y0, y1); empty when none.
cv::Rect inkBox(const cv::Mat& ink, int c0, int c1, int y0, int y1) {
  // Only the columns are clamped; the caller has to pass rows that lie inside the mask, as
  // cutCells does.
  c0 = std::max(c0, 0);
  c1 = std::min(c1, ink.cols);
  if (c1 <= c0 || y1 <= y0) return {};
  const cv::Rect area(c0, y0, c1 - c0, y1 - y0);
  std::vector<cv::Point> points;
  cv::findNonZero(ink(area), points);
  if (points.empty()) return {};
  const cv::Rect local = cv::boundingRect(points);
  // findNonZero reports points relative to the area, so the box is moved back to mask coordinates:
  // local (3, 4) in an area at (100, 50) becomes (103, 54).
  return local + area.tl();
}

// Extends rows sideways to glyph-sized components that row detection left out. Only left and right
// change, and only outwards.
void widenRows(Observations& o) {
  const int W = o.ink.cols;
  std::vector<double> lefts, rights;
  for (const Row& r : o.rows)
    if (r.right - r.left > 0.35 * W) {
      lefts.push_back(r.left);
      rights.push_back(r.right);
    }
  // Without a column extent the surface model has nothing to fit; the page
  // driver retries such a page on a physical map.
  if (lefts.empty()) throw SurfaceEvidenceError("No reliable text column extent");
  // Outer quantiles of the wide rows set the column edges, so one row that sticks out does not
  // move them much.
  const double L = quantile(lefts, 0.1);
  const double R = quantile(rights, 0.9);
  cv::Mat labels, stats, centroids;
  const int count = folica::banded::connectedComponentsWithStats(o.ink, labels, stats, centroids, 8);
  const double em = o.em;
  for (Row& row : o.rows)
    for (int l = 0; l < count; ++l) {
      const int x = stats.at<int>(l, cv::CC_STAT_LEFT), y = stats.at<int>(l, cv::CC_STAT_TOP);
      const int w = stats.at<int>(l, cv::CC_STAT_WIDTH), h = stats.at<int>(l, cv::CC_STAT_HEIGHT);
      // A component must have the size of a character or part of one, lie within half an em of the
      // row's centre line and stay within one em of the column. With L = 200 and em = 40, one
      // starting at x = 170 can join and one at 150 cannot.
      if (h >= 0.4 * em && h <= 1.65 * em && w >= 0.12 * em && w <= 1.6 * em &&
          std::abs(y + h / 2.0 - row.centre) < 0.5 * em && x >= L - em && x + w <= R + em) {
        row.left = std::min(row.left, x);
        row.right = std::max(row.right, x + w);
      }
    }
}

// Reports a page as multicolumn when enough long rows have one wide gap near the same place in the
// middle half of the page.
bool multicolumnPage(const std::vector<Row>& rows, int W) {
  int qualifying = 0;
  std::vector<double> splits;
  for (const Row& row : rows) {
    // Ten glyphs guarantee nine gaps, so the maximum below exists and j + 1 is a valid index.
    if (row.glyphs.size() < 10) continue;
    ++qualifying;
    std::vector<double> centres;
    for (const GlyphCell& c : row.glyphs) centres.push_back(c.box.x + c.box.width / 2.0);
    std::vector<double> gaps;
    for (std::size_t i = 1; i < centres.size(); ++i) gaps.push_back(centres[i] - centres[i - 1]);
    const auto largest = std::max_element(gaps.begin(), gaps.end());
    const std::size_t j = static_cast<std::size_t>(largest - gaps.begin());
    const double mid = (centres[j] + centres[j + 1]) / 2.0;
    if (*largest > 4.0 * quantile(gaps, 0.5) && mid > 0.25 * W && mid < 0.75 * W) splits.push_back(mid);
  }
  // With 12 long rows the limit is max(4, 4.8), so five splits are needed. They must also agree in
  // position: at W = 1600 their deviation has to stay under 128 pixels.
  if (qualifying < 6 || static_cast<double>(splits.size()) < std::max(4.0, 0.4 * qualifying)) return false;
  return native_math::deviation(splits) < 0.08 * W;
}

// The glyph registration smooths the glyph and its reference with a fixed
// kernel of 0.8 pixels against references rendered sharp, so its score
// falls as the camera's blur spans more pixels: print of a 12 MP
// photograph, an em of 60 pixels and more, stays below the score that font
// points need while the same print at 35 pixels passes. Large print is
// therefore measured on a copy reduced to this glyph size, and the
// measurements are brought back into the observation frame.
constexpr double kMeasurementEm = 24.0;

// A measurement made on the copy reduced by (kx, ky), restated for the
// guide's own box in the full frame: its reference point and local
// reference-to-image matrix land where the reduced measurement put them.
varnel::bookscan::GeometryGlyphMeasurement restored(const varnel::bookscan::GeometryGlyphMeasurement& reduced,
                                                   const cv::Rect& box, double kx, double ky) {
  const ReferencePoint r = referencePoint(reduced);
  // Undoes the scaling between pixel centres. A and C produce x and are divided by kx; B and D
  // produce y and are divided by ky.
  const double x = (r.x + 0.5) / kx - 0.5, y = (r.y + 0.5) / ky - 0.5;
  const double A = r.A / kx, C = r.C / kx, B = r.B / ky, D = r.D / ky;
  varnel::bookscan::GeometryGlyphMeasurement m = reduced;
  m.box = box;
  const double tx = box.width / static_cast<double>(m.referenceWidth);
  const double ty = box.height / static_cast<double>(m.referenceHeight);
  const double c0 = m.referenceCentreX, c1 = m.referenceCentreY;
  // Solves the equations of referencePoint for the warp, so the two must change together. With tx
  // = 2 and A = 2.2, warp[4] is 0.1, and referencePoint gives back (0.1 + 1) * 2 = 2.2.
  m.warp[4] = A / tx - 1;
  m.warp[2] = B / tx;
  m.warp[5] = C / ty;
  m.warp[1] = D / ty - 1;
  m.warp[3] = x - box.x - (box.width - 1) / 2.0 + (c0 * A + c1 * C);
  m.warp[0] = y - box.y - (box.height - 1) / 2.0 + (c0 * B + c1 * D);
  return m;
}

// Takes the guides by value because their boxes are rewritten for the small copy. Score and error
// of the results stay those measured on that copy.
std::vector<varnel::bookscan::GeometryGlyphMeasurement> measureAtGlyphSize(
    const cv::Mat& gray, double em, std::vector<varnel::bookscan::GeometryGlyphGuide> guides) {
  if (!(em > kMeasurementEm) || guides.empty()) return varnel::bookscan::measureGeometryGlyphs(gray, guides);
  const double k = kMeasurementEm / em;
  cv::Mat small;
  folica::banded::resizeArea(gray, small, cv::Size(), k, k);
  // The copy has whole-pixel sizes, so the true ratios can differ slightly from k and from each
  // other; using k here would shift positions towards the far edges.
  const double kx = static_cast<double>(small.cols) / gray.cols, ky = static_cast<double>(small.rows) / gray.rows;
  const cv::Rect frame(0, 0, small.cols, small.rows);
  std::vector<cv::Rect> boxes;
  for (auto& guide : guides) {
    const cv::Rect& b = guide.box;
    boxes.push_back(b);
    // Rounds outwards so the reduced box still covers the glyph: at a ratio of 0.4, columns 101 to
    // 151 become 40 to 61. A box keeps at least one pixel before it is clipped.
    const int x0 = static_cast<int>(std::floor(b.x * kx)), y0 = static_cast<int>(std::floor(b.y * ky));
    const int x1 = static_cast<int>(std::ceil((b.x + b.width) * kx));
    const int y1 = static_cast<int>(std::ceil((b.y + b.height) * ky));
    guide.box = cv::Rect(x0, y0, std::max(1, x1 - x0), std::max(1, y1 - y0)) & frame;
  }
  std::vector<varnel::bookscan::GeometryGlyphMeasurement> measured =
      varnel::bookscan::measureGeometryGlyphs(small, guides);
  // boxes[i] belongs to measured[i], which relies on one result per guide in guide order. The
  // full-frame box put back here is also what writeFieldInput compares to find a glyph's slot.
  for (std::size_t i = 0; i < measured.size(); ++i)
    if (measured[i].found) measured[i] = restored(measured[i], boxes[i], kx, ky);
  return measured;
}

}  // namespace

// Turns the warp, stored as a difference from identity, into an affine map: image x = r.x + A * u
// + C * v and image y = r.y + B * u + D * v.
ReferencePoint referencePoint(const varnel::bookscan::GeometryGlyphMeasurement& m) {
  const double w = m.box.width, h = m.box.height;
  const double tx = w / m.referenceWidth, ty = h / m.referenceHeight;
  const double* p = m.warp;
  ReferencePoint r;
  r.A = (p[4] + 1) * tx;
  r.B = p[2] * tx;
  r.C = p[5] * ty;
  r.D = (p[1] + 1) * ty;
  const double c0 = m.referenceCentreX, c1 = m.referenceCentreY;
  // With a zero warp the reference centre (c0, c1) lands on the middle of the box; p[3] and p[0]
  // shift it in x and y. Subtracting the centre's own contribution leaves the position of
  // reference coordinate (0, 0).
  r.x = p[3] + m.box.x + (w - 1) / 2 - (c0 * r.A + c1 * r.C);
  r.y = p[0] + m.box.y + (h - 1) / 2 - (c0 * r.B + c1 * r.D);
  return r;
}

double quantile(std::vector<double> values, double p) {
  if (values.empty()) throw std::runtime_error("Empty native statistic");
  std::sort(values.begin(), values.end());
  const double t = (static_cast<double>(values.size()) - 1.0) * p;
  const auto i = static_cast<std::size_t>(std::floor(t));
  const auto j = static_cast<std::size_t>(std::ceil(t));
  return values[i] + (t - static_cast<double>(i)) * (values[j] - values[i]);
}

void cutCells(Observations& o, NativeTextObserver& observer) {
  const bool legacy = o.legacy;
  const int H = o.ink.rows;
  const int W = o.ink.cols;
  const double em = o.em;
  cv::Mat colour;
  cv::cvtColor(o.reading, colour, cv::COLOR_GRAY2BGR);
  // Has to come before the crops are taken, or characters outside the detected extent would never
  // reach the observer.
  if (!legacy) widenRows(o);

  const int pad = legacy ? 12 : 10;
  const int below = legacy ? 12 : 11;
  std::vector<cv::Mat> images;
  for (Row& row : o.rows) {
    const int x0 = std::max(0, row.left - pad), y0 = std::max(0, row.top - pad);
    const int x1 = std::min(W, row.right + pad + 1), y1 = std::min(H, row.bottom + below);
    row.crop = cv::Rect(x0, y0, x1 - x0, y1 - y0);
    // A view into colour, not a copy, so colour must outlive the recognition call.
    images.push_back(colour(row.crop));
  }
  const Clock::time_point r0 = Clock::now();
  const std::vector<TextRowRecognition> results = observer.recognize(images);
  const double recognitionSeconds = seconds(r0, Clock::now());

  // Kept rows go to a separate list because the legacy bands below look at the neighbours in
  // o.rows, including rows that are dropped. For the same reason each row is copied, not moved.
  std::vector<Row> kept;
  for (std::size_t k = 0; k < o.rows.size(); ++k) {
    Row row = o.rows[k];
    row.recognition = results[k];
    const TextRowRecognition& rec = row.recognition;
    std::string text;
    for (const std::string& c : rec.characters) text += c;
    const std::vector<std::uint32_t> D = native_unicode::decode(text);
    const std::vector<std::uint32_t> T = trimmed(text);
    // One to five characters, all digits; an empty text is not numeric.
    row.numeric = !T.empty() && T.size() <= 5 && std::all_of(T.begin(), T.end(), native_unicode::digit);
    if (!legacy) {
      const auto chinese = std::count_if(D.begin(), D.end(),
                                         [](std::uint32_t cp) { return isHanzi(cp) && native_unicode::alnum(cp); });
      // Average width per character. With em = 40, a row 1000 wide read as 10 characters gives
      // 100, over the limit of 88, so too little of it was read and it is dropped.
      const double advance = (row.right - row.left) / static_cast<double>(std::max<std::size_t>(1, D.size()));
      if (!(rec.score >= 0.82 && (row.numeric || chinese >= 3) && advance < 2.2 * em)) continue;
    }
    const std::size_t n = rec.characters.size();
    // The loops below index characters, positions and confidence in parallel, so rows with unequal
    // lengths cannot be used.
    if (n == 0 || rec.positions.size() != n || rec.confidence.size() != n) continue;

    int y0, y1;
    if (legacy) {
      y0 = std::max(0, row.top - 22);
      // Neighbouring bands stop at the midpoint and never share a line. With the previous bottom
      // at 180 and this top at 200, the upper band ends before 190 and this one starts at 191.
      if (k > 0) y0 = std::max(y0, (row.top + o.rows[k - 1].bottom) / 2 + 1);
      y1 = std::min(H, row.bottom + 22);
      if (k + 1 < o.rows.size()) y1 = std::min(y1, (row.bottom + o.rows[k + 1].top) / 2);
    } else {
      y0 = std::max(0, row.top - 6);
      y1 = std::min(H, row.bottom + 6);
    }
    cv::Mat profile;
    if (y1 > y0) {
      cv::Mat band = o.ink.rowRange(y0, y1) > 0;
      cv::reduce(band, profile, 0, cv::REDUCE_SUM, CV_64F);  // 255 per ink pixel
    } else {
      profile = cv::Mat::zeros(1, W, CV_64F);
    }
    // Makes profile / norm the share of the band's height that is ink, from 0 to 1.
    const double norm = 255.0 * std::max(1, y1 - y0);

    std::vector<double> xs(n);
    // Positions count recogniser steps across the crop: step 20 of 80 in a crop 800 wide starting
    // at 100 is x = 300.
    for (std::size_t i = 0; i < n; ++i) xs[i] = row.crop.x + row.crop.width * (rec.positions[i] / rec.steps);
    // A single character has no spacing to measure, so the row height or em stands in.
    double pitch = legacy ? row.bottom - row.top : em;
    if (n >= 2) {
      std::vector<double> d;
      for (std::size_t i = 1; i < n; ++i) d.push_back(xs[i] - xs[i - 1]);
      pitch = quantile(d, 0.5);
    }
    std::vector<int> cuts(n + 1);
    cuts[0] = std::max(0, row.left - (legacy ? 3 : 4));
    bool ok = true;
    for (std::size_t i = 1; i < n && ok; ++i) {
      const double m = (xs[i - 1] + xs[i]) / 2.0;
      const double s = std::max(3.0, 0.37 * std::min(xs[i] - xs[i - 1], pitch));
      // Searches around the midpoint of two characters. For centres 300 and 340 with pitch 40, m
      // is 320 and s is 14.8, so columns 305 to 335 are tried. The cut must also lie at least two
      // columns after the previous one; if no column is left, the whole row is given up.
      const int lo = std::max(cuts[i - 1] + 2, static_cast<int>(std::floor(m - s)));
      const int hi = std::min(W - 1, static_cast<int>(std::ceil(m + s)));
      if (lo > hi) {
        ok = false;
        break;
      }
      int best = lo;
      double bestCost = 0;
      for (int c = lo; c <= hi; ++c) {
        const double r = (c - m) / std::max(pitch, 1.0);
        // Ink decides, and the distance term settles near ties. Half a pitch off centre costs
        // 0.00075, while one ink pixel in a band 50 high costs 0.02, so the cut goes to the blank
        // column nearest the midpoint.
        const double cost = profile.at<double>(0, c) / norm + (r * 0.003) * r;
        if (c == lo || cost < bestCost) {
          best = c;
          bestCost = cost;
        }
      }
      cuts[i] = best;
    }
    if (!ok) continue;
    cuts[n] = std::min(W, row.right + 4);

    int slot = 0;
    const double accept = legacy ? 0.95 : 0.93;
    for (std::size_t i = 0; i < n; ++i) {
      const std::vector<std::uint32_t> cps = native_unicode::decode(rec.characters[i]);
      const int s = slot;
      // Slots count code points of the row text, so they advance for skipped entries too. Entries
      // holding 1, 2 and 1 code points start at slots 0, 1 and 3.
      slot += static_cast<int>(cps.size());
      if (cps.size() != 1 || !isHanzi(cps[0])) continue;
      const double conf = rec.confidence[i];
      const int code = static_cast<int>(cps[0]);
      if (conf >= accept) {
        const cv::Rect box = inkBox(o.ink, cuts[i], cuts[i + 1], y0, y1);
        // Legacy limits can be fixed pixels because that raster is always 1600 wide. With em = 40
        // the other limits are 10 to 72 wide and 19.2 to 66 high. An empty box fails either way.
        const bool fits = legacy ? (box.width >= 8 && box.width <= 100 && box.height >= 20 && box.height <= 100)
                                 : (box.width >= 0.25 * em && box.width <= 1.8 * em && box.height >= 0.48 * em &&
                                    box.height <= 1.65 * em);
        if (fits) row.glyphs.push_back({code, s, box, conf});
      }
      if (legacy && conf >= 0.5) {
        // Guard cells accept lower confidence than glyphs, but their columns are also held within
        // 0.7 pitch of the read position, which keeps distant ink out of a wide cell.
        const int lo = std::max(cuts[i], static_cast<int>(std::floor(xs[i] - 0.7 * pitch)));
        const int hi = std::min(cuts[i + 1], static_cast<int>(std::ceil(xs[i] + 0.7 * pitch)));
        if (hi > lo) {
          const cv::Rect box = inkBox(o.ink, lo, hi, y0, y1);
          if (!box.empty() && box.width >= 8 && box.width <= 100 && box.height >= 20 && box.height <= 100)
            row.guardCells.push_back({code, s, box, conf});
        }
      }
    }
    kept.push_back(std::move(row));
  }
  o.rows = std::move(kept);

  std::vector<varnel::bookscan::GeometryGlyphGuide> guides;
  // Guides store the index in the filtered list, so they must be built after o.rows has been
  // replaced.
  for (std::size_t r = 0; r < o.rows.size(); ++r)
    for (const GlyphCell& c : o.rows[r].glyphs) guides.push_back({static_cast<int32_t>(r), c.character, c.box, c.confidence});
  const Clock::time_point m0 = Clock::now();
  const auto measured = legacy ? varnel::bookscan::measureGeometryGlyphs(o.reading, guides)
                                : measureAtGlyphSize(o.gray, o.em, guides);
  if (std::getenv("VARNEL_BOOKSCAN_PROFILE") != nullptr)
    std::clog << "BOOKSCAN_OBSERVATIONS legacy=" << (legacy ? 1 : 0) << " rows=" << results.size()
              << " glyphs=" << guides.size() << " recognition_s=" << recognitionSeconds
              << " matching_s=" << seconds(m0, Clock::now()) << "\n";
  for (const auto& m : measured)
    if (m.found && m.row >= 0 && static_cast<std::size_t>(m.row) < o.rows.size())
      o.rows[static_cast<std::size_t>(m.row)].measurements.push_back(m);

  for (Row& row : o.rows)
    for (const auto& m : row.measurements) {
      // Looser than the reliable() test used for the field and guard documents. The match must
      // also keep its orientation and place the reference point within a quarter em of the box
      // centre.
      if (!(m.score >= 0.94 && m.error <= 0.035)) continue;
      const ReferencePoint r = referencePoint(m);
      if (!(r.A * r.D - r.B * r.C > 0)) continue;
      if (std::hypot(r.x - (m.box.x + m.box.width / 2.0), r.y - (m.box.y + m.box.height / 2.0)) > 0.25 * o.em) continue;
      // The matrix is stored row by row: A and C give x, B and D give y.
      row.fontPoints.push_back({r.x, r.y, m.box, m.code, {r.A, r.C, r.B, r.D}});
    }

  if (legacy) o.multicolumn = multicolumnPage(o.rows, W);
}

}  // namespace native_observation

namespace native_observation {

namespace {

// Halves go to the even neighbour in the default rounding mode: 2.5 becomes 2 and 3.5 becomes 4.
int roundEven(double v) { return static_cast<int>(std::nearbyint(v)); }

void removeVerticalRules(cv::Mat& mask, int length) {
  cv::Mat opened;
  cv::morphologyEx(mask, opened, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_RECT, {1, length}));
  mask -= opened;
}

}  // namespace

// A page of 3000 by 4000 gives a raster of 1600 by 2133, a background of 400 by 533 and a rule
// length of 171.
LegacySizes legacySizes(cv::Size page) {
  LegacySizes s;
  s.gray = {1600, roundEven(page.height * 1600.0 / page.width)};
  s.background = {400, roundEven(0.25 * s.gray.height)};
  s.ruleLength = std::max(160, roundEven(0.08 * s.gray.height));
  return s;
}

Observations observeLegacy(const cv::Mat& page, NativeTextObserver& observer) {
  if (page.type() != CV_8UC1)
    throw cv::Exception(cv::Error::StsAssert, "page.type() == CV_8UC1", "observeLegacy", __FILE__, __LINE__);
  Observations o;
  o.width = page.cols;
  o.height = page.rows;
  o.legacy = true;
  const LegacySizes sizes = legacySizes(page.size());
  folica::banded::resizeArea(page, o.gray, sizes.gray);

  cv::Mat f, background;
  o.gray.convertTo(f, CV_32F);
  // The paper brightness varies slowly, so it is estimated on a quarter-size copy, where a small
  // blur reaches as far as one four times larger would at full size.
  folica::banded::resizeArea(f, background, sizes.background);
  cv::GaussianBlur(background, background, {71, 71}, 8.75, 8.75, cv::BORDER_REFLECT_101);
  cv::resize(background, background, o.gray.size(), 0, 0, cv::INTER_LINEAR);
  // The floor keeps very dark areas from being divided by almost nothing. Paper then comes out
  // near 240: with a background of 200, a pixel of 150 becomes 180.
  background = cv::max(background, 40.0f);
  cv::Mat divided = f * 240.0f / background;
  divided.convertTo(o.reading, CV_8U);

  cv::Mat otsu, adaptive;
  cv::threshold(o.reading, otsu, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
  // Rules are removed before rows are sought, since a long vertical line would put ink on every
  // line it crosses.
  removeVerticalRules(otsu, sizes.ruleLength);
  const auto rowsA = varnel::bookscan::findGeometryRows(otsu);
  folica::banded::adaptiveThreshold(o.reading, adaptive, 255, cv::ADAPTIVE_THRESH_GAUSSIAN_C, cv::THRESH_BINARY_INV, 51, 12);
  removeVerticalRules(adaptive, sizes.ruleLength);
  const auto rowsB = varnel::bookscan::findGeometryRows(adaptive);
  const bool useAdaptive = rowsB.size() > rowsA.size();
  // The mask and the rows must come from the same threshold because cutCells looks for ink inside
  // these rows. A tie goes to the Otsu mask.
  o.ink = useAdaptive ? adaptive : otsu;
  const auto& found = useAdaptive ? rowsB : rowsA;
  for (std::size_t i = 0; i < found.size(); ++i) {
    Row row;
    row.top = found[i].top;
    row.bottom = found[i].bottom;
    row.left = found[i].left;
    row.right = found[i].right;
    row.proposal = static_cast<int>(i);
    row.centre = (row.top + row.bottom - 1) / 2.0;
    o.rows.push_back(row);
  }
  cutCells(o, observer);
  return o;
}

}  // namespace native_observation

namespace native_observation {

// Evens out the lighting so that paper lands near 245. With a background of 210, a stroke of 60
// becomes 60 * 245 / 210 = 70.
cv::Mat readingGray(const cv::Mat& gray, const cv::Mat& coverage) {
  if (!(gray.type() == CV_8UC1 && coverage.type() == CV_8UC1 && gray.size() == coverage.size()))
    throw cv::Exception(cv::Error::StsAssert,
                        "gray.type() == CV_8UC1 && coverage.type() == CV_8UC1 && gray.size() == coverage.size()",
                        "readingGray", __FILE__, __LINE__);
  cv::Mat closed, background;
  // Closing fills dark strokes narrower than the kernel, which leaves the paper brightness behind
  // the print.
  cv::morphologyEx(gray, closed, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_ELLIPSE, {51, 51}));
  closed.convertTo(background, CV_32F);
  cv::GaussianBlur(background, background, {145, 145}, 18.0, 18.0, cv::BORDER_REFLECT_101);
  cv::Mat out(gray.size(), CV_8UC1);
  for (int y = 0; y < gray.rows; ++y) {
    const uchar* g = gray.ptr<uchar>(y);
    const uchar* c = coverage.ptr<uchar>(y);
    const float* b = background.ptr<float>(y);
    uchar* o = out.ptr<uchar>(y);
    for (int x = 0; x < gray.cols; ++x)
      o[x] = c[x] < 250 ? 255 : cv::saturate_cast<uchar>(std::nearbyint(g[x] * 245.0f / std::max(b[x], 1.0f)));
  }
  return out;
}

// Uses two values of em: a provisional one from component heights, which guides the row search,
// and the final one from the rows found, which is stored in o.em. Pages without enough evidence
// end in an exception.
Observations observeSurface(const cv::Mat& gray, const cv::Mat& coverage, NativeTextObserver& observer) {
  Observations o;
  const int H = gray.rows, W = gray.cols;
  o.width = W;
  o.height = H;
  o.legacy = false;
  o.gray = gray;
  o.reading = readingGray(gray, coverage);

  std::vector<uchar> samples;
  // Only the covered central part feeds the Otsu threshold, so page edges and uncovered areas do
  // not influence it.
  for (int y = static_cast<int>(0.08 * H); y < static_cast<int>(0.92 * H); ++y)
    for (int x = static_cast<int>(0.08 * W); x < static_cast<int>(0.92 * W); ++x)
      if (coverage.at<uchar>(y, x) >= 250) samples.push_back(o.reading.at<uchar>(y, x));
  if (samples.empty()) throw std::runtime_error("No supported central paper pixels");
  cv::Mat column(static_cast<int>(samples.size()), 1, CV_8UC1, samples.data()), unused;
  o.threshold = cv::threshold(column, unused, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
  o.ink = (o.reading < o.threshold) & (coverage >= 250);

  cv::Mat labels, stats, centroids;
  int count = folica::banded::connectedComponentsWithStats(o.ink, labels, stats, centroids, 8);
  std::vector<double> heights;
  for (int l = 1; l < count; ++l) {
    const int w = stats.at<int>(l, cv::CC_STAT_WIDTH), h = stats.at<int>(l, cv::CC_STAT_HEIGHT);
    // Limits follow the page size: at H = 2000, heights between 8 and 80 count.
    if (h > 0.004 * H && h < 0.04 * H && w > 0.003 * W && w < 0.08 * W && stats.at<int>(l, cv::CC_STAT_AREA) > 12)
      heights.push_back(h);
  }
  if (heights.size() < 12) throw std::runtime_error("Too little reliable text for row geometry");
  // A high quantile is used because many components are only parts of characters and would pull a
  // median down. The result is at least 12 when e is small and is otherwise capped at 0.035 * H,
  // which is 70 at H = 2000.
  const double e = quantile(heights, 0.85);
  double em = e < 12 ? 12.0 : std::min(e, 0.035 * H);

  std::vector<uchar> stays(static_cast<std::size_t>(count), 0);
  // Removes specks, shapes taller than two em and lines almost as wide as the page. Label 0, the
  // background, keeps its initial 0. This must finish before labels is overwritten for the closed
  // mask.
  for (int l = 1; l < count; ++l)
    stays[static_cast<std::size_t>(l)] = stats.at<int>(l, cv::CC_STAT_AREA) >= 6 &&
                                         stats.at<int>(l, cv::CC_STAT_HEIGHT) <= 2 * em &&
                                         stats.at<int>(l, cv::CC_STAT_WIDTH) <= 0.94 * W;
  for (int y = 0; y < H; ++y) {
    const int* lab = labels.ptr<int>(y);
    uchar* m = o.ink.ptr<uchar>(y);
    for (int x = 0; x < W; ++x) m[x] = stays[static_cast<std::size_t>(lab[x])] ? 255 : 0;
  }

  cv::Mat closed;
  // The kernel is wide and only three pixels high, so it joins characters along a row with little
  // risk of joining rows. With em = 40 it is 30 wide.
  cv::morphologyEx(o.ink, closed, cv::MORPH_CLOSE,
                   cv::getStructuringElement(cv::MORPH_RECT, {std::max(5, static_cast<int>(0.75 * em)), 3}));
  count = folica::banded::connectedComponentsWithStats(closed, labels, stats, centroids, 8);
  std::vector<cv::Rect> blobs;
  for (int l = 1; l < count; ++l) {
    const cv::Rect r(stats.at<int>(l, cv::CC_STAT_LEFT), stats.at<int>(l, cv::CC_STAT_TOP),
                     stats.at<int>(l, cv::CC_STAT_WIDTH), stats.at<int>(l, cv::CC_STAT_HEIGHT));
    if (r.width >= 0.85 * em && r.height >= 0.35 * em && r.height <= 1.9 * em &&
        stats.at<int>(l, cv::CC_STAT_AREA) >= 0.12 * em * em)
      blobs.push_back(r);
  }
  const auto centreOf = [](const cv::Rect& r) { return r.y + r.height / 2.0; };
  // Sorting by centre lets each blob be compared with the last group only.
  std::stable_sort(blobs.begin(), blobs.end(),
                   [&](const cv::Rect& a, const cv::Rect& b) { return centreOf(a) < centreOf(b); });
  std::vector<std::vector<cv::Rect>> groups;
  for (const cv::Rect& b : blobs) {
    if (!groups.empty()) {
      std::vector<double> centres;
      for (const cv::Rect& g : groups.back()) centres.push_back(centreOf(g));
      // Compares with the group's median centre, so one stray blob hardly moves the row. With em =
      // 40, a blob 23.2 or more away starts a new row.
      if (std::abs(centreOf(b) - quantile(centres, 0.5)) >= 0.58 * em) groups.emplace_back();
    } else {
      groups.emplace_back();
    }
    groups.back().push_back(b);
  }

  std::vector<double> rowHeights;
  for (const auto& group : groups) {
    cv::Rect r = group.front();
    for (const cv::Rect& b : group) r |= b;
    // Skips groups near the top and bottom edges and those with little ink. The ink is counted in
    // o.ink, not in the closed mask, whose filled gaps would inflate it.
    if (r.y < 0.035 * H || r.y + r.height > 0.98 * H || cv::countNonZero(o.ink(r)) < 0.2 * em * em) continue;
    Row row;
    row.top = r.y;
    row.bottom = r.y + r.height;
    row.left = r.x;
    row.right = r.x + r.width;
    row.proposal = static_cast<int>(o.rows.size());
    row.centre = (row.top + row.bottom - 1) / 2.0;
    o.rows.push_back(row);
    rowHeights.push_back(r.height);
  }
  if (o.rows.size() < 5) throw std::runtime_error("Fewer than five reliable text rows");
  em = quantile(rowHeights, 0.5);
  o.em = em;
  std::vector<double> distances;
  for (std::size_t i = 1; i < o.rows.size(); ++i) {
    // Spacings outside 1.1 to 3 em, such as a split row or a large break, would distort the line
    // pitch. A pitch of 0 means no usable spacing was found.
    const double d = o.rows[i].centre - o.rows[i - 1].centre;
    if (d > 1.1 * em && d < 3.0 * em) distances.push_back(d);
  }
  o.pitch = distances.empty() ? 0.0 : quantile(distances, 0.5);
  cutCells(o, observer);
  return o;
}

}  // namespace native_observation
