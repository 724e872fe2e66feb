// Glyph observations of text rows, the row-by-row comparison of two
// correction fields and the supported-row retention that blends them.

#include <algorithm>
#include <array>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "bookscan/control/processing.h"
#include "bookscan/text/page_memo.h"
#include "bookscan/text/text_lines.h"

namespace varnel::bookscan {

// ---- Glyph observations ------------------------------------------------------------

namespace {

// Blends an earlier text-row correction mesh into a newer candidate where the earlier one leaves
// printed rows no worse, and hands the candidate back unchanged when that cannot be shown. Ink
// components of glyph size become a mask, the mask gives tracks of glyph centres and edges along
// each row, and those tracks are mapped through the meshes and compared by bend and spread. From
// these comparisons each row gets a weight; the blend is built, checked and rebuilt with lower
// weights until it harms no row or is given up. Only the glyph memo outlives a call.
ObservedGlyphs findObservedGlyphs(const cv::Mat& page) {
  ObservedGlyphs out;
  cv::Mat labels, stats;
  const int n = inkComponents(page, labels, stats);
  std::vector<double> samples;
  const std::vector<uchar> keep = glyphSizeComponents(stats, n, samples);
  out.glyphHeight = quantile(samples, 0.5);
  out.mask.create(page.size(), CV_8U);
  for (int y = 0; y < labels.rows; ++y) {
    const int* l = labels.ptr<int>(y);
    uchar* m = out.mask.ptr<uchar>(y);
    // The label indexes `keep` directly, so `keep` needs an entry for each label, background
    // included. Its value is stored unchanged, and glyphProfiles sums the mask as a pixel count,
    // which relies on 0 and 1.
    for (int x = 0; x < labels.cols; ++x) m[x] = keep[static_cast<size_t>(l[x])];
  }
  return out;
}

}  // namespace

// Copying a cv::Mat shares its pixels, so without the clone a caller that writes into the mask
// could change what a later call for the same page receives.
ObservedGlyphs observedGlyphs(const cv::Mat& page) {
  static PageMemo<ObservedGlyphs> memo(4);
  ObservedGlyphs out = memo.get(page, 0, [&] { return findObservedGlyphs(page); });
  // The stored mask stays the memo's own.
  out.mask = out.mask.clone();
  return out;
}

// Measures the ink around each point in a band reaching halfway to the nearest rows above and
// below, so neighbouring rows do not claim each other's glyphs. The five tracks and `mass` are
// appended together, so one index means the same x in all of them.
GlyphProfileTracks glyphProfiles(const TextRow& row, const ObservedGlyphs& glyphs,
                                 const TextRowList& rows, bool singleColumn) {
  GlyphProfileTracks t;
  const cv::Mat& mask = glyphs.mask;
  const int H = mask.rows, W = mask.cols;
  std::vector<int> counts;
  for (const auto& p : row) {
    const double x = p.x, y = p.y;
    double above = -1.0, below = H;
    for (const auto& other : rows) {
      // A row taken from `rows` is excluded by its address, so pass the element itself and not a
      // copy. The dense row built in retainSupportedRows is not an element, but it meets its
      // source row at an equal y, which the strict comparisons below ignore.
      if (&other == &row || other.empty()) continue;
      if (x < other.front().x - 18 || x > other.back().x + 18) continue;
      const double r = rowYAt(other, x);
      if (r < y) above = std::max(above, r);
      if (r > y) below = std::min(below, r);
    }
    const bool hasAbove = above >= 0, hasBelow = below < H;
    double gapAbove, gapBelow;
    if (hasAbove && hasBelow) {
      gapAbove = y - above;
      gapBelow = below - y;
    } else if (hasAbove || hasBelow) {
      // With a neighbour on one side only, its distance is used for both sides.
      gapAbove = gapBelow = hasAbove ? y - above : below - y;
    } else {
      // With no neighbour the band reaches one glyph height each way, since half of each gap is
      // used below.
      gapAbove = gapBelow = std::max(2.0 * glyphs.glyphHeight, 1.0);
    }
    // r0 is the first row and r1 is one past the last. For y = 100 with neighbours at 60 and 150,
    // the gaps are 40 and 50 and the band is rows 80 to 125.
    const int r0 = std::max(static_cast<int>(std::ceil(y - gapAbove / 2)), 0);
    const int r1 = std::min(static_cast<int>(std::floor(y + gapBelow / 2)) + 1, H);
    const int xi = static_cast<int>(x);
    const int c0 = singleColumn ? xi : std::max(xi - 18, 0);
    const int c1 = singleColumn ? xi + 1 : std::min(xi + 19, W);
    counts.assign(static_cast<size_t>(std::max(r1 - r0, 0)), 0);
    double mass = 0.0, moment = 0.0;
    for (int j = r0; j < r1; ++j) {
      int count = 0;
      if (j >= 0 && j < H) {
        const uchar* m = mask.ptr<uchar>(j);
        for (int c = std::max(c0, 0); c < std::min(c1, W); ++c) count += m[c];
      }
      counts[static_cast<size_t>(j - r0)] = count;
      mass += count;
      moment += static_cast<double>(j) * count;
    }
    // A column without ink adds no point, so a single-column track can be shorter than its row.
    // The window mode keeps one entry for each row point.
    if (singleColumn && mass == 0) continue;
    double centre = y, upper = y, lower = y, top = y, bottom = y;
    const double threshold = singleColumn ? 0.0 : 15.0;
    // A window with 15 ink pixels or fewer is too thin to measure, and all five tracks keep the
    // row's own y there.
    if (mass > threshold) {
      centre = moment / mass;
      bool haveTop = false, haveUpper = false, haveLower = false;
      double run = 0.0;
      for (int j = r0; j < r1; ++j) {
        const int count = counts[static_cast<size_t>(j - r0)];
        run += count;
        if (count > 0) {
          if (!haveTop) {
            top = j;
            haveTop = true;
          }
          bottom = j;
        }
        // The 12 % and 88 % marks of the running ink ignore thin ascenders and descenders that
        // `top` and `bottom` include. Counts 10, 40, 40, 10 run to 10, 50, 90, 100, so `upper` is
        // the second row and `lower` the third.
        if (!haveUpper && run >= 0.12 * mass) {
          upper = j;
          haveUpper = true;
        }
        if (!haveLower && run >= 0.88 * mass) {
          lower = j;
          haveLower = true;
        }
      }
    }
    t.centre.emplace_back(x, centre);
    t.upper.emplace_back(x, upper);
    t.lower.emplace_back(x, lower);
    t.top.emplace_back(x, top);
    t.bottom.emplace_back(x, bottom);
    t.mass.push_back(mass);
  }
  return t;
}

// ---- Row tests ------------------------------------------------------------------------

std::vector<double> regionalRms(const TextRow& row, double width) {
  // An empty row has nothing to measure.
  if (row.empty()) return {0.0, 0.0, 0.0};
  const cv::Mat cubic = rowFit(row, width, 3), line = rowFit(row, width, 1);
  auto diff = [&](const cv::Point2d& p) {
    const double u = 2.0 * p.x / width - 1.0;
    return polyValue(cubic, u) - polyValue(line, u);
  };
  const double x0 = row.front().x, xn = row.back().x;
  double sum[3] = {0, 0, 0};
  int count[3] = {0, 0, 0};
  for (const auto& p : row) {
    const double t = (p.x - x0) / (xn - x0);
    // The first quarter, the middle half and the last quarter are measured apart, so a bend at one
    // end is not averaged away by a straight remainder.
    const int region = t < 0.25 ? 0 : (t > 0.75 ? 2 : 1);
    const double d = diff(p);
    sum[region] += d * d;
    count[region] += 1;
  }
  std::vector<double> out(3);
  // A region without points falls back to the deviation at one end point; the middle region reads
  // the last point.
  for (int r = 0; r < 3; ++r)
    out[static_cast<size_t>(r)] = count[r] > 0 ? std::sqrt(sum[r] / count[r])
                                               : std::abs(diff(r == 0 ? row.front() : row.back()));
  return out;
}

// The test is one-sided: `tested` may be better by any amount, but no region may be worse by more
// than `tolerance`, nor the whole row by more than 0.2.
bool localNondegrading(const TextRow& reference, const TextRow& tested, double width, double tolerance) {
  const std::vector<double> r = regionalRms(reference, width), s = regionalRms(tested, width);
  for (int i = 0; i < 3; ++i)
    if (s[static_cast<size_t>(i)] > r[static_cast<size_t>(i)] + tolerance) return false;
  return bendRms(tested, width) <= bendRms(reference, width) + 0.2;
}

// Callers here pass the candidate's row as `reference` and the prior's or the blend's as `tested`,
// so the candidate sets the standard. Swapping the two reverses the meaning.
bool rowRetainsPrior(const TextRow& reference, const TextRow& tested, double width) {
  return localNondegrading(reference, tested, width, 0.3) &&
         cubicSpread(tested, width) <= cubicSpread(reference, width) + 0.2;
}

// A gain counts only where the reference is at least 1, so tiny values cannot pass on ratio alone.
// A spread of 2 must fall to 1.7 or less; if the spread test fails, the bend can still qualify.
bool rowImprovesPrior(const TextRow& reference, const TextRow& tested, double width) {
  const double sr = cubicSpread(reference, width);
  if (sr >= 1 && cubicSpread(tested, width) <= 0.85 * sr) return true;
  const double br = bendRms(reference, width);
  if (br < 1) return false;
  return bendRms(tested, width) <= 0.85 * br;
}

// Moves the values between anchors so that each step lies in [lo, hi], leaving the anchors as they
// are. Index 0 counts as an anchor whatever its flag, and the last index must be flagged or the
// result is false. After a false return the values may be partly changed.
bool projectAnchoredColumn(std::vector<double>& values, const std::vector<bool>& anchored, double lo,
                           double hi) {
  const size_t n = values.size();
  if (n == 0) return false;
  size_t last = 0;
  for (size_t i = 1; i < n; ++i) {
    if (!anchored[i]) continue;
    const double k = static_cast<double>(i - last);
    const double d = values[i] - values[last];
    // Over k steps the rise must lie between k * lo and k * hi, or no filling exists. Adjacent
    // anchors are tested too, with k = 1.
    if (k * lo - 1e-7 > d || d > k * hi + 1e-7) return false;
    for (size_t j = last + 1; j < i; ++j)
      values[j] = std::clamp(values[j], values[j - 1] + lo, values[j - 1] + hi);
    // The forward sweep respects only the left anchor, so this one works back from the right. With
    // lo 1, hi 3 and values 0, 5, 5, 4 anchored at both ends, the first sweep gives 0, 3, 5, 4 and
    // this one 0, 2, 3, 4.
    for (size_t j = i - 1; j > last; --j)
      values[j] = std::clamp(values[j], values[j + 1] - hi, values[j + 1] - lo);
    last = i;
  }
  return last == n - 1;
}

// ---- Supported-row retention ---------------------------------------------------------

namespace {

// One text row with its measurements. `row` and `tracks` are in page pixels, the candidate members
// are the same points after the candidate mesh, and the y range is in that mapped space too.
// Tracks 0 to 2 are window centre, upper and lower; 3 to 5 are the single-column ones. A
// `retainWeight` of 1 means the prior field, 0 the candidate.
struct PriorComparisonRow {
  TextRow row;
  TextRow candidateRow;
  TextRow tracks[6];
  TextRow candidateTracks[6];
  double meanY = 0.0;
  double minY = 0.0;
  double maxY = 0.0;
  double xLow = 0.0;
  double xHigh = 0.0;
  double retainWeight = 0.0;
};

// Bilinear sample of a mesh at (u, v) in the retention's own reading; an
// empty mesh is the identity.
cv::Vec2f sampleMesh(const cv::Mat& mesh, double u, double v) {
  if (mesh.empty()) return cv::Vec2f(static_cast<float>(2 * u - 1), static_cast<float>(2 * v - 1));
  const int R = mesh.rows, K = mesh.cols;
  const double gx = u * (K - 1), gy = v * (R - 1);
  const int c0 = static_cast<int>(gx), r0 = static_cast<int>(gy);
  // At u or v of 1 the base node is already the last one, so the neighbour is held inside the grid
  // and its fraction is 0.
  const int c1 = std::min(c0 + 1, K - 1), r1 = std::min(r0 + 1, R - 1);
  const double fx = gx - c0, fy = gy - r0;
  const cv::Vec2f a = mesh.at<cv::Vec2f>(r0, c0), b = mesh.at<cv::Vec2f>(r0, c1);
  const cv::Vec2f c = mesh.at<cv::Vec2f>(r1, c0), d = mesh.at<cv::Vec2f>(r1, c1);
  cv::Vec2f out;
  for (int ch = 0; ch < 2; ++ch)
    out[ch] = static_cast<float>((1 - fy) * ((1 - fx) * a[ch] + fx * b[ch]) + fy * ((1 - fx) * c[ch] + fx * d[ch]));
  return out;
}

}  // namespace

// A graded row goes 1, 0.5, 0.25, 0.125, 0, so it can be demoted four times; a strict row once.
double demotedRetainWeight(double weight, bool graded) {
  return graded && weight > 0.125 ? weight / 2 : 0.0;
}

// Each early exit returns the candidate untouched. The prior's field is used only through a blend
// that passes the slope, border and budget checks, keeps each row within tolerance of the
// candidate and clearly improves at least one.
TextLineRefinement retainSupportedRows(const cv::Mat& page, TextLineRefinement prior,
                                       TextLineRefinement candidate, bool graded) {
  if (!prior.applied) return candidate;
  std::string note;
  const TextRowList rows = textRows(page, note, true);
  if (rows.empty()) return candidate;
  const double W = page.cols, H = page.rows;
  const cv::Size size = page.size();
  const cv::Mat candMesh = candidate.mesh.empty() ? identityResidual() : candidate.mesh;
  const cv::Mat priorMesh = prior.mesh.empty() ? identityResidual() : prior.mesh;
  const ObservedGlyphs glyphs = observedGlyphs(page);

  // Each row's entry reads only the page, the meshes and the rows, so the
  // rows are measured side by side and kept in their order.
  std::vector<PriorComparisonRow> list(rows.size());
  processingParallelFor(static_cast<int>(rows.size()), [&](int index) {
    processingCheckpoint();
    const TextRow& row = rows[static_cast<size_t>(index)];
    PriorComparisonRow& e = list[static_cast<size_t>(index)];
    e.row = row;
    e.candidateRow = throughResidualMesh(row, candMesh, size);
    const TextRow priorRow = throughResidualMesh(row, priorMesh, size);
    e.meanY = meanRowY(e.candidateRow);
    e.minY = e.maxY = e.candidateRow.front().y;
    for (const auto& p : e.candidateRow) {
      e.minY = std::min(e.minY, p.y);
      e.maxY = std::max(e.maxY, p.y);
    }
    e.xLow = std::max(0.0, row.front().x - 22);
    e.xHigh = std::min(W - 1, row.back().x + 22);
    e.retainWeight = rowRetainsPrior(e.candidateRow, priorRow, W) ? 1.0 : 0.0;
    const GlyphProfileTracks window = glyphProfiles(row, glyphs, rows, false);
    TextRow dense;
    for (int x = static_cast<int>(row.front().x); x <= static_cast<int>(row.back().x); ++x)
      dense.emplace_back(x, rowYAt(row, x));
    const GlyphProfileTracks column = glyphProfiles(dense, glyphs, rows, true);
    e.tracks[0] = window.centre;
    e.tracks[1] = window.upper;
    e.tracks[2] = window.lower;
    e.tracks[3] = column.centre;
    e.tracks[4] = column.upper;
    e.tracks[5] = column.lower;
    // The glyph tops and bottoms widen the y range, so the band later pinned to the candidate
    // covers whole letters and not just the row line.
    for (const TextRow* widen : {&column.top, &column.bottom, &window.top, &window.bottom}) {
      if (widen->empty()) continue;
      for (const auto& p : throughResidualMesh(*widen, candMesh, size)) {
        e.minY = std::min(e.minY, p.y);
        e.maxY = std::max(e.maxY, p.y);
      }
    }
    for (int k = 0; k < 6; ++k) {
      // Fewer than six points are too few to judge the row by, so it starts on the candidate and
      // this track is skipped in later checks.
      if (e.tracks[k].size() < 6) {
        e.retainWeight = 0.0;
        continue;
      }
      e.candidateTracks[k] = throughResidualMesh(e.tracks[k], candMesh, size);
      if (!graded &&
          !rowRetainsPrior(e.candidateTracks[k], throughResidualMesh(e.tracks[k], priorMesh, size), W))
        e.retainWeight = 0.0;
    }
  }, 8);
  // The blend below looks up the rows before and after a given y and interpolates between them,
  // which needs ascending meanY.
  std::sort(list.begin(), list.end(),
            [](const PriorComparisonRow& a, const PriorComparisonRow& b) { return a.meanY < b.meanY; });

  const int N = static_cast<int>(list.size());
  // A pass that repeats has demoted at least one row, and a row has at most four demotions graded
  // or one strict. The weights therefore run out before this bound does.
  const int lastPass = (graded ? 5 : 1) * N;
  // A row with a positive weight applies it across the full width. A zero-weight row holds 0 over
  // its own extent and rises smoothly to 1 at the page sides: with xLow = 100, x = 50 gives 0.5.
  auto rowWeight = [&](const PriorComparisonRow& e, double x) {
    if (e.retainWeight > 0) return e.retainWeight;
    if (x < e.xLow) return 1.0 - smoothStep(x / std::max(e.xLow, 1.0));
    if (x <= e.xHigh) return 0.0;
    return 1.0 - smoothStep((W - 1 - x) / std::max(W - 1 - e.xHigh, 1.0));
  };
  for (int pass = 0; pass <= lastPass; ++pass) {
    bool any = false;
    for (const auto& e : list) any = any || e.retainWeight > 0;
    if (!any) return candidate;
    // Marked nodes take the candidate's value and are the anchors of the projection. They depend
    // on the current weights, so they are rebuilt in each pass.
    std::vector<std::vector<bool>> marks(65, std::vector<bool>(321, false));
    for (int c = 0; c <= 64; ++c) {
      marks[static_cast<size_t>(c)][0] = true;
      marks[static_cast<size_t>(c)][320] = true;
      const double x = c / 64.0 * (W - 1);
      for (const auto& e : list) {
        if (e.retainWeight != 0.0 || x < e.xLow || x > e.xHigh) continue;
        // The band is padded by 4 pixels and rounded outwards to whole nodes. With H = 1201, a
        // range of 304 to 325 marks nodes 80 to 88.
        const int a = std::clamp(static_cast<int>(std::floor((e.minY - 4) / (H - 1) * 320)), 0, 320);
        const int b = std::clamp(static_cast<int>(std::ceil((e.maxY + 4) / (H - 1) * 320)), 0, 320);
        for (int r = a; r <= b; ++r) marks[static_cast<size_t>(c)][static_cast<size_t>(r)] = true;
      }
    }
    cv::Mat blend(321, 65, CV_32FC2);
    for (int r = 0; r <= 320; ++r) {
      const double y = r / 320.0 * (H - 1);
      const auto after = std::find_if(list.begin(), list.end(),
                                      [&](const PriorComparisonRow& e) { return e.meanY >= y; });
      for (int c = 0; c <= 64; ++c) {
        const double x = c / 64.0 * (W - 1);
        double w;
        if (after == list.begin())
          w = rowWeight(list.front(), x);
        else if (after == list.end())
          w = rowWeight(list.back(), x);
        else {
          const auto& before = *(after - 1);
          const double gap = after->meanY - before.meanY;
          // Near each row its own weight holds for a margin, and the change happens between the
          // margins. For rows at 100 and 140 the margin is 8, so f is 0 up to 108, 0.5 at 120 and
          // 1 from 132.
          const double m = std::min(0.2 * gap, 12.0);
          const double f = std::clamp((y - before.meanY - m) / std::max(gap - 2 * m, 1.0), 0.0, 1.0);
          w = rowWeight(*after, x) * f + rowWeight(before, x) * (1 - f);
        }
        if (marks[static_cast<size_t>(c)][static_cast<size_t>(r)]) w = 0.0;
        const cv::Vec2f P = sampleMesh(prior.mesh, c / 64.0, r / 320.0);
        const cv::Vec2f C = sampleMesh(candidate.mesh, c / 64.0, r / 320.0);
        blend.at<cv::Vec2f>(r, c) = cv::Vec2f(static_cast<float>(w * P[0] + (1 - w) * C[0]),
                                              static_cast<float>(w * P[1] + (1 - w) * C[1]));
      }
    }
    bool valid = true;
    double largest = 0.0;
    for (int c = 0; c <= 64; ++c) {
      std::vector<double> values(321);
      for (int r = 0; r <= 320; ++r) values[static_cast<size_t>(r)] = blend.at<cv::Vec2f>(r, c)[1];
      // The identity mesh rises by 2 / 320 = 0.00625 per node, so steps stay between about 0.89
      // and 1.14 of that. The positive lower limit keeps each column increasing, so it cannot
      // fold. Anchors that cannot be joined this way end the attempt.
      if (!projectAnchoredColumn(values, marks[static_cast<size_t>(c)], 0.00625 / 1.12, 0.00625 / 0.88))
        return candidate;
      for (int r = 0; r <= 320; ++r) {
        auto& node = blend.at<cv::Vec2f>(r, c);
        node[1] = static_cast<float>(values[static_cast<size_t>(r)]);
        const double identity = 2.0 * r / 320.0 - 1.0;
        const double v = node[1];
        if (!std::isfinite(v) || v < -1 || v > 1) valid = false;
        // Border nodes must keep their vertical position, so the field cannot pull content across
        // the page edge.
        if ((r == 0 || r == 320 || c == 0 || c == 64) && std::abs(v - identity) >= 1e-6) valid = false;
        // Half of H - 1 turns the [-1, 1] scale into pixels: a deviation of 0.01 at H = 1201 is 6
        // pixels.
        largest = std::max(largest, std::abs(v - identity) * 0.5 * (H - 1));
      }
    }
    if (!valid || largest > kRowFieldBudget * H + 0.01) return candidate;

    // Each row's verdict on the blend reads only that row and the blend, so
    // the verdicts are reached side by side; the demotions and the count
    // then follow them in row order.
    struct Verdict {
      bool retains = false;
      bool better = false;
    };
    std::vector<Verdict> verdicts(list.size());
    processingParallelFor(static_cast<int>(list.size()), [&](int index) {
      processingCheckpoint();
      const PriorComparisonRow& e = list[static_cast<size_t>(index)];
      const TextRow blendRow = throughResidualMesh(e.row, blend, size);
      std::array<TextRow, 6> blendTracks;
      for (int k = 0; k < 6; ++k)
        if (e.tracks[k].size() >= 6) blendTracks[k] = throughResidualMesh(e.tracks[k], blend, size);
      bool ok = rowRetainsPrior(e.candidateRow, blendRow, W);
      for (int k = 0; k < 6; ++k) {
        if (e.tracks[k].size() < 6) continue;
        const TextRow& blendTrack = blendTracks[k];
        if (!graded) {
          if (ok) ok = rowRetainsPrior(e.candidateTracks[k], blendTrack, W);
        } else if ((k == 1 || k == 4) && e.tracks[k + 1].size() == e.tracks[k].size()) {
          const TextRow& blendLower = blendTracks[k + 1];
          for (size_t i = 0; i < blendTrack.size() && ok; ++i) {
            const double dC = e.candidateTracks[k + 1][i].y - e.candidateTracks[k][i].y;
            const double dB = blendLower[i].y - blendTrack[i].y;
            // The upper-to-lower distance may change by a tenth or 1.5 pixels, whichever is
            // larger, so letters are not squeezed or stretched. A distance of 20 may become 18 to
            // 22.
            ok = std::abs(dB - dC) <= std::max(0.1 * std::abs(dC), 1.5);
          }
        }
      }
      Verdict& v = verdicts[static_cast<size_t>(index)];
      v.retains = ok;
      if (!ok) return;
      // Graded mode also accepts smaller starting values, from 0.65, but asks for a larger drop: a
      // spread of 0.8 must reach 0.6.
      if (graded) {
        const double sc = cubicSpread(e.candidateRow, W), bc = bendRms(e.candidateRow, W);
        v.better = (sc >= 0.65 && cubicSpread(blendRow, W) <= 0.75 * sc) ||
                   (bc >= 0.65 && bendRms(blendRow, W) <= 0.75 * bc);
      }
      if (!v.better) v.better = rowImprovesPrior(e.candidateRow, blendRow, W);
    }, 8);
    bool demoted = false;
    int improved = 0;
    for (size_t index = 0; index < list.size(); ++index) {
      PriorComparisonRow& e = list[index];
      const Verdict& v = verdicts[index];
      if (!v.retains && e.retainWeight != 0.0) {
        e.retainWeight = demotedRetainWeight(e.retainWeight, graded);
        demoted = true;
        continue;
      }
      // This row already has weight 0, so there is nothing left to lower and the blend is given
      // up.
      if (!v.retains) return candidate;
      if (v.better) ++improved;
    }
    // Lower weights change the blend around other rows as well, so the verdicts and the count of
    // this pass no longer hold.
    if (demoted) continue;
    if (improved == 0) return candidate;

    // Starting from the prior keeps its remaining fields, such as those measured before
    // correction; only what the blend changes is replaced.
    TextLineRefinement result = prior;
    result.mesh = blend;
    result.displacement = largest;
    result.localApplied = true;
    result.correctedRows = improved;
    TextRowList global = globalTextRows(page, note);
    std::sort(global.begin(), global.end(),
              [](const TextRow& a, const TextRow& b) { return meanRowY(a) < meanRowY(b); });
    std::vector<double> bends, spreads;
    // Every second row in page order is measured, starting with the second. With fewer than two
    // rows the lists stay empty and the quantiles are 0.
    for (size_t i = 1; i < global.size(); i += 2) {
      const TextRow mapped = throughResidualMesh(global[i], blend, size);
      bends.push_back(bendRms(mapped, W));
      spreads.push_back(cubicSpread(mapped, W));
    }
    result.medianAfter = quantile(bends, 0.5);
    result.p90After = quantile(bends, 0.9);
    if (result.alignmentModel) {
      result.alignmentMedianAfter = quantile(spreads, 0.5);
      result.alignmentP90After = quantile(spreads, 0.9);
    }
    result.note =
        "Consistent text-row correction; complete upper, center and lower glyph observations protect "
        "the previous validated field";
    return result;
  }
  return candidate;
}

}  // namespace varnel::bookscan
